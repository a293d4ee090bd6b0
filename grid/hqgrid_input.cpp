// The quote grid unit's messages, keys, mouse, context menus and tab bar.
#include <algorithm>
#include <cstring>

#include "common/global_objects.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "common/app_msgbox.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "net/batch_requester.h"
#include "net/ds_market_tables.h"
#include "data/block_list.h"
#include "data/records.h"
#include "pages/com_view.h"
#include "pages/list_unit_msgs.h"
#include "pages/page_services.h"
#include "platform/gui/cursor.h"
#include "common/state/look_settings.h"
#include "data/grid_tabs.h"
#include "data/kbd_commands.h"
#include "data/stock_table.h"
#include "grid/grid_order_menu.h"
#include "grid/history_stats_refresh.h"
#include "grid/hqgrid_page_menu.h"
#include "grid/hqgrid_unit.h"
#include "grid/batch_operate_dlg.h"
#include "net/group_config.h"
#include "net/hq_messages.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/window.h"
#include "platform/gui/window_at.h"
#include "common/state/main_window.h"

namespace {

// The ranking codes of view command 2229: column id and direction (1 down).
struct ranking {
  int code, column, desc;
};
const ranking kRankings[] = {{202, 15, 1}, {203, 14, 1}, {204, 14, 0}, {205, 9, 1},   {206, 10, 1},
                             {207, 35, 1}, {208, 18, 1}, {209, 6, 1},  {210, 11, 1},  {211, 17, 0},
                             {212, 36, 1}, {213, 67, 1}, {214, 59, 1}, {215, 83, 1},  {216, 81, 1},
                             {217, 38, 1}, {218, 37, 1}, {219, 39, 1}, {220, 52, 1},  {221, 84, 1},
                             {222, 47, 1}, {223, 48, 1}, {224, 49, 1}, {225, 85, 1},  {226, 70, 1}};

struct tab_set {
  int code;
  const char* text;
  int command;
};
const tab_set kTabSets[] = {{1, "Ａ股", 32851}, {2, "Ｂ股", 32852}, {3, "权证", 32858}, {4, "债券", 32853},
                            {5, "基金", 32854}, {6, "三板", 32862}, {7, "板块指数", 32863}, {8, "自选", 32860},
                            {17, "沪Ａ", 32845}, {18, "深Ａ", 32847}, {19, "中小", 32857}, {20, "创业", 32859}};

// The default futures column set's columns from the third on: chooser items 34070..34092.
const int kFuturesChooser[] = {14, 6, 25, 26, 11, 46, 35, 18, 23, 24, 9, 12, 17, 107, 89, 3, 4, 5, 90, 108, 109, 19, 20};

GridBatchDialogFn g_batchDialog = nullptr;

}  // namespace

void SetGridBatchDialog(GridBatchDialogFn fn) { g_batchDialog = fn; }

void CHqgridUnit::BuildTabBar(int code) {
  CSwitchEx* bar = TabBar();
  if (!bar) return;
  InstallSectorMenus();   // the tabs' menus
  bar->DeleteAllItems();
  m_TabTargets.clear();
  m_TabCode = code;
  if (m_ColumnKind == 8) return;   // a server page: the view's sub-page bar takes the place
  // Tab-set codes 15 and 16 (and from 32) name extended-market groups; a
  // code below 32 never becomes a (negative) group index.
  if (code == 0) {
    m_SingleCategory = 0;
    bar->InsertItem(99, "分类", WM_COMMAND, kGridTabMenuCommand, 3, 1, 0);
    m_TabTargets.push_back(grid_tab_target{kGridTabMenuCommand, 3, 1});
    bar->SetLeadingItems(1, 0);   // the list tabs come after the class menu
    for (const grid_tab& t : g_GridTabs) {
      if (t.generated && !g_DsEnabled) continue;
      if (IsCommandUnavailable(t.command)) continue;
      const std::string text = GbkToUtf8(std::string(t.caption, strnlen(t.caption, sizeof t.caption)));
      bar->InsertItem(99, text.c_str(), (UINT)t.message, t.command, t.param, t.dropdown, 0);
      m_TabTargets.push_back(grid_tab_target{t.command, t.param, t.dropdown});
      if (t.command == 32863) bar->SetItemColor(bar->GetItemCount() - 1, RGB(192, 0, 0));
    }
  } else {
    m_SingleCategory = 1;
    for (const tab_set& t : kTabSets)
      if (t.code == code) bar->InsertItem(99, t.text, WM_COMMAND, t.command, 0, 0, 0);
    if (code == 21) bar->InsertItem(99, "A+H对照", WM_COMMAND, 32864, 0, 0, 0);
    if (code == 22) bar->InsertItem(99, "港股关联权证", WM_COMMAND, 0, 0, 0, 0);
    // Codes 32 and up name extended-market group code - 32; 15 and 16 would
    // give a negative group and show nothing.
    const int group = code - 32;
    if (code >= 32 && group < g_GuiMarketCount && group < kMaxGuiMarketGroups) {
      const gui_market_group& g = g_GuiMarkets[group];
      const std::string name = GbkToUtf8(std::string(g.name, strnlen(g.name, sizeof g.name)));
      bar->InsertItem(99, name.c_str(), WM_COMMAND, kDsTabCommand + g.marketId[0], 0, 0, 0);
    }
  }
  SetRect(m_gridRect, 1);
  if (listType == -1) SelectSectorTab();
}

