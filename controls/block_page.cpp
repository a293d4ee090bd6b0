// The user sector page: the user's lists, their members, the sector and
// member buttons, .EBK export and import, and the import from text.
#include "controls/block_page.h"

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "common/app_msgbox.h"
#include "common/state/sort_state.h"
#include "common/state/view_registry.h"
#include "controls/block_color_page.h"
#include "controls/block_name_dlg.h"
#include "controls/import_text_dlg.h"
#include "controls/kbd_wizard_wnd.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "data/stock_text_parser.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/gui/common_dialogs.h"

namespace {

// Runs the sheet in which the user edits his stock lists: one list control picks a list, the other
// shows its members, and buttons change either. Rows, list numbers and m_names share one
// numbering: 0 and 1 are the fixed lists, and user sector n is row n + 2. Choosing a row goes
// through OnSelectSector, which saves pending edits of the old list before loading the new one
// into members. The member handlers change members, rebuild the rows and set membersModified.
// RunBlockSheet shows the sheet modally and then writes what is still pending.
constexpr const char* kEbkFilter = "导出板块文件(*.EBK)|*.EBK||";

// Draws a 16 x 16 list icon in code, a yellow sheet or a red disc. The magenta background is the
// mask colour handed to the image lists in OnInitDialog, so the two values must stay equal or a
// magenta square shows behind the icon.
QImage Icon(bool sheet) {
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(qRgb(255, 0, 255));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 128));
  if (sheet) {
    p.setBrush(QColor(255, 224, 128));
    p.drawRect(2, 3, 11, 10);
    p.drawLine(4, 6, 11, 6);
    p.drawLine(4, 9, 11, 9);
  } else {
    p.setBrush(QColor(192, 0, 0));
    p.drawEllipse(4, 4, 8, 8);
  }
  return img;
}

// Takes a list number, not a sector index, so user sector n is asked for as n + 2. The name is
// stored as GBK and the controls take UTF-8.
std::string RowName(int listNumber) {
  return GbkToUtf8(GetBlockName(listNumber));
}

struct button_def {
  UINT id;
  const char* text;
  RECT r;
};
// Entry i describes m_buttons[i], so the table must keep as many entries as that array. A null
// text marks a slot without a button; OnInitDialog and Button both skip it.
const button_def kButtons[15] = {
    {CBlockPage::IDC_NEW, "新建板块", {440, 34, 540, 60}},
    {CBlockPage::IDC_DELETE_BLOCK, "删除板块", {440, 64, 540, 90}},
    {CBlockPage::IDC_RENAME, "板块改名", {440, 94, 540, 120}},
    {CBlockPage::IDC_BLOCK_UP, "上", {10, 292, 72, 316}},
    {CBlockPage::IDC_BLOCK_DOWN, "下", {78, 292, 140, 316}},
    {CBlockPage::IDC_ADD, "添加", {440, 140, 540, 166}},
    {CBlockPage::IDC_REMOVE, "删除", {440, 170, 540, 196}},
    {CBlockPage::IDC_CLEAR, "清空", {440, 200, 540, 226}},
    {CBlockPage::IDC_IMPORT, "导入", {440, 236, 540, 262}},
    {CBlockPage::IDC_EXPORT, "导出", {440, 266, 540, 292}},
    {CBlockPage::IDC_IMPORT_TEXT, "从文本中导入", {440, 296, 540, 322}},
    {CBlockPage::IDC_STOCK_UP, "上", {150, 292, 212, 316}},
    {CBlockPage::IDC_STOCK_DOWN, "下", {218, 292, 280, 316}},
    {0, nullptr, {0, 0, 0, 0}},
    {0, nullptr, {0, 0, 0, 0}},
};

// The characters that open the keyboard spirit when typed on the page: ASCII digits and letters,
// the dot and the question mark.
bool IsSpiritChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.' || u == '?';
}

}  // namespace

CBlockPage::CBlockPage() : CPropertyPage(IDD, "用户板块管理") { SetInitialSize(550, 330); }

