// The interval analysis report: figures over a date interval, kinds, sorting, drawing, export.
#include "grid/report_interval.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "controls/progress_wnd.h"
#include "data/block.h"
#include "data/block_colour.h"
#include "data/stock_table.h"
#include "grid/history_report.h"
#include "grid/report_day_bars_run.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

// Builds and shows figures for each security of a list over a date interval. SetInterval and
// SetDomain lead to Recalculate, which runs Compute and then Sort; SetKind only sorts again,
// because the figures do not depend on the kind. Compute reads the two index series first, as
// their amounts are the divisor of the market share, then lets workers run ComputeIntervalRecord
// per row and files the results by stock number in m_records and m_has. Sorting, cell text and
// drawing find them through Record and map a display column to a figure with ValueIndex. The
// chosen dates outlive the window in two globals.
int g_IntervalStart = 0;
int g_IntervalEnd = 0;
extern int g_ReportStartKind;   // the report analysis view's start kind

namespace {

// Marks a figure that could not be calculated; it is a plain number, so test with Valid before any
// arithmetic or comparison.
constexpr double kNo = kIntervalNoValue;
const char* const kKindNames[4] = {"涨跌幅度", "换手率排名", "量变幅度", "振荡幅度"};
const char* const kTitles[13] = {"代码   ", "名称",   "前收盘", "最高",    "最低",    "收盘",    "涨跌幅度",
                                 "振荡幅度", "成交量", "总金额", "市场比%", "换手率%", "5日量变%"};
// The change and the amplitude carry two figures in one cell: wider.
const int kFactors[13] = {7, 9, 7, 7, 7, 7, 14, 14, 9, 9, 8, 8, 10};
// One row per kind, each a permutation of 0..12 mapping a display column to a value index. Indexes
// 0 and 1 are code and name; from 2 on, index v is item[v - 2] of the record. Column 2 holds the
// kind's own figure: for kind 1 it is 11, so item[9], the turnover. SetKind and Recalculate rely
// on this when they sort by column 2.
const int kOrder[4][13] = {{0, 1, 6, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12},
                           {0, 1, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12},
                           {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                           {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}};

// Exact comparison is enough here, since kNo is assigned as it stands and not reached by
// calculation.
bool Valid(double v) { return v != kNo; }
COLORREF Colour(int k) { return g_ColorsExt[k]; }
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 5), v);
  return buf;
}

std::vector<bar_record> ReadDayBars(security_record* s) {
  std::vector<bar_record> bars;
  if (!s || !g_StockTable) return bars;
  const int n = std::clamp(g_StockTable->GetHistoryBarCount(s, 4, 1), 0, 100000);
  if (n <= 0) return bars;
  // Room for one bar more than the history count; ReadBars is given the same n + 1 as its limit.
  bars.resize((std::size_t)n + 1);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  // A negative result becomes 0; cast to size_t it would otherwise ask resize for an enormous
  // vector.
  const int got = std::clamp(g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1), 0, n + 1);
  bars.resize((std::size_t)got);
  return bars;
}

}  // namespace

const char* IntervalKindName(int kind) { return kKindNames[kind >= 0 && kind <= 3 ? kind : 0]; }

// Goes through sys_days, so month ends and leap years come out right: 20240310 moved by -15 gives
// 20240224. A number that is no calendar date, such as 0, is returned unchanged.
int AddCalendarDays(int d, int days) {
  using namespace std::chrono;
  const year_month_day ymd{year{d / 10000}, month{(unsigned)(d / 100 % 100)}, day{(unsigned)(d % 100)}};
  if (!ymd.ok()) return d;
  const year_month_day r{sys_days{ymd} + std::chrono::days{days}};
  return (int)r.year() * 10000 + (int)(unsigned)r.month() * 100 + (int)(unsigned)r.day();
}

double IntervalMarketAmount(const bar_record* bars, int n, int start, int end) {
  if (!bars || n <= 0) return kNo;
  double sum = 0;
  // Counted apart from the sum, so days that traded with amount 0 give 0 and only an interval
  // without days gives no value.
  int days = 0;
  for (int i = 0; i < n; ++i)
    if (bars[i].date >= start && bars[i].date <= end) {
      sum += bars[i].amount;
      ++days;
    }
  return days > 0 ? sum : kNo;
}

