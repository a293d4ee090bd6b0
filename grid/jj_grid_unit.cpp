// The fund analysis grid: lists, totals, sorting, drawing, menus.
#include "grid/jj_grid_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/view_switch.h"
#include "controls/switch_ex.h"
#include "data/block_colour.h"
#include "data/fund_holdings.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/jj_hold_dlg.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/window.h"
#include "res/menus.h"

// Shows fund records as a sortable grid in one of four kinds. SetKind has the tables loaded, then
// BuildRows copies them into m_funds, m_holds and m_totals and fills rows with record indices:
// into m_totals for kind 3, into m_funds for the others. Sorting only permutes rows, so cell
// texts, export, menus and commands go from a display row through rows to its record. The order
// kind, rows, sort matters, since each step reads what the one before it left. Draw measures the
// font and sets the sizes that the column and hit-test methods work with.
std::function<void()> g_JjUpdateFundData;
int g_JjNoRowNumbers = 0;

namespace {

constexpr float kNo = kReportNoValue;
// Compares within half a unit instead of exactly, so a real figure that close to the marker would
// also count as missing. NaN gives false here, which is why Fixed tests for finite numbers as
// well.
bool NoValue(float v) { return std::fabs(v - kNo) < 0.5f; }

// The index is the column number, and the same numbers are written out in IsTextColumn, SortText,
// SortValue, CellText, CellLeftAligned and Draw. Moving a column means changing all of them
// together with the width tables.
const char* const kFundCaptions[15] = {"代码",         "基金名称",     "更新日期",     "净值",       "上期净值",
                                       "累计净值",     "总份额(万)",   "净值总额(万)", "净值季增(万)", "股票比",
                                       "今日首席股",   "首席增值(万)", "基金公司名称", "投资类型",   "投资属性"};
const char* const kMoneyCaptions[11] = {"代码",         "基金名称",    "更新日期",     "万份收益",
                                        "上期万份收益", "7日年收益率", "总份额(万份)", "净值总额(万)",
                                        "净值季增(万)", "基金公司名称", "投资类型"};
const char* const kStockCaptions[7] = {"代码",         "股票名称",   "重仓基金家数", "合计持股(万)",
                                       "合计季增(万)", "占上市公司", "合计市值(万)"};
// Widths count half-widths of the measured full-width character; ColumnWidth turns them into
// pixels.
const int kOpenWidths[15] = {7, 17, 9, 7, 9, 9, 11, 12, 12, 7, 12, 13, 20, 15, 15};
const int kClosedWidths[15] = {7, 10, 9, 7, 9, 9, 11, 12, 12, 7, 12, 13, 20, 15, 15};
const int kMoneyWidths[11] = {7, 15, 9, 9, 13, 12, 12, 12, 12, 19, 12};
const int kStockWidths[7] = {8, 9, 14, 12, 12, 12, 12};
const char* const kListTitles[4] = {"开放式基金列表", "封闭式基金列表", "货币型基金列表", "基金重仓股票列表"};
const char* const kFrameTitles[4] = {"基金分析平台-开放式基金", "基金分析平台-封闭式基金", "基金分析平台-货币型基金",
                                     "基金分析平台-基金重仓股票"};
const char* const kTabs[4] = {"开放式基金", "封闭式基金", "货币型基金", "基金重仓股票"};

COLORREF Colour(int k) { return g_ColorsExt[k]; }

std::string Fixed(float v, int decimals) {
  if (NoValue(v) || !std::isfinite(v)) return "--- ";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, (double)v);
  return buf;
}

// A missing table, an empty code and a code not found all give null, so callers need one test
// only.
security_record* Security(const std::string& code) {
  return g_StockTable && !code.empty() ? g_StockTable->FindStockAnyMarket(code.c_str()) : nullptr;
}

// A last price below 0.0001 counts as no trade yet and the previous close stands in for it.
// Without a quote the price is 0, so a market value made from it is 0 and not the no-value marker.
float PriceOf(const security_record* s) {
  quote_record q{};
  if (!g_StockTable || !g_StockTable->GetQuote(s, &q)) return 0.f;
  return q.last >= 0.0001f ? q.last : q.prev_close;
}

}  // namespace

CJjGridUnit::CJjGridUnit(const unit_create_info* info) : CGridBase(2, 1, info) {
  m_noVScroll = 0;
  // Counts only the columns that scroll: the 15 of kind 0 less the code and the name, which stay
  // fixed at the left.
  columnCount = 13;
}