CButton* CBlockPage::Button(UINT id) {
  // The text test comes first so that the blank slots, whose id is 0, cannot match; an id without
  // a button gives nullptr, which callers with a variable id must check.
  for (int i = 0; i < 15; ++i)
    if (kButtons[i].text && kButtons[i].id == id) return &m_buttons[i];
  return nullptr;
}

BOOL CBlockPage::OnInitDialog() {
  m_labelCaption.Create("板块名:", WS_CHILD | WS_VISIBLE, RECT{150, 10, 200, 28}, this);
  m_label.Create("", WS_CHILD | WS_VISIBLE, RECT{202, 10, 430, 28}, this, IDC_LABEL);
  m_label.SetFontBold(TRUE);
  m_sectors.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                       LVS_SHOWSELALWAYS,
                   RECT{10, 34, 140, 286}, this, IDC_SECTORS);
  m_sectors.InsertColumn(0, "", LVCFMT_LEFT, 106);
  m_sectorImages.Create(16, 16);
  m_sectorImages.Add(Icon(true), RGB(255, 0, 255));
  m_sectors.SetImageList(&m_sectorImages, LVSIL_SMALL);
  m_members.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                   RECT{150, 34, 430, 286}, this, IDC_MEMBERS);
  m_members.InsertColumn(0, "", LVCFMT_LEFT, 250);
  m_memberImages.Create(16, 16);
  m_memberImages.Add(Icon(false), RGB(255, 0, 255));
  m_memberImages.Add(Icon(true), RGB(255, 0, 255));
  m_members.SetImageList(&m_memberImages, LVSIL_SMALL);
  for (int i = 0; i < 15; ++i)
    if (kButtons[i].text)
      m_buttons[i].Create(kButtons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kButtons[i].r, this, kButtons[i].id);
  // The rows must exist before a selection can be restored, and the buttons must exist before
  // SelectSector enables or disables them.
  FillSectors();
  if (current >= 0 && current < (int)m_names.size()) {
    const int keep = current;
    // Without this reset OnSelectSector would find row == current and return before loading
    // anything. With -1 it also skips saving, since no list is loaded yet.
    current = -1;   // loads the members of the row chosen before
    SelectSector(keep);
  } else {
    EnableMemberButtons(FALSE);
    Button(IDC_DELETE_BLOCK)->EnableWindow(FALSE);
    Button(IDC_RENAME)->EnableWindow(FALSE);
  }
  CPropertyPage::OnInitDialog();
  m_sectors.SetFocus();
  // FALSE tells the dialog code that the focus was already set here, so it does not move it to the
  // first control.
  return FALSE;
}

void CBlockPage::FillSectors() {
  // While this flag is set WindowProc ignores the list's notifications. Otherwise deleting and
  // inserting rows could start a member load in the middle of the rebuild.
  m_filling = true;
  m_sectors.DeleteAllItems();
  m_names.clear();
  m_names.push_back("自选股");
  m_names.push_back("条件股");
  // Sector n becomes row n + 2, after the two fixed lists; with three user sectors the rows are 0
  // to 4.
  for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks; ++n) m_names.push_back(RowName(n + 2));
  for (std::size_t i = 0; i < m_names.size(); ++i) m_sectors.InsertItem((int)i, m_names[i], 0);
  m_filling = false;
}

void CBlockPage::SelectSector(int row) {
  if (row < 0 || row >= m_sectors.GetItemCount()) return;
  m_sectors.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_sectors.EnsureVisible(row);
  // When the state change above did send a notification, OnSelectSector has already run for this
  // row, and this second call stops at its row == current test.
  OnSelectSector(row);   // a row selected already sends no change
}

void CBlockPage::EnableMemberButtons(BOOL on) {
  for (UINT id : {IDC_ADD, IDC_REMOVE, IDC_CLEAR, IDC_EXPORT, IDC_IMPORT, IDC_IMPORT_TEXT})
    if (CButton* b = Button(id)) b->EnableWindow(on);
}