void CHqgridUnit::SelectSectorTab() {
  CSwitchEx* bar = TabBar();
  if (!bar || !hasTabBar || m_SingleCategory || listType != -1 || sectorId < 0) return;
  // Tabs put in by someone else than BuildTabBar: nothing known of them.
  const int tab = (int)m_TabTargets.size() == bar->GetItemCount() ? SectorTabIndex(m_TabTargets, sectorId) : -1;
  bar->SetCurSel(tab >= 0 ? tab : 0);
}

void CHqgridUnit::PageLeft() {
  if (firstColumn == 0) return;
  const RECT d = GetDataRect();
  const int width = d.right - d.left;
  int total = numberColumnWidth;
  for (int c = 0; c < frozenColumns; ++c) total += ColumnPixelWidth(ColumnIdAt(c));
  int first = 0;
  for (int k = firstColumn - 1; k >= 0; --k) {
    total += ColumnPixelWidth(ColumnIdAt(frozenColumns + k));
    if (total > width) {
      first = k + 1;
      break;
    }
    if (total == width) {
      first = k;
      break;
    }
  }
  firstColumn = std::min(first, std::max(0, firstColumn - 1));
  SetPaintState(2);
}

void CHqgridUnit::OnHeaderClick(int c) {
  if (c < 0 || c >= (int)m_Columns.size()) return;
  if (c == 0 && g_GridCodeCanSort && Special()) {
    // Stock-number order, the direction reversed at each click.
    m_SortIndex = 0;
    m_SortDesc = m_SortDesc ? 0 : 1;
    std::int16_t* end = rows + rowCount;
    if (m_SortDesc) std::sort(rows, end, [](std::int16_t a, std::int16_t b) { return a > b; });
    else std::sort(rows, end);
    m_CodeSorted = 1;
    curRow = topRow = 0;
    SetPaintState(2);
    return;
  }
  if (c == 0) {
    if (m_SortIndex == 0 && !m_CodeSorted) return;   // an unsorted list: nothing to undo
    m_CodeSorted = 0;
    m_SortIndex = 0;
    m_SortDesc = 0;
    SwitchList(sectorId, listType, 0, 0, 0);
    return;
  }
  m_CodeSorted = 0;
  if (c != m_SortIndex) {
    m_SortIndex = c;
    m_SortDesc = 1;
  } else {
    m_SortDesc = m_SortDesc ? 0 : 1;
  }
  SortNow();
}

void CHqgridUnit::OnLButtonDown(POINT p) {
  if (m_ResizeHover && m_ResizeColumn >= 0) {
    m_Resizing = 1;
    SetCursor(LoadCursor(IDC_SIZEWE));
    if (owner) owner->SetCapture();
    return;
  }
  const int y = p.y - m_gridRect.top;
  const int captionHeight = headerHeight - rowHeight * StatRowsShown();
  if (y >= 0 && y < captionHeight) {
    if (p.x - m_gridRect.left < numberColumnWidth) {
      ShowStatMenu();
      return;
    }
    const int c = ColumnAtX(p.x);
    if (c >= 0) OnHeaderClick(c);
    return;
  }
  if (y < headerHeight || rowHeight <= 0) return;
  const int r = topRow + (y - headerHeight) / rowHeight;
  if (r >= 0 && r < rowCount && r <= lastRow) MoveHighlight(r);
  else return;
  // A row of an unsorted block list may be dragged to another place.
  if (rows[r] >= 0 && BlockListNumber() >= 0 && m_SortIndex == 0 && !m_CodeSorted) {
    m_DragArmed = 1;
    m_DragPoint = p;
    m_DragStock = rows[r];
    m_DragRow = r;
  }
}

namespace {

// The other windows a dragged security may be dropped on.
enum : int { kDropNone = 0, kDropTextControl = 1, kDropChartPage = 2 };
// The text view's message: show g_TxtViewCode with g_TxtViewMarket.
constexpr UINT kTextViewShowCurrent = 2226;

// What lies under the host point p (host client coordinates, also outside
// the host while the mouse is captured): a rich-edit text control (target:
// the control) or a chart page (target: the page); the host itself and
// everything else is no drop target.
int DropTargetAt(CWnd* host, POINT p, CWnd** target) {
  *target = nullptr;
  if (!host) return kDropNone;
  POINT screen = p;
  host->ClientToScreen(&screen);
  for (CWnd* w = WindowFromScreenPoint(screen); w; w = w->GetParent()) {
    if (w == host) return kDropNone;
    if (dynamic_cast<CRichEditCtrl*>(w)) {
      *target = w;
      return kDropTextControl;
    }
    if (dynamic_cast<CComView*>(w)) {
      *target = w;
      return kDropChartPage;
    }
  }
  return kDropNone;
}

}  // namespace

