// The formula password prompt: the stored block deciphered with the unkeyed
// cipher (or a configured key), the empty password, retries and Cancel.
#include "controls/password_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/blowfish.h"
#include "platform/core/gbk.h"

namespace {
// The block a formula stores for a password: the text in 20 bytes, the first 16 enciphered.
void StoredBlock(const std::string& gbk, unsigned char out[20], const std::string& key = "") {
  std::memset(out, 0, 20);
  std::memcpy(out, gbk.data(), std::min<size_t>(gbk.size(), 19));
  CBlowfish c;
  if (!key.empty()) c.SetKey(key.data(), (short)key.size());
  c.Encrypt(out, 16);
}
}  // namespace

TEST(FormulaPassword, MatchesTheStoredForm) {
  unsigned char b[20];
  StoredBlock("abc123", b);
  EXPECT_TRUE(FormulaPasswordMatches(b, "abc123", ""));
  EXPECT_FALSE(FormulaPasswordMatches(b, "abc12", ""));
  EXPECT_FALSE(FormulaPasswordMatches(b, "", ""));
  StoredBlock(Utf8ToGbk("密码"), b);
  EXPECT_TRUE(FormulaPasswordMatches(b, Utf8ToGbk("密码"), ""));
  // A long password is compared on its first 19 bytes, as stored.
  StoredBlock("0123456789abcdefghijkl", b);
  EXPECT_TRUE(FormulaPasswordMatches(b, "0123456789abcdefghi", ""));
}

TEST(FormulaPassword, EmptyPasswordOnlyWhenTheStoredOneIsEmpty) {
  unsigned char b[20];
  StoredBlock("", b);
  EXPECT_TRUE(FormulaPasswordMatches(b, "", ""));
  EXPECT_FALSE(FormulaPasswordMatches(b, "x", ""));
}

TEST(FormulaPassword, AConfiguredKeyDeciphersBlocksWrittenWithIt) {
  unsigned char b[20];
  StoredBlock("secret", b, "k3y");
  EXPECT_FALSE(FormulaPasswordMatches(b, "secret", ""));
  EXPECT_TRUE(FormulaPasswordMatches(b, "secret", "k3y"));
  EXPECT_EQ(GetFormulaPasswordKey(), "");   // the default stays the unkeyed cipher
}

TEST(FormulaPassword, DialogRetriesUntilRightAndCancelLeaves) {
  unsigned char b[20];
  StoredBlock("pw", b);
  CPasswordDlg dlg;
  dlg.m_label = "MACD";
  dlg.SetStoredBlock(b);
  int tries = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& p = static_cast<CPasswordDlg&>(d);
    EXPECT_EQ(p.GetDlgItemText(CPasswordDlg::IDC_LABEL), "MACD");
    for (const char* attempt : {"no", "", "pw!"}) {
      p.Edit().SetText(attempt);
      p.SendMessage(WM_COMMAND, IDOK, 0);
      ++tries;
      EXPECT_TRUE(p.IsWindowVisible());
    }
    p.Edit().SetText("pw");
    p.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(tries, 3);
  CPasswordDlg again;
  again.SetStoredBlock(b);
  CModalDialogHook cancel([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}
