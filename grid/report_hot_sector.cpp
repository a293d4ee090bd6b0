// The hot-sector report: sector rows, today and interval figures, sorting, drawing, export.
#include "grid/report_hot_sector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "controls/my_scroll_bar.h"
#include "controls/progress_wnd.h"
#include "controls/switch_ex.h"
#include "data/bar_record.h"
#include "data/block.h"
#include "data/block_colour.h"
#include "data/block_list.h"
#include "data/industry_table.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/hqgrid_model.h"
#include "grid/report_day_bars_run.h"
#include "net/session_thread.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

// The kind last shown: the destructor stores it and the next constructor reads it, so a new report
// opens on the kind the previous one was closed with.
int g_HotSectorKind = 0;
// Optional hook asked by SetDate before an interval is accepted: 0 refuses it and leaves the dates
// alone, and an unset hook counts as consent.
std::function<int(CWnd*)> g_HotSectorLocalDataCheck;

namespace {

// Marks a figure that does not exist, as opposed to a real 0. Such cells show "--- " and their
// rows are sorted behind all others in both directions.
constexpr float kNo = kReportNoValue;
const char* const kKindNames[7] = {"所有板块", "自定义板块", "地区板块", "行业板块",
                                   "概念板块", "组合板块",   "证监会行业板块"};
const char* const kCaptions[13] = {"板块名称", "均涨幅%", "权涨幅%", "总成交",   "市场比%", "换手率%", "市盈(动)",
                                   "领涨股票", "涨股比",  "主力净流入", "日净流入", "日净流入", "主买净额"};
// Column widths in halves of charWidth, in the order of kCaptions: 10 stands for five charWidths.
const int kFactors[13] = {10, 9, 9, 10, 9, 9, 9, 10, 8, 12, 12, 12, 10};

bool Valid(float v) { return v != kNo; }
COLORREF Colour(int k) { return g_ColorsExt[k]; }
std::string Fixed(float v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, (double)v);
  return buf;
}
std::string Signed(float v) { return (v < 0 ? "-" : "") + FormatAmountFloat(std::fabs(v)); }

}  // namespace

// A kind outside 0 to 6 gives the name of kind 0.
const char* HotSectorKindName(int kind) { return kKindNames[kind >= 0 && kind <= 6 ? kind : 0]; }

// Makes one sector's figures in a single pass over its members. memberCount is the size of the
// whole sector, n the entries in m, which can be fewer; below two members every figure stays
// without value. The plain average treats members alike, the weighted one goes by floatShares:
// changes of 0.02 and 0.04 with 100 and 300 shares give r[0] = 3 and r[1] = (2 + 12) / 400 * 100 =
// 3.5. r[4] is left to ComputeHotMarketShares and r[10] to r[13] to Calculate.
void ComputeHotSectorResult(const hot_member_values* m, int n, int memberCount, hot_sector_result* out) {
  std::fill(std::begin(out->r), std::end(out->r), kNo);
  if (memberCount < 2 || !m) return;
  std::fill(std::begin(out->r), std::end(out->r), 0.f);
  double changeSum = 0, floatSum = 0, weighted = 0, valueSum = 0, profitSum = 0;
  float best = -0.2f;
  int leader = -1, counted = 0, rising = 0;
  for (int i = 0; i < n; ++i) {
    const hot_member_values& v = m[i];
    if (!v.counted) continue;
    out->r[2] += v.volume;
    out->r[3] += v.amount;
    if (v.change > 0.0001f) ++rising;
    changeSum += v.change;
    // With >= the later of two equal members leads. A falling or unchanged member may raise best
    // but never becomes leader, so a sector without a riser keeps -1.
    if (v.change >= best) {
      best = v.change;
      if (v.change > 0.0001f) leader = v.stockNumber;
    }
    floatSum += v.floatShares;
    weighted += (double)v.change * v.floatShares;
    // reportMonths is a divisor below, so a member without a report stays out of both sums.
    if (v.price > 0.0001f && v.reportMonths != 0.f) {
      valueSum += (double)v.price * v.totalShares * 10000.0;
      // The profit is stretched to twelve months and both sums carry the same factor 10000. With
      // price 10, totalShares 5 and a profit of 2.5 over 3 months, the sums get 500000 and 100000,
      // a ratio of 5. Dividing the sums weighs the members by size, which an average of their
      // ratios would not.
      profitSum += (double)v.profit * 120000.0 / v.reportMonths;
    }
    ++counted;
  }
  out->r[7] = (float)leader;
  // The full member count, uncounted members included. A valid r[8] is also the sign, tested
  // throughout, that the sector has figures at all.
  out->r[8] = (float)memberCount;
  out->r[9] = (float)rising;
  // No member with a price yet (today before the first trade): nothing to average.
  out->r[0] = counted > 0 ? (float)(changeSum / counted * 100.0) : kNo;
  out->r[1] = floatSum > 1 ? (float)(weighted / floatSum * 100.0) : 0.f;
  // The factors 0.0001 and 10000 cancel: a volume of 5000 against a floatSum of 2000 gives 2.5.
  out->r[5] = floatSum > 1 ? (float)(out->r[2] * 0.0001 / floatSum * 10000.0) : 0.f;
  out->r[6] = profitSum > 0.0001 ? (float)(valueSum / profitSum) : 0.f;
}

