// The related-securities panel: its tabs and lists, columns, sorting,
// drawing, mouse and scrolling.
#include "units/panels/glhq_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_helpers.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/block_list.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/ds_market_tables.h"
#include "net/services/ds_tables.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"

// Shows a scrolling, sortable quote table of the securities related to stockNo, with one tab per
// relation. A request builds the tabs, loads the current tab's list into source and shown, and
// queues the quotes with the batch requester; when the completion message arrives, the list is
// sorted again and redrawn. Sorting reads source and writes shown, so the load order can be
// restored. Drawing also computes state that mouse handling relies on (gridRect, iconRect, the
// visible row and column counts), so hit tests refer to the last painted layout. Drawing and hit
// tests use coordinates relative to the panel, while the two child windows are placed in the
// host's.
const float* g_GlhqColumnWidths = nullptr;
int g_GlhqLongHighLine = 0;

namespace {

constexpr float kEps = 0.0001f;
// Both sets hold column ids and must begin with id 1, the name: a sortColumn of 0 means unsorted,
// and a click on column 0 restores the load order.
constexpr int kColumns18[18] = {1, 14, 6, 46, 35, 12, 7, 8, 9, 36, 11, 3, 2, 4, 5, 10, 15, 38};
constexpr int kColumns17[17] = {1, 14, 6, 9, 46, 102, 103, 106, 104, 105, 15, 11, 12, 3, 2, 4, 5};

// The width is in characters, not pixels, and is used while g_GlhqColumnWidths is null.
struct column_def {
  int id;
  const char* title;
  float width;
};
constexpr column_def kColumnDefs[] = {
    {1, "名称", 8},     {2, "昨收", 8},       {3, "今开", 8},     {4, "最高", 8},     {5, "最低", 8},
    {6, "现价", 8},     {7, "买入价", 7},     {8, "卖出价", 7},   {9, "总量", 7},     {10, "总金额", 9},
    {11, "现量", 6},    {12, "日涨跌", 8},    {14, "涨幅%", 7},   {15, "振幅%", 7},   {35, "量比", 8},
    {36, "换手%", 7},   {38, "流通市值", 10}, {46, "涨速%", 7},   {102, "类型", 7},   {103, "性质", 7},
    {104, "贡杆比率", 9}, {105, "行使价", 9}, {106, "到期日", 9}};

// Returns null for an id without an entry; callers then use width 0 or an empty title.
const column_def* Def(int id) {
  for (const column_def& d : kColumnDefs)
    if (d.id == id) return &d;
  return nullptr;
}

COLORREF Text() { return g_Colors[9]; }
COLORREF Grid(int k) { return g_ColorsExt[k]; }   // the list colours of the scheme

std::string Fixed(float v, int decimals) {
  char t[64];
  std::snprintf(t, sizeof t, "%.*f", std::clamp(decimals, 0, 6), (double)v);
  return t;
}

int Decimals(security_record* s) { return s ? GetPriceDecimals(s) : 2; }

// The lookup may give a negative id, which must not match. Markets 0 and 1 are the home markets
// here, hence the lower bound of 2.
bool IsKhMarket(const security_record* s) {
  const int kh = GetDsMarketIdByName("KH");
  return s && kh >= 0 && s->market == kh && s->market >= 2;
}

// The trade price of the rise columns: the last price, else the call
// auction's matched price (bid equal to ask).
float TradePrice(const quote_record& q) {
  if (q.last >= kEps) return q.last;
  if (q.bid_price[0] > kEps && std::fabs(q.bid_price[0] - q.ask_price[0]) < kEps) return q.bid_price[0];
  // Zero means no price yet: CellText shows dashes for it, while GetSortKey gives the rise columns
  // a key of 0.
  return 0;
}

int HomeTradeMinutes(const security_record* s) {
  trading_sessions ses{};
  GetDefaultSessions(s->market == 1 ? 1 : 0, &ses);
  return CurrentTradeMinute(ses);
}

// Minutes traded so far, the divisor of the volume ratio cell. Home markets use the default
// sessions, others their own time slot; without a slot the result is 0 and the cell shows dashes.
int TradeMinutes(const security_record* s, const ds_quote_record* ds) {
  if (s->market == 0 || s->market == 1) return HomeTradeMinutes(s);
  ds_time_record* slot = g_StockTable ? g_StockTable->GetDsMarketSlot(s->ds_time_slot) : nullptr;
  if (!slot) return 0;
  int mode = 0;
  if (ds) {
    std::int32_t date = 0;
    // The date sits at an arbitrary byte position, so it is copied out instead of read through a
    // cast pointer. A quote dated other than today's trade date selects mode 1.
    std::memcpy(&date, ds->bytes97, 4);
    if (date != TodayTradeDate(slot)) mode = 1;
  }
  return GetDsTradeMinuteNow(slot, mode);
}

}  // namespace

