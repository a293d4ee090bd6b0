// The layout save dialog and the layout manager.
#include "pages/layout_dlgs.h"

#include <cstdio>
#include <cstdlib>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "data/grid_tabs.h"
#include "libs/brenlo/pinyin.h"
#include "pages/layout_file.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/gui/common_dialogs.h"

namespace {

// Strips blanks and tabs at both ends; other white space stays. For text made only of blanks, a
// runs up to b and the result is empty.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// The limit counts GBK bytes while the dialogs hold UTF-8, so the text is converted, measured and
// cut at the position GbkSafeLength gives. Text that fits is returned as it came, without the
// round trip, so a caller can compare the result with its input to see whether anything was cut.
std::string CutGbk(const std::string& utf8, std::size_t maxBytes) {
  const std::string gbk = Utf8ToGbk(utf8);
  if (gbk.size() <= maxBytes) return utf8;
  return GbkToUtf8(std::string_view(gbk).substr(0, GbkSafeLength(gbk, maxBytes)));
}

// The file name of a path without folder and extension.
std::string BaseOf(const std::string& path) {
  // Both separators count, and only the last dot ends the name: "D:\x/a.b.sp" gives "a.b".
  std::size_t s = path.find_last_of("\\/");
  std::string f = s == std::string::npos ? path : path.substr(s + 1);
  const std::size_t dot = f.rfind('.');
  return dot == std::string::npos ? f : f.substr(0, dot);
}

}  // namespace

// ---- save dialog ----

CLayoutSaveDlg::CLayoutSaveDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(330, 170);
  SetTitle("保存版面");
}

// With no layouts loaded the number is 1 and FreePageSlot is not asked. The dot in front is the
// one Check insists on.
std::string CLayoutSaveDlg::ProposedShortcut() {
  char code[8] = {};
  FormatCode3(code, g_PadPages.empty() ? 1 : FreePageSlot());
  return std::string(".") + code;
}

// Returns the message to show, or an empty string when the input passes. matchIndex is the entry
// being saved again, which must not collide with itself; -1 compares against all entries. An
// existing file is no error here: it is reported through otherFile so that OnOK can ask. The
// shortcut is not trimmed here, so the caller has to do that. On a refusal number is left
// untouched and otherFile is false.
std::string CLayoutSaveDlg::Check(const std::string& nameIn, const std::string& fileIn, const std::string& shortcut,
                                  int matchIndex, int* number, bool* otherFile) {
  const std::string name = Trim(nameIn), file = Trim(fileIn);
  if (otherFile) *otherFile = false;
  if (shortcut.empty()) return "快捷命令为空，请重新输入！";
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if ((int)i != matchIndex && g_PadPages[i].name == name) return "名字有重复，请重新输入！";
  if (file.empty() || name.empty()) return "名字为空，请重新输入！";
  // The file name names a file of the per-user folder: no folder parts, no dots.
  if (!IsSafeLayoutBaseName(file) || file == "tmp") return "存盘简称不合法，请重新输入！";
  if (shortcut.size() != 4) return "快捷命令长度不匹配!格式为.0??";
  if (shortcut[0] != '.') return "快捷命令格式错误!格式为.0??";
  // atoi starts behind the dot and stops at the first character that is no digit: ".012" gives 12,
  // ".abc" gives 0 and ".100" gives 100, and the range test refuses the last two.
  const int n = std::atoi(shortcut.c_str() + 1);
  if (n < 1 || n > 99) return "快捷命令数字范围不对!格式为.0??";
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if ((int)i != matchIndex && g_PadPages[i].number == n) return "已有版面用此快捷命令!";
  if (number) *number = n;
  bool other = false;
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if ((int)i != matchIndex && file == g_PadPages[i].title) other = true;
  // Writing back to the entry's own file needs no question. Any other file found on disk does,
  // even when no entry of g_PadPages refers to it.
  const bool ownFile = matchIndex >= 0 && matchIndex < (int)g_PadPages.size() && file == g_PadPages[(std::size_t)matchIndex].title;
  if (!ownFile && FileExists(LayoutFilePath(file))) other = true;
  if (otherFile) *otherFile = other;
  return "";
}