// Needs the amounts of all sectors, hence a pass for the total before the one that divides. The
// total is that of the listed rows, so a stock held by two sectors counts in both: amounts of 30
// and 70 give 30 and 70 percent. Sectors without figures neither add to the total nor get a share.
void ComputeHotMarketShares(std::vector<hot_sector_result>* results) {
  double total = 0;
  for (const hot_sector_result& r : *results)
    if (Valid(r.r[8])) total += r.r[3];
  for (hot_sector_result& r : *results)
    if (Valid(r.r[8])) r.r[4] = total > 0.0001 ? (float)(r.r[3] / total * 100.0) : 0.f;
}

// Opens in today mode, both dates being g_ListDate, sorted descending by column 1. No rows exist
// until SetKind or BuildRows runs.
CHotSectorReport::CHotSectorReport(const unit_create_info* info) : CReportGrid(1, info, 1, 1) {
  m_titleX = 8;
  m_titleY = 2;
  m_numberDigits = 4;
  m_start = m_end = g_ListDate;
  m_kind = std::clamp(g_HotSectorKind, 0, 6);
  m_noVScroll = 0;
  columnCount = 8;
}

CHotSectorReport::~CHotSectorReport() { g_HotSectorKind = m_kind; }

int CHotSectorReport::CanUsePremiumStats() const { return IsLevel2Enabled() && g_RightK && !m_embedded ? 1 : 0; }

// Compared with the current g_ListDate at each call rather than stored, so the answer follows that
// variable when it changes.
bool CHotSectorReport::TodayMode() const { return m_start == g_ListDate && m_end == g_ListDate; }

void CHotSectorReport::BuildTabBar(int) {
  if (!m_tabBar) return;
  m_tabBar->DeleteAllItems();
  // The command is 33167 plus the kind, so kKindNames, the tab order and the command numbers have
  // to stay in step: kind 3 has 33170.
  for (int k = 0; k < 7; ++k) m_tabBar->InsertItem(k, kKindNames[k], WM_COMMAND, 33167 + k, 0, 0, 0);
  m_tabBar->SetCurSel(m_kind);
}

// Puts selection and scrolling back to the start before rebuilding. SetDate ends here too, so a
// change of date resets the view in the same way.
int CHotSectorReport::SetKind(int kind) {
  m_kind = kind >= 0 && kind <= 6 ? kind : 0;
  columnCount = ColumnCount() - 1;
  curRow = topRow = firstColumn = 0;
  if (m_tabBar) m_tabBar->SetCurSel(m_kind);
  TitleOwner();
  return BuildRows();
}