// The buffers get their full size once, so later loads copy into them without resizing and
// listCount alone tells how much is valid. The column pointer is set here because width and
// drawing code may run before the first SetList.
CGlhqUnit::CGlhqUnit(const unit_create_info* info) : CUnit(info) {
  columns = kColumns18;
  shown.assign(kMaxListStocks, 0);
  source.assign(kMaxListStocks, 0);
  tabs.assign(kMaxStockBlockItems, stock_block_item{});
}

// Defaulted here, not in the header, because the unique_ptr members need the complete child window
// types to delete them and the header only forward-declares those.
CGlhqUnit::~CGlhqUnit() = default;

// The caller receives the raw pointer. The result of CreateChildWindows is not passed on, so the
// unit can exist without its child windows; the methods that use them test the pointers first.
CUnit* CreateGlhqUnit(const unit_create_info* info) {
  auto* u = new CGlhqUnit(info);
  if (info && info->owner) u->CreateChildWindows(info->owner, 0);
  return u;
}

int CGlhqUnit::CreateChildWindows(CWnd* host, int st) {
  style = st;
  // A height of 0 gives the rows the band that the tab bar takes in style 0.
  tabHeight = st == 1 ? 0 : 17;
  if (!host) return 0;
  auto scroll = std::make_unique<CMyScrollBar>();
  if (!scroll->Create(host, 190, RECT{})) return 0;
  // The bar notifies the host window, tagged with unitIndex; the new position reaches this panel
  // as the wParam of UM_VSCROLLBAR in ProcessMsg.
  scroll->SetNotify(CMyScrollBar::kVertical, host->GetSafeHwnd(), UM_VSCROLLBAR, unitIndex);
  m_scroll = std::move(scroll);
  auto bar = std::make_unique<CSwitchEx>(host->GetSafeHwnd(), nullptr);
  bar->SetStyle(0);
  if (!bar->Create(WS_CHILD | WS_VISIBLE, RECT{}, host, 189)) return 0;
  m_tabs = std::move(bar);
  if (st == 1) m_tabs->ShowWindow(SW_HIDE);
  return 1;
}

// ---- lists --------------------------------------------------------------------

void CGlhqUnit::BuildTabs() {
  tabCount = GetBlocksOfStock(stockNo, tabs.data(), 1, (int)tabs.size());
  if (m_tabs) {
    m_tabs->DeleteAllItems();
    // Item i of the bar must stay entry i of tabs, because LoadTabList uses currentTab both to
    // index tabs and to select the bar's item.
    for (int i = 0; i < tabCount; ++i)
      m_tabs->InsertItem(i, GbkToUtf8(tabs[(std::size_t)i].name).c_str(), WM_COMMAND, 3201 + i, 0, 0, 0);
  }
  LayoutChildren();
  std::vector<std::int16_t> list(kMaxListStocks, 0);
  const int n = LoadTabList(list.data());
  // The top row stays while the selected row lies inside the new list (and
  // never below it); otherwise the list is shown from its first row.
  const int keepTop = topRow;
  // The old top row is saved before this call because SetList may reset both rows to 0. With top
  // 10 and selection 12, a new list of 20 keeps top 10; a list of 8 resets the selection to 0, and
  // the clamp below then gives top 0.
  SetList(list.data(), n);
  if (selectedRow >= 0 && selectedRow < listCount) {
    topRow = std::clamp(keepTop, 0, selectedRow);
    if (m_scroll) m_scroll->SetPos(topRow, TRUE);
  } else {
    SetTopRow(0);
  }
}

// Also repairs currentTab: an index out of range becomes 3, and then 0 when there are fewer than
// four tabs. With two tabs, 5 becomes 3 and then 0. The caller's buffer must hold kMaxListStocks
// entries.
int CGlhqUnit::LoadTabList(std::int16_t* out) {
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  if (!s || !out) return 0;
  if (currentTab < 0 || currentTab >= tabCount) currentTab = 3;
  if (currentTab >= tabCount) currentTab = 0;
  if (m_tabs && tabCount > 0) m_tabs->SetCurSel(currentTab);
  if (tabCount <= 0) return 0;
  const int code = tabs[(std::size_t)currentTab].blockId;
  int n = 0;
  // Codes -10 and -11 are computed relations without a stored sector behind them; other codes go
  // to GetStockList as they are.
  if (code == -10) n = GetRelatedSecurities(stockNo, out);
  else if (code == -11) n = IsSzPrefix393(s) ? GetLocalStockMembers(s->code, out) : GetIndustryConfigStocks(s->code, out);
  else n = GetStockList(code, -1, out);
  // A negative count from a loader becomes an empty list.
  return std::clamp(n, 0, kMaxListStocks);
}

