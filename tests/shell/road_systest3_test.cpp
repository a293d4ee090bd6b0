// The figures of a trading-system test checked by hand: 功能/交易系统测试
// runs the moving-average system (5 and 20 days, fees deducted) over a year
// of day bars of a few securities, and every row's rise, total return, wins
// and losses, and every trade of 个股明细, are worked out again from the day
// bars the server sent (the local history, adjusted as the test adjusts it).
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/trading_time.h"
#include "controls/select_stock_dlg.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/systest_dlg.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using road::RoadTest;

class RoadSysTestByHandTest : public RoadTest {
public:
  // The test over four securities: the dialog's year to today with the
  // averages of 5 and 20 days, or that year to the Saturday six weeks or more
  // before today, or one week (Monday to Friday) with the averages of 1 and 2 days.
  enum period_kind { kYear, kToSaturday, kOneWeek };
  void RunAndCheck(period_kind kind);
  // OK: the test runs (the day data brought down first) and gives its four rows.
  void RunOverTheFour(CSysTestDlg* dlg) {
    OnNextDialog([](CDialog&) {});   // the day data's download
    openWindowLimitMs = 3 * road::StepLimitMs();
    ClickMiddle(&dlg->Button(IDOK));
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsRunning() && dlg->Result().rows.size() == 4; }, 3 * road::StepLimitMs()))
        << "the test gave no result; messages: " << (boxes.empty() ? "none" : boxes.back());
    openWindowLimitMs = 0;
  }
  // 加入股票: four securities of the chooser's list filtered by "0000".
  void AddFourStocks(CSysTestDlg* dlg) {
    OnNextDialog([&](CDialog& d) {
      auto* chooser = dynamic_cast<CSelectStockDlg*>(&d);
      ASSERT_NE(nullptr, chooser);
      Type("0000");
      Then([chooser] {
        for (int i = 0; i < chooser->List().GetCount() && i < 4; ++i) chooser->List().SetSel(i, TRUE);
      });
      Key(Qt::Key_Return);
    });
    ClickMiddle(&dlg->Button(CSysTestDlg::IDC_ADD));
    ASSERT_TRUE(WaitFor([&] { return dlg->Stocks().size() == 4; })) << "加入股票 added " << dlg->Stocks().size();
  }
};

struct hand_trade {
  int buyDate = 0, sellDate = 0;   // sellDate 0: still held at the end
  double ret = 0;
};
struct hand_result {
  bool unsure = false;   // a crossing too close to call in single precision
  double rise = 0, total = 0;
  int wins = 0, losses = 0;
  std::vector<int> buys, sells;   // dates of the buy and sale records
  int heldAtEnd = 0;              // 1: an end record
};

// The security's local day bars adjusted forward, as the test adjusts them,
// those dated from..to; all of them counted into *allDays.
std::vector<bar_record> AdjustedDaysBetween(const security_record* s, long from, long to, std::size_t* allDays) {
  std::vector<bar_record> all(4000);
  const int got = g_StockTable->ReadBars(s, all.data(), (int)all.size(), PeriodFromCommandIndex(5), nullptr, nullptr, 1);
  all.resize((std::size_t)std::max(got, 0));
  if (!all.empty()) g_StockTable->AdjustBars(s, all.data(), 0, (int)all.size() - 1, (int)all.size(), 1, PeriodFromCommandIndex(5));
  if (allDays) *allDays = all.size();
  std::vector<bar_record> in;
  for (const bar_record& x : all)
    if (x.date >= from && x.date <= to) in.push_back(x);
  return in;
}

// The moving average of w closes ending at bar i (undefined before w - 1).
double MaAt(const std::vector<bar_record>& b, int i, int w) {
  double s = 0;
  for (int k = i - w + 1; k <= i; ++k) s += b[(std::size_t)k].close;
  return s / w;
}

// The system's buys (short average crossing over the long one) and sales
// (the long one crossing over the short one), each trade worth 100,000 at the
// close with the fee on both sides; the figures of the return test.
hand_result TradeByHand(const std::vector<bar_record>& b, int shortN, int longN, double fee) {
  hand_result r;
  const int n = (int)b.size();
  if (n == 0) return r;
  r.rise = (b[(std::size_t)n - 1].close - b[0].close) / b[0].close;
  double cost = 0, shares = 0;
  auto close = [&](int i) {
    const double c = b[(std::size_t)i].close;
    const double ret = (shares * c * (1 - fee) - cost) / cost;
    r.total += ret;
    (ret >= 0.0001 ? r.wins : r.losses)++;
    cost = shares = 0;
  };
  for (int i = 1; i < n; ++i) {
    if (i < longN) continue;   // the long average needs longN bars, and the bar before as well
    const double d = MaAt(b, i, shortN) - MaAt(b, i, longN);
    const double dPrev = MaAt(b, i - 1, shortN) - MaAt(b, i - 1, longN);
    const double scale = std::max(1e-3, (double)b[(std::size_t)i].close);
    if (std::fabs(d) < 2e-5 * scale || std::fabs(dPrev) < 2e-5 * scale) r.unsure = true;
    const bool buy = d > 0 && dPrev <= 0, sell = d < 0 && dPrev >= 0;
    const double c = b[(std::size_t)i].close;
    if (buy && c > 0.0001) {
      cost += (1 + fee) * 100000;
      shares += 100000 / c;
      r.buys.push_back(b[(std::size_t)i].date);
    } else if (sell && cost > 1 && c > 0.0001) {
      close(i);
      r.sells.push_back(b[(std::size_t)i].date);
    }
  }
  if (cost > 1) {
    close(n - 1);
    r.heldAtEnd = 1;
  }
  return r;
}

