// The figures a trader checks by hand, in trading hours, against the
// simulator's own day bars and quotes: the interval, strength, history and
// hot-sector reports of the A shares and a combined index of three shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <fstream>

#include "data/bar_record.h"
#include "data/local_stock_store.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "platform/gui/property_sheet.h"
#include "grid/his_view.h"
#include "net/batch_requester.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace {

using road::RoadTest;

// Recomputes report figures from the simulator's day bars and quotes and compares them, within
// small tolerances, with what the program holds or shows. Four of the tests first go through
// OpenReport, which picks the menu item and returns once the report is filled; the hot-sector test
// waits by itself, since its averages come after the build. SimDays gives raw bars whose prices
// must be divided by Div before they are compared with a price, while percentage changes can use
// them raw because the divisor cancels. The tests that walk report rows skip those that cannot be
// worked out by hand, then demand a minimum number checked, so that skipping cannot make them pass
// empty.
class RoadFiguresTest : public RoadTest {
protected:
  // Minutes since midnight: 10 * 60 + 30 = 630, which is 10:30.
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 10 * 60 + 30; }
  // The ex-rights adjustment off: the figures are the bars as traded.
  std::string UserIniLines() const override { return "HisViewTQ=0\r\n"; }
  // Null while another kind of page is active, so the waits below can poll it until the report
  // page appears.
  CHisView* ActiveReports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  // A security the simulator does not know gives an empty list, which the callers' size and index
  // checks skip.
  std::vector<SimBar> SimDays(int market, const std::string& code) const {
    SimSecurity* s = sim->Market().Find(market, code);
    return s ? sim->Day().DayBars(*s) : std::vector<SimBar>();
  }
  double Div(int market, const std::string& code) const {
    SimSecurity* s = sim->Market().Find(market, code);
    return s ? PriceDivisor(*s) : 100.0;
  }
  // The mode picks the report to wait for: 3 interval, 2 strength, and any other value the history
  // one. A failed ASSERT here returns only from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void OpenReport(const char* item, int mode) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([](CDialog&) {});   // the download of the day bars
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", item);
    // The result is kept, not asserted at once, so that the window limit is put back before a
    // failure can leave the function.
    const bool filled = WaitFor([&] {
      CHisView* v = ActiveReports();
      if (!v || v->Mode() != mode) return false;
      CGridBase* g = mode == 3 ? (CGridBase*)v->Interval() : mode == 2 ? (CGridBase*)v->Strength() : (CGridBase*)v->History();
      const bool done = mode == 3 ? v->Interval()->Filled() && !v->Interval()->Calculating()
                        : mode == 2 ? v->Strength()->Filled() && !v->Strength()->Calculating()
                                    : v->History()->Filled() && !v->History()->Calculating();
      return done && g->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(filled) << item << " opened no filled report; the active view is " << ActiveKind()
                        << "; messages: " << (boxes.empty() ? "none" : boxes.back());
  }
};