void CHqgridUnit::OnMouseMove(POINT p) {
  if (m_DragArmed && !m_Dragging) {
    m_Dragging = 1;
    SetCursor(LoadCursor(IDC_NO));
    if (owner) owner->SetCapture();
  }
  if (m_Dragging) {
    CWnd* target = nullptr;
    if (DropTargetAt(owner, p, &target) != kDropNone) {
      SetCursor(LoadCursor(IDC_HAND));
      return;
    }
    const int y = p.y - m_gridRect.top;
    const bool overRow = y >= headerHeight && rowHeight > 0 && topRow + (y - headerHeight) / rowHeight < rowCount &&
                         topRow + (y - headerHeight) / rowHeight != m_DragRow && p.x >= m_gridRect.left &&
                         p.x < m_gridRect.right;
    SetCursor(LoadCursor(overRow ? IDC_HAND : IDC_NO));
    return;
  }
  if (m_Resizing && m_ResizeColumn >= 0) {
    int w = 0;
    const int cx = GetColumnX(m_ResizeColumn, &w) + m_gridRect.left;
    const int cw = charWidth > 0 ? charWidth : 1;
    const int chars = std::max(4, (p.x - cx + 5) / cw);
    const int id = ColumnIdAt(m_ResizeColumn);
    if (id >= kGridBuiltinColumns || m_ColumnKind == 8) {
      // A server page's or configured column: its own definition keeps the width.
      for (page_column_def& d : m_PageDefs)
        if (kGridBuiltinColumns + d.position == id) d.width = (std::int16_t)chars;
    } else if (id >= 0) {
      m_Widths[id] = (float)chars;
      g_ColumnWidths[id] = (float)chars;   // saved to colwidth.dat at exit
    }
    SetPaintState(2);
    return;
  }
  // A column's right border in the header or the statistics rows (4 pixels).
  m_ResizeHover = 0;
  m_ResizeColumn = -1;
  const int y = p.y - m_gridRect.top;
  if (y < 0 || y >= headerHeight || g_ColorsExt[1] == g_ColorsExt[0]) return;
  for (int c = 0; c < (int)m_Columns.size(); ++c) {
    int w = 0;
    const int cx = GetColumnX(c, &w) + m_gridRect.left;
    if (w <= 0) continue;
    const int right = cx + w;
    if (p.x >= right - 4 && p.x <= right) {
      m_ResizeHover = 1;
      m_ResizeColumn = c;
      SetCursor(LoadCursor(IDC_SIZEWE));
      return;
    }
  }
}

void CHqgridUnit::OnLButtonUp(POINT p) {
  if (m_Resizing) {
    m_Resizing = 0;
    m_ResizeHover = 0;
    ReleaseCapture();
    SetCursor(LoadCursor(IDC_ARROW));
    return;
  }
  const int wasDragging = m_Dragging;
  m_DragArmed = 0;
  m_Dragging = 0;
  if (!wasDragging) return;
  ReleaseCapture();
  SetCursor(LoadCursor(IDC_ARROW));
  // Dropped on another window: a text control's view or a chart page takes
  // the security through the current-security globals it shows.
  CWnd* target = nullptr;
  const int drop = DropTargetAt(owner, p, &target);
  if (drop != kDropNone) {
    const security_record* s = g_StockTable && m_DragStock >= 0 ? g_StockTable->GetStockByIndex(m_DragStock) : nullptr;
    if (!s || !target) return;
    const std::string code(s->code, strnlen(s->code, sizeof s->code));
    if (drop == kDropTextControl) {
      g_TxtViewCode = code;
      g_TxtViewMarket = (std::int16_t)s->market;
      if (CWnd* parent = target->GetParent()) parent->SendMessage(kTextViewShowCurrent, 0, 0);
      return;
    }
    g_CurrentCode = code;
    g_CurrentMarket = (std::int16_t)s->market;
    target->SendMessage(UM_COM_SHOW_CURRENT, 0, 0);
    // The page walks the list from the first visible row on, at the dropped security.
    if (topRow >= 0 && topRow < rowCount)
      static_cast<CComView*>(target)->SetStockList(rows + topRow, rowCount - topRow, m_DragStock, nullptr);
    return;
  }
  // Dropped on the own grid of a block list, more than 3 pixels off the pressed point.
  const int y = p.y - m_gridRect.top;
  if (std::abs(p.y - m_DragPoint.y) <= 3 || y < headerHeight || rowHeight <= 0 || p.x < m_gridRect.left ||
      p.x >= m_gridRect.right || BlockListNumber() < 0)
    return;
  const int to = topRow + (y - headerHeight) / rowHeight;
  if (to < 0 || to >= rowCount || rows[to] < 0 || m_DragRow < 0 || m_DragRow >= rowCount ||
      rows[m_DragRow] != m_DragStock || to == m_DragRow)
    return;
  if (MoveBlockRow(m_DragRow, to, 1)) {
    curRow = m_DragRow < to ? to - 1 : to;
    SetPaintState(2);
  }
}

int CHqgridUnit::BlockListNumber() const {
  if (!IsBlockListType(listType, sectorId)) return -1;
  if (listType == 15) return 0;
  if (listType == 16) return 1;
  return sectorId >= 0 && sectorId < kMaxUserBlocks ? sectorId + 2 : -1;
}

int CHqgridUnit::MoveBlockRow(int from, int to, int before) {
  const int list = BlockListNumber();
  if (list < 0 || from < 0 || to < 0 || from >= rowCount || to >= rowCount || from == to) return 0;
  const std::int16_t moved = rows[from], target = rows[to];
  if (before) {
    // A drop: the dragged security goes before the one under the mouse; the
    // rows between shift by one.
    if (!MoveStockBefore(list, moved, target)) return 0;
    if (from < to) std::rotate(rows + from, rows + from + 1, rows + to);
    else std::rotate(rows + to, rows + from, rows + from + 1);
  } else {
    // A step up or down: the neighbours change places; from one end to the
    // other the list turns round by one.
    if (!SwapStockWithNeighbour(list, moved, target)) return 0;
    if (from < to) std::rotate(rows + from, rows + from + 1, rows + to + 1);
    else std::rotate(rows + to, rows + from, rows + from + 1);
  }
  TakeRowsIntoModel();
  return 1;
}