void CJjGridUnit::BuildTabBar(int) {
  CSwitchEx* bar = TabBar();
  if (!bar) return;
  bar->DeleteAllItems();
  // Tab k carries the command kTabFirst + k, which OnCommand turns back into kind k, so kTabs must
  // stay in kind order.
  for (int k = 0; k < 4; ++k) bar->InsertItem(99, kTabs[k], WM_COMMAND, (int)(kTabFirst + k), 0, 0, 0);
  bar->SetCurSel(m_kind);
}

// Refills the record vectors from the raw tables. m_fundNames runs parallel to m_funds, and
// m_holdOf and rows store indices, so all of them must be renewed together. Pointers handed out by
// CurrentFund end here.
void CJjGridUnit::LoadRecords() {
  m_funds.clear();
  m_fundNames.clear();
  m_holds.clear();
  m_holdOf.clear();
  // Whole records only; the counts never pass what the tables hold.
  const std::size_t nf = std::min<std::size_t>((std::size_t)std::max(0, g_FundCount), g_Funds.size() / kFundBaseSize);
  for (std::size_t i = 0; i < nf; ++i) {
    fund_base f;
    // The first unreadable record ends the load; those after it are not looked at.
    if (!ReadFundBase(g_Funds.data() + i * kFundBaseSize, kFundBaseSize, &f)) break;
    m_fundNames.push_back(GbkToUtf8(f.name));
    m_funds.push_back(std::move(f));
  }
  const std::size_t nh =
      std::min<std::size_t>((std::size_t)std::max(0, g_FundHoldingCount), g_FundHoldings.size() / kFundHoldSize);
  for (std::size_t i = 0; i < nh; ++i) {
    fund_hold h;
    if (!ReadFundHold(g_FundHoldings.data() + i * kFundHoldSize, kFundHoldSize, &h)) break;
    // The size before the push is the index the record is about to get, and the code must be read
    // before the record is moved away. For a repeated code emplace keeps the first entry.
    m_holdOf.emplace(h.code, m_holds.size());
    m_holds.push_back(std::move(h));
  }
}

int CJjGridUnit::SetKind(int kind) {
  if (kind == -1) kind = m_kind;
  if (kind < 0 || kind > 3) kind = 0;
  // An empty std::function throws when called, hence the test. The hook runs before the load so
  // that data it has renewed can be picked up.
  if (g_JjUpdateFundData) g_JjUpdateFundData();
  LoadFundHoldings();
  // The cursor and scroll positions belong to the old list and could lie outside the new one.
  curRow = topRow = firstColumn = 0;
  m_kind = kind;
  m_sortColumn = 0;
  m_descending = 0;
  // The two fixed columns are not counted: 11 columns of kind 2 leave 9 to scroll.
  columnCount = ColumnCount() - 2;
  if (owner) owner->SetWindowText(kFrameTitles[kind]);
  BuildRows();
  Sort();
  if (TabBar()) TabBar()->SetCurSel(kind);
  ApplyColors();
  Redraw(2);
  return 1;
}

int CJjGridUnit::ColumnCount() const { return m_kind == 3 ? 7 : m_kind == 2 ? 11 : 15; }

// Decides which way Sort goes: text columns compare the strings of SortText, the others the
// numbers of SortValue. A column listed here needs a branch in SortText, or its keys are all
// empty.
bool CJjGridUnit::IsTextColumn(int c) const {
  if (m_kind <= 1) return c == 1 || c == 10 || c == 12 || c == 13 || c == 14;
  if (m_kind == 2) return c == 1 || c == 9 || c == 10;
  return false;
}

// Works in two passes: the first adds up the holdings by stock code, the second derives share and
// value once the sums are final. Two holdings of 30000 shares (before 20000) and 10000 (before
// 15000) give a count of 2, 40000 shares and a quarter change of 5000.
void CJjGridUnit::BuildStockTotals() {
  m_totals.clear();
  // Maps to an index and not to a pointer, because m_totals moves its elements as it grows.
  std::map<std::string, std::size_t> byCode;
  for (const fund_hold& h : m_holds)
    for (int i = 0; i < h.count && i < kFundHoldMost; ++i) {
      const fund_holding& x = h.items[i];
      auto it = byCode.find(x.code);
      if (it != byCode.end()) {
        fund_stock_total& t = m_totals[it->second];
        ++t.fundCount;
        t.totalShares += x.shares;
        t.quarterChange += x.shares - x.prevShares;
        continue;
      }
      const security_record* s = Security(x.code);
      if (!s) continue;   // a code the table does not know is left out
      fund_stock_total t;
      t.code = x.code;
      t.name = std::string(s->name, strnlen(s->name, 8));
      t.fundCount = 1;
      t.totalShares = x.shares;
      t.quarterChange = x.shares - x.prevShares;
      byCode.emplace(x.code, m_totals.size());
      m_totals.push_back(std::move(t));
    }
  for (fund_stock_total& t : m_totals) {
    const security_record* s = Security(t.code);
    if (!s) continue;
    // The company's total shares are kept in 10,000 shares; without them
    // (none or a bad figure) the share has no value.
    const float total = s->finance[0];
    // With 5000000 shares held and a company total of 20000, that is 200000000 shares, the result
    // is 2.5 percent.
    t.companyShare = total > 0.f && std::isfinite(total) ? t.totalShares * 100.f / (total * 10000.f) : kNo;
    t.marketValue = PriceOf(s) * t.totalShares;
  }
}

