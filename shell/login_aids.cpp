// The input aids of the login window: the verification code, the field
// hints, the security methods, the accounts of a UKEY, the recent-account
// list, the masked account, account padding and the soft keyboard.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <strings.h>

#include "common/draw_kit.h"
#include "controls/soft_keyboard.h"
#include "platform/core/gbk.h"
#include "platform/core/secret_store.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/login_dlg.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"

namespace {
// Bytes of one key entry. The fields read here fill it exactly: branch at 0 (10 bytes), account at
// 10 (16), name at 26 (96), secret at 122 (134), and 122 + 134 = 256.
constexpr int kUkeyEntry = 256;
constexpr int kUkeyMax = 10;

// Cuts one fixed-width field out of a key entry. The caller keeps off + size within kUkeyEntry;
// nothing is checked here.
std::string UkeyText(const unsigned char* entry, int off, int size) {
  return std::string(FieldText(reinterpret_cast<const char*>(entry + off), (std::size_t)size));
}

// A key entry's dynamic secret into the third field (the copy wiped) and its
// branch chosen in the branch list.
void TakeUkeySecretAndBranch(const unsigned char* e, CSafeEdit& third, QComboBox* branchCombo) {
  std::string secret = UkeyText(e, 122, 134);
  third.SetWindowText(GbkToUtf8(secret));
  SecureWipe(&secret);
  const std::string branch = UkeyText(e, 0, 10);
  // The position in g_OrderSite.branchIds doubles as the list index, so the branch list must keep
  // the site's order. A branch that matches no id leaves the selection as it was.
  for (int b = 0; b < g_OrderSite.branchCount; ++b)
    if (FieldText(g_OrderSite.branchIds[b], 6) == branch) branchCombo->setCurrentIndex(b);
}
}  // namespace

// With nothing selected the answer is 0, which the callers handle as the picture code.
int CLoginDlg::SelectedMethod() const {
  if (!m_methodCombo || m_methodCombo->currentIndex() < 0) return 0;
  return m_methodCombo->currentData().toInt();
}

// The item's data is the code, not its position in the list. With nothing selected it is -1, which
// PadAccount leaves unpadded.
int CLoginDlg::SelectedLoginTypeCode() const {
  if (!m_typeCombo || m_typeCombo->currentIndex() < 0) return -1;
  return m_typeCombo->currentData().toInt();
}

// An index into the branch arrays of g_OrderSite, so a negative result must be tested before use,
// as PadAccount does.
int CLoginDlg::SelectedBranch() const {
  if (!m_branchCombo || g_OrderSite.branchCount <= 0) return -1;
  return m_branchCombo->currentIndex();
}

// Keeps leading zeros: the digits 0, 7, 3, 9 give "0739".
std::string CLoginDlg::VerificationCode() const {
  std::string s;
  for (int d : m_code) s += (char)('0' + d);
  return s;
}

int CLoginDlg::CheckVerificationCode(const std::string& text) const {
  // The length test comes first, so the loop never reads past a shorter text.
  if (text.size() != 4) return 0;
  for (int i = 0; i < 4; ++i)
    if (text[(std::size_t)i] != (char)('0' + m_code[i])) return 0;
  return 1;
}

void CLoginDlg::NewVerificationCode() {
  // While the lock holds, the third field carries the key's secret, and the clearing below would
  // lose it.
  if (m_ukeyPasswordLock) return;
  std::mt19937 gen((unsigned)std::time(nullptr) ^ (unsigned)(std::uintptr_t)this);
  for (int& d : m_code) d = (int)(gen() % 10);
  InvalidateRect(&m_codeRect);
  // What was typed belonged to the former digits.
  m_third.SetWindowText("");
}

void CLoginDlg::DrawVerificationCode(CDC* dc) {
  if (!m_codeMode || m_hideTradingControls || !m_third.IsWindowVisible()) return;
  const int x0 = m_codeRect.left + 1, y0 = m_codeRect.top;
  // Four cells of 13 pixels make the 52 of the background; the last digit ends at 39 + 10 = 49.
  dc->FillSolidRect(x0, y0, 52, 21, 0xDADADA);
  // Stroked digits, each moved a little at random, in the order site's colour mode.
  for (int i = 0; i < 4; ++i)
    DrawCodeDigit(dc, x0 + 13 * i, y0, x0 + 13 * i + (i == 0 ? 13 : 10), y0 + 21, m_code[i], g_OrderSite.codeColourMode);
}

