// The lists of one security, and its removal from the ticked ones.
#include "controls/stock_user_blocks_dlg.h"

#include <vector>
#include <algorithm>

#include "common/app_msgbox.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "common/state/sort_state.h"
#include "platform/core/gbk.h"
#include "common/state/view_registry.h"

CStockUserBlocksDlg::CStockUserBlocksDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(270, 260); }

BOOL CStockUserBlocksDlg::OnInitDialog() {
  SetWindowText("该股票包括在下列自定义板块中");
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 170, 250}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "板块简称", LVCFMT_LEFT, 65);
  m_list.InsertColumn(1, "板块名称", LVCFMT_LEFT, 80);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_remove.Create("从板块中删除", button, RECT{178, 10, 262, 36}, this, IDC_REMOVE);
  m_all.Create("全选中", button, RECT{178, 60, 262, 86}, this, IDC_ALL);
  m_none.Create("全不选", button, RECT{178, 92, 262, 118}, this, IDC_NONE);
  m_close.Create("关闭", button, RECT{178, 224, 262, 250}, this, IDCANCEL);
  rows = 0;
  // The security is kept as code and market and its number looked up when needed; -1 leaves the
  // list empty, which ends in the message below.
  const int stock = g_StockTable ? g_StockTable->FindIndex(code.c_str(), market) : -1;
  if (stock >= 0) {
    std::vector<std::int16_t> list((std::size_t)kMaxListStocks);
    // Lists 0 and 1 are the favourites and the condition stocks, and user sectors start at 2. With
    // 3 user sectors d runs from 0 to 4.
    for (int d = 0; d < g_UserBlockCount + 2 && d < kMaxUserBlocks + 2; ++d) {
      const int n = ReadBlockFile(d, list.data());
      if (std::find(list.begin(), list.begin() + n, (std::int16_t)stock) == list.begin() + n) continue;
      const int row = m_list.InsertItem(rows, GbkToUtf8(GetBlockShortName(d)));
      m_list.SetItemText(row, 1, GbkToUtf8(GetBlockName(d)));
      // Only lists holding the security get a row, so row and list number differ: if just lists 0
      // and 4 hold it, row 1 stands for list 4. OnRemove reads the number back from here.
      m_list.SetItemData(row, (std::uintptr_t)d);
      m_list.SetCheck(row, TRUE);
      ++rows;
    }
  }
  m_remove.EnableWindow(rows > 0);
  const BOOL r = CDialog::OnInitDialog();
  if (rows == 0) {
    AppMessageBox(GetSafeHwnd(), "该股票不属于任何自定义板块", MB_ICONINFORMATION);
    EndDialog(IDCANCEL);
  }
  return r;
}

// Collects the ticked list numbers first, then takes the security out of each. With nothing
// ticked, or a security no longer in the table, the dialog stays open unchanged.
void CStockUserBlocksDlg::OnRemove() {
  std::vector<int> lists;
  for (int i = 0; i < m_list.GetItemCount(); ++i)
    if (m_list.GetCheck(i)) lists.push_back((int)m_list.GetItemData(i));
  if (lists.empty()) return;
  const int stock = g_StockTable ? g_StockTable->FindIndex(code.c_str(), market) : -1;
  if (stock < 0) return;
  int removed = 0;
  for (int d : lists) {
    // The two fixed lists are addressed by 15 and 16 with index 0, a user sector by -1 and its
    // index without the two fixed lists: d = 4 is user sector 2.
    if (d == 0) removed += RemoveStockFromBlock(15, 0, stock);
    else if (d == 1) removed += RemoveStockFromBlock(16, 0, stock);
    else removed += RemoveStockFromBlock(-1, d - 2, stock);
  }
  // Nothing could be removed: the lists stay as they are and so does the dialog.
  if (!removed) return;
  // Set before the refresh message is posted, so the view finds the flag when it handles the
  // message.
  g_BlockListsChanged = 1;
  if (IViewRegistry* views = GetViewRegistry())
    if (IOpenView* active = views->GetActiveView()) ::PostMessage(active->GetViewHwnd(), UM_REFRESH_BLOCK_LISTS, 0, 0);
  // The result is IDCANCEL after a removal too, so a caller learns of the change from
  // g_BlockListsChanged and not from DoModal.
  EndDialog(IDCANCEL);
}

LRESULT CStockUserBlocksDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_REMOVE: OnRemove(); return 0;
      case IDC_ALL:
      case IDC_NONE:
        // Both buttons share the loop; the comparison gives the tick for 全选中 and clears it for
        // 全不选.
        for (int i = 0; i < m_list.GetItemCount(); ++i) m_list.SetCheck(i, LOWORD(wParam) == IDC_ALL);
        return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void ShowStockBlocksDlg(int stockNumber, int) {
  if (stockNumber < 0 || !g_StockTable) return;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return;
  CStockUserBlocksDlg dlg;
  // Code and market must be set before DoModal, as OnInitDialog searches the lists with them.
  dlg.code = std::string(FieldText(s->code, sizeof s->code));
  dlg.market = s->market;
  dlg.DoModal();
}