// Reloads the records and totals for every kind, then lists the indices of those that belong to it
// in table order. The limit kGridRows keeps the writes inside rows; records past it get no row.
void CJjGridUnit::BuildRows() {
  LoadRecords();
  BuildStockTotals();
  rowCount = 0;
  if (m_kind == 3) {
    for (std::size_t i = 0; i < m_totals.size() && rowCount < kGridRows; ++i) rows[rowCount++] = (std::int16_t)i;
    return;
  }
  // The record stores its type as a digit character, so kind 1 looks for '1'.
  const char want = (char)('0' + m_kind);
  for (std::size_t i = 0; i < m_funds.size() && rowCount < kGridRows; ++i)
    if (m_funds[i].type == want) rows[rowCount++] = (std::int16_t)i;
}

fund_chief_stock CJjGridUnit::GetChiefStock(const fund_base& f) const {
  fund_chief_stock best;
  const std::string key = f.code.substr(0, 6);
  const auto it = m_holdOf.find(key);
  const fund_hold* h = it != m_holdOf.end() && it->second < m_holds.size() ? &m_holds[it->second] : nullptr;
  if (!h || h->count <= 0) return best;
  // Names the first holding before any lookup, so a fund whose stocks are all unknown still gets a
  // code, with gain 0.
  best.code = h->items[0].code;
  for (int i = 0; i < h->count && i < kFundHoldMost; ++i) {
    const security_record* s = Security(h->items[i].code);
    if (!s) continue;
    quote_record q{};
    float gain = 0.f;
    // A stock without a quote or a trade today keeps gain 0 and is not counted as a loss of its
    // whole price.
    if (g_StockTable->GetQuote(s, &q) && q.last >= 0.0001f) gain = (q.last - q.prev_close) * h->items[i].shares;
    // The first holding is taken even at a loss, so losses compete with each other: after -500, a
    // gain of -200 wins. If the first holding is unknown, best stays at 0 and only a positive gain
    // replaces it.
    if (i == 0 || gain > best.gain) {
      best.code = h->items[i].code;
      best.gain = gain;
    }
  }
  return best;
}

// Takes a record index, not a display row. The strings are the record's own bytes, not the UTF-8
// of CellText, so the order is by those bytes. Column 10 sorts by the stock's code although the
// cell shows its name.
std::string CJjGridUnit::SortText(int index, int column) const {
  if (index < 0 || (std::size_t)index >= m_funds.size()) return std::string();
  const fund_base& f = m_funds[(std::size_t)index];
  if (column == 1) return f.name;
  if (m_kind <= 1) {
    if (column == 10) return GetChiefStock(f).code;
    if (column == 12) return f.company;
    if (column == 13) return f.typeText;
    if (column == 14) return f.styleText;
  } else if (m_kind == 2) {
    if (column == 9) return f.company;
    if (column == 10) return f.typeText;
  }
  return std::string();
}

// Takes a record index, which means m_totals in kind 3 and m_funds otherwise. The figures are not
// scaled to 10,000s as in CellText, which does not change their order.
float CJjGridUnit::SortValue(int index, int column) const {
  if (m_kind == 3) {
    if (index < 0 || (std::size_t)index >= m_totals.size()) return kNo;
    const fund_stock_total& t = m_totals[(std::size_t)index];
    switch (column) {
      case 2: return (float)t.fundCount;
      case 3: return t.totalShares;
      case 4: return t.quarterChange;
      case 5: return t.companyShare;
      case 6: return t.marketValue;
      default: return kNo;
    }
  }
  if (index < 0 || (std::size_t)index >= m_funds.size()) return kNo;
  const fund_base& f = m_funds[(std::size_t)index];
  switch (column) {
    case 2: return (float)f.date;
    case 3: return f.net;
    case 4: return f.prevNet;
    case 5: return f.accNet;
    case 6: return f.units;
    case 7: return f.totalNet;
    case 8: return f.totalNet - f.prevTotalNet;
    case 9: return m_kind <= 1 ? f.stockRatio : 0.f;
    case 10: return m_kind == 2 ? 0.f : kNo;
    case 11: return m_kind <= 1 ? GetChiefStock(f).gain : kNo;
    default: return kNo;
  }
}