// Sets the status hint for the focused field and steers the soft keyboard. m_softTarget remembers
// the field it types into, 0 the password and 1 the third field, so that ToggleSoftKeyboard can
// pass it to a keyboard opened later.
void CLoginDlg::OnFieldFocus(UINT id) {
  CSoftKeyboard* keyboard = static_cast<CSoftKeyboard*>(m_softKeyboard);
  // The hints ask for what is still missing: a field that holds text keeps the status line.
  if (id == IDC_ACCOUNT) {
    if (m_account.Edit().GetTextLength() == 0) SetStatusText("请输入帐号信息!");
    return;
  }
  if (id == IDC_PASSWORD) {
    if (m_password.GetTextLength() == 0) SetStatusText("请输入密码信息!");
    if (keyboard) keyboard->PostMessage(UM_SOFTKEY_TARGET, 0, g_OrderSite.passwordDigitsOnly ? 1 : 0);
    m_softTarget = 0;
    return;
  }
  if (id != IDC_THIRD) return;
  // In code mode the selected method is ignored and the default hint, the picture's digits,
  // applies.
  const int method = m_codeMode ? 0 : SelectedMethod();
  switch (method) {
    case 1: {
      std::string hint = GbkToUtf8(FieldText(g_OrderSite.method1Hint, 200));
      SetStatusText(hint.empty() ? std::string("请输入认证口令!") : hint + ".");
      if (keyboard) keyboard->PostMessage(UM_SOFTKEY_TARGET, 1, 0);
      m_softTarget = 1;
      return;
    }
    case 2: SetStatusText("请输入证书密码!点击右边按钮可进行证书管理."); break;
    case 3: SetStatusText("请输入动态令牌口令!"); break;
    case 4: SetStatusText("请输入UKey密码!点击右边按钮进行管理."); break;
    case 6: SetStatusText("请输入动态口令!点击右边同步口令."); break;
    case 7: SetStatusText("请输入短信口令."); break;
    default: SetStatusText("请输入右边灰色图片中的4个数字!"); break;
  }
  // Only methods other than 1 get here, as case 1 returns. The pointer is cleared with the closing
  // so that no later message is posted through it.
  if (keyboard && !g_InterfaceOptions.AlwaysSoftKey) {
    SoftKey_Close();
    m_softKeyboard = nullptr;
  }
}

// Adapts the fields to the selected method. A nonzero init leaves the focus and the UKEY locks
// alone. The order matters: the third field is emptied before SelectUkeyAccount may put the key's
// secret there, and the lock is updated before NewVerificationCode tests it.
void CLoginDlg::OnSecurityMethodChanged(int init) {
  const int method = SelectedMethod();
  m_third.ShowWindow(SW_SHOW);
  m_third.SetWindowText("");
  if (!init) m_third.SetFocus();
  if (g_InterfaceOptions.DynUKeyMode && !init) {
    m_ukeyPasswordLock = method == 4;
    m_third.EnableWindow(!m_ukeyPasswordLock);
    if (method == 4) {
      m_saveAccount->setChecked(false);
      m_saveAccount->setEnabled(false);
      m_protectAccount->setEnabled(false);
      SelectUkeyAccount();
      const int shareholder = FindShareholderLoginType();
      if (shareholder >= 0) m_typeCombo->setCurrentIndex(shareholder);
      m_typeCombo->setEnabled(false);
    } else {
      m_saveAccount->setEnabled(true);
      m_protectAccount->setEnabled(true);
      m_typeCombo->setEnabled(true);
    }
    FillAccountList(m_protectAccount->isChecked());
  }
  if (method == 0 || method == 5) NewVerificationCode();
  OnLoginTypeChanged();
}

// Rebuilds the account list and the masking of its edit field. Accounts of a key come first and
// are shown plainly even with protect set; otherwise protect masks the field and leaves the list
// empty, so that no saved account shows.
void CLoginDlg::FillAccountList(int protect) {
  // Kept across the rebuilding of the list and put back at the end; the copy is then wiped.
  std::string typed = m_account.Edit().GetWindowText();
  m_account.ResetContent();
  const bool ukey = m_ukeyCount > 0 && SelectedMethod() == 4;
  if (ukey) {
    m_account.ModifyEditStyle(CSafeEdit::kPassword, 0, TRUE);
    for (int i = 0; i < m_ukeyCount; ++i) {
      const unsigned char* e = m_ukeyBuf.data() + i * kUkeyEntry;
      const std::string acc = GbkToUtf8(UkeyText(e, 10, 16)), name = GbkToUtf8(UkeyText(e, 26, 96));
      m_account.AddString(g_InterfaceOptions.UKeyShowName ? acc + "-" + name : acc);
    }
  } else if (protect) {
    m_account.ModifyEditStyle(0, CSafeEdit::kPassword, TRUE);
  } else {
    m_account.ModifyEditStyle(CSafeEdit::kPassword, 0, TRUE);
    if (!IsEdition(edition_kind::kMabe))
      for (const std::string& a : g_UserSettings.Embed_SaveZH) m_account.AddString(a);
  }
  m_account.Edit().SetWindowText(typed);
  SecureWipe(&typed);
  m_account.Invalidate();
}