// A null src copies source back over shown and leaves listCount, the scroll range and the rows
// alone; n is then ignored. The column set follows the market of the panel's own security, not of
// the listed ones.
void CGlhqUnit::SetList(const std::int16_t* src, int n) {
  const security_record* own = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  const bool kh = IsKhMarket(own);
  columns = kh ? kColumns17 : kColumns18;
  columnCount = kh ? 17 : 18;
  // sortColumn is a position, not an id. Position 17 exists only in the 18-column set, so changing
  // to the shorter set while sorted by it falls back to unsorted.
  if (sortColumn >= columnCount) sortColumn = 0;
  if (!src) {
    std::copy(source.begin(), source.begin() + listCount, shown.begin());
    return;
  }
  listCount = std::clamp(n, 0, kMaxListStocks);
  // source keeps the load order, and shown is what rows, clicks and quote requests use. Both are
  // filled before Sort, which may return early and leave shown as it is.
  std::copy(src, src + listCount, source.begin());
  std::copy(src, src + listCount, shown.begin());
  if (sortColumn > 0) Sort();
  if (m_scroll) {
    m_scroll->SetRange(0, std::max(0, listCount - 1), TRUE);
    if (selectedRow >= listCount) SetTopRow(0);
  }
}

// Asks for the whole list, not just the visible rows, since a sort needs a key for each row.
// Completion is posted to the host with unitIndex, and quoteJobs counts the accepted jobs only.
void CGlhqUnit::RequestQuotes() {
  if (listCount <= 0 || !g_BatchRequester || !owner) return;
  if (g_BatchRequester->AddJob(owner->GetSafeHwnd(), UM_GLHQ_QUOTES_DONE, unitIndex, 0, 0, shown.data(), listCount, 1))
    ++quoteJobs;
}

// A panel without area loads nothing, even when forced.
void CGlhqUnit::RequestData(int force) {
  if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return;
  if (!force && g_Online) return;
  BuildTabs();
  RequestQuotes();
}

// ---- columns and sorting ----------------------------------------------------

int CGlhqUnit::GetColumnWidth(int id) const {
  if (id < 0 || id > 141) return 0;
  // The first tab of the tab-bar style has a wide name column: with 8-pixel characters, 18 * 8 + 4
  // = 148 pixels, against 8 * 8 + 4 = 68 by the default width.
  if (id == 1 && currentTab == 0 && style == 0) return 18 * charWidth + 4;
  const column_def* d = Def(id);
  const float w = g_GlhqColumnWidths ? g_GlhqColumnWidths[id] : d ? d->width : 0;
  return (int)(charWidth * w + 4);
}

// The left edge of a column, summed from column 0. Passing columnCount gives the right edge of the
// last column, which DrawSelection uses to end the bar there.
int CGlhqUnit::GetColumnX(int index) const {
  int x = gridRect.left + numberWidth;
  for (int i = 0; i < index && i < columnCount; ++i) x += GetColumnWidth(columns[i]);
  return x;
}

// Returns the number behind a cell, or kGlhqNoValue, which Sort recognises by exact comparison and
// moves to the end. A new column needs a case here as well as in CellText, or it cannot be
// ordered.
float CGlhqUnit::GetSortKey(int id, int stock) const {
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return kGlhqNoValue;
  quote_record q{};
  ds_quote_record ds{};
  g_StockTable->GetQuote(s, &q, nullptr, &ds);
  const bool index = IsIndexSecurity(s) != 0;
  const float P = q.prev_close;
  switch (id) {
    case 2: return P;
    case 3: return q.open;
    case 4: return q.high;
    case 5: return q.low;
    case 6: return q.last;
    case 7: return q.bid_price[0];
    case 8: return q.ask_price[0];
    case 9: return (float)q.volume;
    case 10: return q.amount;
    case 11: return index ? kGlhqNoValue : (float)q.last_volume;
    case 12: {
      const float t = TradePrice(q);
      return t > kEps ? t - P : 0;
    }
    case 14: {
      if (P <= kEps) return kGlhqNoValue;
      const float t = TradePrice(q);
      return t > kEps ? (t - P) / P * 100 : 0;
    }
    case 15:
      if (P <= 0) return kGlhqNoValue;
      return q.high > kEps && q.low > kEps ? (q.high - q.low) / P * 100 : 0;
    case 35: {
      if (index) return kGlhqNoValue;
      const int m = HomeTradeMinutes(s);
      return m > 0 && s->avg_minute_volume > 0 ? (float)q.volume / m / s->avg_minute_volume : 0;
    }
    case 36:
      if (index || s->float_shares <= 1) return kGlhqNoValue;
      // float_shares counts units of 10,000 shares, so dividing by 100 times it gives percent.
      // With a volume of 50,000, a unit of 100 and float_shares 10,000: 5,000,000 / 1,000,000 = 5
      // percent.
      return (float)q.volume * s->volume_unit / (s->float_shares * 100);
    case 38:
      if (index) return kGlhqNoValue;
      // Left in units of 10,000 yuan; the constant factor that CellText applies would not change
      // the order.
      return (q.last > kEps ? q.last : P) * s->float_shares;
    case 46:
      if (!g_Online || !AllowsVolumeDisplay(s)) return kGlhqNoValue;
      return s->rise_speed;
    case 102: return (float)s->reserved216;
    case 103: return (float)s->reserved218;
    case 104: return s->finance[79 - 52];
    case 105: return s->finance[80 - 52];
    case 106: return (float)s->listing_date;
    default: return kGlhqNoValue;
  }
}