// Takes a display row and maps it to the record; SortValue itself expects the index.
float CJjGridUnit::GetSortValue(int row, int column) const {
  return row >= 0 && row < rowCount ? SortValue(rows[row], column) : kNo;
}

void CJjGridUnit::Sort() {
  std::int16_t* first = rows;
  std::int16_t* last = rows + std::clamp(rowCount, 0, kGridRows);
  const int c = m_sortColumn;
  // Rows hold record indices, so sorting the plain numbers brings back table order. The sort state
  // is cleared so that no arrow is drawn.
  if (c <= 0 || c >= ColumnCount()) {
    std::sort(first, last);
    m_sortColumn = 0;
    m_descending = 0;
    return;
  }
  if (IsTextColumn(c)) {
    // Keys are worked out once per record and stored by record index, because a comparison runs
    // many times and column 10 needs GetChiefStock.
    std::vector<std::string> keys(m_funds.size());
    for (std::int16_t* p = first; p < last; ++p)
      if ((std::size_t)*p < keys.size()) keys[(std::size_t)*p] = SortText(*p, c);
    std::sort(first, last, [&](std::int16_t a, std::int16_t b) {
      const std::string& ka = keys[(std::size_t)a];
      const std::string& kb = keys[(std::size_t)b];
      // Equal texts fall back to the index, which makes the result independent of the order before
      // the sort.
      return ka != kb ? ka < kb : a < b;
    });
    if (m_descending) std::reverse(first, last);
    return;
  }
  // Sized for the larger table because the kind decides which one the indices mean. Entries
  // without a row keep the no-value marker.
  std::vector<float> values((std::size_t)std::max<std::size_t>(m_funds.size(), m_totals.size()) + 1, kNo);
  for (std::int16_t* p = first; p < last; ++p)
    if ((std::size_t)*p < values.size()) values[(std::size_t)*p] = SortValue(*p, c);
  // Rows without a value go behind the others in row-index order, whichever the direction.
  std::sort(first, last);
  // Values 3, none, 7, 1 for records 0 to 3 put record 1 behind the rest. Ascending gives 3, 0, 2,
  // 1 and descending 2, 0, 3, 1, since only the part before valued is reversed.
  std::int16_t* valued = std::stable_partition(first, last, [&](std::int16_t a) { return !NoValue(values[(std::size_t)a]); });
  std::sort(first, valued, [&](std::int16_t a, std::int16_t b) {
    const float va = values[(std::size_t)a], vb = values[(std::size_t)b];
    return va != vb ? va < vb : a < b;
  });
  if (m_descending) std::reverse(first, valued);
}

void CJjGridUnit::SortByColumn(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  if (column == 0) {
    m_sortColumn = 0;
    m_descending = 0;
  } else if (column != m_sortColumn) {
    m_sortColumn = column;
    m_descending = 1;
  } else {
    m_descending = !m_descending;
  }
  Sort();
  // The old row number now points at another record, so the cursor goes back to the top.
  SetCurRow(0);
  Redraw(2);
}

void CJjGridUnit::SelectFund(const char* code) {
  if (!code) return;
  for (std::size_t i = 0; i < m_funds.size(); ++i) {
    if (m_funds[i].code != code) continue;
    // Every type other than '0' and '1' is treated as money-market.
    const int kind = m_funds[i].type == '0' ? 0 : m_funds[i].type == '1' ? 1 : 2;
    // SetKind clears and refills m_funds, so only the index i is carried across it, no reference
    // to the record.
    if (kind != m_kind) SetKind(kind);
    for (int r = 0; r < rowCount; ++r)
      if (rows[r] == (std::int16_t)i) {
        SetCurRow(r);
        break;
      }
    Redraw(2);
    return;
  }
}