// Looks for the typed account among the key entries and takes the secret and branch of the first
// match. The comparison is made in GBK, the encoding of the entries. Returns 0, with the fields
// untouched, when none matches.
int CLoginDlg::SelectUkeyAccount() {
  std::string typed = Utf8ToGbk(m_account.Edit().GetWindowText()).substr(0, 30);
  for (int i = 0; i < m_ukeyCount; ++i) {
    const unsigned char* e = m_ukeyBuf.data() + i * kUkeyEntry;
    if (UkeyText(e, 10, 16) != typed) continue;
    TakeUkeySecretAndBranch(e, m_third, m_branchCombo);
    SecureWipe(&typed);
    return 1;
  }
  SecureWipe(&typed);
  return 0;
}

// Fills the account up to the site's full length with zeros, after the branch prefix when a branch
// is selected. With a full length of 12, "12345" becomes "000000012345" without a branch and
// "010200012345" with the prefix "0102". An account already at full length stays as it is, so a
// second call changes nothing.
void CLoginDlg::PadAccount() {
  // An account found on the key is used as the key gives it, without padding.
  if (g_InterfaceOptions.DynUKeyMode && SelectedMethod() == 4 && SelectUkeyAccount()) return;
  const int full = g_OrderSite.fullAccountLength;
  const int code = SelectedLoginTypeCode();
  std::string account = Utf8ToGbk(m_account.Edit().GetWindowText());
  if (full < 1 || (code != 8 && code != 9) || account.empty()) return;
  const int branch = SelectedBranch();
  std::string result;
  if (branch < 0) {
    if ((int)account.size() < full) result = std::string((std::size_t)(full - (int)account.size()), '0') + account;
  } else {
    std::string prefix(FieldText(g_OrderSite.branchPrefix[branch], 30));
    // A branch without a prefix of its own uses its id.
    if (prefix.empty()) prefix = std::string(FieldText(g_OrderSite.branchIds[branch], 6));
    if (prefix.empty() || g_OrderSite.branchNoPrefix[branch] || (int)(prefix.size() + account.size()) > full) return;
    result = prefix + std::string((std::size_t)(full - (int)prefix.size() - (int)account.size()), '0') + account;
  }
  if (!result.empty()) m_account.Edit().SetWindowText(GbkToUtf8(result));
  SecureWipe(&account);
  SecureWipe(&result);
}

void CLoginDlg::ToggleSoftKeyboard() {
  // The keyboard may be newly opened, so it is told the remembered field again; the digits-only
  // flag goes only with the password.
  m_softKeyboard = SoftKey_Switch(this);
  if (m_softKeyboard)
    m_softKeyboard->PostMessage(UM_SOFTKEY_TARGET, (WPARAM)m_softTarget,
                                m_softTarget == 0 && g_OrderSite.passwordDigitsOnly ? 1 : 0);
  if (m_softTarget == 1) m_third.SetFocus();
  else m_password.SetFocus();
}