TEST_F(RoadFiguresTest, TheIntervalFiguresAreTheDayBarsSummedByHand) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("区间涨跌幅度", 3));
  CIntervalReport* report = ActiveReports()->Interval();
  const int start = report->StartDate(), end = report->EndDate();
  // The bars of 999999 supply the market's total amount over the interval, the denominator of 市场比.
  std::vector<SimBar> sh = SimDays(1, "999999");
  double marketAmount = 0;
  for (const SimBar& b : sh)
    if (b.date >= start && b.date <= end) marketAmount += b.amount;
  int checked = 0;
  for (int i = 0; i < report->rowCount && checked < 12; ++i) {
    const int no = report->rows[i];
    const std::string code = CodeOf(no);
    security_record* rec = g_StockTable->GetStockByIndex(no);
    ASSERT_NE(rec, nullptr);
    const int market = rec->market;
    std::vector<SimBar> bars = SimDays(market, code);
    const double div = Div(market, code);
    while (!bars.empty() && bars.back().date > end) bars.pop_back();
    // Bars after the end are gone by now, so back() is the interval's last bar. The loop finds the
    // first bar on or after the start: with bars dated 3, 4, 5, 6 and a start of 5, first is 2 and
    // the starting price is the close of bar 1.
    int first = 0;
    while (first < (int)bars.size() && bars[first].date < start) ++first;
    // With first at 0 there is no earlier close to start from (an empty list lands here too); with
    // first at the end there is no bar inside the interval.
    if (first == 0 || first >= (int)bars.size()) continue;
    const double startPrice = bars[first - 1].close / div;
    double high = 0, low = 1e300, amount = 0;
    for (int k = first; k < (int)bars.size(); ++k) {
      high = std::max(high, bars[k].high / div);
      low = std::min(low, bars[k].low / div);
      amount += bars[k].amount;
    }
    const double close = bars.back().close / div;
    const interval_record* r = report->Record(no);
    ASSERT_NE(r, nullptr) << code;
    // 0.006 is just over half of 0.01, so a figure rounded to two decimals still passes.
    EXPECT_NEAR(startPrice, r->item[0].value, 0.006) << code << " 前收盘";
    EXPECT_NEAR(high, r->item[1].value, 0.006) << code << " 最高";
    EXPECT_NEAR(low, r->item[2].value, 0.006) << code << " 最低";
    EXPECT_NEAR(close, r->item[3].value, 0.006) << code << " 收盘 " << bars.back().date;
    // The percentage is in second, not in value: from 10.00 to 10.50 it is 5.
    EXPECT_NEAR((close - startPrice) * 100 / startPrice, r->item[4].second, 0.02) << code << " 涨跌幅度";
    // The tolerance grows with the amount: 50,000,000 may differ by 5,000, and small amounts by 1.
    EXPECT_NEAR(amount, r->item[7].value, std::max(1.0, amount * 1e-4)) << code << " 总金额";
    // marketAmount was summed for market 1 only, so rows of other markets have nothing to be
    // compared with.
    if (market == 1)
      EXPECT_NEAR(amount * 100 / marketAmount, r->item[8].value, 0.01) << code << " 市场比";
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST_F(RoadFiguresTest, TheStrengthFiguresAreTheDayBarsChangesByHand) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("强弱分析报表", 2));
  CStrengthReport* s = ActiveReports()->Strength();
  const std::vector<SimBar> base = SimDays(1, "999999");
  ASSERT_GT(base.size(), 61u);
  // Percentage change of the last close against the one p bars earlier: raw closes 1000 then 1050
  // with p = 1 give 5. The list must hold more than p bars.
  auto change = [](const std::vector<SimBar>& b, int p) {
    const int L = (int)b.size() - 1;
    return (b[L].close - b[L - p].close) * 100.0 / b[L - p].close;
  };
  int checked = 0;
  for (int i = 0; i < s->rowCount && checked < 12; ++i) {
    const int no = s->rows[i];
    security_record* rec = g_StockTable->GetStockByIndex(no);
    const std::vector<SimBar> bars = SimDays(rec->market, CodeOf(no));
    // The longest span, 60 days, reads index L - 60 and so needs 61 bars; 62 leaves one to spare,
    // as the check on the base does.
    if (bars.size() < 62) continue;
    const strength_record* r = s->Record(no);
    ASSERT_NE(r, nullptr);
    // The cells show the security's change less the base's.
    EXPECT_NEAR(change(bars, 1) - change(base, 1), std::stod(s->CellText(i, 2)), 0.011) << CodeOf(no) << " 今日强";
    // Column 3 + k holds the span P[k]: 3 days in column 3, up to 60 days in column 7.
    const int P[5] = {3, 5, 10, 20, 60};
    for (int k = 0; k < 5; ++k)
      EXPECT_NEAR(change(bars, P[k]) - change(base, P[k]), std::stod(s->CellText(i, 3 + k)), 0.011)
          << CodeOf(no) << " " << P[k] << "日强";
    EXPECT_NEAR(bars.back().close / Div(rec->market, CodeOf(no)), r->v[10], 0.006) << CodeOf(no) << " 收盘";
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST_F(RoadFiguresTest, TheHistoryFiguresAreTheDayBarByHand) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("历史行情报表", 1));
  CHistoryReport* h = ActiveReports()->History();
  const int date = h->ShownDate();
  int checked = 0;
  for (int i = 0; i < h->rowCount && checked < 12; ++i) {
    const int no = h->rows[i];
    security_record* rec = g_StockTable->GetStockByIndex(no);
    const std::vector<SimBar> bars = SimDays(rec->market, CodeOf(no));
    int j = -1;
    for (int k = 0; k < (int)bars.size(); ++k)
      if (bars[k].date == date) j = k;
    // Covers both -1, no bar on the report's date, and 0, a first bar without a previous close.
    if (j < 1) continue;
    const double div = Div(rec->market, CodeOf(no));
    const history_record* r = h->Record(no);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR((bars[j].close - bars[j - 1].close) * 100.0 / bars[j - 1].close, r->v[0], 0.02) << CodeOf(no);
    EXPECT_NEAR(bars[j].close / div, r->v[1], 0.006) << CodeOf(no);
    EXPECT_NEAR(bars[j].amount, r->v[3], std::max(1.0, bars[j].amount * 1e-4)) << CodeOf(no);
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

// 工具/组合品种管理 after the day data's download: a combined index of three
// shares weighted by their float shares (the first of the weightings, as the
// dialog offers it), its day file against the members' bars by hand.
TEST_F(RoadFiguresTest, ACombinedIndexFollowsItsMembersDayBars) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("历史行情报表", 1));
  // Three Shanghai shares without capital changes.
  std::vector<const SimSecurity*> members;
  const int today = sim->Day().Date();
  for (const SimSecurity& s : sim->Market().List(1)) {
    // The sum by hand uses one float share count for the whole history, which holds only for
    // shares without capital events.
    if (s.code.rfind("60", 0) != 0 || !SimCapitalEvents(s, today).empty()) continue;
    members.push_back(&s);
    if (members.size() == 3) break;
  }
  ASSERT_EQ(3u, members.size());
  std::vector<std::string> codes;
  for (const SimSecurity* m : members) codes.push_back(m->code);
  MakeCombinedIndex("HANDIDX", codes);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 5 && !OpenWindow<CPropertySheet>(); }))
      << "dialogs seen " << DialogsSeen() << ", messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_EQ(1, g_LocalStockStore->GetIndexCount());
  const local_index_record* r = nullptr;
  g_LocalStockStore->GetIndexes(&r);
  ASSERT_EQ(3, r[0].sample_count);
  // The index's day file.
  std::string path;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename().string().find("393001.day") != std::string::npos) path = e.path().string();
  ASSERT_FALSE(path.empty()) << "no day file of 393001";
  std::ifstream f(path, std::ios::binary);
  std::vector<day_file_record> days;
  day_file_record d{};
  while (f.read(reinterpret_cast<char*>(&d), sizeof d)) days.push_back(d);
  ASSERT_GT(days.size(), 20u);
  // By hand: the members' closes weighted by their float shares, scaled so
  // that the first day of the index opens at the base value.
  std::vector<std::vector<SimBar>> bars;
  std::vector<double> shares, div;
  for (const SimSecurity* m : members) {
    bars.push_back(sim->Day().DayBars(*m));
    const security_record* s = g_StockTable->FindStock(m->code.c_str(), 1);
    ASSERT_NE(s, nullptr);
    shares.push_back(s->float_shares);
    div.push_back(PriceDivisor(*m));
  }
  // Sum of price times float shares on one date: 10.00 with 100 shares and 20.00 with 50 give
  // 2000. A member without a bar that day adds nothing.
  auto weighted = [&](int date, bool open) {
    double sum = 0;
    for (std::size_t i = 0; i < bars.size(); ++i)
      for (const SimBar& b : bars[i])
        if (b.date == date) sum += (open ? b.open : b.close) / div[i] * shares[i];
    return sum;
  };
  const double base = r[0].base_value;
  // The divisor comes from the first day's opens, not its closes. If u is 2000 and the base 1000,
  // a day whose closes weigh 2100 must stand at 1050, stored in the file as 105000.
  const double u = weighted(days[0].date, true);
  for (const day_file_record& day : days) {
    const double hand = weighted(day.date, false) / u * base;
    ASSERT_NEAR(hand, day.close / 100.0, 0.02 + hand * 1e-5) << day.date;
  }
}