// Returns null in kind 3, as CurrentTotal does in the other kinds, so callers may try one after
// the other without asking for the kind. The pointer lasts until the next LoadRecords.
const fund_base* CJjGridUnit::CurrentFund() const {
  if (m_kind == 3 || curRow < 0 || curRow >= rowCount) return nullptr;
  const int i = rows[curRow];
  return i >= 0 && (std::size_t)i < m_funds.size() ? &m_funds[(std::size_t)i] : nullptr;
}

const fund_stock_total* CJjGridUnit::CurrentTotal() const {
  if (m_kind != 3 || curRow < 0 || curRow >= rowCount) return nullptr;
  const int i = rows[curRow];
  return i >= 0 && (std::size_t)i < m_totals.size() ? &m_totals[(std::size_t)i] : nullptr;
}

security_record* CJjGridUnit::CurrentSecurity() const {
  if (const fund_stock_total* t = CurrentTotal()) return Security(t->code);
  if (const fund_base* f = CurrentFund()) return Security(f->code);
  return nullptr;
}

std::string CJjGridUnit::ListTitle() const { return kListTitles[std::clamp(m_kind, 0, 3)]; }

std::string CJjGridUnit::ColumnCaption(int c) const {
  if (c < 0 || c >= ColumnCount()) return std::string();
  return m_kind == 3 ? kStockCaptions[c] : m_kind == 2 ? kMoneyCaptions[c] : kFundCaptions[c];
}

// Shares and yuan are shown in units of 10,000: 1234567 shares give 123.46. Net values and
// percentages are not scaled. A row or column out of range gives an empty string.
std::string CJjGridUnit::CellText(int row, int c) const {
  if (row < 0 || row >= rowCount || c < 0 || c >= ColumnCount()) return std::string();
  const int i = rows[row];
  if (m_kind == 3) {
    if (i < 0 || (std::size_t)i >= m_totals.size()) return std::string();
    const fund_stock_total& t = m_totals[(std::size_t)i];
    switch (c) {
      case 0: return t.code;
      case 1: return GbkToUtf8(t.name);
      case 2: return std::to_string(t.fundCount);
      case 3: return Fixed(t.totalShares * 0.0001f, 2);
      case 4: return Fixed(t.quarterChange * 0.0001f, 2);
      case 5: return Fixed(t.companyShare, 2);
      default: return Fixed(t.marketValue * 0.0001f, 2);
    }
  }
  if (i < 0 || (std::size_t)i >= m_funds.size()) return std::string();
  const fund_base& f = m_funds[(std::size_t)i];
  switch (c) {
    case 0: return f.code;
    case 1: return m_fundNames[(std::size_t)i];
    case 2: return std::to_string(f.date);
    case 3: return Fixed(f.net, 4);
    case 4: return Fixed(f.prevNet, 4);
    case 5: return Fixed(f.accNet, 4);
    case 6: return Fixed(f.units * 0.0001f, 2);
    case 7: return Fixed(f.totalNet * 0.0001f, 1);
    case 8: return Fixed((f.totalNet - f.prevTotalNet) * 0.0001f, 1);
    default: break;
  }
  // Columns 0 to 8 have returned above, which leaves only 9 and 10 for the money-market list.
  if (m_kind == 2) return GbkToUtf8(c == 9 ? f.company : f.typeText);
  if (c == 9) return Fixed(f.stockRatio, 2);
  if (c == 10 || c == 11) {
    const fund_chief_stock chief = GetChiefStock(f);
    // A fund without holdings shows both chief-stock columns blank, not a gain of 0.
    if (chief.code.empty()) return std::string();
    if (c == 11) return Fixed(chief.gain * 0.0001f, 2);
    const security_record* s = Security(chief.code);
    return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : chief.code;
  }
  return GbkToUtf8(c == 12 ? f.company : c == 13 ? f.typeText : f.styleText);
}

int CJjGridUnit::ColumnWidth(int c) const {
  int factor = 0;
  if (m_kind == 3) factor = c >= 0 && c < 7 ? kStockWidths[c] : 0;
  else if (m_kind == 2) factor = c >= 0 && c < 11 ? kMoneyWidths[c] : 0;
  else if (c >= 0 && c < 15) factor = m_kind == 1 ? kClosedWidths[c] : kOpenWidths[c];
  // The cast drops the fraction: a factor of 9 with a character 13 pixels wide gives 58, not 58.5.
  return (int)(charWidth * factor * 0.5);
}