void ComputeIntervalRecord(const bar_record* bars, int n, int start, int end, const security_record* s,
                           double marketAmount, interval_record* out) {
  // Every figure starts as no value and the formats are set before the early returns, so the
  // caller gets a usable record even when there are no bars.
  for (interval_item& it : out->item) it = interval_item{kNo, 0, kNo, 0};
  out->item[5].secondFormat = 1;
  out->item[6].format = 2;
  out->item[7].format = 3;
  if (!bars) return;
  while (n > 0 && bars[n - 1].date > end) --n;   // the bars up to the end date only
  int first = 0;
  while (first < n && bars[first].date < start) ++first;
  // Both cases occur: n falls to 0 when all bars lie after the end, and first reaches n when all
  // lie before the start.
  if (n < 1 || first >= n) return;               // no bar in the interval
  const int a = n - 1;
  const bool before = first > 0;
  // D is the base bar, the last one before the interval, and a is the last one inside it. With
  // bars of the 2nd, 3rd, 4th and 5th and an interval from the 4th to the 5th, first is 2, D is 1
  // and a is 3: the base price is the close of the 3rd, and the sums cover the 4th and 5th.
  const int D = before ? first - 1 : 0;
  // With no bar before the interval (listed inside it) the first bar is in the sums.
  const int from = before ? D + 1 : 0;
  // Without an earlier close the first bar's open serves as base, and if that is zero the next
  // bar's open, held to a so that a single bar does not read past the end.
  double startPrice;
  if (before) startPrice = bars[D].close;
  else startPrice = bars[D].open >= 0.0001f ? bars[D].open : bars[std::min(D + 1, a)].open;
  double high = -1e300, low = 1e300, volume = 0, amount = 0;
  for (int i = from; i <= a; ++i) {
    // A bar may itself carry the no-value number. The cast to float loses nothing, as 7654321 is
    // below 2^24, so the equality holds.
    if (bars[i].high != (float)kNo) high = std::max(high, (double)bars[i].high);
    if (bars[i].low != (float)kNo) low = std::min(low, (double)bars[i].low);
    volume += (double)bars[i].volume;
    amount += bars[i].amount;
  }
  // If no bar supplied a high or low, the extremes still have their starting values; they are
  // turned into no value here so that the amplitude is skipped below.
  if (high < 0.0001) high = kNo;
  if (low > 1e299) low = kNo;
  // A last bar without a close falls back on the bar before it, or on itself when it is the only
  // one.
  const double close = bars[a].close >= 0.0001f ? bars[a].close : bars[std::max(a - 1, 0)].close;
  const bool startOk = startPrice >= 0.0001;
  out->item[0].value = startOk ? startPrice : kNo;
  out->item[1].value = high;
  out->item[2].value = low;
  out->item[3].value = close;
  // The base price divides both percentages, so without one the change and the amplitude stay no
  // value while the other figures are still filled in.
  if (startOk) {
    const double change = close - startPrice;
    out->item[4].value = change;
    out->item[4].second = change * 100.0 / startPrice;   // a price that did not move is 0 %, not no value
    if (Valid(high) && Valid(low)) {
      out->item[5].value = high - low;
      out->item[5].second = (high - low) * 100.0 / startPrice;
    }
  }
  out->item[6].value = volume;
  out->item[7].value = amount;
  // The Valid test is needed besides the lower bound, since kNo would pass as a large amount. 5
  // million out of 2,000 million gives 0.25.
  if (marketAmount >= 0.0001 && Valid(marketAmount)) out->item[8].value = amount * 100.0 / marketAmount;
  // Without a float share count the turnover is 0, not no value, so such a security still takes
  // part in the ranking.
  out->item[9].value = s && s->float_shares * 10000.f > 1.f ? CalcTurnoverRate(s, volume, s->float_shares, 4) : 0.0;
  // X adds up to five bars around the start, D - 3 to D + 1, and W the last five, a - 4 to a. With
  // D = 10 and a = 20 these are bars 7..11 against 16..20. In an interval of one day a is D + 1,
  // both windows are the same bars and the change is 0.
  double X = 0, W = 0;
  for (int k = -3; k <= 1; ++k)
    if (D + k >= 0 && D + k <= a) X += (double)bars[D + k].volume;
  for (int k = 0; k < 5; ++k)
    if (a - k >= 0) W += (double)bars[a - k].volume;
  if (X >= 0.0001 && W >= 0.0001) out->item[10].value = (double)(float)(W - X) * 100.0 / X;
}