// From here on BuildRows keeps these rows instead of listing sectors. ids and names run in
// parallel and need the same length; the GBK names are derived because Sort compares those.
void CHotSectorReport::SetRowsForTest(const std::vector<int>& ids, const std::vector<std::string>& names) {
  m_testRows = true;
  m_ids = ids;
  m_names = names;
  m_gbkNames.clear();
  for (const std::string& n : names) m_gbkNames.push_back(Utf8ToGbk(n));
}

// Lists the sectors of the kind, then calculates and sorts them. The result is a running count of
// builds: a call that arrives during a calculation returns it unchanged, because replacing m_ids
// and m_results would pull them from under Calculate's loop.
int CHotSectorReport::BuildRows() {
  if (m_calculating) return m_builds;
  if (!m_testRows) {
    m_ids.clear();
    m_names.clear();
    m_gbkNames.clear();
    // The three vectors grow together, so one index means the same sector in each of them, in
    // m_results and as a value in rows.
    auto add = [&](int id, const std::string& gbk, const std::string& utf8) {
      if ((int)m_ids.size() >= kHotSectorMaxRows) return;   // the rows hold 686 sectors
      m_ids.push_back(id);
      m_gbkNames.push_back(gbk);
      m_names.push_back(utf8);
    };
    auto byId = [&](int id) {
      const std::string u = GetDomainName(id);
      add(id, Utf8ToGbk(u), u);
    };
    // Kind 0 gathers kinds 1 to 5; the sectors of kind 6 appear only on their own. The id ranges
    // tell the kinds apart later: blocks below 400, then 400, 500, 600, 700 and 800 upwards.
    if (m_kind == 0 || m_kind == 1) {
      // User blocks are stored from id 2 on and are listed ahead of ids 0 and 1.
      for (int k = 0; k < g_UserBlockCount && k < kMaxUserBlocks; ++k) {
        const std::string g = GetBlockName(k + 2);
        add(k + 2, g, GbkToUtf8(g));
      }
      for (int k = 0; k < 2; ++k) {
        const std::string g = GetBlockName(k);
        add(k, g, GbkToUtf8(g));
      }
    }
    if (m_kind == 0 || m_kind == 2)
      for (int i = 0; i < 32; ++i) byId(400 + i);
    if (m_kind == 0 || m_kind == 3)
      for (int i = 0; i < 52; ++i) byId(500 + i);
    if (m_kind == 0 || m_kind == 4)
      for (int i = 0; i < g_SystemBlockCount && i < kMaxSystemBlocks; ++i) byId(600 + i);
    if (m_kind == 0 || m_kind == 5)
      for (int i = 0; i < (int)g_LocalIndexBlocks.size() && i < 100; ++i) byId(700 + i);
    if (m_kind == 6 && g_IndustryTable)
      for (int i = 0; i < (int)g_IndustryTable->industries.size() && i < 200; ++i) byId(800 + i);
  }
  m_results.assign(m_ids.size(), hot_sector_result{});
  for (hot_sector_result& r : m_results) std::fill(std::begin(r.r), std::end(r.r), kNo);
  rowCount = (int)m_ids.size();
  // rows holds indexes into the vectors; sorting moves only these, never the sectors themselves.
  for (int i = 0; i < rowCount; ++i) rows[i] = (std::int16_t)i;
  curRow = topRow = 0;
  // Gives the rows an order for the time Calculate runs, and for good if the reading of the day
  // bars is cancelled, since Calculate then returns before its own sort.
  Sort();
  // Has to come before Calculate, which takes today's volume, amount and change straight from the
  // quotes.
  if (PageServices().refreshAllQuotesIfStale && TodayMode()) PageServices().refreshAllQuotesIfStale(60);
  Calculate(0);
  ++m_builds;
  return m_builds;
}