// The result is relative to the grid's left edge. Width 0 means the column is not on view, which
// OnLButtonDown relies on to pass over it.
int CJjGridUnit::GetColumnX(int column, int* width) {
  *width = 0;
  if (column < 0 || column >= ColumnCount()) return 0;
  int x = numberColumnWidth;
  if (column < 2) {
    for (int c = 0; c < column; ++c) x += ColumnWidth(c);
    *width = ColumnWidth(column);
    return x;
  }
  x += ColumnWidth(0) + ColumnWidth(1);
  // With firstColumn 3, columns 2 to 4 are scrolled away and column 5 starts right after the fixed
  // pair.
  if (column < 2 + firstColumn) return 0;
  for (int c = 2 + firstColumn; c < column; ++c) x += ColumnWidth(c);
  *width = ColumnWidth(column);
  return x;
}

// Walks back from the column before the first shown one while whole columns still fit beside the
// fixed part. With 250 pixels free, columns of 80 and firstColumn 6, scroll positions 5, 4 and 3
// fit, so 3 becomes the new first.
void CJjGridUnit::PageLeft() {
  if (firstColumn <= 0) return;
  const RECT d = GetDataRect();
  int total = numberColumnWidth + ColumnWidth(0) + ColumnWidth(1);
  int c = firstColumn - 1;
  while (c >= 0 && total + ColumnWidth(2 + c) <= d.right - d.left) {
    total += ColumnWidth(2 + c);
    --c;
  }
  SetFirstColumn(std::max(0, c + 1));
}

// Counts the scrolling columns that fit completely; one cut off at the right edge ends the count,
// and the fixed pair is not included.
int CJjGridUnit::DisplayedColumns() const {
  const RECT d = GetDataRect();
  int x = numberColumnWidth + ColumnWidth(0) + ColumnWidth(1), n = 0;
  for (int c = 2 + firstColumn; c < ColumnCount(); ++c) {
    x += ColumnWidth(c);
    if (x > d.right - d.left) break;
    ++n;
  }
  return n;
}

bool CJjGridUnit::CellLeftAligned(int kind, int column) {
  // The fund code and column 10 (the chief stock, or the money-market funds'
  // investment type); of the held stocks the code and the name.
  return kind == 3 ? column == 0 || column == 1 : column == 0 || column == 10;
}