// Keys are taken from source, so the result does not depend on the previous order of shown. Equal
// keys are ordered by stock index, since the pairs compare their second member next.
void CGlhqUnit::Sort() {
  if (listCount <= 0 || sortColumn <= 0 || sortColumn >= columnCount) return;
  const int id = columns[sortColumn];
  if (id == 1) return;
  std::vector<std::pair<float, std::int16_t>> keys((std::size_t)listCount);
  for (int i = 0; i < listCount; ++i) keys[(std::size_t)i] = {GetSortKey(id, source[(std::size_t)i]), source[(std::size_t)i]};
  std::sort(keys.begin(), keys.end());
  // Reversing also moves the marker value, which is a large number, towards the front; the
  // partition below puts that right. Keys 3, none, 5 sort to 3, 5, none, reverse to none, 5, 3 and
  // end as 5, 3, none.
  if (descending) std::reverse(keys.begin(), keys.end());
  // Rows without a value go last in both directions, the others keep their order.
  std::stable_partition(keys.begin(), keys.end(), [](const auto& k) { return k.first != kGlhqNoValue; });
  for (int i = 0; i < listCount; ++i) shown[(std::size_t)i] = keys[(std::size_t)i].second;
}

// Sets the colour to the plain text colour first, so each case changes it only when it needs
// another. Dashes mean the column applies but has no value now; an empty string leaves the cell
// blank.
std::string CGlhqUnit::CellText(int id, int stock, COLORREF* colour) const {
  *colour = Text();
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return "";
  quote_record q{};
  ds_quote_record ds{};
  g_StockTable->GetQuote(s, &q, nullptr, &ds);
  const int dec = Decimals(s);
  const bool index = IsIndexSecurity(s) != 0;
  const float P = q.prev_close;
  const std::string none = "--- ";
  // The colour is touched only when there is a price, so dashes keep the plain text colour.
  auto price = [&](float v, float ref) {
    if (v <= kEps) return none;
    *colour = UpDownColor(v, ref);
    return Fixed(v, dec);
  };
  switch (id) {
    case 1: return "";
    case 2: return P > kEps ? Fixed(P, dec) : none;
    case 3: return price(q.open, P);
    case 4: return price(q.high, P);
    case 5: return price(q.low, P);
    case 6: return price(q.last, P);
    case 7: return index ? none : price(q.bid_price[0], P);
    case 8: return index ? none : price(q.ask_price[0], P);
    case 9: *colour = Grid(9); return FormatVolumeText((std::int32_t)q.volume);
    case 10:
      if (s->category == 3 && s->market >= 2) return none;
      *colour = Grid(10);
      return q.amount > kEps ? FormatAmountFloat(q.amount) : none;
    case 11: {
      if (index) return none;
      if ((s->market == 0 || s->market == 1) && IsHighlightVolume(q.last_volume, s)) *colour = RGB(192, 0, 192);
      else {
        // The low two bits of flags choose the colour: 0, 1, or one shared colour for 2 and 3.
        const int dir = q.flags & 3;
        *colour = dir == 0 ? Grid(5) : dir == 1 ? Grid(6) : Grid(7);
      }
      return FormatVolumeText((std::int32_t)q.last_volume);
    }
    case 12: {
      const float t = TradePrice(q);
      if (t <= kEps || P <= kEps) return none;
      *colour = UpDownColor(t - P, 0);
      return Fixed(t - P, dec);
    }
    case 14: {
      const float t = TradePrice(q);
      if (t <= kEps || P <= kEps) return none;
      const float v = (t - P) / P * 100;
      *colour = UpDownColor(v, 0);
      return Fixed(v, 2);
    }
    case 15:
      // Without a last price the cell shows dashes, even if high and low are present.
      if (P <= kEps || q.last <= kEps) return none;
      return Fixed(q.high > kEps && q.low > kEps ? (q.high - q.low) / P * 100 : 0, 2);
    case 35: {
      if (index) return none;
      const int m = TradeMinutes(s, &ds);
      if (m <= 0 || s->avg_minute_volume <= 0) return none;
      return Fixed((float)q.volume / m / s->avg_minute_volume, 2);
    }
    case 36:
      if (index || s->float_shares <= 1) return none;
      return Fixed((float)q.volume * s->volume_unit / (s->float_shares * 100), 2);
    case 38: {
      if (index) return none;
      const float y = q.last > kEps ? q.last : P;
      char t[64];
      // The factor turns units of 10,000 yuan into units of 100 million. At price 10 with
      // float_shares 50,000: 500,000 * 0.0001 = 50.00. DrawRows strips the padding that the width
      // of 14 adds.
      std::snprintf(t, sizeof t, "%14.2f亿", (double)(y * s->float_shares * 0.0001f));
      return t;
    }
    case 46:
      if (!g_Online || !AllowsVolumeDisplay(s) || q.last <= kEps) return none;
      *colour = UpDownColor(s->rise_speed, 0);
      return Fixed(s->rise_speed, 2);
    case 102: case 103: case 104: case 105: case 106: {
      // These columns apply only to category 2 on markets from 2 up; other rows stay blank instead
      // of showing dashes.
      if (s->category != 2 || s->market < 2) return "";
      if (id == 102) return GetWarrantStyleName(s->reserved216);
      if (id == 103) {
        const int k = s->reserved218;
        *colour = k == 1 || k == 3 ? g_Colors[3] : k == 0 || k == 2 ? g_Colors[4] : Text();
        return GetWarrantKindName(k);
      }
      char t[32];
      if (id == 106) std::snprintf(t, sizeof t, "%d", (int)s->listing_date);
      else std::snprintf(t, sizeof t, "%.3f", (double)s->finance[(id == 104 ? 79 : 80) - 52]);
      return t;
    }
    default: return "";
  }
}