// The trading days, read off the day bars of security 999999. Empty when that security or its bars
// are missing, which SetDate takes as a refusal.
std::vector<int> CHotSectorReport::ReadCalendar() const {
  std::vector<int> dates;
  security_record* s = g_StockTable ? g_StockTable->FindStock("999999", 1) : nullptr;
  if (!s) return dates;
  const int n = std::clamp(g_StockTable->GetHistoryBarCount(s, 4, 1), 0, 100000);
  if (n <= 0) return dates;
  // One slot more than the bar count, matching the n + 1 passed to ReadBars; the two have to
  // change together.
  std::vector<bar_record> bars((std::size_t)n + 1);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  const int got = std::clamp(g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1), 0, n + 1);
  // Keeps strictly rising dates only, as the binary search in SetDate needs: 5, 5, 4, 6 becomes 5,
  // 6.
  for (int i = 0; i < got; ++i)
    if (dates.empty() || bars[(std::size_t)i].date > dates.back()) dates.push_back(bars[(std::size_t)i].date);
  return dates;
}

// A start at or after g_ListDate means today, whatever end says. Otherwise the result is 0, with
// the dates untouched, when the hook refuses or no calendar can be read.
int CHotSectorReport::SetDate(int start, int end) {
  if (start >= g_ListDate) {
    m_start = m_end = g_ListDate;
    return SetKind(m_kind);
  }
  if (g_HotSectorLocalDataCheck && !g_HotSectorLocalDataCheck(owner)) return 0;
  const std::vector<int> cal = ReadCalendar();
  if (cal.empty()) return 0;
  // The start moves to the next trading day, or to the last one when none follows: with days 3, 4,
  // 7 a start of 5 gives 7 and so does 9. The end is not moved to a trading day, only kept from
  // lying before the start.
  auto it = std::lower_bound(cal.begin(), cal.end(), start);
  m_start = it == cal.end() ? cal.back() : *it;
  m_end = std::max(end, m_start);
  return SetKind(m_kind);
}

// out needs room for kMaxListStocks numbers; the count is clamped to that, so callers can loop
// over it without a check of their own.
int CHotSectorReport::Members(int id, std::int16_t* out) const {
  if (id < 400) return std::clamp(ReadBlockFile(id, out), 0, kMaxListStocks);
  return std::clamp(GetStockList(id, -1, out), 0, kMaxListStocks);
}

// Needs bars in rising date order. The change runs from the close before the interval to the last
// close in it: closes 10, 11, 12 on days 1, 2, 3 with the interval 2 to 3 give (12 - 10) / 10 =
// 0.2, while volume and amount cover days 2 and 3 only. Without a bar in the interval all three
// stay 0.
void ComputeHotIntervalValues(const bar_record* bars, int got, int start, int end, hot_member_values* v) {
  v->volume = v->amount = v->change = 0;
  if (!bars) return;
  // Only the bars up to the end date.
  while (got > 0 && bars[got - 1].date > end) --got;
  int first = 0;
  while (first < got && bars[first].date < start) ++first;
  if (got <= 0 || first >= got) return;
  // The bar before the interval is the reference. If there is none, the first bar serves as its
  // own, so a single bar gives a change of 0.
  const int base = first > 0 ? first - 1 : 0;
  const int last = got - 1;
  double volume = 0, amount = 0;
  for (int i = base + 1; i <= last; ++i) {
    volume += bars[i].volume;
    amount += bars[i].amount;
  }
  if (first == 0) {   // listed inside the interval: its first bar counts too
    volume += bars[0].volume;
    amount += bars[0].amount;
  }
  // In whole hundreds, the rest dropped: 12345 becomes 123.
  v->volume = (float)(std::floor(volume / 100.0));
  v->amount = (float)amount;
  const float c0 = bars[base].close;
  v->change = c0 > 0.0001f ? (bars[last].close - c0) / c0 : 0.f;
}