void CJjGridUnit::Draw(CDC* dc) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  dc->FillSolidRect(0, 0, width, height, Colour(0));
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  // Measures one full-width character, which is why the width tables count in halves. All sizes
  // below come from it, so it must run before DisplayedColumns and any drawing of cells.
  const SIZE e = dc->GetTextExtent("试");
  charWidth = std::max(1, (int)e.cx);
  fontHeight = std::max(1, (int)e.cy);
  titleLineHeight = fontHeight + 6;
  headerTextHeight = fontHeight + 6;
  rowHeight = fontHeight + 7;
  // Room for the title line and the caption line plus 4 pixels: at font height 16, two lines of 22
  // make 44 and the header is 48.
  headerHeight = 2 * fontHeight + 16;
  numberColumnWidth = g_JjNoRowNumbers ? 0 : (int)(charWidth * 2.2);
  const RECT d = GetDataRect();
  visibleColumns = DisplayedColumns();
  CalcVisibleRange();
  SIZE title{};
  g_DrawKit.TextOutF(&title, dc, 8, 3, Colour(5), "%s", ListTitle().c_str());
  if (m_sortColumn > 0)
    g_DrawKit.TextOutF(nullptr, dc, 8 + (int)title.cx + 8, 3, Colour(9), "-- %s %s", ColumnCaption(m_sortColumn).c_str(),
                       m_descending ? "降序" : "升序");
  CPen pen(PS_SOLID, 1, Colour(1));
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(0, headerHeight - 1);
  dc->LineTo(d.right - d.left, headerHeight - 1);
  for (int k = 0; k < 2 + columnsToDraw; ++k) {
    // The first two passes draw the fixed columns; after them the scroll offset is added, so k = 2
    // with firstColumn 3 draws column 5.
    const int column = k < 2 ? k : k + firstColumn;
    if (column >= ColumnCount()) break;
    std::string caption = ColumnCaption(column);
    if (column == m_sortColumn && m_sortColumn > 0) caption += m_descending ? "↓" : "↑";
    DrawCellText(dc, -1, column, 0, caption.c_str(), column == m_sortColumn ? Colour(4) : Colour(3), 0, 1, nullptr);
    for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
      // Here r counts lines on the screen and row counts in the sorted list. DrawCellText takes
      // the first, CellText and GetSortValue the second.
      const int row = topRow + r;
      COLORREF colour = Colour(7);
      if (column <= 1) colour = Colour(8);
      else if (m_kind == 3) {
        if (column == 3) colour = Colour(9);
        else if (column == 4) {
          // The sign comes from the unscaled figure, so a small change shown as 0.00 is still
          // coloured.
          const float v = GetSortValue(row, 4);
          colour = v > 0 ? Colour(5) : v < 0 ? Colour(6) : Colour(7);
        } else if (column == 6) colour = Colour(10);
      } else if (column == 3 || column == 7 || column == 8) colour = Colour(10);
      else if (column == 6) colour = Colour(9);
      else if (m_kind <= 1 && column == 11) {
        const float v = GetSortValue(row, 11);
        colour = v > 0 ? Colour(5) : v < 0 ? Colour(6) : Colour(7);
      } else if (m_kind <= 1 && column == 10) {
        const fund_base* f = (std::size_t)rows[row] < m_funds.size() ? &m_funds[(std::size_t)rows[row]] : nullptr;
        // A fund without holdings gives an empty code, for which Security returns null, and the
        // default colour is used.
        const security_record* s = f ? Security(GetChiefStock(*f).code) : nullptr;
        colour = s ? FindBlockColourOf(s, Colour(8), 6) : Colour(8);
      }
      const bool left = CellLeftAligned(m_kind, column);
      DrawCellText(dc, r, column, 0, CellText(row, column).c_str(), colour, left ? 1 : 0, left ? 1 : 0, nullptr);
    }
  }
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    const int y = headerHeight + (r + 1) * rowHeight - 1;
    dc->MoveTo(0, y);
    dc->LineTo(d.right - d.left, y);
    // Hides the numbers when the column is switched off, and keeps the width passed below from
    // going negative.
    if (numberColumnWidth > 3)
      g_DrawKit.TextOutRightF(nullptr, dc, 0, headerHeight + r * rowHeight + (rowHeight - fontHeight) / 2, Colour(7),
                              numberColumnWidth - 4, "%4d", topRow + r + 1);
  }
  // The pen must be out of the device context before its object is destroyed at the end of this
  // method.
  dc->SelectObject(oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

LRESULT CJjGridUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // While exporting, a paint message writes text instead of drawing: the title, the captions,
      // then every row and column of the kind, including those scrolled out of view.
      if (IsExporting()) {
        ExportCell(ListTitle());
        ExportEndLine();
        for (int c = 0; c < ColumnCount(); ++c) ExportCell(ColumnCaption(c));
        ExportEndLine();
        for (int r = 0; r < rowCount; ++r) {
          for (int c = 0; c < ColumnCount(); ++c) ExportCell(CellText(r, c));
          ExportEndLine();
        }
        return 1;
      }
      if (rect.bottom - rect.top < 40) return 1;
      PaintInMemory([this](CDC* dc) { Draw(dc); });
      // The highlight is drawn on the window after the finished picture has been painted, so it is
      // not part of what Draw produces.
      if (CDC* dc = BeginPaintDC()) {
        DrawRowHighlight(dc);
        EndPaintDC(dc);
      }
      redrawReason = 2;
      return 1;
    case WM_KEYDOWN:
      if (wParam == VK_TAB) {
        // Steps through the kinds and wraps round: after 3 comes 0.
        SetKind((m_kind + 1) % 4);
        return 1;
      }
      // GetKeyState sets the high bit of its short result while the key is down, which makes the
      // value negative.
      OnKeyDown((UINT)wParam, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
      return 1;
    case WM_COMMAND: return OnCommand(LOWORD(wParam));
    default: break;
  }
  return CGridBase::ProcessMsg(message, wParam, lParam);
}

// With rect.top 100, a header of 48, rows of 23 and topRow 5, y = 200 lies 52 pixels into the
// rows: 52 / 23 is 2, so the row is 7. Before the first paint rowHeight may be 0, hence the test
// ahead of the division.
int CJjGridUnit::RowAtPoint(int x, int y) const {
  (void)x;
  const int local = y - rect.top;
  if (local < headerHeight || rowHeight <= 0) return -1;
  const int r = topRow + (local - headerHeight) / rowHeight;
  return r >= 0 && r < rowCount ? r : -1;
}

void CJjGridUnit::OnLButtonDown(int x, int y) {
  const int local = y - rect.top;
  if (local >= headerHeight) {
    const int r = RowAtPoint(x, y);
    if (r >= 0) MoveHighlight(r);
    return;
  }
  // Clicks on the title line do nothing; only the caption line below it sorts.
  if (local < titleLineHeight) return;
  for (int c = 0; c < ColumnCount(); ++c) {
    int w = 0;
    const int cx = GetColumnX(c, &w);
    if (w > 0 && x - rect.left >= cx && x - rect.left < cx + w) {
      SortByColumn(c);
      return;
    }
  }
}

