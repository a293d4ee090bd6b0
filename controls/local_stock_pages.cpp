// The local instrument pages and their sheet.
#include "controls/local_stock_pages.h"

#include <QImage>
#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "controls/local_index_calc.h"
#include "controls/local_stock_edit_dlgs.h"
#include "data/kbd_choice.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"

namespace {

// Keeps the three kinds of local instruments behind one page class: m_kind (1 to 3) picks the
// button ids, the columns, the store calls and the edit dialog. A click arrives in WindowProc,
// which runs the matching command on the store index kept as item data in the selected row.
// Commands that may change the store or compute data end in AfterChange, which reloads the store,
// fills the list again and puts a selection back. RunLocalStockSheet shows the three pages in one
// modal sheet.
constexpr const char* kPickRow = "请选择列表中的品种!";

// Callers pass sizeof of the record's own array; through a plain char* it would give the pointer's
// size instead. The GBK bytes become UTF-8 for the controls.
std::string Text(const char* field, std::size_t n) { return GbkToUtf8(FieldText(field, n)); }

// The sheet without an Apply button.
class CLocalStockSheet : public CPropertySheet {
public:
  using CPropertySheet::CPropertySheet;
  // The button is looked up after the base has set up the sheet, and a sheet without one is left
  // as it is.
  BOOL OnInitDialog() override {
    const BOOL r = CPropertySheet::OnInitDialog();
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) apply->ShowWindow(SW_HIDE);
    return r;
  }
};

}  // namespace

// kind must be 1, 2 or 3: it indexes the id table as kind - 1 with no check.
CLocalStockPage::CLocalStockPage(int kind, UINT templateId, const std::string& caption)
    : CPropertyPage(templateId, caption), m_kind(kind) {
  // One row per kind, in the order new, modify, delete that the button texts and WindowProc also
  // follow. Kind 2 reads row 1, so m_ids becomes 1976, 1977, 1978. The values repeat the IDC_
  // constants of the derived classes and must change together with them.
  static const UINT ids[3][3] = {{1962, 1959, 1960}, {1976, 1977, 1978}, {1997, 1998, 1999}};
  for (int i = 0; i < 3; ++i) m_ids[i] = ids[kind - 1][i];
  SetInitialSize(520, 330);
}

BOOL CLocalStockPage::OnInitDialog() {
  // Single selection lets one row stand for the whole choice, and the row stays marked while a
  // button has the focus. On the combined page the list ends at 220 to leave room for the
  // description box that starts at 228.
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{10, 10, 400, m_kind == 1 ? 220 : 280}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // Report rows are at least as tall as the small image, so a blank image 1 pixel wide and 20 high
  // sets the row height.
  m_rowHeight.Create(1, 20);
  QImage tall(1, 20, QImage::Format_RGB32);
  tall.fill(Qt::white);
  m_rowHeight.Add(tall, RGB(255, 0, 255));
  m_list.SetImageList(&m_rowHeight, LVSIL_SMALL);
  // The column order is the contract with Fill, which writes its cells by number. The first two
  // columns are 80 wide, the added ones 60.
  std::vector<const char*> cols = {"品种代码", "品种名称"};
  if (m_kind == 1) cols.insert(cols.end(), {"样本个数", "作者"});
  if (m_kind == 3) cols.insert(cols.end(), {"原始市场", "原始代码"});
  for (std::size_t i = 0; i < cols.size(); ++i) m_list.InsertColumn((int)i, cols[i], LVCFMT_LEFT, 60 + (i < 2 ? 20 : 0));
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  const char* const texts[3] = {"新建", "修改", "删除"};
  int y = 10;
  // y runs on through all the buttons: 10, 42 and 74 here, 106 for the view button, then after a
  // wider step 148 and 180 for the computing ones.
  for (int i = 0; i < 3; ++i, y += 32) {
    auto* b = new CButton;
    b->Create(texts[i], button, RECT{410, y, 510, y + 26}, this, m_ids[i]);
  }
  auto* view = new CButton;
  view->Create("查看行情", button, RECT{410, y, 510, y + 26}, this, IDC_VIEW);
  y += 42;
  if (m_kind == 1 || m_kind == 2) {
    auto* again = new CButton;
    // Both kinds use id 1973 for this button, so one branch in WindowProc serves them and
    // OnRecompute tells them apart.
    again->Create(m_kind == 1 ? "重新计算" : "重新导入", button, RECT{410, y, 510, y + 26}, this, 1973);
    y += 32;
  }
  if (m_kind == 1) {
    auto* all = new CButton;
    all->Create("全部计算", button, RECT{410, y, 510, y + 26}, this, CLocalIndexMngDlg::IDC_COMPUTE_ALL);
    m_description.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY, RECT{10, 228, 400, 280}, this,
                         CLocalIndexMngDlg::IDC_DESCRIPTION);
  }
  const char* note = m_kind == 1   ? "组合品种由样本股的本地日线计算,计算前请先下载样本股的日线数据."
                     : m_kind == 3 ? "退市品种用原始代码的本地日线数据."
                                   : "外部品种从文本文件导入日线数据.";
  m_label.Create(note, WS_CHILD | WS_VISIBLE, RECT{10, 290, 510, 310}, this, IDC_LABEL);
  if (m_kind != 2) m_label.SetTextColor(RGB(240, 0, 0));
  // Filling waits until the columns exist, since it writes into them.
  Fill();
  return CPropertyPage::OnInitDialog();
}

