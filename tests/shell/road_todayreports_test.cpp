// The reports of the report analysis view on today's date in trading hours,
// right after the start: every security of the list has today's figures, not
// only those whose quotes a page happened to ask for (the reports bring the
// whole market's quotes up to date before they compute). The question about
// the local day data is answered 不下载: today's bar is the quote's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/strength_report.h"
#include "platform/core/msgbox.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace {

using road::RoadTest;

class RoadTodayReportsTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 10 * 60 + 30; }
  std::string UserIniLines() const override { return "HisViewZu=0\r\n"; }
  CHisView* ActiveReports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  // Today's bar of the simulator (close in yuan), false before the first trade.
  bool SimToday(int no, double* close) const {
    security_record* rec = g_StockTable->GetStockByIndex(no);
    if (!rec) return false;
    SimSecurity* s = sim->Market().Find(rec->market, CodeOf(no));
    if (!s) return false;
    const std::vector<SimBar> bars = sim->Day().DayBars(*s);
    if (bars.empty() || bars.back().date != sim->Day().Date()) return false;
    *close = bars.back().close / PriceDivisor(*s);
    return true;
  }
  void OpenReport(const char* item, int mode) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    // No download: today's figures come from the quotes alone.
    boxAnswers.push_back(IDNO);
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", item);
    const bool filled = WaitFor([&] {
      CHisView* v = ActiveReports();
      if (!v || v->Mode() != mode) return false;
      if (mode == 2) return v->Strength()->Filled() && !v->Strength()->Calculating() && v->Strength()->rowCount > 0;
      return v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(filled) << item << " opened no filled report; the active view is " << ActiveKind()
                        << "; messages: " << (boxes.empty() ? "none" : boxes.back());
  }
};

TEST_F(RoadTodayReportsTest, TodaysHistoryReportHasEverySecuritysCloseOfToday) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("历史行情报表", 1));
  CHistoryReport* h = ActiveReports()->History();
  ASSERT_EQ(sim->Day().Date(), h->ShownDate());
  int checked = 0, wrong = 0;
  std::string first;
  for (int i = 0; i < h->rowCount; ++i) {
    const int no = h->rows[i];
    double close = 0;
    if (!SimToday(no, &close)) continue;
    ++checked;
    const history_record* r = h->Record(no);
    if (!r || std::fabs(r->v[1] - close) > 0.006) {
      if (wrong++ == 0) first = CodeOf(no) + " shows " + h->CellText(i, 3) + ", today's close is " + std::to_string(close);
    }
  }
  EXPECT_GT(checked, h->rowCount / 2);
  EXPECT_EQ(0, wrong) << "of " << checked << " securities; the first: " << first;
}

TEST_F(RoadTodayReportsTest, TheStrengthReportEndsAtTodaysCloseForEverySecurity) {
  ASSERT_NO_FATAL_FAILURE(OpenReport("强弱分析报表", 2));
  CStrengthReport* s = ActiveReports()->Strength();
  int checked = 0, wrong = 0;
  std::string first;
  for (int i = 0; i < s->rowCount; ++i) {
    const int no = s->rows[i];
    double close = 0;
    if (!SimToday(no, &close)) continue;
    ++checked;
    const strength_record* r = s->Record(no);
    if (!r || std::fabs(r->v[10] - close) > 0.006) {
      if (wrong++ == 0) first = CodeOf(no) + " shows " + s->CellText(i, 12) + ", today's close is " + std::to_string(close);
    }
  }
  EXPECT_GT(checked, s->rowCount / 2);
  EXPECT_EQ(0, wrong) << "of " << checked << " securities; the first: " << first;
}

}  // namespace