// ---- layout and drawing -----------------------------------------------------

void CGlhqUnit::LayoutChildren() {
  // Places the children in the host's coordinates, hence rect and not gridRect. The tab bar stops
  // 15 pixels short of the right edge, where the scroll bar runs the full height.
  if (!m_scroll || !m_tabs) return;
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (style == 0) {
    m_tabs->SetWindowPos(nullptr, rect.left, rect.bottom - tabHeight, std::max(0, w - 15), tabHeight, 0);
    m_tabs->ShowWindow(SW_SHOW);
  } else {
    m_tabs->ShowWindow(SW_HIDE);
  }
  m_scroll->MoveWindow(rect.right - 15, rect.top, 15, std::max(0, h));
  m_scroll->ShowWindow(w > 0 && h > 0 ? SW_SHOW : SW_HIDE);
  m_scroll->SetPos(m_scroll->GetPos(), TRUE);
  const COLORREF bg = g_Colors[0];
  if (IsDarkColor(bg))
    m_tabs->SetColorsAndFont(bg, 0x000080, 0x969696, 0x2D2D2D, bg, bg, 0xFFFF80, bg, 0x6E, 15, "Arial");
  else
    m_tabs->SetColorsAndFont(bg, bg, 0xD2D2D2, bg, g_Colors[1], g_Colors[9], g_Colors[3], g_Colors[9], g_Colors[1], 15,
                             "Arial");
  m_scroll->SetColorScheme(0, 0, bg, 0);
}

// Needs the drawing font already selected in dc, as all sizes derive from the digit 8. With a text
// height of 16 the header is 19 and a row 22 pixels. gridRect starts at 0,0 because the panel is
// drawn into its own bitmap.
void CGlhqUnit::ComputeMetrics(CDC* dc) {
  const SIZE e = dc->GetTextExtent("8", 1);
  charWidth = std::max<int>(1, e.cx);
  charHeight = std::max<int>(1, e.cy);
  headerHeight = charHeight + 3;
  rowHeight = charHeight + 6;
  numberWidth = 4 * charWidth;
  gridRect = RECT{0, 0, std::max(0, RectWidth(rect) - 15), std::max(0, RectHeight(rect) - tabHeight)};
}

// Counts whole rows only, limited to those left in the list. With a grid bottom of 283, a header
// of 15 and rows of 18, 268 / 18 gives 14; with 20 stocks and top row 10, 10 remain and the last
// visible row is 19.
void CGlhqUnit::UpdateVisibleRange() {
  visibleRows = std::max(0, (gridRect.bottom - headerHeight - gridRect.top) / std::max(1, rowHeight));
  visibleRows = std::max(0, std::min(visibleRows, listCount - topRow));
  lastVisibleRow = topRow + visibleRows - 1;
  if (lastVisibleRow < 0) lastVisibleRow = -1;
  visibleColumns = std::min(visibleColumns, columnCount - firstColumn);
  lastVisibleColumn = std::max(0, firstColumn + visibleColumns - 1);
}

// Paints at once through the message path, so the case without a security is handled too; wParam 0
// means no data request.
void CGlhqUnit::Redraw() { ProcessMsg(WM_PAINT, 0, 0); }

void CGlhqUnit::Paint() {
  // The scroll bar's strip and the tab bar's band are the child windows' own.
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0) return;
  CDC* target = BeginPaintDC();
  if (!target) return;
  CDC mem;
  mem.CreateCompatibleDC(target);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(target, w, h);
  CBitmap* old = mem.SelectObject(&bmp);
  Draw(&mem);
  // Only the grid area is copied, so painting does not cover the scroll bar or the tab bar.
  target->BitBlt(rect.left, rect.top, std::max(0, w - 15), std::max(0, h - tabHeight), &mem, 0, 0, SRCCOPY);
  // The bitmap must leave the device context before it is destroyed, since GDI does not delete a
  // bitmap that is still selected.
  mem.SelectObject(old);
  EndPaintDC(target);
}