// Gives 0 without a store. OnNew uses the count both for the limit and as the row to select
// afterwards.
int CLocalStockPage::Count() const {
  if (!g_LocalStockStore) return 0;
  return m_kind == 1 ? g_LocalStockStore->GetIndexCount()
         : m_kind == 2 ? g_LocalStockStore->GetExternalCount()
                       : g_LocalStockStore->GetDelistedCount();
}

// Each row gets its index in the store's list as item data, and the commands work with that index.
// The last argument of InsertItem is the image index, here the blank image that sets the height.
void CLocalStockPage::Fill() {
  m_list.DeleteAllItems();
  if (!g_LocalStockStore) return;
  if (m_kind == 1) {
    const local_index_record* r = nullptr;
    const int n = g_LocalStockStore->GetIndexes(&r);
    for (int i = 0; i < n; ++i) {
      const int row = m_list.InsertItem(i, Text(r[i].code, sizeof r[i].code), 0);
      m_list.SetItemText(row, 1, Text(r[i].name, sizeof r[i].name));
      m_list.SetItemText(row, 2, std::to_string(r[i].sample_count));
      m_list.SetItemText(row, 3, Text(r[i].author, sizeof r[i].author));
      m_list.SetItemData(row, (std::uintptr_t)i);
    }
  } else if (m_kind == 2) {
    const local_extern_record* r = nullptr;
    const int n = g_LocalStockStore->GetExternals(&r);
    for (int i = 0; i < n; ++i) {
      const int row = m_list.InsertItem(i, Text(r[i].code, sizeof r[i].code), 0);
      m_list.SetItemText(row, 1, Text(r[i].name, sizeof r[i].name));
      m_list.SetItemData(row, (std::uintptr_t)i);
    }
  } else {
    const local_delisted_record* r = nullptr;
    const int n = g_LocalStockStore->GetDelisted(&r);
    for (int i = 0; i < n; ++i) {
      const int row = m_list.InsertItem(i, Text(r[i].code, sizeof r[i].code), 0);
      m_list.SetItemText(row, 1, Text(r[i].name, sizeof r[i].name));
      m_list.SetItemText(row, 2, r[i].former_market == 0 ? "深圳" : r[i].former_market == 1 ? "上海" : "未知");
      m_list.SetItemText(row, 3, Text(r[i].former_code, sizeof r[i].former_code));
      m_list.SetItemData(row, (std::uintptr_t)i);
    }
  }
}

// A row outside the list changes nothing. This covers the -1 that AfterChange passes when the list
// is empty.
void CLocalStockPage::SelectRow(int row) {
  if (row < 0 || row >= m_list.GetItemCount()) return;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(row);
  ShowDescription();
}

// The separator goes before each column but the first, so a combined index with 5 samples reads
// like "A1|Test|5|Ann".
std::vector<std::string> CLocalStockPage::Rows() const {
  std::vector<std::string> out;
  for (int r = 0; r < m_list.GetItemCount(); ++r) {
    std::string line;
    for (int c = 0; c < m_list.GetColumnCount(); ++c) line += (c ? "|" : "") + m_list.GetItemText(r, c);
    out.push_back(line);
  }
  return out;
}