// Handles a key of the soft keyboard. lParam 98 closes it and 99 acts as Enter, with the field
// then in wParam; for 0 and 1 lParam itself names the field and wParam is the character. Other
// values are ignored.
void CLoginDlg::OnSoftKeyChar(WPARAM wParam, LPARAM lParam) {
  if (lParam == 98) {
    SoftKey_Close();
    m_softKeyboard = nullptr;
    return;
  }
  if (lParam == 99) {
    CSafeEdit& target = wParam == 1 ? m_third : m_password;
    if (wParam == 0 || wParam == 1) {
      target.SetFocus();
      target.SetSel(target.GetTextLength(), target.GetTextLength(), FALSE);
    }
    PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  if (lParam != 0 && lParam != 1) return;
  CSafeEdit& edit = lParam == 1 ? m_third : m_password;
  const int limit = lParam == 1 ? g_InterfaceOptions.LogoMaxAuthPassLen : g_InterfaceOptions.LogoMaxPassordLen;
  std::string text = edit.GetWindowText();
  // 8 is backspace. Otherwise only printable ASCII (32 to 126) is added, and only below the
  // field's length limit.
  if (wParam == 8) {
    if (!text.empty()) text.pop_back();
  } else if ((int)text.size() < limit && wParam >= 32 && wParam < 127) {
    text.push_back((char)wParam);
  }
  edit.SetWindowText(text);
  edit.SetSel(edit.GetTextLength(), edit.GetTextLength(), FALSE);
  SecureWipe(&text);
}

// Reads the entries of the connected keys and, only when they differ from the last reading,
// switches the window into or out of UKEY login. An unchanged reading returns early, so repeated
// polls don't disturb what the user is typing.
void CLoginDlg::PollUkey() {
  if (!g_Wendal.TC_DoRevuvGN) return;
  std::vector<unsigned char> buf(kUkeyEntry * kUkeyMax, 0);
  int len = (int)buf.size();
  int count = 0;
  // len goes in as the buffer's size and comes back as the bytes delivered. The clamp keeps count
  // at kUkeyMax or below, and the division drops an incomplete entry: 600 bytes give 2 entries.
  if (g_Wendal.TC_DoRevuvGN(15, nullptr, 0, buf.data(), &len, 0) && len >= 1)
    count = std::min(len, (int)buf.size()) / kUkeyEntry;
  bool changed = count != m_ukeyCount;
  if (!changed && count > 0) {
    const std::size_t n = (std::size_t)count * kUkeyEntry;
    for (std::size_t i = 0; i < n && !changed; ++i)
      if (std::tolower(buf[i]) != std::tolower(m_ukeyBuf[i])) changed = true;
  }
  if (!changed) {
    SecureWipe(buf.data(), buf.size());
    return;
  }
  if (!m_ukeyBuf.empty()) SecureWipe(m_ukeyBuf.data(), m_ukeyBuf.size());
  m_ukeyBuf = buf;
  SecureWipe(buf.data(), buf.size());
  // Set before the calls below, because FillAccountList and SelectUkeyAccount read it.
  m_ukeyCount = count;
  if (count == 0) {
    if (m_methodCombo->count() > 0) m_methodCombo->setCurrentIndex(0);
    OnSecurityMethodChanged(0);
    m_typeCombo->setEnabled(true);
    // Emptied before FillAccountList, which would otherwise put the key's account back.
    m_account.Edit().SetWindowText("");
    FillAccountList(m_protectAccount->isChecked());
    m_account.Edit().SetFocus();
    // OnSecurityMethodChanged frees these controls only in DynUKeyMode, so they are all freed here
    // as well.
    m_saveAccount->setEnabled(true);
    m_protectAccount->setEnabled(true);
    m_account.ModifyEditStyle(CSafeEdit::kReadOnly, 0, TRUE);
    m_methodCombo->setEnabled(true);
    m_ukeyAccountLock = false;
    return;
  }
  // Found by its data, since the position of method 4 in the list is not fixed; without such an
  // item the selection stays.
  const int ukeyIndex = m_methodCombo->findData(4);
  if (ukeyIndex >= 0) m_methodCombo->setCurrentIndex(ukeyIndex);
  OnSecurityMethodChanged(0);
  const int shareholder = FindShareholderLoginType();
  if (shareholder >= 0) m_typeCombo->setCurrentIndex(shareholder);
  OnLoginTypeChanged();
  m_typeCombo->setEnabled(false);
  // The first entry becomes the proposed account.
  const unsigned char* e = m_ukeyBuf.data();
  const std::string acc = GbkToUtf8(UkeyText(e, 10, 16)), name = GbkToUtf8(UkeyText(e, 26, 96));
  m_account.Edit().SetWindowText(g_InterfaceOptions.UKeyShowName ? acc + "-" + name : acc);
  FillAccountList(m_protectAccount->isChecked());
  m_password.SetFocus();
  m_saveAccount->setChecked(false);
  m_saveAccount->setEnabled(false);
  m_protectAccount->setEnabled(false);
  if (g_InterfaceOptions.DynUKeyMode) {
    // Has to follow OnSecurityMethodChanged, which empties the third field.
    TakeUkeySecretAndBranch(e, m_third, m_branchCombo);
  } else {
    // Outside DynUKeyMode the account and method stay fixed to the key until a poll finds no
    // entry.
    m_account.ModifyEditStyle(0, CSafeEdit::kReadOnly, TRUE);
    m_methodCombo->setEnabled(false);
    m_ukeyAccountLock = true;
  }
}
