// The alerts against the quote simulator: the simulator moves one security
// of the watch list by 6 % on cue; the frame's watch-list timer brings the
// quotes, the engine logs one band break (价幅突破) and one break-price alert
// (价位上破), and both lists show them. A second security moved the same way
// but outside the watch list raises nothing.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <cstring>

#include "common/trading_time.h"
#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "net/hq_protocol.h"
#include "common/state/look_settings.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using namespace kvframe;

void TradingClock(SYSTEMTIME* out) { *out = SYSTEMTIME{2024, 1, 5, 5, 10, 0, 0, 0}; }
// The machine's clock after the close: only the server's clock says the market trades.
void EveningClock(SYSTEMTIME* out) { *out = SYSTEMTIME{2024, 1, 5, 5, 17, 30, 0, 0}; }

class AlertsEndToEnd : public FrameEnvTest {
protected:
  virtual LocalClockFn MachineClock() const { return &TradingClock; }
  // Whether the terminal takes the server's clock after the login, as the login dialog does.
  virtual bool SyncsServerClock() const { return false; }
  void SetUp() override {
    FrameEnvTest::SetUp();
    SetLocalClock(MachineClock());
    g_FrameConfig.netErrorReLogin = 0;
    SimOptions o;
    o.seed = 23;
    o.szCount = 40;
    o.shCount = 40;
    o.clockMinute = 10 * 60;   // the same 10:00 as the terminal's clock, whatever the hour of the run
    sim = std::make_unique<CQuoteSim>(o);
    // The first two Shanghai stocks: one watched, one not.
    for (const SimSecurity& s : sim->Market().List(1))
      if (!s.isIndex && s.code[0] == '6' && picked.size() < 2) picked.push_back(s);
    ASSERT_EQ(picked.size(), 2u);
    SimMove watched;
    watched.market = 1;
    watched.code = picked[0].code;
    watched.percent = 6;
    watched.after = 1;   // the first answer shows the quote as it was
    sim->Market().AddMove(watched);
    SimMove other = watched;
    other.code = picked[1].code;
    other.after = 0;
    sim->Market().AddMove(other);
    ASSERT_TRUE(sim->Start());
    WriteSimMarket(sim->Market(), true);
    g_StockTable = new CStockTable();
    ASSERT_EQ(1, g_StockTable->Load(0));
    g_HqConnection = new CHqConnection(0);
    g_HqConnection->SetTimeouts(2000, 2000);
    g_HqProtocol = new CHqProtocol();
    ASSERT_TRUE(login.Run(ui, sim->Port()));
    if (SyncsServerClock()) {
      ASSERT_TRUE(login.AskServerInfo(ui));
    }
    frame = std::make_unique<CMainFrame>();
    frame->reconnectDelayMs = [] { return 0; };
    frame->m_linkLossPauseMs = 0;
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
    ASSERT_NE(g_WarnEngine, nullptr);
  }
  void TearDown() override {
    frame.reset();
    if (g_HqConnection) g_HqConnection->Close();
    ui.Pump();
    delete g_HqConnection;
    g_HqConnection = nullptr;
    delete g_HqProtocol;
    g_HqProtocol = nullptr;
    delete g_StockTable;
    g_StockTable = nullptr;
    if (sim) sim->Stop();
    g_RadarOn = g_ConditionWarnOn = 0;
    SetDefaultWarnSettings();
    ClearWarnLogs();
    FrameEnvTest::TearDown();
  }
  // The radar (on its own list) and the condition alerts (a break price
  // 3 % up) watch the first picked stock; rounds of the frame's timer 7
  // until the scripted move raised both alerts, then a few more.
  void RaiseBothAlerts() {
    SetDefaultWarnSettings();
    ClearWarnLogs();
    // The radar watches its own list: the first picked stock only.
    g_WarnScope = 2;
    radar_code_record r{};
    std::strncpy(r.code, picked[0].code.c_str(), 6);
    r.market = 1;
    g_RadarCustomList.push_back(r);
    // The same stock as a condition stock, with a break price 3 % up.
    warn_condition_stock& c = g_ConditionStocks[0];
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.code, picked[0].code.c_str(), 6);
    c.market = 1;
    c.upperPrice = (float)(picked[0].prevClose * 1.03);
    g_ConditionStockCount = 1;
    // The random walk before the move may trade a big amount now and then;
    // that kind is not what this test looks at.
    g_RadarOptions.bigAmountOn = 0;
    g_RadarOn = 1;
    g_ConditionWarnOn = 1;
    frame->m_alertRound = frame->m_alertPos = 0;
    const int a = StockOf(0), b = StockOf(1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Rounds of timer 7 until both alerts are in, then a few more.
    // A tick whose request the connection does not take yet (the answer to
    // the last one still on its way on a loaded machine) is followed by the
    // next tick, as the frame's timer would.
    auto round = [&] {
      const int before = sim->RequestCount(1315);
      for (int tick = 0; tick < 20; ++tick) {
        frame->m_alertRound = 0;   // outside the sessions the timer stops after two rounds
        frame->SendMessage(WM_TIMER, TIMER_WATCH_LIST, 0);
        if (PumpUntil(ui, [&] { return sim->RequestCount(1315) > before; }, 1)) {
          // The answer: however long a loaded machine takes to bring it.
          PumpUntil(ui, [&] { return g_HqConnection->GetOutstanding() == 0; }, 5);
          ui.PumpFor(50);
          return true;
        }
      }
      return false;
    };
    for (int i = 0; i < 30 && !(Count(g_RadarEventLog, g_RadarEventCount, a, 3) && Count(g_ConditionEventLog, g_ConditionEventCount, a, 13)); ++i)
      ASSERT_TRUE(round());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(round());
  }