int CHqgridUnit::DeleteFromBlock() {
  const int list = BlockListNumber();
  if (list < 0 || (listType >= 17 && listType <= 20) || curRow < 0 || curRow >= rowCount || rows[curRow] < 0) return 0;
  const std::int16_t stock = rows[curRow];
  // Only the security's line goes; the other lines stay as they are.
  if (!RemoveStockFromBlock(listType, sectorId, stock)) return 0;
  std::copy(rows + curRow + 1, rows + rowCount, rows + curRow);
  rows[--rowCount] = -1;
  const auto u = std::find(m_Unsorted.begin(), m_Unsorted.end(), stock);
  if (u != m_Unsorted.end()) m_Unsorted.erase(u);
  m_Rows.assign(rows, rows + rowCount);
  m_UnsortedPos.clear();
  if (curRow >= rowCount) curRow = rowCount > 0 ? rowCount - 1 : 0;
  if (visibleRows <= 1 && topRow > 0) --topRow;
  if (topRow >= rowCount) topRow = std::max(0, rowCount - 1);
  SetPaintState(2);
  return 1;
}

void CHqgridUnit::OnSectorCommand(UINT command) {
  const int stock = curRow >= 0 && curRow < rowCount ? rows[curRow] : -1;
  page_services& ps = PageServices();
  switch (command) {
    case 32795:
      if (stock >= 0 && ps.showSelectBlockDlg) ps.showSelectBlockDlg(stock, 1);
      break;
    case 32796:
      if (stock >= 0 && ps.addToFavourites) ps.addToFavourites(stock, 1);
      if (listType == 15) SwitchList(sectorId, listType, 0, 0, 0);
      else SetPaintState(2);
      break;
    case 32797:
      if (stock >= 0 && ps.showStockBlocksDlg) ps.showStockBlocksDlg(stock, 1);
      SetPaintState(2);
      break;
    case 32798: DeleteFromBlock(); break;
    default: break;
  }
}

void CHqgridUnit::BatchOperations() {
  int from = topRow, to = std::min(rowCount - 1, lastRow), allOfReport = 0;
  if (m_SortIndex == 0 || Special()) {
    const int answer = AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr,
                                     "选择批量操作方式：\r\n\r\n选择[是]操作本报表中的所有股票，选择[否]仅操作本屏股票",
                                     MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
      from = 0;
      to = rowCount - 1;
      allOfReport = 1;
    } else if (answer != IDNO) {
      return;
    }
  }
  std::vector<std::int16_t> stocks;
  for (int i = std::max(0, from); i <= to && i < rowCount && (int)stocks.size() < kMaxListStocks; ++i)
    if (rows[i] >= 0) stocks.push_back(rows[i]);
  if (stocks.empty()) return;
  int changed = 0;
  if (g_batchDialog) {
    changed = g_batchDialog(stocks.data(), (int)stocks.size(), listType, sectorId, allOfReport);
  } else {
    CBatchOperateDlg dlg(owner);
    dlg.stocks = stocks;
    dlg.noRemove = 0;
    dlg.allOfReport = allOfReport;
    dlg.listType = listType;
    dlg.sectorId = sectorId;
    dlg.DoModal();
    changed = dlg.changed;
  }
  // Removed rows go with a reload; marks and names are drawn anew either way.
  if (changed) SwitchList(sectorId, listType, 0, 0, 0);
  else SetPaintState(2);
}

void CHqgridUnit::OnLButtonDblClk(POINT p) {
  if (p.y - m_gridRect.top < headerHeight) return;
  OnLButtonDown(p);
  m_DragArmed = 0;
  // In A+H mode a click on an H-share column opens the H share.
  OpenCurrent(HitTestExtColumn(p.x, p.y));
}

int CHqgridUnit::HitTestExtColumn(int x, int y) {
  if (!m_AhMode || y - m_gridRect.top < headerHeight) return 0;
  for (int c = frozenColumns; c < (int)m_Columns.size(); ++c) {
    int w = 0;
    const int left = GetColumnX(c, &w) + m_gridRect.left;
    if (w > 0 && m_Columns[c] > 129 && x >= left) return 1;
  }
  return 0;
}

UINT CHqgridUnit::ChooserCommandOf(int id) const {
  if (m_ColumnKind == 1) return id >= 2 && id <= 49 ? (UINT)(32100 + id - 2) : 0;
  if (m_ColumnKind == 3)
    for (int k = 0; k < (int)std::size(kFuturesChooser); ++k)
      if (kFuturesChooser[k] == id) return (UINT)(34070 + k);
  return 0;
}

bool CHqgridUnit::OnUpdateColumnChoice(UINT command) const {
  const int clicked = subclassWord1;
  if (clicked < 0 || clicked >= (int)m_Columns.size()) return true;
  return ChooserCommandOf(m_Columns[clicked]) != command;
}