// The records are fetched again on each call and the index is checked against the new count.
// Without a selected row the index is -1 and the box is emptied.
void CLocalStockPage::ShowDescription() {
  if (m_kind != 1 || !g_LocalStockStore) return;
  const local_index_record* r = nullptr;
  const int n = g_LocalStockStore->GetIndexes(&r);
  const int row = SelectedRow();
  const int i = row >= 0 ? (int)m_list.GetItemData(row) : -1;
  m_description.SetText(i >= 0 && i < n ? Text(r[i].description, sizeof r[i].description) : "");
}

void CLocalStockPage::AfterChange(int select) {
  // A computation's progress window may have taken the keyboard: back to the sheet.
  if (QWidget* sheet = window(); sheet && sheet->isVisible()) {
    sheet->activateWindow();
    m_list.SetFocus();
  }
  if (!g_LocalStockStore) return;
  // Fill takes its rows from the store, so the reload has to come before it.
  g_LocalStockStore->Load(0);
  if (g_StockTable) g_StockTable->AppendLocalStocks(0);
  Fill();
  // The wanted row is cut to the last one: deleting row 4 of five leaves four rows, and min(4, 3)
  // selects row 3.
  SelectRow(std::min(select, m_list.GetItemCount() - 1));
}

void CLocalStockPage::OnNew() {
  if (!g_LocalStockStore) return;
  // The option only gates new delisted instruments; OnModify and OnDelete don't ask for it.
  if (m_kind == 3 && !g_ServerOption80) {
    AppMessageBox(GetSafeHwnd(), "暂不支持此功能.", MB_ICONERROR);
    return;
  }
  // The limit is tested before the dialog opens, so no input is lost to a full list.
  if (Count() >= kLocalListMax) {
    static const char* const full[3] = {"组合品种个数超过限制.", "外部品种个数超过限制.", "退市品种个数超过限制."};
    AppMessageBox(GetSafeHwnd(), full[m_kind - 1], m_kind == 3 ? MB_ICONERROR : MB_OK);
    return;
  }
  // Taken before the add, the count is the index the new record will have. With 3 records a
  // successful add selects row 3; after a cancel AfterChange cuts it to row 2.
  int select = Count();
  if (m_kind == 1) {
    CLocalIndexEditDlg dlg(this);
    // The computation runs only after OK and a successful add, and takes the last index because
    // the new record stands at the end.
    if (dlg.DoModal() == IDOK && g_LocalStockStore->AddIndex(&dlg.record, dlg.samples.data(), (int)dlg.samples.size()))
      ComputeIndexes(g_LocalStockStore->GetIndexCount() - 1);
  } else if (m_kind == 2) {
    CLocalExternEditDlg dlg(this);
    if (dlg.DoModal() == IDOK && g_LocalStockStore->AddExternal(&dlg.record))
      g_LocalStockStore->ImportExternal(g_LocalStockStore->GetExternalCount() - 1);
  } else {
    CLocalPtStkEditDlg dlg(this);
    if (dlg.DoModal() == IDOK) g_LocalStockStore->AddDelisted(&dlg.record);
  }
  // The save has to come before AfterChange, which loads the store again.
  g_LocalStockStore->SaveAll();
  AfterChange(select);
}

// Runs for the button and for a double click on a row. A missing store and a missing selection
// give the same message.
void CLocalStockPage::OnModify() {
  const int row = SelectedRow();
  if (!g_LocalStockStore || row < 0) {
    AppMessageBox(GetSafeHwnd(), kPickRow, MB_ICONERROR);
    return;
  }
  const int i = (int)m_list.GetItemData(row);
  // Stays true after a cancel or a refused update. Only a failed import of an external instrument
  // clears it, and then AfterChange reloads without a save from here.
  bool save = true;
  if (m_kind == 1) {
    const local_index_record* recs = nullptr;
    // The index comes from the list as it was last filled, so it is checked against the store's
    // present count before the record is read.
    if (i >= g_LocalStockStore->GetIndexes(&recs)) return;
    CLocalIndexEditDlg dlg(this);
    // The dialog works on its own copies of the record and the samples. The store gets them
    // through UpdateIndex after OK, so a cancel leaves it untouched.
    dlg.record = recs[i];
    dlg.editIndex = i;
    const local_sample_record* s = nullptr;
    int n = 0;
    if (g_LocalStockStore->ReadSamples(i, &s, &n) && s) dlg.samples.assign(s, s + n);
    if (dlg.DoModal() == IDOK && g_LocalStockStore->UpdateIndex(&dlg.record, i, dlg.samples.data(), (int)dlg.samples.size()))
      ComputeIndexes(i);
  } else if (m_kind == 2) {
    const local_extern_record* recs = nullptr;
    if (i >= g_LocalStockStore->GetExternals(&recs)) return;
    CLocalExternEditDlg dlg(this);
    dlg.record = recs[i];
    dlg.editIndex = i;
    if (dlg.DoModal() == IDOK && g_LocalStockStore->UpdateExternal(&dlg.record, i))
      save = g_LocalStockStore->ImportExternal(i) != 0;
  } else {
    const local_delisted_record* recs = nullptr;
    if (i >= g_LocalStockStore->GetDelisted(&recs)) return;
    CLocalPtStkEditDlg dlg(this);
    dlg.record = recs[i];
    dlg.editIndex = i;
    if (dlg.DoModal() == IDOK) g_LocalStockStore->UpdateDelisted(&dlg.record, i);
  }
  if (save) g_LocalStockStore->SaveAll();
  AfterChange(row);
}