  int Count(const warn_event* log, int n, int stock, int kind) const {
    int c = 0;
    for (int i = 0; i < n; ++i) c += log[i].stock == stock && log[i].kind == kind;
    return c;
  }
  int StockOf(int k) { return g_StockTable->FindIndex(picked[(size_t)k].code.c_str(), 1); }

  std::unique_ptr<CQuoteSim> sim;
  std::vector<SimSecurity> picked;
  LoginStandIn login;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(AlertsEndToEnd, ScriptedMoveRaisesTheBandBreakAndThePriceAlertOnce) {
  RaiseBothAlerts();
  const int a = StockOf(0), b = StockOf(1);
  ui.PumpFor(100);
  EXPECT_EQ(Count(g_RadarEventLog, g_RadarEventCount, a, 3), 1);
  EXPECT_EQ(Count(g_ConditionEventLog, g_ConditionEventCount, a, 13), 1);
  EXPECT_EQ(g_ConditionEventCount, 1);
  for (int i = 0; i < g_RadarEventCount; ++i) EXPECT_NE(g_RadarEventLog[i].stock, b);
  // The logged event: the moved price, the trade of the move.
  const warn_event e = g_RadarEventLog[0];
  const float price = e.price;
  const std::uint32_t volume = e.volume;
  EXPECT_NEAR(price, picked[0].prevClose * 1.06, 0.011);
  EXPECT_EQ(volume, 3000u);
  // Both lists popped up and show the row once their timer ran.
  CWarnGPDlg* radar = g_WarnEngine->RadarList();
  CWarnGPDlg* condition = g_WarnEngine->ConditionList();
  ASSERT_NE(radar, nullptr);
  ASSERT_NE(condition, nullptr);
  radar->OnTimer();
  condition->OnTimer();
  ASSERT_EQ(radar->RowCount(), 1);
  EXPECT_EQ(radar->CellText(0, 4), "价幅突破");
  EXPECT_EQ(radar->RowImage(0), 0);   // a rise
  ASSERT_EQ(condition->RowCount(), 1);
  EXPECT_EQ(condition->CellText(0, 4), "价位上破");
  EXPECT_EQ(radar->GetWindowText(), "市场雷达[运行中]");
  // Closing a list: the frame destroys it and the engine forgets it.
  radar->OnCancel();
  ui.PumpFor(50);
  EXPECT_EQ(g_WarnEngine->RadarList(), nullptr);
}

// The machine's clock says 17:30, the simulator's day 10:00: the terminal
// follows the server's clock, so the watch list runs and the alerts rise on
// cue; both lists open over the main window with their column captions and
// the scheme's background.
class AlertsAfterHours : public AlertsEndToEnd {
protected:
  LocalClockFn MachineClock() const override { return &EveningClock; }
  bool SyncsServerClock() const override { return true; }
};

TEST_F(AlertsAfterHours, TheSimulatedDaysClockRaisesTheAlertsAndTheListsShowThem) {
  g_NetCondition = 0;   // a terminal on the quote connection alone: quiet off hours
  EXPECT_EQ(g_ServerSecondsAtSync, 10 * 3600);   // the server's clock is the simulated day's
  EXPECT_EQ(0, IsQuietOffHours());
  frame->setGeometry(100, 80, 1000, 700);
  frame->show();
  ui.PumpFor(20);
  RaiseBothAlerts();
  const int a = StockOf(0);
  EXPECT_EQ(Count(g_RadarEventLog, g_RadarEventCount, a, 3), 1);
  EXPECT_EQ(Count(g_ConditionEventLog, g_ConditionEventCount, a, 13), 1);
  RECT main;
  frame->GetWindowRect(&main);
  for (CWarnGPDlg* list : {g_WarnEngine->RadarList(), g_WarnEngine->ConditionList()}) {
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE(list->Mode());
    list->OnTimer();
    ASSERT_EQ(list->RowCount(), 1);
    // Over the main window, at its lower right.
    RECT r;
    list->GetWindowRect(&r);
    EXPECT_GE(r.left, main.left);
    EXPECT_GE(r.top, main.top);
    EXPECT_LE(r.right, main.right);
    EXPECT_LE(r.bottom, main.bottom);
    EXPECT_GT(r.left, (main.left + main.right) / 2 - 300);
    // The column captions are shown, the rows on the scheme's background.
    QTableView* view = list->List().findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->horizontalHeader();
    EXPECT_FALSE(header->isHidden());
    QAbstractItemModel* model = header->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "股票名称");
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString().toStdString(), "描述");
    const QImage shot = list->grab().toImage();
    RECT lr;
    list->List().GetWindowRect(&lr);
    const QPoint below(lr.left - r.left + 40, lr.bottom - r.top - 10);   // under the one row
    const QColor c = shot.pixelColor(below);
    EXPECT_EQ(RGB(c.red(), c.green(), c.blue()), g_Colors[0]) << below.x() << "," << below.y();
  }
}

}  // namespace
