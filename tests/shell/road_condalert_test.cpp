// The road of a condition alert in trading hours: on the chart of a share,
// Ctrl+Y (设置条件预警) takes a break price 3 % above the previous close,
// the question whether to switch the condition alerts on is answered yes;
// the simulator's day moves the share 6 % up a few watch-list answers later,
// and the alert comes once, with that share, the moved price and the time
// of the simulated day, and 条件预警列表 lists it. The condition stock is
// in the settings file the program writes as it closes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "formula/warn_settings.h"
#include "platform/core/gbk.h"
#include "platform/core/win_types.h"
#include "platform/gui/dialog.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

constexpr const char* kAlertCode = "600005";

class RoadCondAlertTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60 + 30;   // the morning session, whatever the hour of the run
    o.clockRuns = true;
    SimMove move;
    move.market = 1;
    move.code = kAlertCode;
    move.percent = 6;
    move.after = 3;
    o.moves.push_back(move);
  }
  int Alerts(int stock, int kind) const {
    int c = 0;
    for (int i = 0; i < g_ConditionEventCount; ++i) c += g_ConditionEventLog[i].stock == stock && g_ConditionEventLog[i].kind == kind;
    return c;
  }
};

TEST_F(RoadCondAlertTest, ABreakPriceSetOnTheChartFiresOnceAndIsListedAndKept) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  OpenPageOf(kAlertCode);
  const int stock = StockNo(kAlertCode, 1);
  ASSERT_GE(stock, 0);
  const security_record* s = g_StockTable->GetStockByIndex(stock);
  ASSERT_NE(nullptr, s);
  const double prevClose = s->prev_close;
  ASSERT_GT(prevClose, 0.0);
  char upper[32];
  std::snprintf(upper, sizeof upper, "%.2f", prevClose * 1.03);
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    ClickMiddle(d.GetDlgItem(CPriceVolWarnDlg::IDC_UPPER));
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(upper);
    Then([this, &d] { ClickMiddle(d.GetDlgItem(IDOK)); });
  });
  boxAnswers.push_back(IDYES);   // 条件预警还没有打开,您是否想打开?
  Key(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return g_ConditionWarnOn == 1; })) << "the dialog " << title << "; messages "
                                                             << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ("修改价量条件预警", title);
  ASSERT_EQ(1, g_ConditionStockCount);
  EXPECT_STREQ(kAlertCode, g_ConditionStocks[0].code);
  EXPECT_NEAR(prevClose * 1.03, g_ConditionStocks[0].upperPrice, 0.006);

  // The watch list's answers bring the move; the alert comes once.
  ASSERT_TRUE(WaitFor([&] { return Alerts(stock, 13) >= 1; }, 90000))
      << "no break alert; served " << sim->Market().ServedCount(1, kAlertCode) << " times, events " << g_ConditionEventCount;
  const int served = sim->Market().ServedCount(1, kAlertCode);
  ASSERT_TRUE(WaitFor([&] { return sim->Market().ServedCount(1, kAlertCode) >= served + 3; }, 60000));
  EXPECT_EQ(1, Alerts(stock, 13));
  warn_event e{};
  for (int i = 0; i < g_ConditionEventCount; ++i)
    if (g_ConditionEventLog[i].stock == stock && g_ConditionEventLog[i].kind == 13) e = g_ConditionEventLog[i];
  EXPECT_NEAR(prevClose * 1.06, e.price, 0.011);
  // The time of the simulated day (the session's clock, not the machine's).
  const int minute = e.time.wHour * 60 + e.time.wMinute;
  EXPECT_GE(minute, 10 * 60 + 30);
  EXPECT_LE(minute, 11 * 60 + 30);

  // The list popped up with the row: name, time, price, kind.
  ASSERT_TRUE(WaitFor([&] { return g_WarnEngine->ConditionList() && g_WarnEngine->ConditionList()->RowCount() >= 1; }))
      << "the condition list did not show the alert";
  CWarnGPDlg* list = g_WarnEngine->ConditionList();
  int row = -1;
  for (int r = 0; r < list->RowCount(); ++r)
    if (list->CellText(r, 4) == "价位上破") row = r;
  ASSERT_GE(row, 0);
  char hm[8], price[16];
  std::snprintf(hm, sizeof hm, "%02d:%02d", e.time.wHour, e.time.wMinute);
  std::snprintf(price, sizeof price, "%5.2f", e.price);
  EXPECT_EQ(hm, list->CellText(row, 1));
  EXPECT_EQ(price, list->CellText(row, 2));
  char name[18] = {};
  std::memcpy(name, s->name, 17);
  EXPECT_EQ(GbkToUtf8(name), list->CellText(row, 0));

  // Closing the program writes the condition stock into col_warn3.dat.
  Frame()->SendMessage(WM_CLOSE);
  ASSERT_TRUE(WaitFor([&] { return ReadFile("Z0002/col_warn3.dat").size() >= 200 + 180 + 4 + 24; }))
      << "col_warn3.dat has " << ReadFile("Z0002/col_warn3.dat").size() << " bytes";
  const std::string file = ReadFile("Z0002/col_warn3.dat");
  std::int32_t n = 0;
  std::memcpy(&n, file.data() + 380, 4);
  EXPECT_EQ(1, n);
  EXPECT_EQ(kAlertCode, std::string(file.data() + 384, 6));
}

}  // namespace