void CLocalStockPage::OnDelete() {
  const int row = SelectedRow();
  if (!g_LocalStockStore || row < 0) {
    AppMessageBox(GetSafeHwnd(), kPickRow, MB_ICONERROR);
    return;
  }
  const int i = (int)m_list.GetItemData(row);
  if (m_kind == 1) g_LocalStockStore->DeleteIndex(i);
  else if (m_kind == 2) g_LocalStockStore->DeleteExternal(i);
  else g_LocalStockStore->DeleteDelisted(i);
  // Passing the same row puts the selection on the record that moved up into the gap.
  AfterChange(row);
}

void CLocalStockPage::OnViewQuotes() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The cell holds UTF-8 and is turned back into GBK behind a leading "0": a code 990001 is passed
  // as "0990001".
  const std::string item = "0" + Utf8ToGbk(m_list.GetItemText(row, 0));
  ExecuteKbdChoice(0, item.c_str());
}

void CLocalStockPage::OnRecompute() {
  const int row = SelectedRow();
  if (!g_LocalStockStore || row < 0) {
    AppMessageBox(GetSafeHwnd(), kPickRow, MB_ICONERROR);
    return;
  }
  const int i = (int)m_list.GetItemData(row);
  if (m_kind == 1) ComputeIndexes(i);
  else if (m_kind == 2) g_LocalStockStore->ImportExternal(i);
  AfterChange(row);
}

void CLocalStockPage::OnComputeAll() {
  if (m_kind != 1) return;
  // -1 takes the place of a single index and asks for all of them.
  ComputeIndexes(-1);
  // Without a selection SelectedRow gives -1, which becomes 0, so the first row is selected
  // afterwards.
  AfterChange(std::max(0, SelectedRow()));
}

LRESULT CLocalStockPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    // The comma runs the void command and then returns 0, which marks the message as handled.
    if (id == m_ids[0]) return OnNew(), 0;
    if (id == m_ids[1]) return OnModify(), 0;
    if (id == m_ids[2]) return OnDelete(), 0;
    if (id == IDC_VIEW) return OnViewQuotes(), 0;
    if (id == 1973) return OnRecompute(), 0;
    if (id == CLocalIndexMngDlg::IDC_COMPUTE_ALL) return OnComputeAll(), 0;
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == IDC_LIST) {
      // A double click with no row selected isn't taken here and goes on to the base class.
      if (h->code == NM_DBLCLK && SelectedRow() >= 0) return OnModify(), 0;
      if (h->code == LVN_ITEMCHANGED || h->code == NM_CLICK) ShowDescription();
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

int RunLocalStockSheet(CWnd* owner, int startPage) {
  // The pages are declared before the sheet, so they are destroyed after it and outlive the
  // pointers it was given.
  CLocalIndexMngDlg indexes;
  CLocalExternMngDlg externals;
  CLocalPtStkMngDlg delisted;
  CLocalStockSheet sheet("定制品种管理", owner);
  sheet.SetInitialSize(544, 426);   // room for the pages' 520 x 330 below the tabs
  sheet.AddPage(&indexes);
  sheet.AddPage(&externals);
  sheet.AddPage(&delisted);
  // The page number follows the order of the AddPage calls. A number outside is cut to the nearest
  // page, so 5 opens page 2.
  sheet.SetActivePage(std::clamp(startPage, 0, 2));
  return sheet.DoModal() == IDOK ? IDOK : IDCANCEL;
}