// Takes the member's figures from the cache ReadIntervalValues filled. False means no figures were
// read for it; they are 0 then, and Calculate still counts the member with them.
bool CHotSectorReport::IntervalValues(int no, hot_member_values* v) {
  // The interval's figures only: the member keeps its stock number and the rest.
  v->volume = v->amount = v->change = 0;
  if (no < 0 || no >= (int)m_cacheKey.size() || !m_cacheKey[(std::size_t)no]) return false;   // no day bars read
  const hot_member_values& c = m_cache[(std::size_t)no];
  v->volume = c.volume;
  v->amount = c.amount;
  v->change = c.change;
  return true;
}

// Collects the distinct stocks of all rows, reads their day bars in one run and fills the cache
// indexed by stock number. Returns 0 when the run was broken off; the cache then holds no entry,
// as results are copied into it only after a full run.
int CHotSectorReport::ReadIntervalValues(Calculation& scope) {
  // Every member of every row once, however many sectors hold it.
  std::vector<std::int16_t> members((std::size_t)kMaxListStocks);
  std::vector<unsigned char> seen;
  std::vector<std::int16_t> stocks;
  for (int id : m_ids) {
    const int count = Members(id, members.data());
    for (int i = 0; i < count; ++i) {
      const int no = members[(std::size_t)i];
      if (no < 0 || no >= 10000) continue;
      if ((int)seen.size() <= no) seen.resize((std::size_t)no + 1, 0);
      if (seen[(std::size_t)no]) continue;
      seen[(std::size_t)no] = 1;
      stocks.push_back((std::int16_t)no);
    }
  }
  m_cacheKey.assign(seen.size(), 0);
  m_cache.assign(seen.size(), hot_member_values{});
  if (stocks.empty()) return 1;
  // Each stock has its own slot, so calls for different stocks never write the same element. Bytes
  // are used for reached because the neighbouring bits of a vector<bool> share storage.
  std::vector<hot_member_values> fresh(stocks.size());
  std::vector<unsigned char> reached(stocks.size(), 0);
  report_day_bars_options o;
  o.adjust = 1;
  o.end = m_end;
  o.workers = ReportDayBarsWorkers();
  CProgressWnd* progress = scope.Progress();
  if (progress) progress->SetRange(0, (int)stocks.size(), 1);
  // False stops the run: a non-zero result of PeekAndPump means the user cancelled. Without a
  // progress window the run goes on to its end.
  o.poll = [progress](int done, int) {
    if (!progress) return true;
    progress->SetPos(done);
    return progress->PeekAndPump(1) == 0;
  };
  const int start = m_start, end = m_end;
  const int n = (int)stocks.size();
  auto one = [&](int i, const security_record&, const bar_record* bars, int got) {
    ComputeHotIntervalValues(bars, got, start, end, &fresh[(std::size_t)i]);
    reached[(std::size_t)i] = 1;
  };
  const int done = RunOverDayBars(stocks.data(), n, o, one);
  if (done < n) return 0;
  // A stock the callback was not called for keeps key 0, which is how IntervalValues knows it.
  for (int i = 0; i < n; ++i) {
    if (!reached[(std::size_t)i]) continue;
    m_cacheKey[(std::size_t)stocks[(std::size_t)i]] = 1;
    m_cache[(std::size_t)stocks[(std::size_t)i]] = fresh[(std::size_t)i];
  }
  if (progress) {   // then a step per sector
    progress->SetRange(0, (int)m_ids.size(), 1);
    progress->SetPos(0);
  }
  return 1;
}

