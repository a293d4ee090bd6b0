// The sectors of one security, and the way from one of them into the quote grid.
#include "controls/stock_blocks_dlg.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/state/main_window.h"
#include "common/state/sort_state.h"
#include "common/state/view_registry.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/records.h"
#include "data/stock_sectors.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

namespace {

// The kinds in the order they are listed, by the sector ids they cover.
struct block_kind {
  const char* name;
  int firstId, lastId;
};
// The position in this table is both the listing order and the sort rank, and both ends of a range
// count. Id 512 gives 1 (行业板块), -2 gives 6 and 0 gives 8, so user sectors come last although their
// ids are low.
constexpr block_kind kKinds[] = {
    {"地区板块", 400, 431}, {"行业板块", 500, 551}, {"概念板块", 600, 699},  {"组合板块", 700, 799},
    {"证监会行业板块", 800, 999}, {"港股板块", 1000, 1299}, {"自选股", -2, -2}, {"条件股", -1, -1},
    {"用户板块", 0, 399},
};

// Gives -1 for an id in a gap between the ranges, such as 450. The result indexes kKinds, so a
// caller must check it or pass an id known to lie in a range.
int KindOf(int sectorId) {
  for (int k = 0; k < (int)std::size(kKinds); ++k)
    if (sectorId >= kKinds[k].firstId && sectorId <= kKinds[k].lastId) return k;
  return -1;
}

std::string Gbk(const char* field, std::size_t size) { return GbkToUtf8(FieldText(field, size)); }

// The keyboard goes to w, its top-level window active again (without a
// window manager nothing else activates it).
void FocusWidget(QWidget* w) {
  // Leaves the focus alone while a modal dialog is up, and accepts null, which a QPointer yields
  // once its widget is destroyed.
  if (!w || !w->isVisible() || !w->isEnabled() || QApplication::activeModalWidget()) return;
  QWidget* top = w->window();
  if (QApplication::activeWindow() != top) top->activateWindow();
  if (QApplication::focusWidget() != w) w->setFocus(Qt::ActiveWindowFocusReason);
}

stock_page_source g_pageSource;

}  // namespace

void SetStockPageSource(stock_page_source source) { g_pageSource = std::move(source); }

// Gathers the lines from the block tables, the Hong Kong sectors and the two list files, sorts
// them by kind, then appends the server pages.
std::vector<stock_block_line> ListStockBlocks(int stockNumber) {
  std::vector<stock_block_line> out;
  const security_record* s = g_StockTable && stockNumber >= 0 ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
  if (!s) return out;
  std::vector<stock_block_item> items(kMaxStockBlockItems);
  const int n = GetBlocksOfStock(stockNumber, items.data(), 0, (int)items.size());
  for (int i = 0; i < n && i < (int)items.size(); ++i) {
    const stock_block_item& it = items[(std::size_t)i];
    // An id without a kind is dropped here, before -1 could index kKinds on the next line.
    if (KindOf(it.blockId) < 0) continue;
    out.push_back({kKinds[KindOf(it.blockId)].name, Gbk(it.name, sizeof it.name), it.blockId, it.count});
  }
  // One buffer serves each list read below; only the first count entries belong to the list just
  // read, so the searches stop there.
  std::vector<std::int16_t> list(kMaxListStocks);
  // A security of the extended markets: the Hong Kong sectors of hkblock.dat.
  if (s->market != 0 && s->market != 1 && LoadHkBlocks() > 0)
    for (int k = 0; k < (int)g_HkBlocks.size() && k < 300; ++k) {
      // The limit of 300 in the loop keeps 1000 + k within 1000-1299, so KindOf finds the Hong
      // Kong kind for each k.
      const int count = GetHkBlockStocks(k, list.data());
      if (std::find(list.begin(), list.begin() + count, (std::int16_t)stockNumber) == list.begin() + count) continue;
      const hk_block_entry& b = g_HkBlocks[(std::size_t)k];
      out.push_back({kKinds[KindOf(1000 + k)].name, Gbk(b.name, sizeof b.name), 1000 + k, count});
    }
  // The favourites and the condition stocks, from their files.
  for (int listNumber = 0; listNumber < 2; ++listNumber) {
    const int count = ReadBlockFile(listNumber, list.data());
    if (std::find(list.begin(), list.begin() + count, (std::int16_t)stockNumber) == list.begin() + count) continue;
    // List 0 becomes id -2 (favourites) and list 1 becomes -1 (condition stocks), the ids that
    // kKinds and message 9001 use.
    const int id = listNumber - 2;
    out.push_back({kKinds[KindOf(id)].name, GbkToUtf8(GetBlockName(listNumber)), id, count});
  }
  // The sort must be stable: the comparison sees only the kind, and lines of one kind keep the
  // order in which they were gathered.
  std::stable_sort(out.begin(), out.end(),
                   [](const stock_block_line& a, const stock_block_line& b) { return KindOf(a.sectorId) < KindOf(b.sectorId); });
  // Appended after the sort, because a page line with sector id -3 has no kind and its rank of -1
  // would put it ahead of the regions.
  if (g_pageSource.pagesOf)
    for (stock_block_line& l : g_pageSource.pagesOf(stockNumber)) out.push_back(std::move(l));
  return out;
}

CStockBlocksDlg::CStockBlocksDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(340, 330);
  SetTitle("所属板块");
}