// Makes row the shown list. The button states are set before the early return, so they are right
// even when the row was already shown; the fixed rows 0 and 1 can be neither deleted nor renamed.
void CBlockPage::OnSelectSector(int row) {
  if (row < 0 || row >= (int)m_names.size()) return;
  Button(IDC_DELETE_BLOCK)->EnableWindow(row > 1);
  Button(IDC_RENAME)->EnableWindow(row > 1);
  if (row == current) return;
  // Must run while current and members still belong to the old list: SaveMembers writes members to
  // the list it is given and compares that number with current to apply m_unreadable.
  if (membersModified && current != -1) SaveMembers(current);
  membersModified = 0;
  current = row;
  LoadMembers(row);
  RefreshMembers();
  EnableMemberButtons(TRUE);
}

void CBlockPage::LoadMembers(int listNumber) {
  members.clear();
  // A list file that is there but cannot be read is never written over.
  const std::string path = BlockFilePath(listNumber);
  std::string probe;
  // The probe tells an unreadable file from a missing or empty one, which a count of members alone
  // would not show. A missing file leaves the flag false, so the list can still be saved.
  m_unreadable = !path.empty() && FileExists(path) && !ReadWholeFile(path, &probe, 1);
  std::vector<std::int16_t> stocks((std::size_t)kMaxListStocks);
  const int n = ReadBlockFile(listNumber, stocks.data());
  // Negative numbers are dropped, so members holds valid indexes only and can be shorter than n.
  for (int i = 0; i < n && i < kMaxListStocks; ++i)
    if (stocks[(std::size_t)i] >= 0) members.push_back(stocks[(std::size_t)i]);
}

int CBlockPage::SaveMembers(int listNumber) {
  if (m_unreadable && listNumber == current) {
    AppMessageBox(GetSafeHwnd(), "不能打开板块股文件!不能将选股结果存盘!", MB_ICONWARNING);
    return 0;
  }
  std::vector<std::int16_t> stocks;
  stocks.reserve(members.size());
  // WriteBlockFile takes 16-bit numbers, so a stock number has to fit in std::int16_t to survive
  // the saving.
  for (std::int32_t m : members) stocks.push_back((std::int16_t)m);
  if (WriteBlockFile(listNumber, stocks.data(), (int)stocks.size())) return 1;
  AppMessageBox(GetSafeHwnd(), "不能打开板块股文件!不能将选股结果存盘!", MB_ICONWARNING);
  return 0;
}

std::vector<std::string> CBlockPage::MemberNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_members.GetItemCount(); ++i) out.push_back(m_members.GetItemText(i, 0));
  return out;
}

// Rebuilds the rows from members, one row per member in the same order. OnRemove and MoveStock use
// a row number as an index into members, so every change to members must be followed by this call.
void CBlockPage::RefreshMembers() {
  m_members.DeleteAllItems();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const char* name = g_StockTable ? g_StockTable->GetStockName(members[i]) : nullptr;
    // A member without a name still gets a row with empty text; skipping it would shift the rows
    // against members.
    std::string text = name ? GbkToUtf8(name) : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const int row = m_members.InsertItem((int)i, text, 0);
    if (row >= 0) m_members.SetItemData(row, (std::uintptr_t)members[i]);
  }
  UpdateLabel();
}

void CBlockPage::UpdateLabel() {
  const int r = SelectedSector();
  if (r < 0 || r >= (int)m_names.size()) {
    m_label.SetText("");
    return;
  }
  // Shows the name with the member count, such as 自选股(12) for twelve members. The count is that of
  // members, so unsaved edits are included.
  m_label.SetText(m_names[(std::size_t)r] + "(" + std::to_string(members.size()) + ")");
}

void CBlockPage::OnNewBlock() {
  if ((int)m_names.size() >= kMaxRows) {
    AppMessageBox(GetSafeHwnd(), "板块股太多，不能再新建！", MB_OK);
    return;
  }
  CBlockNameDlg dlg(this);
  dlg.isNew = 1;
  if (dlg.DoModal() != IDOK) return;
  const int n = CreateUserBlock(Utf8ToGbk(dlg.name), Utf8ToGbk(dlg.shortName), 1);
  if (n < 0) return;
  // The new sector goes to the end of the rows. SelectSector then saves pending edits of the list
  // shown before and loads the new one, so the name and the row must both be in place first.
  const int row = (int)m_names.size();
  m_names.push_back(RowName(n + 2));
  m_sectors.InsertItem(row, m_names.back(), 0);
  sectorsChanged = 1;
  SelectSector(row);
}