void CHqgridUnit::ShowColumnChooser(POINT p) {
  if (m_ColumnKind != 1 && m_ColumnKind != 3) return;
  const int c = ColumnAtX(p.x);
  if (c < frozenColumns || c >= 50) return;   // the fixed columns have no chooser
  subclassWord1 = c;
  CMenu menu;
  if (!menu.LoadMenu(181)) return;
  CMenu* sub = menu.GetSubMenu(m_ColumnKind == 1 ? 1 : 9);
  if (!sub) return;
  if (m_ColumnKind == 1 && sub->GetMenuItemCount() == 0)
    for (int id = 2; id <= 49; ++id) sub->AppendMenu(MF_STRING, (std::uintptr_t)(32100 + id - 2), GridColumnCaption(id));
  const int count = sub->GetMenuItemCount();
  for (int k = 0; k < count; ++k) {
    const UINT cmd = sub->GetMenuItemID(k);
    if (cmd && cmd != (UINT)-1)
      sub->EnableMenuItem(cmd, MF_BYCOMMAND | (OnUpdateColumnChoice(cmd) ? MF_ENABLED : MF_GRAYED));
  }
  POINT screen = p;
  if (owner) owner->ClientToScreen(&screen);
  const UINT cmd = sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y,
                                       owner ? owner->GetSafeHwnd() : nullptr);
  if (cmd && owner) owner->PostMessage(WM_COMMAND, cmd, 0);
}

void CHqgridUnit::OnRButtonUp(POINT p) {
  const int y = p.y - m_gridRect.top;
  if (y >= 0 && y < headerHeight - rowHeight * StatRowsShown()) {
    ShowColumnChooser(p);
    return;
  }
  if (y < headerHeight) return;
  CMenu menu;
  if (!menu.LoadMenu(181)) return;
  CMenu* sub = menu.GetSubMenu(0);
  if (!sub) return;
  HWND mainWnd = GetMainWindowHandle();
  InsertGridOrderItems(sub, true, mainWnd);
  POINT screen = p;
  if (owner) owner->ClientToScreen(&screen);
  const UINT cmd = sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y,
                                       owner ? owner->GetSafeHwnd() : mainWnd);
  // The order items are the main window's commands.
  if (cmd && IsGridOrderCommand(cmd) && mainWnd) ::PostMessage(mainWnd, WM_COMMAND, cmd, 0);
  else if (cmd && owner) owner->PostMessage(WM_COMMAND, cmd, 0);
}

void CHqgridUnit::ChooseColumn(UINT command) {
  int id = -1;
  if (command >= 32100 && command <= 32147) id = (int)command - 32100 + 2;
  if (command >= 34070 && command <= 34092) id = kFuturesChooser[command - 34070];
  const int clicked = subclassWord1;
  auto it = std::find(m_Columns.begin(), m_Columns.end(), id);
  if (id < 0 || it == m_Columns.end() || clicked < 2 || clicked >= (int)m_Columns.size()) return;
  const int sortId = SortColumnId();
  std::iter_swap(it, m_Columns.begin() + clicked);
  GridColumnSet(m_ColumnSetKey) = m_Columns;   // every grid of this kind, saved with the layouts at exit
  // The sort follows its column to the new place.
  for (int i = 0; i < (int)m_Columns.size() && sortId; ++i)
    if (m_Columns[i] == sortId) m_SortIndex = i;
  m_Flash = 0;
  if (m_SortIndex > 1) {
    if (!ListOnline() || listType >= 100) SortLocalRows();
    else if (Special() && g_BatchRequester && owner &&
             g_BatchRequester->AddJob(owner->GetSafeHwnd(), UM_GRID_BATCH_SORT, unitIndex, 0, 0,
                                      reinterpret_cast<const short*>(m_Unsorted.data()), (int)m_Unsorted.size(), 0))
      ++m_RequestsSent;
  }
  SetPaintState(1);
}

UINT CHqgridUnit::RankingCheckedCommand() const {
  if (m_SortIndex == 0) return 31977;
  // 每股公积 (84) checks 31997; the capital reserve column 66 checks nothing,
  // so that the check and the sort agree.
  static const int map[][2] = {{6, 31985},  {9, 31981},  {10, 31982}, {11, 31986}, {15, 31978}, {17, 31987},
                               {18, 31984}, {35, 31983}, {36, 31988}, {37, 31994}, {38, 31993}, {39, 31995},
                               {47, 31998}, {48, 31999}, {49, 32000}, {52, 31996}, {59, 31990}, {84, 31997},
                               {67, 31989}, {70, 32002}, {81, 31992}, {83, 31991}, {85, 32001}};
  const int col = SortColumnId();
  if (col == 14) return m_SortDesc ? 31979 : 31980;
  for (const auto& m : map)
    if (m[0] == col) return (UINT)m[1];
  return 0;
}

void CHqgridUnit::ShowStatMenu() {
  CMenu menu;
  if (!menu.LoadMenu(455)) return;
  CMenu* sub = menu.GetSubMenu(20);
  if (!sub) return;
  POINT p{m_gridRect.left, m_gridRect.top + headerHeight};
  if (owner) owner->ClientToScreen(&p);
  for (int k = 0; k < 5; ++k) sub->CheckMenuItem(33744 + k, MF_BYCOMMAND | (g_GridStatRows[k] ? MF_CHECKED : MF_UNCHECKED));
  const UINT cmd = sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, p.x, p.y, owner ? owner->GetSafeHwnd() : nullptr);
  if (cmd && owner) owner->PostMessage(WM_COMMAND, cmd, 0);
}

int CHqgridUnit::Export(const std::string& path, int spreadsheet) {
  if (listType >= 100 && !g_GridDebugMode) {
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "当前画面不支持导出!", MB_ICONINFORMATION);
    return 0;
  }
  if (!ExportToFile(path.c_str(), spreadsheet ? 1 : 0)) return 0;   // "文件创建错误!" told by the export
  if (AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) ==
      IDOK)
    ShellOpen(path);   // an argument vector, no shell command line
  return 1;
}