// Goes row by row: members, their values, the sector's result; then the market shares, which need
// every row, and last the sort, colours and redraw. Today's values come from the quotes, those of
// an interval from the cache read beforehand.
void CHotSectorReport::Calculate(int) {
  if (m_calculating) return;   // a message that arrives while the progress window pumps waits for the next
  Calculation scope(this);
  // Being a destructor, this also runs on the cancelled return. It is declared after scope and so
  // destroyed before it, while the report still counts as calculating.
  struct cache_cleanup {   // the members' figures are kept for one calculation only
    CHotSectorReport* r;
    ~cache_cleanup() {
      r->m_cacheKey.clear();
      r->m_cache.clear();
    }
  } cacheScope{this};
  m_cacheKey.clear();
  m_cache.clear();
  const bool today = TodayMode();
  const int n = (int)m_ids.size();
  // Only an interval opens a progress window; for today Progress() is null, so the loop below
  // neither pumps messages nor can be cancelled.
  scope.Begin(n, 1, !today);
  if (!today && !ReadIntervalValues(scope)) {
    scope.TellCancelled();   // every row keeps what it showed
    return;
  }
  std::vector<std::int16_t> members((std::size_t)kMaxListStocks);
  std::vector<hot_member_values> values;
  for (int row = 0; row < n; ++row) {
    if (scope.Progress()) {
      scope.Progress()->SetText("%s...", m_names[(std::size_t)row].c_str());
      scope.Progress()->StepIt();
      if (scope.Progress()->PeekAndPump(1)) {
        scope.TellCancelled();   // the rows after it keep what they showed
        break;
      }
    }
    // count goes on to ComputeHotSectorResult as the sector's size, even if some of its stocks are
    // not found and values ends up shorter.
    const int count = Members(m_ids[(std::size_t)row], members.data());
    values.clear();
    for (int i = 0; i < count; ++i) {
      const int no = members[(std::size_t)i];
      security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
      if (!s) continue;
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      hot_member_values v;
      v.stockNumber = no;
      if (today) {
        if (q.last < 0.0001f || !(q.prev_close > 0.0001f)) {
          values.push_back(v);   // not counted
          continue;
        }
        v.volume = (float)q.volume;
        v.amount = q.amount;
        // A rise counts for at most 10.1 percent: 14.4 after 10 enters as 0.101, not 0.44. Falls
        // have no such limit, nor have the changes of an interval.
        v.change = std::min((q.last - q.prev_close) / q.prev_close, 0.101f);
      } else {
        IntervalValues(no, &v);
      }
      v.counted = true;
      v.floatShares = s->float_shares;
      // The previous close stands in for a stock that has not traded, which can happen here only
      // for an interval; in today mode such a stock was passed over above.
      v.price = q.last >= 0.0001f ? q.last : q.prev_close;
      v.totalShares = s->finance[0];
      v.profit = s->finance[26];
      v.reportMonths = s->report_months;
      values.push_back(v);
    }
    hot_sector_result& res = m_results[(std::size_t)row];
    ComputeHotSectorResult(values.data(), (int)values.size(), count, &res);
    if (Valid(res.r[8])) {
      // These four sums exist for today only; in other cases the columns show 0. A sector without
      // figures skips both branches and keeps "--- ".
      if (today && CanUsePremiumStats() && g_StockTable) {
        float sums[4];
        g_StockTable->SumStockStats(count, members.data(), sums);
        for (int k = 0; k < 4; ++k) res.r[10 + k] = sums[k];
      } else {
        for (int k = 0; k < 4; ++k) res.r[10 + k] = 0.f;
      }
    }
  }
  // After a cancel in the loop this still runs, with the total made of the rows that hold figures.
  // It has to precede Sort, as the share can be the sort column.
  ComputeHotMarketShares(&m_results);
  scope.EndBusy();
  Sort();
  ApplyColors();
  Redraw(2);
}