// The caller puts name and fileName in place beforehand; they fill the fields and decide whether
// this is a new layout or an existing one.
BOOL CLayoutSaveDlg::OnInitDialog() {
  static const char* const kLabels[3] = {"中文名称", "存盘简称", "快捷键"};
  // Rows are 30 units apart: i = 2 gives 74 to 94, level with the shortcut field at 72 to 94.
  for (int i = 0; i < 3; ++i)
    m_labels[i].Create(kLabels[i], WS_CHILD | WS_VISIBLE, RECT{12, 14 + 30 * i, 80, 34 + 30 * i}, this);
  m_name.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{84, 12, 230, 34}, this, IDC_NAME);
  m_file.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{84, 42, 230, 64}, this, IDC_FILE);
  m_file.SetMode(4);
  m_shortcut.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{84, 72, 230, 94}, this, IDC_SHORTCUT);
  m_message.Create("", WS_CHILD | WS_VISIBLE, RECT{12, 104, 320, 124}, this, IDC_MESSAGE);
  m_message.SetTextColor(0x0000FF);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{240, 12, 318, 38}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{240, 46, 318, 72}, this, IDCANCEL);
  std::string shortcut = ProposedShortcut();
  matchIndex = -1;
  // Name and file must both match for the layout to count as the same one. It then keeps its own
  // shortcut instead of the proposed one, and matchIndex stays set for the Check call in OnOK.
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if (g_PadPages[i].name == name && fileName == g_PadPages[i].title) {
      shortcut = g_PadPages[i].entry.key;
      matchIndex = (int)i;
      break;
    }
  // Without the flag, filling the name field could raise EN_CHANGE, and WindowProc would replace
  // the file name with one derived from the name.
  m_setting = true;
  m_name.SetText(CutGbk(name, kLayoutNameBytes));
  m_file.SetText(fileName.substr(0, kLayoutFileChars));
  m_shortcut.SetText(shortcut);
  m_setting = false;
  return CDialog::OnInitDialog();
}

// The public results name, fileName and cmdNum are written only after Check has passed and a
// replacement has been confirmed. Each earlier return leaves the dialog open with the input
// intact.
void CLayoutSaveDlg::OnOK() {
  const std::string n = Trim(m_name.GetText()), f = Trim(m_file.GetText()), s = Trim(m_shortcut.GetText());
  int number = -1;
  bool other = false;
  const std::string problem = Check(n, f, s, matchIndex, &number, &other);
  if (!problem.empty()) {
    m_message.SetText(problem);
    return;
  }
  if (other) {
    char text[160];
    std::snprintf(text, sizeof text, "已有版面文件[%s],是否替换它?", f.c_str());
    if (AppMessageBox(GetSafeHwnd(), text, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  name = n;
  fileName = f;
  cmdNum = number;
  EndDialog(IDOK);
}

// Enforces the length limits while the user types. m_setting is held during the handling because
// the SetText calls below can raise EN_CHANGE themselves, which would start the handling again.
LRESULT CLayoutSaveDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && !m_setting) {
    const UINT id = LOWORD(wParam);
    m_setting = true;
    if (id == IDC_NAME) {
      const std::string text = m_name.GetText(), cut = CutGbk(text, kLayoutNameBytes);
      // Written back only when something was cut, as setting the text of an edit control also
      // moves its caret.
      if (cut != text) m_name.SetText(cut);
      // Each change of the name replaces the file name, including one typed by hand. GetPYStr is
      // given GBK text, hence the conversion.
      m_file.SetText(GetPYStr(Utf8ToGbk(cut).c_str(), 5));
    } else if (id == IDC_FILE) {
      const std::string text = m_file.GetText();
      if (text.size() > (std::size_t)kLayoutFileChars) m_file.SetText(text.substr(0, kLayoutFileChars));
    } else if (id == IDC_SHORTCUT) {
      const std::string text = m_shortcut.GetText();
      // Four characters is the exact length Check requires.
      if (text.size() > 4) m_shortcut.SetText(text.substr(0, 4));
    }
    m_setting = false;
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- manager ----

CLayoutManagerDlg::CLayoutManagerDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(390, 260);
  SetTitle("版面管理器");
}

BOOL CLayoutManagerDlg::OnInitDialog() {
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{10, 10, 280, 250}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "版面简称", LVCFMT_LEFT, 60);
  m_list.InsertColumn(1, "中文名称", LVCFMT_LEFT, 95);
  m_list.InsertColumn(2, "快捷键", LVCFMT_LEFT, 48);
  m_list.InsertColumn(3, "切换区", LVCFMT_LEFT, 60);
  m_open.Create("打开版面", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{290, 10, 380, 36}, this, IDOK);
  m_import.Create("导入版面", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{290, 46, 380, 72}, this, IDC_IMPORT);
  m_export.Create("导出版面", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{290, 82, 380, 108}, this, IDC_EXPORT);
  m_delete.Create("删除版面", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{290, 118, 380, 144}, this, IDC_DELETE);
  m_toggle.Create("显示快捷", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{290, 154, 380, 180}, this, IDC_TOGGLE);
  m_close.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{290, 222, 380, 248}, this, IDCANCEL);
  // Comes after the buttons are created, since Fill ends by setting the caption of m_toggle.
  Fill();
  return CDialog::OnInitDialog();
}