CIntervalReport::CIntervalReport(const unit_create_info* info) : CReportGrid(2, info, 2, 1) {
  // The globals are 0 until an interval has been chosen: the end is then the list date and the
  // start 15 calendar days earlier. A later report takes up what the last one left there.
  if (g_IntervalEnd == 0) g_IntervalEnd = g_ListDate;
  m_end = g_IntervalEnd;
  if (g_IntervalStart == 0) g_IntervalStart = AddCalendarDays(m_end, -15);
  m_start = g_IntervalStart;
  m_kind = g_ReportStartKind >= 0 && g_ReportStartKind <= 3 ? g_ReportStartKind : 0;
  columnCount = 11;
  m_noVScroll = 0;
}

CIntervalReport::~CIntervalReport() {
  g_IntervalStart = m_start;
  g_IntervalEnd = m_end;
}

void CIntervalReport::SetDomain(int sector, int type) {
  TakeDomain(sector, type);
  TitleOwner();
  Recalculate();
}

std::vector<int> ReadShanghaiCalendar() {
  std::vector<int> dates;
  security_record* s = g_StockTable ? g_StockTable->FindStock("999999", 1) : nullptr;
  // Keeps only dates later than the last one kept, so the result is strictly ascending without
  // duplicates, as the binary search in SetInterval requires.
  for (const bar_record& b : ReadDayBars(s))
    if (dates.empty() || b.date > dates.back()) dates.push_back(b.date);
  return dates;
}

std::vector<int> CIntervalReport::ReadCalendar() const { return ReadShanghaiCalendar(); }

int CIntervalReport::SetInterval(int start, int end) {
  const std::vector<int> cal = ReadCalendar();
  if (cal.empty()) return 0;
  // With no trading on 20240309 and 20240310, an interval of just these two days starts on
  // 20240311. The end is then raised to that day too; apart from this the end is not moved to a
  // trading day.
  auto it = std::lower_bound(cal.begin(), cal.end(), start);
  m_start = it == cal.end() ? cal.back() : *it;
  m_end = std::max(end, m_start);
  g_IntervalStart = m_start;
  g_IntervalEnd = m_end;
  Recalculate();
  return 1;
}

void CIntervalReport::SetKind(int kind) {
  if (kind < 0 || kind > 3) return;
  m_kind = kind;
  // Column 2 is the new kind's figure, so m_kind must be set before this sort; largest first.
  m_sortColumn = 2;
  m_descending = 1;
  Sort();
  SetCurRow(0);
  SetFirstColumn(0);
  Redraw(2);
}

void CIntervalReport::Recalculate() {
  // Compute handles window messages while its progress window is up, so a command arriving then
  // could start a second run over the same records.
  if (m_calculating) return;
  columnCount = 11;
  firstColumn = topRow = curRow = 0;
  m_sortColumn = 2;
  m_descending = 1;
  // Must come before Sort, which ranks by the records filled here.
  Compute();
  Sort();
  m_filled = true;
  ApplyColors();
  Redraw(2);
}

