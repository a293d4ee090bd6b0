// The batch operations over a set of securities: add to a list, remove from
// the shown list, marks.
#include "grid/batch_operate_dlg.h"

#include <algorithm>
#include <string>

#include "common/app_msgbox.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/block_list.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/mark_text_dlg.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "common/state/view_registry.h"

// Lets the user tick rows in a list of securities and add, remove or mark the ticked ones.
// OnInitDialog builds the controls from the public fields, so a caller fills these before DoModal.
// Each row carries its stock number as item data, and Ticked turns the checks back into numbers,
// which the operations then work on. Button clicks and mark commands arrive in WindowProc. Adding
// and removing can close the dialog, whereas marking leaves it open and repaints the active view.
CBatchOperateDlg::CBatchOperateDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(330, 340); }

BOOL CBatchOperateDlg::OnInitDialog() {
  // The member itself is cut, so the count in the caption and the number of rows made below agree,
  // and the caller finds the shortened vector afterwards.
  if (stocks.size() > (std::size_t)kMaxListStocks) stocks.resize((std::size_t)kMaxListStocks);
  const int count = (int)stocks.size();
  char caption[96];
  if (mode == 1) std::snprintf(caption, sizeof caption, "从剪贴板监控到%d只股票信息", count);
  else if (allOfReport) std::snprintf(caption, sizeof caption, "批量操作本报表中的所有股票[%d只]", count);
  else std::snprintf(caption, sizeof caption, "批量操作本屏股票[%d只]", count);
  SetWindowText(caption);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 220, 330}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "股票代码", LVCFMT_LEFT, 75);
  m_list.InsertColumn(1, "股票名称", LVCFMT_LEFT, 110);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_add.Create("加入到板块", button, RECT{228, 10, 320, 36}, this, IDC_ADD);
  m_remove.Create("从板块中删除", button, RECT{228, 42, 320, 68}, this, IDC_REMOVE);
  m_mark.Create("批量标记 ▼", button, RECT{228, 74, 320, 100}, this, IDC_MARK);
  m_all.Create("全选中", button, RECT{228, 130, 320, 156}, this, IDC_ALL);
  m_none.Create("全不选", button, RECT{228, 162, 320, 188}, this, IDC_NONE);
  m_close.Create("关闭", button, RECT{228, 304, 320, 330}, this, IDCANCEL);
  if (mode == 1) m_remove.ShowWindow(SW_HIDE);
  // noRemove starts at 1, so the button stays disabled until the caller clears it and also names a
  // list that IsBlockListType accepts.
  m_remove.EnableWindow(noRemove == 0 && IsBlockListType(listType, sectorId));
  for (int i = 0; i < count; ++i) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stocks[(std::size_t)i]) : nullptr;
    const int row = m_list.InsertItem(i, s ? std::string(FieldText(s->code, sizeof s->code)) : std::string());
    m_list.SetItemText(row, 1, s ? GbkToUtf8(FieldText(s->name, sizeof s->name)) : std::string());
    // Going through the unsigned type keeps the sign from spreading into the wider item data: -1
    // is stored as 65535, and Ticked casts it back to -1.
    m_list.SetItemData(row, (std::uintptr_t)(std::uint16_t)stocks[(std::size_t)i]);
    if (mode == 1) m_list.SetCheck(row, TRUE);
  }
  if (topMost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return CDialog::OnInitDialog();
}

std::vector<std::int16_t> CBatchOperateDlg::Ticked() const {
  std::vector<std::int16_t> out;
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetCheck(i)) out.push_back((std::int16_t)(std::uint16_t)m_list.GetItemData(i));
  return out;
}

// A cancelled list choice leaves this dialog open with its ticks. changed is not set here, since
// it reports removals only.
void CBatchOperateDlg::OnAdd() {
  const std::vector<std::int16_t> ticked = Ticked();
  if (ticked.empty()) {
    AppMessageBox(GetSafeHwnd(), "请在左边勾选需要加入板块的证券.", MB_ICONINFORMATION);
    return;
  }
  CSelectBlockDlg dlg(this);
  dlg.chooserMode = 0;
  dlg.stocks = ticked;
  if (dlg.DoModal() != IDOK) return;
  g_BlockListsChanged = 1;
  EndDialog(IDOK);
}