void CGlhqUnit::Draw(CDC* dc) {
  const RECT all{0, 0, RectWidth(rect), RectHeight(rect)};
  g_DrawKit.FillBarRect(dc, all, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  // The font must be selected before this call, and the visible range depends on the sizes it
  // computes.
  ComputeMetrics(dc);
  UpdateVisibleRange();
  dc->MoveTo(0, 0);
  dc->LineTo(0, all.bottom);
  if (g_PanelsLeft && style == 0) {
    dc->MoveTo(all.right - 1, 0);
    dc->LineTo(all.right - 1, all.bottom);
  }
  dc->MoveTo(0, gridRect.bottom - 1);
  dc->LineTo(all.right, gridRect.bottom - 1);
  if (all.right > 0 && all.bottom > 0) {
    DrawHeader(dc);
    // Repeated because DrawHeader has just set visibleColumns; lastVisibleColumn, which
    // DrawSelection reads, follows from it.
    UpdateVisibleRange();
    DrawRows(dc);
    DrawSelection(dc);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CGlhqUnit::DrawHeader(CDC* dc) {
  // Cleared on each paint, so on a tab without the icon the empty rectangle matches no click.
  iconRect = RECT{};
  if (currentTab >= 0 && currentTab < tabCount && tabs[(std::size_t)currentTab].blockId >= 0) {
    // The sector icon: a small table opening the whole sector in the quote grid.
    iconRect = RECT{10, 2, 26, 18};
    const COLORREF c = Grid(3);
    g_DrawKit.DrawFrameEx(dc, 12, 4, 24, 16, c, PS_SOLID, 1);
    for (int y = 7; y < 16; y += 3) g_DrawKit.DrawLineEx(dc, 12, y, 24, y, c, PS_SOLID, 1);
    g_DrawKit.DrawLineEx(dc, 17, 4, 17, 16, c, PS_SOLID, 1);
  }
  CFont* old = g_DrawKit.SelectFont(dc, 4);
  int x = gridRect.left + numberWidth;
  int walked = 0;
  for (int i = firstColumn; i < columnCount && x < gridRect.right; ++i) {
    // Hidden columns of zero width are counted too, so that firstColumn + visibleColumns stays a
    // range of column positions.
    ++walked;
    const int id = columns[i];
    const int w = GetColumnWidth(id);
    if (w < 1) continue;
    // A column may overrun the grid by up to 2 pixels; a wider overrun ends the header. DrawRows
    // uses the same test, and both must change together to keep cells under their titles.
    if (x + w >= gridRect.right + 3) break;
    const column_def* d = Def(id);
    std::string title = d ? d->title : "";
    dc->SetTextColor(Grid(3));
    if (id == 1) {
      dc->TextOut(x + 4, 1, title);
    } else {
      // The sorted column's title ends a character earlier to leave room for the arrow.
      const int end = i == sortColumn ? x + w - charWidth - 1 : x + w - 4;
      RECT r{x, 0, end, headerHeight};
      dc->DrawText(title, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      if (i == sortColumn) {
        dc->SetTextColor(Grid(4));
        RECT a{x, 0, x + w + 2, headerHeight};
        dc->DrawText(descending ? "↓" : "↑", &a, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      }
    }
    x += w;
  }
  visibleColumns = walked;
  g_DrawKit.RestoreFont(dc, old);
}

void CGlhqUnit::DrawRows(CDC* dc) {
  for (int i = 0; i < visibleRows; ++i) {
    const int row = topRow + i;
    if (row < 0 || row >= listCount) break;
    const int y = i * rowHeight + (rowHeight - charHeight) / 2 + headerHeight;
    char num[16];
    std::snprintf(num, sizeof num, "%4d", row + 1);
    dc->SetTextColor(Text());
    RECT nr{gridRect.left, y, gridRect.left + numberWidth - 6, y + charHeight};
    dc->DrawText(num, &nr, DT_RIGHT | DT_SINGLELINE);
    const int stock = shown[(std::size_t)row];
    security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
    // A stock that cannot be found keeps its row number and leaves the rest of the row empty.
    if (!s) continue;
    int x = gridRect.left + numberWidth;
    for (int c = firstColumn; c < columnCount; ++c) {
      const int id = columns[c];
      const int w = GetColumnWidth(id);
      if (w <= 0) continue;
      if (x + w >= gridRect.right + 3) break;
      if (id == 1) {
        // The name, its mark, and in the tab-bar style a suffix for sectors and H shares.
        const COLORREF nc = stock == stockNo ? g_Colors[5] : GetBlockColorOf(s, Grid(8), -1);
        // One byte longer than the field and zeroed, so a name that fills the whole field still
        // ends with a terminator.
        char name[sizeof s->name + 1] = {};
        std::memcpy(name, s->name, sizeof s->name);
        const std::string utf8 = GbkToUtf8(name);
        SIZE ext{};
        // ext receives the size of the drawn name; the mark and the suffix are placed after its
        // width.
        g_DrawKit.TextOutFitF(&ext, dc, x + 5, y, nc, "%s", utf8.c_str());
        DrawStockMarkIcon(s, dc, x + 5 + ext.cx, y - 2, 0, 0, nullptr);
        if (style == 0) {
          const char* suffix = nullptr;
          const int kr = GetDsMarketIdByName("KR");
          if (HasCodePrefix887(s->code)) suffix = "(板块)";
          else if (s->category == 2 && s->market >= 2 && s->market != kr) suffix = "(H股)";
          if (suffix) {
            CFont* old = g_DrawKit.SelectFont(dc, 1);
            dc->SetTextColor(Text());
            dc->TextOut(x + 5 + ext.cx + 6, y + 2, suffix);
            g_DrawKit.RestoreFont(dc, old);
          }
        }
      } else {
        COLORREF colour = Text();
        std::string t = CellText(id, stock, &colour);
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t.empty() && id != 9) {
          // An empty cell still takes its width, or the following cells would shift left.
          x += w;
          continue;
        }
        const int top = headerHeight + i * rowHeight;
        RECT r{x + 4, top, x + w - 4, top + rowHeight};
        dc->SetTextColor(colour);
        dc->DrawText(t, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
      }
      x += w;
    }
  }
}

void CGlhqUnit::DrawSelection(CDC* dc) {
  if (listCount <= 0) return;
  int width = lastVisibleColumn + 1 == columnCount ? GetColumnX(columnCount) - gridRect.left
                                                    : gridRect.right - gridRect.left;
  width = std::min<int>(width, gridRect.right - gridRect.left);
  // The bottom edge of the selected row. With rows of 18, a header of 15, top row 1 and selected
  // row 3: 18 * 3 + 15 - 1 = 68. A selection scrolled out of view is not drawn.
  const int y = rowHeight * (selectedRow - topRow + 1) + headerHeight - 1;
  if (selectedRow < topRow || y >= RectHeight(gridRect)) return;
  if (g_GlhqLongHighLine) {
    const COLORREF c = g_Colors[0] ^ Grid(2);
    g_DrawKit.DrawLineEx(dc, gridRect.left + numberWidth + 1, y, gridRect.left + width - 1, y, c, PS_SOLID, 1);
    return;
  }
  const int left = gridRect.left + 1, top = y - rowHeight + 2, right = gridRect.left + width - 1, bottom = y - 1;
  if (right <= left || bottom <= top) return;
  CDC bar;
  bar.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, right - left, bottom - top);
  CBitmap* old = bar.SelectObject(&bmp);
  // The bar is combined by exclusive or with what is already drawn, so it must come after the
  // rows. A pixel of colour Grid(0) turns into g_Colors[10], because a ^ b ^ b = a, while text
  // pixels get a different colour and stay visible.
  bar.FillSolidRect(0, 0, right - left, bottom - top, g_Colors[10] ^ Grid(0));
  dc->BitBlt(left, top, right - left, bottom - top, &bar, 0, 0, SRCINVERT);
  bar.SelectObject(old);
}

// ---- mouse and scrolling ----------------------------------------------------

void CGlhqUnit::SetTopRow(int r) {
  // Moves the selection along with the top row. Code that must keep the selection sets topRow
  // itself, as BuildTabs and OnScroll do.
  topRow = selectedRow = std::max(0, r);
  if (m_scroll) m_scroll->SetPos(topRow, TRUE);
}

void CGlhqUnit::SelectRowAt(int x, int y) {
  if (x < gridRect.left || x >= gridRect.right || y < gridRect.top || y >= gridRect.bottom) return;
  const int k = (y - gridRect.top - headerHeight) / std::max(1, rowHeight);
  // The header is tested by the undivided difference because integer division rounds towards zero:
  // 5 pixels above the first row, -5 / 18 is 0 and would select that row.
  if (y - gridRect.top - headerHeight < 0 || k < 0 || k >= visibleRows) return;
  selectedRow = topRow + k;
  Redraw();
}

void CGlhqUnit::OnHeaderClick(int x, int y) {
  if (x < gridRect.left || x >= gridRect.right || y < gridRect.top || y >= gridRect.top + headerHeight) return;
  for (int i = firstColumn; i < firstColumn + visibleColumns && i < columnCount; ++i) {
    const int cx = GetColumnX(i), w = GetColumnWidth(columns[i]);
    if (x < cx || x >= cx + w) continue;
    if (i != sortColumn) {
      // Column 0 has no sort key, so a click on it brings back the load order; another new column
      // starts descending, and a second click reverses it.
      if (i == 0) {
        sortColumn = 0;
        SetList(nullptr, 0);
      } else {
        sortColumn = i;
        descending = 1;
        Sort();
      }
    } else {
      if (i == 0) return;
      descending = !descending;
      Sort();
    }
    SetTopRow(0);
    Redraw();
    return;
  }
}

void CGlhqUnit::OnLButtonDown(int x, int y) {
  if (x >= iconRect.left && x < iconRect.right && y >= iconRect.top && y < iconRect.bottom &&
      currentTab >= 0 && currentTab < tabCount) {
    // The whole sector in the quote grid.
    if (IOpenView* v = GetViewByName("Grid"))
      ::SendMessage(v->GetViewHwnd(), 9001, (WPARAM)(std::intptr_t)tabs[(std::size_t)currentTab].blockId, 0);
    // Returns before the row and header tests, so a click on the icon neither selects nor sorts.
    return;
  }
  SelectRowAt(x, y);
  // Both handlers may be called for one click because their areas do not overlap: SelectRowAt
  // rejects the header band and OnHeaderClick accepts nothing else.
  OnHeaderClick(x, y);
}

void CGlhqUnit::OnScroll(int pos) {
  if (pos != topRow) {
    // The selection moves by the same distance and so keeps its place on screen: top 5 and
    // selection 7 scrolled to 8 give selection 10, limited to the last row of the list.
    selectedRow = std::min(std::max(0, selectedRow + pos - topRow), std::max(0, listCount - 1));
    topRow = std::max(0, pos);
    Redraw();
  }
  if (m_scroll) m_scroll->SetPos(pos, TRUE);
}

// ---- messages -----------------------------------------------------------------

LRESULT CGlhqUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a security only the background is painted and other messages go to the base class, so
  // no list, sort or mouse code runs.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      PaintInMemory([this](CDC* mem) { g_DrawKit.FillBarRect(mem, RECT{0, 0, RectWidth(rect), RectHeight(rect)}, 6); });
      return 1;
    }
    const LRESULT r = CUnit::ProcessMsg(message, wParam, lParam);
    if (message == WM_SIZE) LayoutChildren();
    return r;
  }
  // The casts to short keep negative coordinates negative, as can occur while the mouse is
  // captured. Subtracting rect turns host coordinates into the panel's own, which gridRect and
  // iconRect use.
  const auto point = [&](int* x, int* y) {
    *x = (short)LOWORD((std::uintptr_t)lParam) - rect.left;
    *y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
  };
  switch (message) {
    case WM_SIZE:
      CUnit::ProcessMsg(message, wParam, lParam);
      LayoutChildren();
      return 1;
    case WM_PAINT:
      // A paint with wParam 1 loads data first and hands its lParam on as the request's wParam,
      // where 0 forces the load.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_TIMER:
      if (wParam == kGlhqTimer && g_Online && !PageIsDownloading() && RectWidth(rect) > 0 && RectHeight(rect) > 0) {
        IViewRegistry* reg = GetViewRegistry();
        IOpenView* active = reg ? reg->GetActiveView() : nullptr;
        // Quotes are requested only while the host is the active view. That path returns without
        // drawing, since the completion message redraws; in the other cases the timer just
        // repaints.
        if (active && owner && active->GetViewHwnd() == owner->GetSafeHwnd()) {
          RequestQuotes();
          return 1;
        }
      }
      Redraw();
      return 1;
    case WM_LBUTTONDOWN: {
      int x, y;
      point(&x, &y);
      OnLButtonDown(x, y);
      return 1;
    }
    case WM_LBUTTONDBLCLK: {
      int x, y;
      point(&x, &y);
      SelectRowAt(x, y);
      if (selectedRow >= 0 && selectedRow < listCount && g_StockTable)
        if (security_record* s = g_StockTable->GetStockByIndex(shown[(std::size_t)selectedRow]))
          OpenSecurity(s->code, s->market, 0);
      return 1;
    }
    case UM_VSCROLLBAR:
      OnScroll((int)(std::intptr_t)wParam);
      return 1;
    case UM_GLHQ_QUOTES_DONE:
      // New quotes change the keys, so the order is rebuilt before drawing. selectedRow is a row
      // number and stays, so it may then mark a different security.
      if (sortColumn > 0) Sort();
      Redraw();
      return 1;
    case UM_UNIT_REQUEST:
      RequestData(wParam == 0 ? 1 : 0);
      Redraw();
      return 1;
    case UM_GLHQ_SELECT_TAB: {
      // Stored unchecked because LoadTabList corrects an index out of range. The top row returns
      // to 0, while the selection stays if it lies inside the new list.
      currentTab = (int)(std::intptr_t)wParam;
      std::vector<std::int16_t> list(kMaxListStocks, 0);
      const int n = LoadTabList(list.data());
      topRow = 0;
      SetList(list.data(), n);
      RequestQuotes();
      Redraw();
      return 1;
    }
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