// 分析/热门板块分析 in trading hours: each region's average change and its
// rising members from the simulator's quotes at the clock.
TEST_F(RoadFiguresTest, TheHotSectorsAverageTheirMembersQuotes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  // A program just started has never refreshed the whole market (a test
  // before this one in the same process did).
  g_LastFullQuoteRefresh = 0;
  PickFromMenu("分析", "热门板块分析");
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 0 && v->HotSector()->BuildCount() > 0 && !v->HotSector()->Calculating();
  })) << "no hot-sector report";
  CHotSectorReport* hot = ActiveReports()->HotSector();
  // A row without a member count in r[8] is passed over, but one that has it and still lacks its
  // average in r[0] means the wait must go on. At least one complete row is needed.
  auto averaged = [&] {
    int rows = 0;
    for (int i = 0; i < hot->rowCount; ++i) {
      const hot_sector_result* r = hot->ResultOfRow(i);
      if (!r || r->r[8] == kReportNoValue) continue;
      if (r->r[0] == kReportNoValue) return false;
      ++rows;
    }
    return rows > 0;
  };
  ASSERT_TRUE(WaitFor(averaged, 4 * road::StepLimitMs())) << "the sectors' averages never came";
  int checked = 0;
  for (int i = 0; i < hot->rowCount; ++i) {
    const int id = hot->SectorIdOfRow(i);
    const hot_sector_result* r = hot->ResultOfRow(i);
    // Only rows with ids 400 to 431 that have a member count are compared.
    if (id < 400 || id > 431 || !r || r->r[8] == kReportNoValue) continue;
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int n = GetStockList(id, -1, stocks.data());
    double sum = 0;
    int counted = 0, rising = 0;
    for (int k = 0; k < n; ++k) {
      const security_record* rec = g_StockTable->GetStockByIndex(stocks[(std::size_t)k]);
      SimSecurity* s = rec ? sim->Market().Find(rec->market, std::string(rec->code, 6)) : nullptr;
      if (!s) continue;
      const SimSecurity q = sim->Day().QuoteAtClock(*s);
      // Members without a last price or a previous close stay out of both the sum and the count,
      // which also keeps the division below from a zero divisor.
      if (q.last < 0.0001 || q.prevClose <= 0.0001) continue;
      // A rise is capped at 10.1%: from 10.00 to 14.40 counts as 0.101, not 0.44. Falls are not
      // capped.
      const double change = std::min(0.101, (q.last - q.prevClose) / q.prevClose);
      sum += change;
      ++counted;
      if (change > 0.0001) ++rising;
    }
    // Must stop the test here, as the average below divides by counted.
    ASSERT_GT(counted, 0);
    // The changes were summed as fractions and r[0] is in percent, hence the factor of 100.
    EXPECT_NEAR(sum / counted * 100, r->r[0], 0.01) << id;
    EXPECT_EQ(counted, (int)r->r[8]) << id;
    EXPECT_EQ(rising, (int)r->r[9]) << id;
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

}  // namespace