void CBatchOperateDlg::OnRemove() {
  const std::vector<std::int16_t> ticked = Ticked();
  if (ticked.empty()) return;
  if (AppMessageBox(GetSafeHwnd(), "你确定从当前板块中删除这些股票吗?", MB_ICONQUESTION | MB_OKCANCEL) == IDCANCEL) return;
  for (std::int16_t s : ticked)
    if (RemoveStockFromBlock(listType, sectorId, s)) changed = 1;
  // If no removal succeeded, the dialog stays open and changed remains 0, so the caller has
  // nothing to reload.
  if (changed) EndDialog(IDOK);
}

void CBatchOperateDlg::RepaintActiveView() {
  if (IViewRegistry* views = GetViewRegistry())
    if (IOpenView* active = views->GetActiveView())
      if (CWnd* w = CWnd::FromHandle(active->GetViewHwnd())) w->Invalidate(FALSE);
}

void CBatchOperateDlg::OnMarkCommand(UINT command) {
  if (command < ID_MARK_CLEAR || command > ID_MARK_LAST) return;
  const std::vector<std::int16_t> ticked = Ticked();
  if (ticked.empty()) {
    AppMessageBox(GetSafeHwnd(), command == ID_MARK_CLEAR ? "请在左边勾选需要取消标记的证券." : "请在左边勾选需要标记的证券.",
                  MB_ICONINFORMATION);
    GotoDlgCtrl(&m_list);
    return;
  }
  // The offset from ID_MARK_CLEAR is the mark kind: 33751 gives 0, 33752 gives 1 and 33758, the
  // text entry, gives 7, which is why 7 goes to the text dialog below.
  const int kind = (int)(command - ID_MARK_CLEAR);   // 0 clears, 1 .. 10
  for (std::int16_t n : ticked) {
    security_record* s = n >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) break;
    if (kind == 7) {
      // Each ticked stock gets its own text dialog, filled with its present text if it has one.
      // Cancelling skips that stock alone and the loop goes on.
      CMarkTextDlg dlg(this);
      std::string text;
      if (GetStockMarkText(&text, s, 0)) dlg.m_text = text;
      if (dlg.DoModal() == IDOK) SetStockMarkText(s, dlg.m_text);
    } else {
      SetStockMark(s, (std::uint8_t)kind);
    }
  }
  RepaintActiveView();
}

void CBatchOperateDlg::ShowMarkMenu() {
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, ID_MARK_CLEAR, "取消标记");
  menu.AppendMenu(MF_SEPARATOR, 0, "");
  const char* marks[] = {"标记①", "标记②", "标记③", "标记④", "标记⑤", "标记⑥"};
  for (int i = 0; i < 6; ++i) menu.AppendMenu(MF_STRING, ID_MARK_FIRST + (UINT)i, marks[i]);
  menu.AppendMenu(MF_STRING, ID_MARK_TEXT, "标记文字");
  RECT r;
  m_mark.GetWindowRect(&r);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means that
  // nothing was chosen.
  const UINT cmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, r.left, r.bottom, this);
  if (cmd) OnMarkCommand(cmd);
}

LRESULT CBatchOperateDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const UINT id = LOWORD(wParam);
    switch (id) {
      case IDC_ADD: OnAdd(); return 0;
      case IDC_REMOVE: OnRemove(); return 0;
      case IDC_MARK: ShowMarkMenu(); return 0;
      case IDC_ALL:
      case IDC_NONE:
        for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetCheck(i, id == IDC_ALL);
        return 0;
      default:
        // A menu command carries 0 in its high word, which is also the value of BN_CLICKED, so
        // mark commands sent as WM_COMMAND pass the test at the top and end up here.
        if (id >= ID_MARK_CLEAR && id <= ID_MARK_LAST) {
          OnMarkCommand(id);
          return 0;
        }
        break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
