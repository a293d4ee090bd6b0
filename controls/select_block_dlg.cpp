// The choose-sector dialog: the user's lists, OK in both modes, new, delete
// and rename of user sectors.
#include "controls/select_block_dlg.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "common/app_msgbox.h"
#include "controls/block_name_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

// Lets the user pick one of his stock lists or put securities into one, and edit his own sectors
// meanwhile. FillList builds the rows, two fixed ones and then the user sectors in table order, so
// row r stands for sector r - 2 and the handlers count on that. List notifications reach
// WindowProc, which has the buttons enabled to suit the selected row. Creating, deleting and
// renaming change the sector table at once and set sectorsChanged; OK and Cancel both pass through
// CloseStep, which reports the change before the dialog ends.
int g_LastBlockChoice = 0;

namespace {

// The one icon of the rows: a small sector sheet.
QImage RowIcon() {
  QImage img(16, 16, QImage::Format_RGB32);
  // Magenta marks the see-through pixels; OnInitDialog names the same colour as the mask when it
  // adds the icon.
  img.fill(qRgb(255, 0, 255));
  QPainter p(&img);
  p.setPen(QColor(0, 0, 128));
  p.setBrush(QColor(255, 224, 128));
  p.drawRect(2, 3, 11, 10);
  p.drawLine(4, 6, 11, 6);
  p.drawLine(4, 9, 11, 9);
  return img;
}

}  // namespace

CSelectBlockDlg::CSelectBlockDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(300, 330); }

CButton* CSelectBlockDlg::Button(UINT id) {
  switch (id) {
    case IDOK: return &m_ok;
    case IDCANCEL: return &m_cancel;
    case IDC_NEW: return &m_new;
    case IDC_DELETE: return &m_delete;
    case IDC_RENAME: return &m_rename;
    default: return nullptr;
  }
}

BOOL CSelectBlockDlg::OnInitDialog() {
  SetWindowText(chooserMode ? "请选择板块" : "加入到自选股/板块");
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{10, 10, 190, 320}, this, IDC_LIST);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 160);
  m_images.Create(16, 16);
  m_images.Add(RowIcon(), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_ok.Create("确定", button | BS_DEFPUSHBUTTON, RECT{200, 10, 290, 36}, this, IDOK);
  m_cancel.Create("取消", button, RECT{200, 42, 290, 68}, this, IDCANCEL);
  m_new.Create("新建板块", button, RECT{200, 100, 290, 126}, this, IDC_NEW);
  m_delete.Create("删除板块", button, RECT{200, 132, 290, 158}, this, IDC_DELETE);
  m_rename.Create("板块改名", button, RECT{200, 164, 290, 190}, this, IDC_RENAME);
  // The rows must be there before SelectRow runs, because it ignores a row beyond the item count.
  FillList();
  if (!chooserMode) {
    // Sectors may have been deleted since the row was remembered: with 5 rows, a stored 6 falls
    // back to row 0. Chooser mode preselects nothing, so OK starts disabled there.
    if (g_LastBlockChoice < 0 || g_LastBlockChoice >= (int)m_names.size()) g_LastBlockChoice = 0;
    SelectRow(g_LastBlockChoice);
  }
  UpdateButtons();
  return CDialog::OnInitDialog();
}

// Rebuilds m_names and the list rows together, so the index of a name is also its row.
void CSelectBlockDlg::FillList() {
  m_list.DeleteAllItems();
  m_names.clear();
  m_names.push_back("自选股");
  m_names.push_back("条件股");
  for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks; ++n)
    m_names.push_back(GbkToUtf8(FieldText(g_UserBlocks[n].name, sizeof g_UserBlocks[n].name)));
  for (std::size_t i = 0; i < m_names.size(); ++i) m_list.InsertItem((int)i, m_names[i], 0);
}

int CSelectBlockDlg::SelectedRow() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

void CSelectBlockDlg::SelectRow(int row) {
  if (row < 0 || row >= m_list.GetItemCount()) return;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(row);
  UpdateButtons();
}

// Rows 0 and 1 are the fixed lists, so deleting and renaming need row 2 or higher, while OK needs
// just a selected row.
void CSelectBlockDlg::UpdateButtons() {
  const int r = SelectedRow();
  m_ok.EnableWindow(r >= 0);
  m_delete.EnableWindow(r >= 2);
  m_rename.EnableWindow(r >= 2);
}

// One report at closing covers however many edits were made while the dialog was open.
void CSelectBlockDlg::CloseStep() {
  if (sectorsChanged) OnSectorListChanged();
}

