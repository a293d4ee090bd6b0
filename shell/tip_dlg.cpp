// The tip of the day.
#include "shell/tip_dlg.h"

#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "shell/user_settings.h"

namespace {
// Scales a rectangle given as position and size: x by 3/2, y by 13/8, with the fractions cut off.
// The far edges are scaled from x + w and y + h, so two controls that touch before scaling still
// touch after it. Du(8, 30, 188, 70) gives left 12, top 48, right 294, bottom 162.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }
constexpr std::size_t kMaxTipsBytes = 4u << 20;
}  // namespace

// Splits the whole text anew on each call. A final LF adds no extra line, so "a\nb\n" has two
// lines, while an empty line in the middle counts and gives an empty tip.
std::string TipAtLine(const std::string& text, int* pos) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  if (lines.empty()) {
    *pos = 0;
    return "Tips文件中没有内容。";
  }
  // With three lines, position 3 goes back to 0. The negative test must come first, because the
  // cast would turn a negative number into a huge one.
  if (*pos < 0 || (std::size_t)*pos >= lines.size()) *pos = 0;
  return GbkToUtf8(lines[(std::size_t)*pos]);
}

// The file is read here, before any window exists, so FileMissing already answers and OnInitDialog
// can choose between the tip and the error text.
CTipDlg::CTipDlg(CWnd* parent, std::string tipsFile) : CDialog(IDD, parent) {
  SetTitle("每日一帖");
  SetInitialSize(204 * 3 / 2, 131 * 13 / 8);
  // The program works in its home folder: Tips.dat is read from there.
  if (tipsFile.empty()) tipsFile = g_HomePath + "Tips.dat";
  if (!ReadWholeFile(tipsFile, &m_fileText, kMaxTipsBytes)) {
    m_missing = true;
    m_tip = "每日一帖文件Tips.txt不存在!";
  }
}

BOOL CTipDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_icon.Create("", vis, Du(8, 8, 20, 20), this);
  m_know.Create("您知道吗？", vis, Du(34, 12, 160, 10), this);
  m_text.Create(vis | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, Du(8, 30, 188, 70), this, IDC_TEXT);
  m_startup.Create("系统启动时显示", vis | WS_TABSTOP | BS_AUTOCHECKBOX, Du(8, 111, 70, 12), this, IDC_STARTUP);
  m_prev.Create("上一帖", vis | WS_TABSTOP, Du(82, 109, 36, 15), this, IDC_PREV);
  m_next.Create("下一帖", vis | WS_TABSTOP, Du(121, 109, 36, 15), this, IDC_NEXT);
  m_close.Create("关闭", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(160, 109, 36, 15), this, IDOK);
  m_startup.SetCheck(g_UserSettings.StartTips ? BST_CHECKED : BST_UNCHECKED);
  if (m_missing) {
    m_prev.EnableWindow(FALSE);
    m_next.EnableWindow(FALSE);
    m_text.SetText(m_tip);
  } else {
    ShowTip();
  }
  SetDefID(IDOK);
  return CDialog::OnInitDialog();
}

void CTipDlg::ShowTip() {
  if (m_missing) return;
  // The setting is passed by address, so a wrap to 0 made by TipAtLine is stored in it too.
  m_tip = TipAtLine(m_fileText, &g_UserSettings.TipFilePos);
  m_text.SetText("\n   " + m_tip);
}

void CTipDlg::OnNext() {
  ++g_UserSettings.TipFilePos;
  ShowTip();
}

void CTipDlg::OnPrev() {
  if (g_UserSettings.TipFilePos > 0) --g_UserSettings.TipFilePos;
  ShowTip();
}

void CTipDlg::OnOK() {
  // The check box takes effect only through OK, whereas the tip position changes with each browse
  // click.
  g_UserSettings.StartTips = m_startup.GetCheck() == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

LRESULT CTipDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_NEXT: OnNext(); return 0;
      case IDC_PREV: OnPrev(); return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