// Reloads g_PadPages and rebuilds the rows from it. Indexes and references into g_PadPages taken
// before this call must not be used after it.
void CLayoutManagerDlg::Fill() {
  LoadPadPages();
  m_list.DeleteAllItems();
  for (std::size_t i = 0; i < g_PadPages.size(); ++i) {
    const pad_page& p = g_PadPages[i];
    const int row = m_list.InsertItem((int)i, p.title, 0);
    m_list.SetItemText(row, 1, p.name);
    m_list.SetItemText(row, 2, p.entry.key);
    m_list.SetItemText(row, 3, p.show_shortcut ? "显示" : "  隐藏");
    // The item data carries the index into g_PadPages; SelectedRow and OnToggle rely on it to get
    // from a row to its layout.
    m_list.SetItemData(row, i);
  }
  // After a deletion the old position may be gone: with selection 4 and four rows left, nothing is
  // selected.
  if (selection >= 0 && selection < m_list.GetItemCount()) SelectRow(selection);
  UpdateToggleText();
}

// Gives an index into g_PadPages, not a row number, or -1 when there is no row or its stored index
// is beyond the list.
int CLayoutManagerDlg::SelectedRow() const {
  const int row = m_list.GetSelectionMark();
  if (row < 0) return -1;
  const std::size_t pos = m_list.GetItemData(row);
  return pos < g_PadPages.size() ? (int)pos : -1;
}

void CLayoutManagerDlg::SelectRow(int row) {
  // Item -1 addresses all rows, so the old selection and focus are cleared before the new row gets
  // them.
  m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(row);
  UpdateToggleText();
}

// The caption names what a click will do, not the present state: a layout whose shortcut is shown
// gets the "hide" text. The handle test lets this run before the button exists.
void CLayoutManagerDlg::UpdateToggleText() {
  const int pos = SelectedRow();
  if (m_toggle.GetSafeHwnd()) m_toggle.SetWindowText(pos >= 0 && g_PadPages[(std::size_t)pos].show_shortcut ? "隐藏快捷" : "显示快捷");
}