void CHqgridUnit::OnKey(UINT key, int ctrl, int shift) {
  switch (key) {
    case VK_RETURN: OpenCurrent(0); return;
    case VK_UP:
    case VK_DOWN:
      // Shift+Up/Down in an unsorted block list moves the security in the
      // sector (wrapping at both ends).
      if (shift && !ctrl && BlockListNumber() >= 0 && m_SortIndex == 0 && !m_CodeSorted && rowCount > 1 &&
          curRow >= 0 && curRow < rowCount) {
        const int to = key == VK_UP ? (curRow == 0 ? rowCount - 1 : curRow - 1) : (curRow == rowCount - 1 ? 0 : curRow + 1);
        if (MoveBlockRow(curRow, to, 0)) {
          curRow = to;
          if (visibleRows > 0 && (curRow < topRow || curRow >= topRow + visibleRows))
            topRow = std::max(0, std::min(curRow, rowCount - visibleRows));
          SetPaintState(2);
        }
        return;
      }
      break;
    case VK_DELETE: OnSectorCommand(32798); return;
    case 'Z':
      if (ctrl) {
        OnSectorCommand(shift ? 32797 : 32795);
        return;
      }
      break;
    case VK_LEFT:
      if (ctrl) {
        PageLeft();
        return;
      }
      break;
    default: break;
  }
  CGridBase::OnKeyDown(key, ctrl, 0);
}

void CHqgridUnit::OnChar(UINT ch) {
  switch (ch) {
    case '[': StepListType(0); break;
    case ']': StepListType(1); break;
    case '-': OnCommand(115); break;
    case ' ': ShowStatMenu(); break;
    case '\t':
      if (listType < 50 && sectorId < 1000 && !m_StatMode) {
        firstColumn = firstColumn < 48 ? 48 : 0;
        m_Flash = 0;
        SetPaintState(2);
      }
      break;
    default: break;
  }
}

void CHqgridUnit::OnCommand(UINT cmd) {
  auto listChange = [&](int sector, int type, int setSort = 0, int col = 0, int dir = 0) {
    ResetPosition();
    SwitchList(sector, type, setSort, col, dir);
  };
  if (cmd >= 32845 && cmd <= 32865) return listChange(-1, (int)cmd - 32845);
  if (cmd == 7090) {
    m_DdeMode = m_SupMode = m_DkMode = 0;
    return listChange(-1, listType >= 100 ? g_GridLastListType : listType);
  }
  if (cmd >= 7091 && cmd <= 7093) {
    m_DdeMode = cmd == 7091;
    m_SupMode = cmd == 7092;
    m_DkMode = cmd == 7093;
    return listChange(-1, listType >= 100 ? g_GridLastListType : listType, 1, cmd == 7091 ? 110 : cmd == 7092 ? 120 : 128,
                      1);
  }
  // Server pages: pages beyond the group table are ignored. 7101 + page
  // opens the sub-page shown last, 7201 + 18 x page + sub-page opens that
  // sub-page and remembers it.
  auto page = [&](int p, int sub, int remember) {
    grid_page_group g;
    if (p < 0 || p >= 100 || !GetPageGroup(p, &g)) return;
    group_record* rec = GetGroupItem(p);
    if (sub < 0) sub = rec && rec->curItem >= 0 && rec->curItem < 18 ? rec->curItem : 0;
    if (remember && rec) rec->curItem = sub;
    m_DdeMode = m_SupMode = m_DkMode = 0;
    listChange(sub, 100 + p);
  };
  if (cmd >= 7101 && cmd <= 7200) return page((int)cmd - 7101, -1, 0);
  if (cmd >= 7201 && cmd <= 9000) return page(((int)cmd - 7201) / 18, ((int)cmd - 7201) % 18, 1);
  if (cmd >= 12000 && cmd <= 17999) return page(((int)cmd - 12000) / 18, ((int)cmd - 12000) % 18, 0);
  if (cmd >= 34879 && cmd <= 35278) return listChange((int)cmd - 34879, -1);
  // An extended market's quote list (its tab, the 扩展行情 menu): list type
  // 50 + the market's place in the market table; nothing for a market the
  // table does not hold.
  if (cmd >= 9300 && cmd <= 9363) {
    const int at = FindDsMarket((int)cmd - 9300);
    if (at >= 0 && at < 50) listChange(-1, 50 + at);
    return;
  }
  if (cmd >= 9123 && cmd <= 9154) return listChange(400 + (int)cmd - 9123, -1);
  if (cmd >= 9201 && cmd <= 9252) return listChange(500 + (int)cmd - 9201, -1);
  if (cmd >= 33779 && cmd <= 33878) return listChange(600 + (int)cmd - 33779, -1);
  if (cmd >= 34401 && cmd <= 34500) return listChange(700 + (int)cmd - 34401, -1);
  if (cmd >= 34600 && cmd <= 34799) return listChange(800 + (int)cmd - 34600, -1);
  if (cmd >= 30001 && cmd <= 30300) return listChange(1000 + (int)cmd - 30001, -1);
  if ((cmd >= 32100 && cmd <= 32147) || (cmd >= 34070 && cmd <= 34092)) return ChooseColumn(cmd);
  if (cmd >= 31977 && cmd <= 32002) {
    ProcessMsg(UM_VIEW_COMMAND, cmd - 31776, 0);
    return;
  }
  if (cmd == 32792 || cmd == 32793) return OpenCurrent(0);
  if (cmd >= 32795 && cmd <= 32798) return OnSectorCommand(cmd);
  if (cmd == 7010) return BatchOperations();
  if (cmd == 559) {
    const int stock = GetCurStock();
    if (stock >= 0 && PageServices().showStockBlocks) PageServices().showStockBlocks(stock);
    return;
  }
  if (cmd == 33066) return StepListType(1);
  if (cmd == 115) {
    // Switching auto paging on in the quote view asks first.
    if (m_AutoPage || !m_AskAutoPage || PageConfirmAutoPage()) m_AutoPage = !m_AutoPage;
  }
  if (cmd == 33092) OnChar('\t');
  if (cmd >= 33744 && cmd <= 33748) {
    g_GridStatRows[cmd - 33744] = !g_GridStatRows[cmd - 33744];
    SetPaintState(2);
  }
}