void CBlockPage::OnDeleteBlock() {
  const int r = SelectedSector();
  // Rows 0 and 1 have no entry in g_UserBlocks. The second test keeps r - 2 inside the table when
  // rows and table differ.
  if (r < 2 || r - 2 >= g_UserBlockCount) return;
  const user_block_entry& e = g_UserBlocks[r - 2];
  const std::string q = "你确定删除板块\"" + GbkToUtf8(FieldText(e.short_name, sizeof e.short_name)) + "\"吗？";
  if (AppMessageBox(GetSafeHwnd(), q.c_str(), MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
  if (!DeleteUserBlock(r - 2)) return;
  // Nothing is shown afterwards: the deleted sector's unsaved edits go with it.
  current = -1;
  membersModified = 0;
  FillSectors();
  members.clear();
  RefreshMembers();
  EnableMemberButtons(FALSE);
  Button(IDC_DELETE_BLOCK)->EnableWindow(FALSE);
  Button(IDC_RENAME)->EnableWindow(FALSE);
  m_label.SetText("");
  sectorsChanged = 1;
}

void CBlockPage::OnRenameBlock() {
  const int r = SelectedSector();
  if (r < 2 || r - 2 >= g_UserBlockCount) return;
  const user_block_entry& e = g_UserBlocks[r - 2];
  CBlockNameDlg dlg(this);
  dlg.isNew = 0;
  dlg.name = GbkToUtf8(FieldText(e.name, sizeof e.name));
  dlg.shortName = GbkToUtf8(FieldText(e.short_name, sizeof e.short_name));
  if (dlg.DoModal() != IDOK) return;
  // Member edits waiting to be saved stay waiting: the renamed file keeps
  // what was saved, and the sheet's OK (or another list chosen) writes them
  // under the new name, 取消 drops them.
  if (!RenameUserBlock(r - 2, Utf8ToGbk(dlg.name), Utf8ToGbk(dlg.shortName))) return;
  // Row and list number are the same value, so RowName takes r as it is. The sector keeps its
  // place in the table, and no other row has to change.
  m_names[(std::size_t)r] = RowName(r);
  m_sectors.SetItemText(r, 0, m_names[(std::size_t)r]);
  RefreshMembers();
  sectorsChanged = 1;
}

void CBlockPage::MoveBlock(int up) {
  const int r = SelectedSector();
  if (r < 0) {
    AppMessageBox(GetSafeHwnd(), "请选择需要移动位置的板块", MB_ICONWARNING);
    m_sectors.SetFocus();
    return;
  }
  if (r < 2) {
    AppMessageBox(GetSafeHwnd(), "自选股和条件股板块不能移动位置!", MB_ICONWARNING);
    return;
  }
  const int n = r - 2;
  // Works on table indexes, two below the rows. Moving row 5 up gives n = 3, other = 2 and newRow
  // = 4; moving row 2 up gives other = -1 and does nothing.
  const int other = up ? n - 1 : n + 1;
  if (other < 0 || other >= g_UserBlockCount || n >= g_UserBlockCount) return;
  std::swap(g_UserBlocks[n], g_UserBlocks[other]);
  const int newRow = other + 2;
  m_names[(std::size_t)r] = RowName(r);
  m_names[(std::size_t)newRow] = RowName(newRow);
  m_sectors.SetItemText(r, 0, m_names[(std::size_t)r]);
  m_sectors.SetItemText(newRow, 0, m_names[(std::size_t)newRow]);
  // The moved sector stays the one shown: neither member list is saved or loaded.
  if (current == r) current = newRow;
  else if (current == newRow) current = r;
  // Clearing the old selection and setting the new one would send notifications that call
  // OnSelectSector, which could save or reload members. The flag holds them back, since current
  // was already corrected above.
  m_filling = true;
  m_sectors.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_sectors.SetItemState(newRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_filling = false;
  m_sectors.EnsureVisible(newRow);
  m_sectors.SetFocus();
  Button(IDC_DELETE_BLOCK)->EnableWindow(TRUE);
  Button(IDC_RENAME)->EnableWindow(TRUE);
  UpdateLabel();
  sectorsChanged = 1;
}

// The one place that adds to members, for the spirit, the file import and the text import. It
// refuses negative numbers, which lookups may return for an unknown key, as well as duplicates and
// anything beyond kMaxListStocks.
bool CBlockPage::AppendMember(int stockNumber) {
  if (stockNumber < 0 || (int)members.size() >= kMaxListStocks) return false;
  if (std::find(members.begin(), members.end(), stockNumber) != members.end()) return false;
  members.push_back(stockNumber);
  return true;
}

int CBlockPage::AddChoice(int kind, const std::string& text) {
  if (!g_StockTable || current < 0) return 0;
  security_record* s = nullptr;
  if (kind == 0 && text.size() >= 2) {
    // The first character is the market and the rest the code: "1600000" looks up 600000 in market
    // 1. Any first character other than 1 means market 0.
    s = g_StockTable->FindStock(text.c_str() + 1, text[0] == '1' ? 1 : 0);
  } else if (kind >= 20 && text.size() >= 3) {
    // The market comes from kind and not from the text, whose first two characters are skipped:
    // kind 31 searches market 11.
    s = g_StockTable->FindDsStock(kind - 20, text.c_str() + 2);
  }
  if (!s || !AppendMember(g_StockTable->StockNumberOf(s))) return 0;
  RefreshMembers();
  m_members.SetItemState((int)members.size() - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_members.EnsureVisible((int)members.size() - 1);
  membersModified = 1;
  return 1;
}

void CBlockPage::OnAdd(const std::string& firstChar) {
  if (busy || current < 0) return;
  busy = 1;
  // The modal loop can run long enough for the page to be destroyed. The pointer then reads null,
  // and the handler must return before it touches any member, busy included.
  QPointer<QWidget> alive(this);
  CKbdWizardWnd wnd(nullptr);
  wnd.text = firstChar;
  wnd.fullSearch = 0;
  wnd.keepOpen = 1;
  RECT r{0, 0, 0, 0};
  GetWindowRect(&r);
  wnd.anchor = POINT{r.right, r.bottom};
  const int result = wnd.DoModal();
  if (!alive) return;
  busy = 0;
  if (result == IDOK && wnd.chosenKind != -1) AddChoice(wnd.chosenKind, wnd.chosenText);
  m_members.SetFocus();
}

void CBlockPage::OnRemove() {
  if (current < 0) return;
  std::vector<std::int32_t> keep;
  bool removed = false;
  // Row i stands for members[i]. The survivors are collected in order, so nothing shifts while the
  // selection is being read.
  for (int i = 0; i < (int)members.size(); ++i) {
    if (m_members.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) removed = true;
    else keep.push_back(members[(std::size_t)i]);
  }
  members.swap(keep);
  RefreshMembers();
  if (removed) membersModified = 1;
}

void CBlockPage::OnClear() {
  if (current < 0) return;
  if (AppMessageBox(GetSafeHwnd(), "你确定删除该板块中的全部股票吗?", MB_ICONQUESTION | MB_OKCANCEL) == IDCANCEL) return;
  members.clear();
  RefreshMembers();
  membersModified = 1;
}

void CBlockPage::MoveStock(int up) {
  const int i = m_members.GetNextItem(-1, LVNI_SELECTED);
  if (i < 0 || i >= (int)members.size()) {
    AppMessageBox(GetSafeHwnd(), "请选中股票", MB_ICONINFORMATION);
    return;
  }
  const int n = (int)members.size();
  // The ends wrap round: with 5 members, moving row 0 up swaps it with row 4, and moving row 4
  // down swaps it with row 0. A single member is swapped with itself.
  const int j = up ? (i == 0 ? n - 1 : i - 1) : (i == n - 1 ? 0 : i + 1);
  std::swap(members[(std::size_t)i], members[(std::size_t)j]);
  RefreshMembers();
  m_members.SetItemState(j, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_members.EnsureVisible(j);
  membersModified = 1;
}

void CBlockPage::OnExport() {
  const int r = SelectedSector();
  if (r < 0 || r >= (int)m_names.size()) return;
  // The export copies the list's file from disk, not members, so edits of the shown list have to
  // be written to that file first.
  if (r == current) {
    SaveMembers(r);
    membersModified = 0;
  }
  const std::string name = m_names[(std::size_t)r] + ".EBK";
  CFileDialog dlg(FALSE, "EBK", name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, kEbkFilter, this);
  if (dlg.DoModal() != IDOK) return;
  std::string bytes;
  const std::string from = BlockFilePath(r);
  const bool ok = !from.empty() && ReadWholeFile(from, &bytes) && WriteFileAtomic(dlg.GetPathName(), bytes);
  AppMessageBox(GetSafeHwnd(), ok ? "导出板块成功!" : "导出失败!请检查文件路径和权限", MB_ICONINFORMATION);
}

void CBlockPage::OnImport() {
  const int r = SelectedSector();
  if (r < 0 || r >= (int)m_names.size() || r != current) return;
  CFileDialog dlg(TRUE, "EBK", nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR, kEbkFilter, this);
  if (dlg.DoModal() != IDOK) return;
  std::string bytes;
  // There are two ways to import. If the list has members and the user keeps them, the file's keys
  // are merged into members and wait for a save; otherwise the chosen file replaces the list's
  // file at once and is loaded from there.
  if (!members.empty() &&
      AppMessageBox(GetSafeHwnd(), "是否保留原板块中已经存在的股票？", MB_ICONINFORMATION | MB_YESNO) == IDYES) {
    if (!ReadWholeFile(dlg.GetPathName(), &bytes)) {
      AppMessageBox(GetSafeHwnd(), "不能打开此导入文件!", MB_ICONWARNING);
      return;
    }
    for (std::string line : SplitTextLines(bytes, 255)) {
      const auto b = line.find_first_not_of(" \t\r\n");
      if (b == std::string::npos) continue;
      // Trims both ends: for " 1600000\r" b is 1 and the last kept position is 7, which gives 7
      // characters, "1600000". Blank lines were skipped above, so both searches find something.
      line = line.substr(b, line.find_last_not_of(" \t\r\n") - b + 1);
      if (g_StockTable) AppendMember(g_StockTable->FindIndexByKey(line.c_str()));
    }
    RefreshMembers();
    membersModified = 1;
    AppMessageBox(GetSafeHwnd(), "导入板块成功!", MB_ICONINFORMATION);
    return;
  }
  // Replace the list's file with the chosen one; a file that could not be
  // read replaces nothing.
  const std::string to = BlockFilePath(r);
  const bool ok = !to.empty() && ReadWholeFile(dlg.GetPathName(), &bytes) && WriteFileAtomic(to, bytes);
  if (ok) {
    LoadMembers(r);
    RefreshMembers();
    membersModified = 1;
  }
  AppMessageBox(GetSafeHwnd(), ok ? "导入板块成功!" : "导入失败!请检查文件路径和权限", MB_ICONINFORMATION);
}

int CBlockPage::ImportFromText(const std::string& gbkText) {
  CStockTextParser* parser = GetStockTextParser();
  if (!parser || gbkText.empty()) return 0;
  parser->Clear();
  const char* p = gbkText.data();
  // Points at the last byte, not past it, which is why empty text has to be turned away before.
  // The loop ends when the parser returns null or a position behind this byte.
  const char* last = p + gbkText.size() - 1;
  while (p && p <= last) p = parser->Parse(3, p, last);
  int added = 0;
  // The parser may report a security more than once or one already in the list; AppendMember
  // refuses it, and added counts the real additions.
  for (const CStockTextParser::found_entry& f : parser->found)
    if (AppendMember(f.stockNumber)) ++added;
  return added;
}

void CBlockPage::OnImportText() {
  if (current < 0) return;
  CImportTextDlg dlg(this);
  if (dlg.DoModal() != IDOK || dlg.text.empty()) return;
  const int added = ImportFromText(Utf8ToGbk(dlg.text));
  if (added == 0) {
    AppMessageBox(GetSafeHwnd(), "从文本中没有导入股票", MB_ICONINFORMATION);
    return;
  }
  RefreshMembers();
  membersModified = 1;
  const std::string msg = "从文本中导入了" + std::to_string(added) + "只股票";
  AppMessageBox(GetSafeHwnd(), msg.c_str(), MB_ICONINFORMATION);
}

bool CBlockPage::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && !busy && current >= 0 && isVisible()) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Takes a key aimed at the page or one of its children in the active window, if it makes
    // exactly one spirit character without Ctrl, Alt or Meta. Other keys go on to the base class.
    if (w && (w == this || isAncestorOf(w)) && w->window()->isActiveWindow() && t.size() == 1 && IsSpiritChar(t[0]) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      busy = 1;   // later keys wait for the spirit
      const std::string first = t.toUtf8().toStdString();
      QPointer<CBlockPage> self(this);
      // The spirit runs its own modal loop, so it is started from the event loop after this filter
      // has returned. The typed character travels along as its first input.
      QTimer::singleShot(0, this, [self, first] {
        if (!self) return;
        // OnAdd returns at once while busy is set, so the flag must be cleared just before the
        // call; OnAdd then sets it again for itself.
        self->busy = 0;
        self->OnAdd(first);
      });
      return true;
    }
  }
  return CPropertyPage::eventFilter(watched, e);
}

LRESULT CBlockPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_NEW: OnNewBlock(); return 0;
      case IDC_DELETE_BLOCK: OnDeleteBlock(); return 0;
      case IDC_RENAME: OnRenameBlock(); return 0;
      case IDC_BLOCK_UP: MoveBlock(1); return 0;
      case IDC_BLOCK_DOWN: MoveBlock(0); return 0;
      case IDC_ADD: OnAdd(); return 0;
      case IDC_REMOVE: OnRemove(); return 0;
      case IDC_CLEAR: OnClear(); return 0;
      case IDC_STOCK_UP: MoveStock(1); return 0;
      case IDC_STOCK_DOWN: MoveStock(0); return 0;
      case IDC_EXPORT: OnExport(); return 0;
      case IDC_IMPORT: OnImport(); return 0;
      case IDC_IMPORT_TEXT: OnImportText(); return 0;
      default: break;
    }
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    // One click can send both notifications; the second finds the row already current and loads
    // nothing. A change that leaves no row selected is ignored, so the members stay shown.
    if (h && h->idFrom == IDC_SECTORS && !m_filling && (h->code == LVN_ITEMCHANGED || h->code == NM_CLICK)) {
      const int r = SelectedSector();
      if (r >= 0) OnSelectSector(r);
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

int RunBlockSheet(CWnd* owner) {
  // The pages are declared before the sheet and so are destroyed after it. They also outlive
  // DoModal, so the results can be read from page once the sheet has closed.
  CBlockPage page;
  CBlockColorPage colours;
  CPropertySheet sheet("用户板块设置", owner);
  sheet.SetInitialSize(574, 426);   // room for the pages' 550 x 330 below the tabs
  sheet.AddPage(&page);
  sheet.AddPage(&colours);
  sheet.SetActivePage(0);
  const int result = (int)sheet.DoModal();
  if (result == IDOK && page.membersModified && page.current >= 0) {
    // The views are told to reload only after the file was written, as they would otherwise read
    // the old list. The message is posted, so this function does not wait for the redraw.
    if (page.SaveMembers(page.current)) {
      g_BlockListsChanged = 1;
      if (IViewRegistry* views = GetViewRegistry())
        if (IOpenView* active = views->GetActiveView())
          ::PostMessage(active->GetViewHwnd(), UM_REFRESH_BLOCK_LISTS, 0, 0);
    }
  }
  WriteBlockColors(g_BlockColors);
  RebuildBlockCaches();
  if (page.sectorsChanged) OnSectorListChanged();
  return result == IDOK ? IDOK : IDCANCEL;
}