// Returns 1 only when the file was copied into the layout folder; cancelling, a refused name and a
// failed copy all give 0.
int CLayoutManagerDlg::OnImport() {
  CFileDialog dlg(TRUE, "*.sp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "版面定制文件(*.sp)|*.sp||", this);
  if (dlg.DoModal() != IDOK) return 0;
  const std::string from = dlg.GetPathName();
  const std::string base = BaseOf(from);
  // The file becomes a layout of the per-user folder under its own name: only names a layout may have.
  if (!IsSafeLayoutBaseName(base) || base == "tmp") {
    AppMessageBox(GetSafeHwnd(), "版面文件名不合法,不能导入!", MB_ICONWARNING);
    return 0;
  }
  const std::string to = LayoutFilePath(base);
  if (FileExists(to)) {
    char text[160];
    std::snprintf(text, sizeof text, "已有版面文件[%s],是否替换它?", base.c_str());
    if (AppMessageBox(GetSafeHwnd(), text, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  }
  std::string bytes;
  // The order matters: a source that can't be read ends the chain before a folder or file is
  // written, and the folder is made before the write that needs it.
  if (!ReadWholeFile(from, &bytes, 1 << 20) || !MakeDirs(g_PrivatePath + "pad\\") || !WriteFileAtomic(to, bytes)) {
    AppMessageBox(GetSafeHwnd(), "导入版面失败!", MB_ICONWARNING);
    return 0;
  }
  filesChanged = 1;
  Fill();
  return 1;
}

int CLayoutManagerDlg::OnExport() {
  const int pos = SelectedRow();
  if (pos < 0) return 0;
  selection = pos;
  const std::string folder = BrowseForFolder(this, "选择定制版面导出目录");
  if (folder.empty()) return 0;
  const std::string title = g_PadPages[(std::size_t)pos].title;
  std::string bytes;
  std::string to = folder;
  // The folder is known to be non-empty here, so back() is valid. "D:\" stays as it is, while
  // "D:\out" gets a separator.
  if (to.back() != '/' && to.back() != '\\') to += "/";
  to += title + ".sp";
  if (!ReadWholeFile(LayoutFilePath(title), &bytes) || !WriteFileAtomic(to, bytes)) {
    AppMessageBox(GetSafeHwnd(), "导出版面失败!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

int CLayoutManagerDlg::OnDelete() {
  const int pos = SelectedRow();
  if (pos < 0) return 0;
  // Remembered so that Fill can select the same position again, which then holds the following
  // layout if the file went away.
  selection = pos;
  const pad_page p = g_PadPages[(std::size_t)pos];
  char text[200];
  std::snprintf(text, sizeof text, "你确定删除'%s'版面吗?", p.name.c_str());
  if (AppMessageBox(GetSafeHwnd(), text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
  // By its file: another layout of the same display name stays.
  const std::string path = LayoutFilePath(p.title);
  // False also when the file was already gone. The list is reloaded in either case, so it follows
  // what is on disk.
  const bool removed = FileExists(path) && RemoveFile(path);
  filesChanged = 1;
  Fill();
  return removed ? 1 : 0;
}

// Works without Fill: the entry is changed in place through the reference, the new value goes to
// the layout's file, and only the one cell is redrawn, so the selection is not disturbed. It
// reports through shortcutsChanged, not filesChanged.
int CLayoutManagerDlg::OnToggle() {
  const int pos = SelectedRow();
  if (pos < 0) return 0;
  shortcutsChanged = 1;
  pad_page& p = g_PadPages[(std::size_t)pos];
  p.show_shortcut = p.show_shortcut ? 0 : 1;
  SetLayoutFileKey(LayoutFilePath(p.title), "ShowShortCut", p.show_shortcut ? "1" : "0");
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if ((int)m_list.GetItemData(row) == pos) m_list.SetItemText(row, 3, p.show_shortcut ? "显示" : "  隐藏");
  UpdateToggleText();
  return 1;
}

// With no layout selected the dialog stays open. openedLayout indexes g_PadPages as last loaded,
// so it loses its meaning once that list is reloaded.
void CLayoutManagerDlg::OnOK() {
  const int pos = SelectedRow();
  if (pos < 0) return;
  openedLayout = pos;
  EndDialog(IDOK);
}

LRESULT CLayoutManagerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_IMPORT: OnImport(); return 0;
      case IDC_EXPORT: OnExport(); return 0;
      case IDC_DELETE: OnDelete(); return 0;
      case IDC_TOGGLE: OnToggle(); return 0;
      default: break;
    }
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == IDC_LIST) {
      // No return here: the base class still gets these notifications. A double click, in
      // contrast, ends here and acts like the open button.
      if (h->code == LVN_ITEMCHANGED || h->code == NM_CLICK) UpdateToggleText();
      if (h->code == NM_DBLCLK) {
        OnOK();
        return 0;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- start layout ----

CInitLayoutDlg::CInitLayoutDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(300, 260);
  SetTitle("设置初始版面");
}

BOOL CInitLayoutDlg::OnInitDialog() {
  m_label.Create("请选择初始版面:", WS_CHILD | WS_VISIBLE, RECT{10, 8, 200, 26}, this);
  // The style has no LBS_SORT, so rows keep the order in which they are added; OnOK depends on
  // that to turn a row back into an index.
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, RECT{10, 30, 200, 250}, this, IDC_LIST);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{210, 30, 290, 56}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 64, 290, 90}, this, IDCANCEL);
  m_list.AddString("(无)");
  // Row 0 is the "none" entry, so layout i sits at row i + 1. It stays chosen when no layout has
  // the given name; among equal names the last one wins.
  int sel = 0;
  for (std::size_t i = 0; i < g_PadPages.size(); ++i) {
    m_list.AddString(g_PadPages[i].name);
    if (g_PadPages[i].name == name) sel = (int)i + 1;
  }
  m_list.SetCurSel(sel);
  return CDialog::OnInitDialog();
}

void CInitLayoutDlg::OnOK() {
  const int sel = m_list.GetCurSel();
  // Row 3 stands for g_PadPages[2]. Row 0, or -1 for no selection, gives an empty name, meaning no
  // start layout.
  name = sel > 0 && sel <= (int)g_PadPages.size() ? g_PadPages[(std::size_t)sel - 1].name : std::string();
  EndDialog(IDOK);
}