void CIntervalReport::Compute() {
  Calculation scope(this);
  if (PageServices().refreshAllQuotesIfStale) PageServices().refreshAllQuotesIfStale(600);
  for (int m = 0; m < 2; ++m) {
    // The array position is the market number: 0 takes 399001 and 1 takes 999999. If an index is
    // not found its amount stays no value, and so does the share of every security in that market.
    security_record* idx = g_StockTable ? g_StockTable->FindStock(m == 1 ? "999999" : "399001", m) : nullptr;
    const std::vector<bar_record> bars = ReadDayBars(idx);
    m_marketAmount[m] = IntervalMarketAmount(bars.data(), (int)bars.size(), m_start, m_end);
  }
  int maxNo = 0;
  // Row numbers from 10000 up are not securities and do not enlarge the tables. Rows 12, 340 and
  // 10005 give maxNo 340, so 341 entries.
  for (int i = 0; i < rowCount; ++i) maxNo = std::max<int>(maxNo, rows[i] < 10000 ? rows[i] : 0);
  m_records.assign((std::size_t)maxNo + 1, interval_record{});
  // Tells a calculated record from the zero-filled ones, which would otherwise show as real zeros.
  m_has.assign((std::size_t)maxNo + 1, 0);
  if (rowCount <= 0) return;
  scope.Begin(rowCount, 3);
  // The day files on the workers; each writes only its own row's figures.
  std::vector<interval_record> fresh((std::size_t)rowCount);
  std::vector<unsigned char> reached((std::size_t)rowCount, 0);
  report_day_bars_options o;
  o.adjust = g_HisViewAdjust ? 1 : 0;
  o.end = m_end;
  o.workers = ReportDayBarsWorkers();
  CProgressWnd* progress = scope.Progress();
  // Without a progress window the poll is always true. With one it moves the bar and turns false
  // once PeekAndPump returns anything but 0.
  o.poll = [progress](int done, int) {
    if (!progress) return true;
    progress->SetPos(done);
    return progress->PeekAndPump(1) == 0;
  };
  // Amounts and dates are copied to locals so that the workers do not read members the UI thread
  // may change while it handles messages.
  const double amounts[2] = {m_marketAmount[0], m_marketAmount[1]};
  const int start = m_start, end = m_end;
  // The list as it stood: a sort while the progress window pumps does not move the rows under the workers.
  const std::vector<std::int16_t> list(rows, rows + rowCount);
  auto one = [&](int i, const security_record& s, const bar_record* bars, int n) {
    ComputeIntervalRecord(bars, n, start, end, &s, s.market == 0 ? amounts[0] : amounts[1], &fresh[(std::size_t)i]);
    // A byte per row, not vector<bool>: packed bits share memory, and workers marking neighbouring
    // rows would race.
    reached[(std::size_t)i] = 1;
  };
  const int done = RunOverDayBars(list.data(), (int)list.size(), o, one);
  // The shared tables are written only here, after the run. Rows reached before a cancel keep
  // their figures; the rest have m_has 0, so Record gives null and the cells show dashes.
  for (int i = 0; i < (int)list.size(); ++i) {
    const int no = list[(std::size_t)i];
    if (!reached[(std::size_t)i] || no < 0 || no > maxNo) continue;
    m_records[(std::size_t)no] = fresh[(std::size_t)i];
    m_has[(std::size_t)no] = 1;
  }
  if (done < (int)list.size()) scope.TellCancelled();   // the rows not reached have no figures
}

const interval_record* CIntervalReport::Record(int no) const {
  if (no < 0 || no >= (int)m_records.size() || !m_has[(std::size_t)no]) return nullptr;
  return &m_records[(std::size_t)no];
}

int CIntervalReport::ValueIndex(int column) const { return column >= 0 && column < 13 ? kOrder[m_kind][column] : -1; }

double CIntervalReport::SortValue(int no) const {
  if (no >= 10000) return 0.0;
  const interval_record* r = Record(no);
  const int v = ValueIndex(m_sortColumn);
  if (!r || v < 2) return kNo;
  const interval_item& it = r->item[v - 2];
  // Change and amplitude rank by percentage, not price difference: 1.00 on a base of 10 (10 %)
  // stands above 2.00 on a base of 100 (2 %).
  return v == 6 || v == 7 ? it.second : it.value;
}

void CIntervalReport::Sort() {
  if (SortByCodeOrName()) return;
  // The second function singles out no value, which as a number would outrank any ordinary price.
  SortByValue([&](std::int16_t no) { return SortValue(no); }, [](double v) { return !Valid(v); });
}

std::string CIntervalReport::ColumnTitle(int column) const {
  const int v = ValueIndex(column);
  if (v < 0) return std::string();
  return MarkSorted(column, kTitles[v]);
}

std::string CIntervalReport::ExportTitle(int column) const { return kTitles[ValueIndex(column)]; }