LRESULT CHqgridUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  const int wp = (int)(std::intptr_t)wParam;
  switch (message) {
    case WM_SIZE: {
      CUnit::ProcessMsg(message, wParam, lParam);
      const int oldHeight = m_gridRect.bottom - m_gridRect.top;
      SetRect(rect, 0);
      if (rect.bottom - rect.top > oldHeight && m_PaintState == 2) m_PaintState = 1;
      // A grid placed in a layout without a list from its file shows its own.
      if (inLayout && !m_ListChosen) SwitchList(sectorId, listType, 0, 0, 0);
      return 1;
    }
    case UM_HQ_ANSWER:
      if (inLayout && (wp == 99 || wp == 100)) OnLayoutAnswer(wp == 100 ? 1 : 0);
      return 1;
    case WM_PAINT: {
      // A redraw of the base's moves (a page turned, the first or last row,
      // a row scrolled in, the scroll bar) is a paint state: 1 asks for the
      // rows now on screen, 0 draws them bare until then, 2 from the data in
      // hand. (A server-sorted list showed the unsorted rows of the new page
      // until the next refresh.)
      if (pendingRedraw >= 0) {
        if (pendingRedraw <= 2) m_PaintState = pendingRedraw;
        pendingRedraw = -1;
      }
      CDC* dc = BeginPaintDC();
      if (m_PaintState == 1) {
        if (ListOnline() && m_HostActive && !IsExporting()) {
          Draw(dc, 0);
          RequestPage(0);
        } else {
          Draw(dc, 1);
        }
      } else if (m_PaintState == 0) {
        Draw(dc, IsExporting() ? 1 : 0);
      } else {
        Draw(dc, wp == 1 || m_DrawMode == 2 || IsExporting() ? 1 : 0);
      }
      EndPaintDC(dc);
      return 1;
    }
    case UM_HSCROLLBAR: OnHScroll(wp, 0); return 1;
    case UM_VSCROLLBAR: OnVScroll(wp, 0); return 1;
    case 2132:
      m_AutoPage = 0;
      m_DdeMode = m_SupMode = m_DkMode = 0;
      ResetPosition();
      SwitchList(sectorId, listType >= 50 ? 6 : listType, 0, 0, 0);
      return 1;
    case 2139:
      std::copy(std::begin(g_ColumnWidths), std::end(g_ColumnWidths), m_Widths);
      return ProcessMsg(2132, 0, 0);
    case 2228: {
      const int hi = (int)HIWORD((std::uintptr_t)lParam), lo = (int)LOWORD((std::uintptr_t)lParam);
      ResetPosition();
      if (hi == 0) SwitchList(-1, lo, 0, 0, 0);
      else SwitchList(hi == 1 ? lo : hi == 2 ? 400 + lo : hi == 3 ? 500 + lo : 600 + lo, -1, 0, 0, 0);
      return 1;
    }
    case UM_VIEW_COMMAND: {
      if (wp >= 1 && wp <= 19) {
        ResetPosition();
        SwitchList(-1, wp - 1, 0, 0, 0);
      } else if ((wp >= 61 && wp <= 69) || wp == 611 || wp == 612 || wp == 613) {
        int t = wp == 69 ? 12 : wp == 611 ? 13 : wp == 612 ? 14 : wp - 61;
        if (wp == 613) t = listType == 0 ? 2 : 0;
        m_DdeMode = m_SupMode = m_DkMode = 0;
        ResetPosition();
        SwitchList(-1, t, 1, 14, 1);
      } else if (wp == 201) {
        if (m_SortIndex) SwitchList(sectorId, listType, 0, 0, 0);
      } else if (wp >= 202 && wp <= 226 && listType < 100) {
        for (const ranking& r : kRankings)
          if (r.code == wp && std::find(m_Columns.begin(), m_Columns.end(), r.column) != m_Columns.end()) {
            m_DdeMode = m_SupMode = m_DkMode = 0;
            ResetView(1, r.column, r.desc);
          }
      }
      return 1;
    }
    case UM_GRID_BATCH_SORT:
      SortLocalRows();
      SetPaintState(2);
      return 1;
    case UM_GRID_BATCH_DONE:
      m_HShareCount = 0;
      SetPaintState(2);
      return 1;
    case 4079:   // the premium statistics are in: the statistics again, re-sort when sorted
      RefreshHistoryStats();
      if (m_SortIndex > 0) SortLocalRows();
      SetPaintState(2);
      return 1;
    case UM_UNIT_GET_STOCK: return GetCurStock();
    case UM_UNIT_GET_LIST: return (LRESULT)(((std::uint32_t)(std::uint16_t)sectorId << 16) | (std::uint16_t)listType);
    case UM_REFRESH_BLOCK_LISTS:
      // A sector's or the favourites' members changed: such a list is read
      // again. A sorted one keeps its sort column, its order and the
      // security of its current row, so that a security just added shows
      // in its place and one just taken out goes.
      if (!IsBlockListType(listType, sectorId)) return 1;
      if (m_SortIndex == 0) {
        SwitchList(sectorId, listType, 0, 0, 0);
        return 1;
      }
      {
        const int current = GetCurStock(), column = SortColumnId(), desc = m_SortDesc, top = topRow;
        SwitchList(sectorId, listType, 1, column, desc);
        SortLocalRows();
        curRow = rowCount > 0 ? std::clamp(curRow, 0, rowCount - 1) : 0;
        for (int i = 0; i < rowCount; ++i)
          if (rows[i] == current) curRow = i;
        topRow = visibleRows > 0 && (curRow < top || curRow >= top + visibleRows)
                     ? std::max(0, std::min(curRow, rowCount - visibleRows))
                     : std::clamp(top, 0, std::max(0, rowCount - 1));
        SetPaintState(2);
      }
      return 1;
    case UM_QUOTE_LISTS_CHANGED:
      // The market tabs changed (sectors, extended markets): a grid with the
      // full tab bar builds it again in its present rectangle.
      RebindUserSector();
      if (!m_SingleCategory) BuildTabBar(0);
      return 1;
    case UM_UNIT_COMMAND_ENABLED: {
      const UINT cmd = (UINT)wp;
      if ((cmd >= 32100 && cmd <= 32147) || (cmd >= 34070 && cmd <= 34092)) return OnUpdateColumnChoice(cmd) ? 1 : 0;
      return 1;
    }
    case UM_UNIT_EXT_COLUMN_STOCK: {
      if (!HitTestExtColumn(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return -2;
      security_record* a = curRow >= 0 && curRow < rowCount && rows[curRow] >= 0 && g_StockTable
                               ? g_StockTable->GetStockByIndex(rows[curRow]) : nullptr;
      security_record* h = a ? FindLinkedHShare(a) : nullptr;
      return h ? g_StockTable->FindIndex(h->code, h->market) : -1;
    }
    case UM_UNIT_ROW_NEIGHBOUR:
      for (int i = 0; i < rowCount; ++i)
        if (rows[i] == (std::int16_t)lParam) return rows[(i + (wp ? 1 : rowCount - 1)) % rowCount];
      return -1;
    case 9001: {   // open a sector with a security in it
      ResetPosition();
      if (wp == -3) {   // the server page of the shared open request, its row current
        const grid_open_request q = g_GridOpenRequest;
        grid_page_group g;
        if (q.page < 0 || q.page >= 100 || !GetPageGroup(q.page, &g)) return 1;
        m_DdeMode = m_SupMode = m_DkMode = 0;
        SwitchList(q.subPage >= 0 && q.subPage < 18 ? q.subPage : 0, 100 + q.page, 0, 0, 0);
        if (q.row >= 1 && q.row <= rowCount) {
          curRow = q.row - 1;
          topRow = visibleRows > 0 ? curRow - curRow % visibleRows : curRow;
        }
        SetPaintState(1);
        return 1;
      }
      SelectGroup(-1);
      if (wp == -1) SwitchList(-1, 16, 0, 0, 0);
      else if (wp == -2) SwitchList(-1, 15, 0, 0, 0);
      else SwitchList(wp, -1, 0, 0, 0);
      // No tab of a list stays lit over the favourites or the condition
      // stocks: the first tab; a sector lit its own tab as it came.
      if (CSwitchEx* tabs = TabBar(); tabs && listType != -1) tabs->SetCurSel(0);
      for (int i = 0; i < rowCount; ++i)
        if (rows[i] == (std::int16_t)lParam) {
          curRow = i;
          topRow = visibleRows > 0 ? i - i % visibleRows : i;
          SetPaintState(1);
          break;
        }
      return 1;
    }
    case WM_COMMAND: {
      const UINT cmd = LOWORD(wParam);
      // A sector chosen from a tab's menu: that tab stays lit over it.
      const int menuTab = TakeMenuTabOf(TabBar(), cmd);
      const int taken = m_ListsTaken;
      OnCommand(cmd);
      if (menuTab >= 0 && m_ListsTaken != taken && listType == -1 && !m_SingleCategory && TabBar() &&
          menuTab < TabBar()->GetItemCount())
        TabBar()->SetCurSel(menuTab);
      return 1;
    }
    case WM_TIMER:
      // Nothing pages while the after-hours download runs; the quotes go on
      // refreshing (their requests queue beside the download's one request,
      // and a download of the whole market takes minutes).
      if (wp == 2 && PageIsDownloading()) return 1;
      if (wp == 1) Refresh();
      else if (wp == 2 && m_AutoPage) NextPage();
      else if (wp == 3) ProcessMsg(WM_PAINT, 1, 0);
      else if (wp == 4 && m_ColumnKind == 11) RequestHShares(1);
      else if (wp == 5 && m_StatMode) RequestStatData(1);
      return 1;
    case WM_KEYDOWN: OnKey((UINT)wp, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0); return 1;
    case WM_KEYUP: OnKeyDownPaged((UINT)wp, 0, 0); return 1;
    case WM_CHAR: OnChar((UINT)wp); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 1;
    case WM_LBUTTONUP: OnLButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 1;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 1;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 1;
    case WM_RBUTTONUP: OnRButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 1;
    default: return CGridBase::ProcessMsg(message, wParam, lParam);
  }
}