std::string Cell(const char* f, double v) {
  char s[32];
  std::snprintf(s, sizeof s, f, v);
  return s;
}

TEST_F(RoadSysTestByHandTest, TheFiguresAndTradesAreThoseOfTheDayBars) { RunAndCheck(kYear); }

// A test period that ends on a Saturday ends with the Friday before it: the
// rise, the trades and the position at the end are those of the bars up to
// that Friday (the Monday after used to come along as the last bar).
TEST_F(RoadSysTestByHandTest, APeriodEndingOnASaturdayStopsAtItsFriday) {
  RunAndCheck(kToSaturday);
}

// A test over one week takes all its five days: the Monday's bar used to be
// left out (the size of the range was counted without its first day).
TEST_F(RoadSysTestByHandTest, AWeeksTestTakesAllItsFiveDays) { RunAndCheck(kOneWeek); }

void RoadSysTestByHandTest::RunAndCheck(period_kind kind) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "交易系统测试");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CSysTestDlg>() != nullptr; })) << "功能/交易系统测试 opened no dialog";
  CSysTestDlg* dlg = OpenWindow<CSysTestDlg>();
  ASSERT_GT(dlg->FormulaList().GetCount(), 0);
  EXPECT_EQ(0u, dlg->FormulaList().GetLBText(dlg->FormulaList().GetCurSel()).rfind("MA ", 0))
      << dlg->FormulaList().GetLBText(dlg->FormulaList().GetCurSel());
  ASSERT_NO_FATAL_FAILURE(AddFourStocks(dlg));
  // The default days: a year back from today; the parameters as shown (5, 20).
  EXPECT_EQ("5.00", dlg->Param(0).GetWindowText());
  EXPECT_EQ("20.00", dlg->Param(1).GetWindowText());
  int shortN = 5, longN = 20;
  int saturday = SimAddDays((int)dlg->EndDate().GetDate(), -45);
  while (SimWeekday(saturday) != 6) saturday = SimAddDays(saturday, -1);
  if (kind == kToSaturday) ASSERT_TRUE(dlg->EndDate().SetDate(saturday));
  if (kind == kOneWeek) {
    ASSERT_TRUE(dlg->StartDate().SetDate(SimAddDays(saturday, -5)));
    ASSERT_TRUE(dlg->EndDate().SetDate(SimAddDays(saturday, -1)));
    shortN = 1;
    longN = 2;
    dlg->Param(0).SetWindowText("1");
    dlg->Param(1).SetWindowText("2");
  }
  const long from = dlg->StartDate().GetDate(), to = dlg->EndDate().GetDate();
  ASSERT_NO_FATAL_FAILURE(RunOverTheFour(dlg));
  ASSERT_EQ(5, dlg->List().GetItemCount());

  int traded = 0, checked = 0;
  for (int row = 0; row < 4; ++row) {
    const int no = dlg->Stocks()[(std::size_t)row];
    const security_record* s = g_StockTable->GetStockByIndex(no);
    ASSERT_NE(nullptr, s);
    std::size_t allDays = 0;
    const std::vector<bar_record> bars = AdjustedDaysBetween(s, from, to, &allDays);
    ASSERT_GE(bars.size(), kind == kOneWeek ? 5u : 100u) << CodeOf(no) << ": the local history has " << allDays << " day bars, "
                                 << bars.size() << " between " << from << " and " << to;
    const double fee = SysTestFeeRate(s->code, s->market);
    const hand_result h = TradeByHand(bars, shortN, longN, fee);
    if (h.unsure) continue;
    ++checked;
    const std::string what = CodeOf(no) + " row " + std::to_string(row);
    const int trades = h.wins + h.losses;
    if (trades == 0) {
      EXPECT_EQ("--- ", dlg->List().GetItemText(row, 1)) << what;
      continue;
    }
    EXPECT_EQ(Cell("%5.1f", h.rise * 100), dlg->List().GetItemText(row, 1)) << what << " 同期涨幅";
    ++traded;
    EXPECT_EQ(Cell("%5.1f", h.total * 100), dlg->List().GetItemText(row, 2)) << what << " 总收益";
    EXPECT_EQ(Cell("  %.0f", h.wins), dlg->List().GetItemText(row, 3)) << what << " 盈利次数";
    EXPECT_EQ(Cell("  %.0f", h.losses), dlg->List().GetItemText(row, 4)) << what << " 亏损次数";
    // The trade list: the buys and the sales on the days of the crossings.
    std::vector<int> buys, sells;
    int ends = 0;
    for (const test_trade_record& t : dlg->Result().rows[(std::size_t)row].records) {
      const int date = t.year * 10000 + t.month * 100 + t.day;
      EXPECT_LE(date, to) << what << ": a trade after the last day";
      if (t.kind == 1) buys.push_back(date);
      else if (t.kind == 0) sells.push_back(date);
      else if (t.kind == -1) ++ends;
    }
    EXPECT_EQ(h.buys, buys) << what << ": the buy days";
    EXPECT_EQ(h.sells, sells) << what << ": the sale days";
    EXPECT_EQ(h.heldAtEnd, ends) << what << ": the position at the end";
  }
  EXPECT_GT(checked, 1) << "too few securities could be called by hand";
  EXPECT_GT(traded, 0) << "no security traded in a year";
}