// The value of sector i in the sort column. kIndex leads from a column to its place in r, where
// r[2], the volume, has no column; CellText and DrawColumn hold the same table, and all three must
// agree.
float CHotSectorReport::SortKey(int i) const {
  const hot_sector_result& r = m_results[(std::size_t)i];
  static const int kIndex[13] = {0, 0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
  const int c = std::clamp(m_sortColumn, 0, 12);
  if (c == 8) {
    if (!Valid(r.r[8])) return kNo;   // a sector without data stays at the bottom
    if (r.r[8] <= 2) return 0.f;
    // Orders by the whole percentage of rising members, then by size: 7 of 20 gives 35 * 10000 +
    // 20 = 350020. Sectors of two members or fewer get 0 above, behind the larger ones but still
    // ahead of those without data.
    return r.r[8] + std::floor(r.r[9] * 100.f / r.r[8]) * 10000.f;
  }
  return r.r[kIndex[c]];
}

// Sorts ascending and reverses for descending. The names are compared as GBK bytes, which the
// UTF-8 names would not order alike.
void CHotSectorReport::Sort() {
  std::int16_t* first = rows;
  std::int16_t* last = rows + std::clamp(rowCount, 0, kGridRows);
  if (m_sortColumn == 0) {
    std::stable_sort(first, last, [&](std::int16_t a, std::int16_t b) {
      return m_gbkNames[(std::size_t)a] < m_gbkNames[(std::size_t)b];   // bytewise
    });
    if (m_descending) std::reverse(first, last);
    return;
  }
  std::stable_sort(first, last, [&](std::int16_t a, std::int16_t b) {
    const float ka = SortKey(a), kb = SortKey(b);
    if (ka != kb) return ka < kb;
    // Equal keys go by member count, and the reversal turns these round too: ties of 30 and 50
    // members stand 30, 50 ascending and 50, 30 descending.
    return m_results[(std::size_t)a].r[8] < m_results[(std::size_t)b].r[8];
  });
  if (m_descending) std::reverse(first, last);
  // Rows without a value go behind the others, which keep their order.
  std::stable_partition(first, last, [&](std::int16_t a) { return Valid(SortKey(a)); });
}

// row is a place on the sorted grid, led through rows to the sector. -10000 means no sector; 0
// would not do, being a block id.
int CHotSectorReport::SectorIdOfRow(int row) const {
  if (row < 0 || row >= rowCount) return -10000;
  const int i = rows[row];
  return i >= 0 && i < (int)m_ids.size() ? m_ids[(std::size_t)i] : -10000;
}

const hot_sector_result* CHotSectorReport::ResultOfRow(int row) const {
  if (row < 0 || row >= rowCount) return nullptr;
  const int i = rows[row];
  return i >= 0 && i < (int)m_results.size() ? &m_results[(std::size_t)i] : nullptr;
}

// Blocks are numbered here from the first user block: id 2 gives 0, ids 0 and 1 give -2 and -1,
// hence -3 for no selection. Ids from 400 on stay as they are.
int CHotSectorReport::SelectedSectorValue() const {
  const int id = SectorIdOfRow(curRow);
  if (id == -10000) return -3;
  return id < 400 ? id - 2 : id;
}

std::string CHotSectorReport::ColumnTitle(int column) const {
  if (column < 0 || column >= 13) return std::string();
  std::string t = kCaptions[column];
  // Columns 10 and 11 share one caption; the number of days put in front tells them apart.
  if (column == 10) t = std::to_string(g_GridShortPeriod) + t;
  if (column == 11) t = std::to_string(g_GridLongPeriod) + t;
  return MarkSorted(column, t);
}

std::string CHotSectorReport::WindowName() const { return kKindNames[m_kind]; }

std::string CHotSectorReport::ExportTitle(int column) const { return kCaptions[column]; }

// Unlike the base's rule, the name column gets no special treatment: it too starts descending and
// reverses on the next click.
void CHotSectorReport::ChooseSortColumn(int column) {
  if (column != m_sortColumn) {
    m_sortColumn = column;
    m_descending = 1;
  } else {
    m_descending = !m_descending;
  }
}

std::string CHotSectorReport::TitleText() const {
  std::string t = std::string("热门板块分析--") + kKindNames[m_kind] + " ";
  if (TodayMode()) t += "今日:" + FormatDateWeekday(m_start);
  else if (m_start == m_end) t += FormatDateWeekday(m_start);
  else t += "区间:" + FormatDateWeekday(m_start) + " 至 " + FormatDateWeekday(m_end);
  return t + " 点右键进行操作";
}

std::string CHotSectorReport::CellText(int row, int column) const {
  const hot_sector_result* r = ResultOfRow(row);
  if (!r) return std::string();
  // Safe as an index into m_names because ResultOfRow has already checked the same value against
  // m_results, which has the same length.
  const int i = rows[row];
  if (column == 0) return m_names[(std::size_t)i];
  if (column == 7) {
    if (!Valid(r->r[7]) || !Valid(r->r[8]) || r->r[7] < 0.0001f || !(r->r[8] > 0.0001f)) return "--- ";
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex((int)r->r[7]) : nullptr;
    // The name may fill its field without a terminating zero, so the length is bounded by the
    // field.
    return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : "--- ";
  }
  if (column == 8) {
    if (!Valid(r->r[8]) || r->r[8] < 0.0001f) return "--- ";
    return std::to_string((int)r->r[9]) + "/" + std::to_string((int)r->r[8]);
  }
  static const int kIndex[13] = {0, 0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
  if (column < 0 || column >= 13) return std::string();
  const float v = r->r[kIndex[column]];
  if (!Valid(v)) return "--- ";
  if (column == 3) return FormatAmountFloat(v);
  if (column >= 9) return Signed(v);
  return Fixed(v, 2);
}

// The sector names of kind 6 get three times the usual room: with a charWidth of 8, 120 instead of
// 40.
int CHotSectorReport::ColumnWidth(int column) const {
  const int f = column == 0 && m_kind == 6 ? 30 : kFactors[std::clamp(column, 0, 12)];
  return (int)(charWidth * f * 0.5);
}

// Goes back by as many columns as fit beside the two frozen ones. With room for 200 and columns of
// 80, firstColumn goes from 5 to 3, as the remaining 40 hold no third column.
void CHotSectorReport::PageLeft() {
  if (firstColumn == 0) return;
  const RECT d = GetDataRect();
  int room = (d.right - d.left) - numberColumnWidth - ColumnWidth(0);
  while (firstColumn > 0 && room >= ColumnWidth(firstColumn)) {
    room -= ColumnWidth(firstColumn);
    --firstColumn;
  }
  Redraw(2);
  ApplyColors();
}

void CHotSectorReport::Hide() {
  for (CWnd* w : {static_cast<CWnd*>(HScroll()), static_cast<CWnd*>(VScroll())})
    if (w) w->ShowWindow(SW_HIDE);
  HideTabs();
}

// Draws the text of CellText, so screen and export agree; only the colour is chosen here. Money
// flows and changes are coloured by sign, with no value and 0 alike in the neutral colour.
void CHotSectorReport::DrawColumn(CDC* dc, int column) {
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    const hot_sector_result* res = ResultOfRow(topRow + r);
    COLORREF colour = Colour(7);
    if (column == 0) colour = Colour(8);
    else if (res && (column == 1 || column == 2 || column >= 9)) {
      static const int kIndex[13] = {0, 0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
      const float v = res->r[kIndex[column]];
      colour = !Valid(v) ? Colour(7) : v > 0 ? Colour(5) : v < 0 ? Colour(6) : Colour(7);
    } else if (column == 3) colour = Colour(10);
    else if (column == 7 && res && Valid(res->r[7]) && res->r[7] >= 0) {
      const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex((int)res->r[7]) : nullptr;
      // The leader's name takes the colour of a block the stock belongs to, with Colour(8) passed
      // as the default.
      colour = s ? FindBlockColourOf(s, Colour(8), -1) : Colour(7);
    }
    const bool left = column == 0 || column == 7;
    DrawCellText(dc, r, column, 0, CellText(topRow + r, column).c_str(), colour, left ? 1 : 0, left, nullptr);
  }
}