std::string CIntervalReport::TitleText() const {
  return std::string("区间分析报表--") + kKindNames[m_kind] + " 市场:" + m_domainName + " 区间:" +
         FormatDateWeekday(m_start) + " - " + FormatDateWeekday(m_end) + " 点右键进行操作";
}

std::string CIntervalReport::CellText(int row, int column) const {
  if (row < 0 || row >= rowCount) return std::string();
  const int no = rows[row];
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
  const int v = ValueIndex(column);
  // The fixed-size code and name fields may fill up without a terminator, hence strnlen.
  if (v == 0) return s ? std::string(s->code, strnlen(s->code, sizeof s->code)) : std::string();
  if (v == 1) return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : std::string();
  // Also catches a column outside 0..12, whose index is -1, before item[v - 2] is read.
  if (no >= 10000 || v < 2) return std::string();
  const interval_record* r = Record(no);
  if (!r) return "--- ";
  const interval_item& it = r->item[v - 2];
  const int decimals = s ? GetPriceDecimals(s) : 2;
  // Two figures in one cell: from 10.00 to 10.50 reads "0.50 5.00%".
  if (v == 6 || v == 7) {
    const std::string a = Valid(it.value) ? Fixed(it.value, decimals) : "--- ";
    const std::string b = Valid(it.second) ? Fixed(it.second, 2) + "%" : "--- ";
    return a + " " + b;
  }
  if (!Valid(it.value)) return "--- ";
  if (it.format == 2) return FormatAmount(it.value);
  if (it.format == 3) return FormatAmountFloat((float)it.value);
  // Indexes 10 to 12 are percentages and get two decimals; what is left are prices, shown with the
  // security's own decimals.
  return Fixed(it.value, v >= 10 ? 2 : decimals);
}

int CIntervalReport::ColumnWidth(int column) const {
  const int v = ValueIndex(column);
  // Factors count half characters: with charWidth 8, factor 7 gives 28 pixels and 14 gives 56. The
  // clamp gives an unknown column the width of the code.
  return charWidth * kFactors[std::clamp(v, 0, 12)] / 2;
}

void CIntervalReport::AdjustSizes() {
  rowHeight = (int)((fontHeight + 4) * 1.5);
}

void CIntervalReport::DrawColumn(CDC* dc, int column) {
  const int v = ValueIndex(column);
  int w = 0;
  const int x = GetColumnX(column, &w);
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    const int no = rows[topRow + r];
    if (v <= 1) {
      DrawCellText(dc, r, column, 0, CellText(topRow + r, column).c_str(), Colour(8), 1, 1, nullptr);
      continue;
    }
    if (no >= 10000) continue;
    const interval_record* rec = Record(no);
    const interval_item* it = rec ? &rec->item[v - 2] : nullptr;
    if (v == 6 || v == 7) {
      // The value centred, the percentage at the right.
      security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
      // These cells bypass DrawCellText, so the text is centred in its row by hand: header 20, row
      // height 30 and font 16 put row 2 at 20 + 60 + 7 = 87.
      const int y = headerHeight + r * rowHeight + (rowHeight - fontHeight) / 2;
      const std::string a = it && Valid(it->value) ? Fixed(it->value, s ? GetPriceDecimals(s) : 2) : "--- ";
      const std::string b = it && Valid(it->second) ? Fixed(it->second, 2) : "--- ";
      COLORREF pc = Colour(9);
      // Only the change is coloured by its sign; the amplitude keeps one colour.
      if (v == 6 && it && Valid(it->second)) pc = it->second > 0 ? Colour(5) : it->second < 0 ? Colour(6) : Colour(7);
      g_DrawKit.TextOutRightF(nullptr, dc, x, y, Colour(7), w / 2, "%s", a.c_str());
      g_DrawKit.TextOutRightF(nullptr, dc, x, y, pc, w - 5, "%s", b.c_str());
      continue;
    }
    COLORREF colour = Colour(7);
    if (it && it->format == 2) colour = Colour(9);
    else if (it && it->format == 3) colour = Colour(10);
    DrawCellText(dc, r, column, 0, CellText(topRow + r, column).c_str(), colour, 0, 0, nullptr);
  }
}
