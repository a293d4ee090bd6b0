// The sector name dialog: name, short name from the pinyin initials, the checks of OK.
#include "controls/block_name_dlg.h"

#include <cctype>
#include <strings.h>

#include "common/app_msgbox.h"
#include "libs/brenlo/pinyin.h"
#include "platform/core/gbk.h"

namespace {

// Strips ASCII spaces and tabs only; a full-width space stays. For " ab " a stops at 1 and b at 3,
// giving "ab"; a blank string ends with a equal to b and gives an empty one.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

bool PlainShortName(const std::string& s) {
  if (s.empty() || s.size() > (std::size_t)CBlockNameDlg::kShortBytes) return false;
  // The cast matters: isalnum is undefined for the negative values that bytes of non-ASCII text
  // can have as plain char.
  for (char c : s)
    if (!std::isalnum((unsigned char)c)) return false;
  return true;
}

}  // namespace

CBlockNameDlg::CBlockNameDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(300, 150); }

// The limit counts GBK bytes, not UTF-8 bytes. With a limit of 8, "ABC" plus three Chinese
// characters is 9 bytes and is cut to 7, because 8 would split the last character. Text that fits
// is returned as it came.
std::string CBlockNameDlg::CutToGbkBytes(const std::string& utf8, int maxBytes) {
  const std::string gbk = Utf8ToGbk(utf8);
  if ((int)gbk.size() <= maxBytes) return utf8;
  return GbkToUtf8(std::string_view(gbk).substr(0, GbkSafeLength(gbk, (std::size_t)maxBytes)));
}

std::string CBlockNameDlg::ProposedShortName(const std::string& nameUtf8) {
  return GetPYStr(Utf8ToGbk(nameUtf8).c_str(), kShortBytes);
}

// Returns 0 when both names pass, else the ID of the field to correct. *message is written only on
// failure.
int CBlockNameDlg::CheckNames(const std::string& nameUtf8, const std::string& shortUtf8, std::string* message) {
  const std::string n = Trim(nameUtf8), s = Trim(shortUtf8);
  if (n.empty()) {
    *message = "请输入板块名称!";
    return IDC_NAME;
  }
  // The short name names the file: letters and digits only.
  if (!PlainShortName(s)) {
    *message = "请输入板块简称!建议用英文字母";
    return IDC_SHORT;
  }
  // File names ignore case: "zxg" would be the favourites' file.
  if (strcasecmp(s.c_str(), "ZXG") == 0 || strcasecmp(s.c_str(), "TJG") == 0) {
    *message = "存在相同的板块简称,请重新输入!";
    return IDC_SHORT;
  }
  return 0;
}

BOOL CBlockNameDlg::OnInitDialog() {
  SetWindowText(isNew ? "新建板块" : "板块改名");
  m_nameLabel.Create("板块名称：", WS_CHILD | WS_VISIBLE, RECT{12, 14, 90, 34}, this);
  m_name.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{94, 12, 200, 34}, this, IDC_NAME);
  m_shortLabel.Create("板块简称：", WS_CHILD | WS_VISIBLE, RECT{12, 46, 90, 66}, this);
  m_short.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{94, 44, 200, 66}, this, IDC_SHORT);
  m_short.SetMode(4);
  m_note.Create("(简称用于键盘精灵选板块和存盘名)", WS_CHILD | WS_VISIBLE, RECT{12, 76, 290, 96}, this);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{210, 12, 288, 38}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 44, 288, 70}, this, IDCANCEL);
  // Filling the fields raises EN_CHANGE. The flag keeps WindowProc from treating that as typing
  // and deriving a new short name over the caller's.
  m_setting = true;
  m_name.SetText(CutToGbkBytes(name, kNameBytes));
  m_short.SetText(CutToGbkBytes(shortName, kShortBytes));
  m_setting = false;
  return CDialog::OnInitDialog();
}

void CBlockNameDlg::OnOK() {
  const std::string n = Trim(m_name.GetText()), s = Trim(m_short.GetText());
  std::string message;
  // The caller's name and shortName change only after this check passes, so a cancelled dialog
  // leaves both as they were.
  if (const int focus = CheckNames(n, s, &message)) {
    AppMessageBox(GetSafeHwnd(), message.c_str(), MB_ICONWARNING);
    GotoDlgCtrl(focus == IDC_NAME ? static_cast<CWnd*>(&m_name) : &m_short);
    return;
  }
  name = n;
  shortName = s;
  EndDialog(IDOK);
}

LRESULT CBlockNameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && !m_setting) {
    const UINT id = LOWORD(wParam);
    if (id == IDC_NAME || id == IDC_SHORT) {
      // At most 8 and 4 bytes; a Chinese character counts two.
      CEdit& edit = id == IDC_NAME ? m_name : static_cast<CEdit&>(m_short);
      const int limit = id == IDC_NAME ? kNameBytes : kShortBytes;
      // The SetText calls below raise EN_CHANGE again; the flag stops them from re-entering this
      // branch. It must be cleared before returning, or later typing would go unchecked.
      m_setting = true;
      const std::string text = edit.GetText(), cut = CutToGbkBytes(text, limit);
      if (cut != text) edit.SetText(cut);
      // Each change of the name replaces the short name, even one typed by hand, so a custom short
      // name has to be entered last.
      if (id == IDC_NAME) m_short.SetText(ProposedShortName(cut));
      m_setting = false;
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