BOOL CStockBlocksDlg::OnInitDialog() {
  SetWindowText("所属板块");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_security.Create("", child, RECT{10, 8, 330, 28}, this, IDC_SECURITY);
  m_list.Create(child | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, RECT{10, 32, 330, 284}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "类别", LVCFMT_LEFT, 104);
  m_list.InsertColumn(1, "板块名称", LVCFMT_LEFT, 140);
  m_list.InsertColumn(2, "股票数", LVCFMT_RIGHT, 56);
  m_open.Create("打开", child | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{166, 294, 246, 320}, this, IDC_OPEN);
  m_close.Create("关闭", child | WS_TABSTOP, RECT{250, 294, 330, 320}, this, IDCANCEL);
  // Needs the controls created above, since it writes to the list, the caption and the open
  // button.
  Fill();
  return CDialog::OnInitDialog();
}

std::string CStockBlocksDlg::SecurityText() const {
  const security_record* s = g_StockTable && stock >= 0 ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return "";
  return std::string(FieldText(s->code, sizeof s->code)) + " " + Gbk(s->name, sizeof s->name);
}

void CStockBlocksDlg::Fill() {
  m_lines = ListStockBlocks(stock);
  // Before the window exists only m_lines is refreshed; OnInitDialog calls Fill again once the
  // list is there.
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  const std::string security = SecurityText();
  m_security.SetWindowText(m_lines.empty() ? security + "  不属于任何板块"
                                           : security + "  属于以下 " + std::to_string(m_lines.size()) + " 个板块:");
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const stock_block_line& l = m_lines[i];
    // The kind is written on the first line of its group.
    const bool first = i == 0 || m_lines[i - 1].kind != l.kind;
    // Rows are inserted in the order of m_lines, so a row number is also an index into it;
    // OpenLine relies on this.
    const int row = m_list.InsertItem((int)i, first ? l.kind : "");
    m_list.SetItemText(row, 1, l.name);
    m_list.SetItemText(row, 2, std::to_string(l.members));
    m_list.SetItemData(row, i);
  }
  if (!m_lines.empty()) {
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(0);
  }
  m_open.EnableWindow(!m_lines.empty());
}

int CStockBlocksDlg::ShowStock(int stockNumber) {
  // Checked before anything is assigned, so a refused number leaves the shown security and its
  // lines untouched.
  if (!g_StockTable || stockNumber < 0 || !g_StockTable->GetStockByIndex(stockNumber)) return 0;
  stock = stockNumber;
  Fill();
  return 1;
}

void CStockBlocksDlg::RememberFocus(QWidget* had) {
  if (had && had->window() != this) m_hadFocus = had;
}

void CStockBlocksDlg::OpenLine(int row) {
  if (row < 0 || row >= (int)m_lines.size()) return;
  // The line and the stock number are copied, as a refill of m_lines during the calls below would
  // leave a reference dangling.
  const stock_block_line line = m_lines[(std::size_t)row];
  // A line with a page number is asked for as -3, whatever its own sectorId holds.
  const int sectorId = line.page >= 0 ? -3 : line.sectorId;
  const int shown = stock;
  // The grid found or opened quietly: it asks for the sector's quotes itself.
  g_GridRequeryOnActivate = 0;
  IOpenView* grid = GetViewByName("Grid");
  // Set back at once, before the early returns below, so that the flag is 0 only while the grid is
  // looked up or opened.
  g_GridRequeryOnActivate = 1;
  EndDialog(IDOK);
  // The keyboard is meant for the grid now, so the widget remembered for Esc is forgotten.
  m_hadFocus = nullptr;
  if (!grid) return;
  if (line.page >= 0) {
    if (!g_pageSource.requestOpen) return;
    // The request has to be filled before the message goes out, because -3 alone does not say
    // which page is wanted.
    g_pageSource.requestOpen(line);
  }
  // The flag covers just this message. SendMessage returns after the grid has handled it; a posted
  // message would arrive with the flag already back at 1.
  g_GridActivateReset = 0;
  ::SendMessage(grid->GetViewHwnd(), UM_GRID_SHOW_LIST, (WPARAM)(std::intptr_t)sectorId, (LPARAM)shown);
  g_GridActivateReset = 1;
  if (CWnd* w = CWnd::FromHandle(grid->GetViewHwnd())) {
    // The delayed call may run after the grid is gone; the QPointer is null then and FocusWidget
    // does nothing.
    QPointer<QWidget> target = w;
    FocusWidget(target);
    // The window system's own choice may come with the next activation event.
    QTimer::singleShot(0, [target] { FocusWidget(target); });
  }
}

// Without a selection GetNextItem gives -1, which OpenLine ignores, leaving the window open.
void CStockBlocksDlg::OnOK() { OpenLine(m_list.GetNextItem(-1, LVNI_SELECTED)); }

void CStockBlocksDlg::OnCancel() {
  EndDialog(IDCANCEL);
  // Taken into a local first, since the member is cleared before the delayed second attempt runs.
  const QPointer<QWidget> had = m_hadFocus;
  m_hadFocus = nullptr;
  FocusWidget(had);
  QTimer::singleShot(0, [had] { FocusWidget(had); });
}

LRESULT CStockBlocksDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The sender gets 1 when the security is shown and 0 when its number was refused.
  if (message == UM_SHOW_STOCK_BLOCKS) return ShowStock((int)(std::intptr_t)wParam);
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_LIST && h->code == NM_DBLCLK) {
      OpenLine(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