void CSelectBlockDlg::OnOK() {
  const int r = SelectedRow();
  if (chooserMode) {
    // Row 0 gives -2, row 1 gives -1 and row 5 gives user sector 3; no selection gives -3.
    result = r >= 0 ? r - 2 : -3;
  } else if (r >= 0) {
    if (stocks.empty()) {
      // The add functions get the row number itself, not the shifted id that chooser mode returns.
      AddStockToBlock(r, code.c_str(), market);
    } else {
      // One write for the whole set: one message at most when the file is not writable.
      AddStocksToBlock(r, stocks.data(), (int)std::min<std::size_t>(stocks.size(), (std::size_t)kMaxListStocks));
    }
    g_LastBlockChoice = r;
  }
  CloseStep();
  EndDialog(IDOK);
}

void CSelectBlockDlg::OnCancel() {
  CloseStep();
  EndDialog(IDCANCEL);
}

void CSelectBlockDlg::OnNewBlock() {
  // The two fixed rows count too, so the limit of 402 leaves room for 400 user sectors.
  if ((int)m_names.size() >= kMaxRows) {
    AppMessageBox(GetSafeHwnd(), "板块股太多，不能再新建！", MB_OK);
    return;
  }
  CBlockNameDlg dlg(this);
  dlg.isNew = 1;
  if (dlg.DoModal() != IDOK) return;
  const int n = CreateUserBlock(Utf8ToGbk(dlg.name), Utf8ToGbk(dlg.shortName), 0);
  if (n < 0) return;
  // The new row goes to the end, which keeps the row = sector + 2 rule only while the new sector n
  // is also the last one in the table.
  const int row = (int)m_names.size();
  m_names.push_back(GbkToUtf8(FieldText(g_UserBlocks[n].name, sizeof g_UserBlocks[n].name)));
  m_list.InsertItem(row, m_names.back(), 0);
  SelectRow(row);
  sectorsChanged = 1;
}

void CSelectBlockDlg::OnDeleteBlock() {
  const int r = SelectedRow();
  // The fixed rows have no entry in g_UserBlocks; the second test keeps the index inside the table
  // if it has shrunk since the rows were filled.
  if (r < 2 || r - 2 >= g_UserBlockCount) return;
  const std::string shortName(FieldText(g_UserBlocks[r - 2].short_name, sizeof g_UserBlocks[r - 2].short_name));
  const std::string q = "你确定删除板块\"" + GbkToUtf8(shortName) + "\"吗？";
  if (AppMessageBox(GetSafeHwnd(), q.c_str(), MB_ICONQUESTION | MB_OKCANCEL) != IDOK) return;
  if (!DeleteUserBlock(r - 2)) return;
  // A full refill restores the match between rows and sector indexes after the deletion. The rows
  // are new, so the buttons are then set from the selection again.
  FillList();
  sectorsChanged = 1;
  UpdateButtons();
}

void CSelectBlockDlg::OnRenameBlock() {
  const int r = SelectedRow();
  if (r < 2 || r - 2 >= g_UserBlockCount) return;
  const user_block_entry& e = g_UserBlocks[r - 2];
  CBlockNameDlg dlg(this);
  dlg.isNew = 0;
  dlg.name = GbkToUtf8(FieldText(e.name, sizeof e.name));
  dlg.shortName = GbkToUtf8(FieldText(e.short_name, sizeof e.short_name));
  if (dlg.DoModal() != IDOK) return;
  if (!RenameUserBlock(r - 2, Utf8ToGbk(dlg.name), Utf8ToGbk(dlg.shortName))) return;
  // The name is read back from the table rather than taken from the dialog, so the row shows what
  // was really stored.
  m_names[(std::size_t)r] = GbkToUtf8(FieldText(g_UserBlocks[r - 2].name, sizeof g_UserBlocks[r - 2].name));
  m_list.SetItemText(r, 0, m_names[(std::size_t)r]);
  sectorsChanged = 1;
}

LRESULT CSelectBlockDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_NEW: OnNewBlock(); return 0;
      case IDC_DELETE: OnDeleteBlock(); return 0;
      case IDC_RENAME: OnRenameBlock(); return 0;
      default: break;
    }
  } else if (message == WM_NOTIFY) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == IDC_LIST) {
      if (h->code == LVN_ITEMCHANGED || h->code == NM_CLICK) UpdateButtons();
      if (h->code == NM_DBLCLK) {
        UpdateButtons();
        // A double click on the empty part of the list has a negative iItem and must not act as
        // OK, even though a row may still be selected.
        if (reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem >= 0 && SelectedRow() >= 0) OnOK();
        return 0;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int ShowSelectBlockDlg(int stockNumber, int setRefresh) {
  if (stockNumber < 0 || !g_StockTable) return 0;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return 0;
  CSelectBlockDlg dlg;
  dlg.chooserMode = 0;
  dlg.code = std::string(FieldText(s->code, sizeof s->code));
  dlg.market = s->market;
  const int r = (int)dlg.DoModal();
  // The flag is raised on OK only; a cancelled dialog leaves it as it was.
  if (r == IDOK && setRefresh) g_BlockListsChanged = 1;
  return r;
}