// 功能/条件选股测试 with 创新高 (the close above the highest high of the 20
// days before): the signal days and what followed them over the statistics
// period of 20 days, worked out again from the day bars of a year.
TEST_F(RoadSysTestByHandTest, TheNewHighSignalDaysAndWhatFollowedAreThoseOfTheDayBars) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "条件选股测试");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CFormulaTestDlg>() != nullptr; })) << "功能/条件选股测试 opened no dialog";
  CFormulaTestDlg* dlg = OpenWindow<CFormulaTestDlg>();
  // The formula list: its last formula, 创新高, chosen with the keyboard.
  ClickMiddle(dlg->FormulaList().GetWidget());
  Await([] { return QApplication::activePopupWidget() != nullptr; }, "the formula list drops down");
  Key(Qt::Key_Escape);
  Key(Qt::Key_End);
  ASSERT_TRUE(WaitFor([&] { return dlg->FormulaList().GetCurSel() == dlg->FormulaList().GetCount() - 1; }));
  ASSERT_EQ(0u, dlg->FormulaList().GetLBText(dlg->FormulaList().GetCurSel()).find("创新高"));
  EXPECT_EQ("20.00", dlg->Param(0).GetWindowText());
  ASSERT_NO_FATAL_FAILURE(AddFourStocks(dlg));
  const long from = dlg->StartDate().GetDate(), to = dlg->EndDate().GetDate();
  ASSERT_NO_FATAL_FAILURE(RunOverTheFour(dlg));
  int signalled = 0;
  for (int row = 0; row < 4; ++row) {
    const int no = dlg->Stocks()[(std::size_t)row];
    const security_record* s = g_StockTable->GetStockByIndex(no);
    ASSERT_NE(nullptr, s);
    const std::vector<bar_record> b = AdjustedDaysBetween(s, from, to, nullptr);
    ASSERT_GT(b.size(), 100u);
    // The signal days: the close above the highest high of the 20 bars before
    // (of the bars there are at the start); what followed over 20 bars.
    std::vector<int> days;
    double highSum = 0, endSum = 0;
    const int n = (int)b.size();
    bool lastDay = false;
    for (int i = 1; i < n; ++i) {
      float h = b[(std::size_t)std::max(0, i - 20)].high;
      for (int k = std::max(0, i - 20); k < i; ++k) h = std::max(h, b[(std::size_t)k].high);
      if (!(b[(std::size_t)i].close > h)) continue;
      days.push_back(b[(std::size_t)i].date);
      const int m = std::min(20, n - 1 - i);
      if (m == 0) {
        lastDay = true;
        continue;
      }
      const double c = b[(std::size_t)i].close;
      float hi = b[(std::size_t)i + 1].high;
      for (int k = i + 1; k <= i + m; ++k) hi = std::max(hi, b[(std::size_t)k].high);
      highSum += (hi - c) / c;
      endSum += (b[(std::size_t)i + m].close - c) / c;
    }
    const std::string what = CodeOf(no) + " row " + std::to_string(row);
    std::vector<int> listed;
    for (const test_trade_record& t : dlg->Result().rows[(std::size_t)row].records)
      if (t.kind == 3) listed.push_back(t.year * 10000 + t.month * 100 + t.day);
    EXPECT_EQ(days, listed) << what << ": the signal days";
    if (days.empty()) {
      EXPECT_EQ("--- ", dlg->List().GetItemText(row, 1)) << what;
      continue;
    }
    ++signalled;
    EXPECT_EQ(Cell("  %.0f", (double)days.size()), dlg->List().GetItemText(row, 2)) << what << " 交易次数";
    if (lastDay) continue;   // a signal on the last day has no days after it
    EXPECT_EQ(Cell("%5.1f", highSum * 100 / days.size()), dlg->List().GetItemText(row, 3)) << what << " 平均最大涨幅";
    EXPECT_EQ(Cell("%5.1f", endSum * 100 / days.size()), dlg->List().GetItemText(row, 6)) << what << " 统计周期平均盈亏";
  }
  EXPECT_GT(signalled, 0) << "no new high in a year";
}

}  // namespace