std::vector<std::pair<UINT, const char*>> CJjGridUnit::MenuItems() const {
  if (m_kind == 3) return {{kCmdOpen, "打开"}, {kCmdHolders, "重仓持股基金"}};
  if (m_kind == 1) return {{kCmdOpen, "打开"}, {kCmdChief, "打开首席股"}, {kCmdTopTen, "十大持仓股"}};
  return {{kCmdChief, "打开首席股"}, {kCmdTopTen, "十大持仓股"}};
}

void CJjGridUnit::OnContextMenu(int x, int y) {
  if (rowCount > 0 && y - rect.top >= headerHeight) {
    // Clamped to the rows shown.
    int r = RowAtPoint(x, y);
    // A click below the last row selects the last one, so the menu still has a record to act on.
    if (r < 0) r = std::clamp(lastRow, 0, rowCount - 1);
    MoveHighlight(r);
  }
  CMenu menu;
  if (!menu.LoadMenu(IDR_MENU_FUND)) return;
  CMenu* sub = menu.FindPopupByText(m_kind == 3 ? "HoldStock" : m_kind == 1 ? "ClosedFundBase" : "OpenFundBase");
  if (!sub || !owner) return;
  const bool has = m_kind == 3 ? CurrentTotal() != nullptr : CurrentFund() != nullptr;
  // The popup comes from the resource; this loop only enables or greys its items by id.
  for (const auto& [id, text] : MenuItems()) {
    bool on = has;
    if (id == kCmdOpen) on = CurrentSecurity() != nullptr;
    if (id == kCmdChief) {
      const fund_base* f = CurrentFund();
      // Needs a security the table knows, not just a chief code, as otherwise there is nothing to
      // open.
      on = f && Security(GetChiefStock(*f).code);
    }
    sub->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  POINT screen{x, y};
  owner->ClientToScreen(&screen);
  const UINT cmd = sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y,
                                       owner->GetSafeHwnd());
  // TPM_RETURNCMD hands back the chosen id, or 0 when the menu is dismissed. Posting it lets this
  // method return and destroy the menu before the command runs.
  if (cmd) owner->PostMessage(WM_COMMAND, cmd, 0);
}

// Copies code and caption out of the record, so the dialog does not depend on pointers into
// m_funds or m_totals. For a stock totalNet stays 0, because FundHoldLines then looks up each
// fund's own net value.
void CJjGridUnit::ShowHoldings() {
  std::string code, caption;
  float totalNet = 0.f;
  if (const fund_stock_total* t = CurrentTotal()) {
    code = t->code;
    caption = t->code + "主要被下列基金所持有";
  } else if (const fund_base* f = CurrentFund()) {
    code = f->code;
    totalNet = f->totalNet;
    caption = GbkToUtf8(f->name) + "主要持有下列股票";
  } else {
    return;
  }
  if (holdingsHook) {
    holdingsHook(m_kind, code, totalNet, caption);
    return;
  }
  CJjHoldDlg dlg(owner);
  dlg.m_mode = m_kind;
  dlg.m_code = code;
  dlg.m_totalNet = totalNet;
  dlg.m_caption = caption;
  dlg.DoModal();
}

// A known command returns 1 even when the current row offers nothing to open; 0 means the id is
// not one of the grid's.
int CJjGridUnit::OnCommand(UINT id) {
  if (id >= kTabFirst && id < kTabFirst + 4) {
    SetKind((int)(id - kTabFirst));
    return 1;
  }
  switch (id) {
    case kCmdOpen: {
      const security_record* s = CurrentSecurity();
      if (s) ShowSecurityInChart(0, s->code, s->market, 0, 0, nullptr, 0, 0, nullptr);
      return 1;
    }
    case kCmdChief: {
      const fund_base* f = CurrentFund();
      const security_record* s = f && m_kind != 3 ? Security(GetChiefStock(*f).code) : nullptr;
      if (s) ShowSecurityInChart(0, s->code, s->market, 0, 0, nullptr, 0, 0, nullptr);
      return 1;
    }
    case kCmdTopTen:
      if (m_kind != 3) ShowHoldings();
      return 1;
    case kCmdHolders:
      if (m_kind == 3) ShowHoldings();
      return 1;
    default: return 0;
  }
}
