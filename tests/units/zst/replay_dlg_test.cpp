// The replay dialog driving an intraday chart through a page window: timer
// ticks per step at each speed, the step buttons, Enter leaving the replay
// alone, closing that keeps the speed; and the chart's own replay steps.
#include "units/zst/replay_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <vector>

#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/core/msgbox.h"
#include "platform/gui/ui_dispatcher.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "units/zst/zst_unit.h"

namespace {

// Minutes since midnight, read by TestClock at each call, so a test can move the time by assigning
// here.
int g_clock = 10 * 60 + 30;
// The first 5 is the weekday, Friday, and the second the day of the month. SetUp's 930 becomes
// 15:30.
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

// The page: relays the steps to its chart as the quote page does, ends the
// replay on the replay command and records what it got.
class Page : public CWnd {
public:
  // Steps are recorded before they are passed on, so a test sees what the dialog sent even when no
  // chart is attached.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_REPLAY_STEP) {
      steps.push_back((int)wParam);
      return chart ? chart->ProcessMsg(message, wParam, lParam) : 1;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == CReplayDlg::kReplayCommand) {
      ++replayCommands;
      // The command is a toggle: the chart is asked for its state and set to the opposite. A
      // dialog closing over a running replay therefore ends it, but the same command starts one if
      // none is running.
      if (chart) chart->ProcessMsg(UM_UNIT_SET_REPLAY, chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0) ? 0 : 1, 0);
      return 1;
    }
    if (message == UM_UNIT_NOTIFY) notified.push_back({(int)wParam, (int)lParam});
    if (message == UM_UNIT_DATE_NOTIFY) dates.push_back((int)wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CZstUnit* chart = nullptr;
  std::vector<int> steps;
  std::vector<std::pair<int, int>> notified;
  std::vector<int> dates;
  int replayCommands = 0;
};

// Joins a real page window, a chart fed from the cache and the dialog in one process. It stays
// offline, so the chart's minutes come from what MakeChart wrote.
class ReplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    // Collects the texts and answers OK at once; a real message box would wait for a user.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    SetLocalClock(&TestClock);
    // 15:30 lies after the last trading minute, 15:00, so a full day of 240 minutes can be shown.
    g_clock = 15 * 60 + 30;
    m_saved = {g_Online, g_ListDate};
    g_Online = 0;
    g_ListDate = 20240105;
    // The dialog keeps its speed in this global, so it is reset to 120 for each test.
    g_ReplaySpeed = 120;
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f)};
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    ASSERT_TRUE(m_table.Load(sz, sh));
    g_ListDate = 20240105;   // the list's header carries none
    ASSERT_EQ(1, CreateTodayCaches(1, 1));
    page.Create("page", WS_VISIBLE, RECT{0, 0, 900, 600}, nullptr);
  }
  void TearDown() override {
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    SetLocalClock(nullptr);
    SetMessageBoxBackend(nullptr);
  }
  // Today's 240 minutes cached, the chart made on the page.
  std::unique_ptr<CZstUnit> MakeChart() {
    security_record* s = m_table->FindStock("600000", 1);
    std::vector<minute_record> b(kTrendBlockMinutes);
    for (int i = 0; i < kTrendBlockMinutes; ++i) {
      b[(size_t)i].price = 10.0f + 0.01f * (float)(i % 50);
      b[(size_t)i].average = 10.0f;
      b[(size_t)i].volume = 100;
    }
    EXPECT_EQ(1, WriteTrendCache(s, b.data()));
    quote_record q{};
    q.prev_close = q.open = q.low = 10.0f;
    q.last = q.high = 10.5f;
    // Matches the sum of the cached minutes, 240 of 100 each.
    q.volume = 240 * 100;
    m_table->SetQuote(1, s->position, &q);
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    auto u = std::make_unique<CZstUnit>(&info);
    // Makes the page the receiver of the chart's minute and date notices.
    u->owner = &page;
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 500));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    page.chart = u.get();
    return u;
  }
  static CButton* Button(CDialog& d, UINT id) { return dynamic_cast<CButton*>(d.GetDlgItem(id)); }
  // Delivers the key straight to the widget and returns after it has been handled, without needing
  // focus or an event loop.
  static void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  Page page;
  std::vector<std::string> boxes;
  std::array<int, 2> m_saved{};
};

TEST_F(ReplayTest, TicksPerStepFollowTheSpeed) {
  // The count is 600 divided by the speed, rounded down: 600 / 7 gives 85. Speeds from 301 to 600
  // all come out as one tick per step.
  struct c { UINT speed; int ticks; } cases[] = {{1, 600}, {2, 300}, {7, 85}, {120, 5}, {500, 1}, {600, 1}};
  for (const c& k : cases) EXPECT_EQ(k.ticks, CReplayDlg::TicksPerStep(k.speed)) << k.speed;
}

TEST_F(ReplayTest, PlayAdvancesTheChartOneMinuteEveryStepOfTheSpeed) {
  auto chart = MakeChart();
  ASSERT_EQ(240, chart->m_minuteCount);
  for (UINT speed : {1u, 3u, 60u, 120u, 599u, 600u}) {
    ASSERT_EQ(1, chart->ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0));
    ASSERT_EQ(1, chart->m_shownCount);
    page.steps.clear();
    // Written out separately from TicksPerStep, so the timer handling is checked against the plain
    // division.
    const int per = (int)(600 / speed);
    CReplayDlg dlg(page.GetSafeHwnd());
    std::vector<int> shownAfter;
    // The hook runs while DoModal has the dialog open, so it must end the dialog itself or the
    // call would not return.
    CModalDialogHook hook([&](CDialog& d) {
      auto& r = static_cast<CReplayDlg&>(d);
      d.SetDlgItemText(CReplayDlg::IDC_SPEED, std::to_string(speed));
      Button(d, CReplayDlg::IDC_PLAY)->Click();
      EXPECT_EQ(1, r.playing);
      EXPECT_EQ(1, r.timerRunning);
      EXPECT_FALSE(d.GetDlgItem(CReplayDlg::IDC_SPEED)->IsWindowEnabled());
      EXPECT_EQ("暂停", d.GetDlgItem(CReplayDlg::IDC_PLAY)->GetWindowText());
      // Ticks are sent by hand, which makes the count exact whatever the real time.
      for (int t = 0; t < 2 * per; ++t) {
        d.SendMessage(WM_TIMER, CReplayDlg::kTimerId, 0);
        shownAfter.push_back(chart->m_shownCount);
      }
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ((size_t)(2 * per), shownAfter.size());
    // At speed 120 a step takes 5 ticks: ticks 1 to 4 still show one minute, tick 5 shows two and
    // tick 10 three.
    for (int t = 1; t <= 2 * per; ++t) EXPECT_EQ(1 + t / per, shownAfter[(size_t)t - 1]) << speed << " tick " << t;
    // The round brackets build two elements of value 4, not the list 2, 4: two steps were sent,
    // each a single minute forward.
    EXPECT_EQ(std::vector<int>(2, 4), page.steps) << speed;
    // Ends the replay by hand so that the next speed starts again from the first minute.
    chart->ProcessMsg(UM_UNIT_SET_REPLAY, 0, 0);
  }
}

TEST_F(ReplayTest, EnterLeavesTheReplayRunningAndCloseEndsIt) {
  auto chart = MakeChart();
  ASSERT_EQ(1, chart->ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0));
  bool openAfterEnter = false;
  CReplayDlg dlg(page.GetSafeHwnd());
  CModalDialogHook hook([&](CDialog& d) {
    EXPECT_EQ("120", d.GetDlgItemText(CReplayDlg::IDC_SPEED));   // the first replay of the run
    d.SetDlgItemText(CReplayDlg::IDC_SPEED, "300");
    Button(d, CReplayDlg::IDC_PLAY)->Click();
    // Enter is tried on three ways: as a key in the speed field, as a key on the dialog and as the
    // IDOK command. None may close the dialog or send the replay command.
    Key(static_cast<CQtCtrl*>(d.GetDlgItem(CReplayDlg::IDC_SPEED))->GetWidget(), Qt::Key_Return);
    Key(&d, Qt::Key_Return);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    openAfterEnter = d.isVisible();
    EXPECT_EQ(0, page.replayCommands);
    EXPECT_EQ(1, chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
    EXPECT_EQ(1, static_cast<CReplayDlg&>(d).playing);
    // Closing sends the page its replay command, and since the chart is replaying the toggle turns
    // it off and all 240 minutes show again.
    Button(d, IDCANCEL)->Click();   // 关闭
  });
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_TRUE(openAfterEnter);
  EXPECT_EQ(1, page.replayCommands);
  EXPECT_EQ(0, chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
  EXPECT_EQ(240, chart->m_shownCount);
  EXPECT_EQ(300u, g_ReplaySpeed);
  // The next replay opens paused with the last speed.
  CReplayDlg next(page.GetSafeHwnd());
  CModalDialogHook hook2([&](CDialog& d) {
    EXPECT_EQ("300", d.GetDlgItemText(CReplayDlg::IDC_SPEED));
    EXPECT_EQ(BST_UNCHECKED, Button(d, CReplayDlg::IDC_PLAY)->GetCheck());
    EXPECT_TRUE(d.GetDlgItem(CReplayDlg::IDC_SPEED)->IsWindowEnabled());
    // WM_CLOSE must end the dialog by the same route as the button, which the second replay
    // command proves.
    d.SendMessage(WM_CLOSE, 0, 0);
  });
  next.DoModal();
  EXPECT_EQ(2, page.replayCommands);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReplayTest, AKeptSpeedOutOfRangeShowsAsTheDefault) {
  // One below the range, one above it and one far above. The constructor alone sets the value, so
  // the dialog need not be opened.
  for (UINT kept : {0u, 601u, 100000u}) {
    g_ReplaySpeed = kept;
    CReplayDlg d(page.GetSafeHwnd());
    EXPECT_EQ(120u, d.speed) << kept;
  }
}

TEST_F(ReplayTest, ARefusedSpeedKeepsThePlayState) {
  CReplayDlg dlg(page.GetSafeHwnd());
  CModalDialogHook hook([&](CDialog& d) {
    // 601 is one above the limit. The refusal must leave no trace of playing: no timer, the flag
    // still 0 and the button unchecked again.
    d.SetDlgItemText(CReplayDlg::IDC_SPEED, "601");
    Button(d, CReplayDlg::IDC_PLAY)->Click();
    EXPECT_EQ(0, static_cast<CReplayDlg&>(d).playing);
    EXPECT_EQ(0, static_cast<CReplayDlg&>(d).timerRunning);
    EXPECT_EQ(BST_UNCHECKED, Button(d, CReplayDlg::IDC_PLAY)->GetCheck());
    // A valid speed is put back before the dialog ends, so the single message counted below comes
    // from the click.
    d.SetDlgItemText(CReplayDlg::IDC_SPEED, "60");
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(DdvIntRangeMessage(1, 600), boxes[0]);
}

TEST_F(ReplayTest, StepButtonsSendTheirSteps) {
  auto chart = MakeChart();
  CReplayDlg dlg(page.GetSafeHwnd());
  std::vector<int> shown;
  CModalDialogHook hook([&](CDialog& d) {
    // The order visits both ends: last, back, first, forward, back, back. Back and forward move
    // ten minutes, so 240 becomes 230 and 1 becomes 11, and the final back finds the chart already
    // on minute 1.
    for (UINT id : {CReplayDlg::IDC_LAST, CReplayDlg::IDC_BACK, CReplayDlg::IDC_FIRST, CReplayDlg::IDC_FORWARD,
                    CReplayDlg::IDC_BACK, CReplayDlg::IDC_BACK}) {
      Button(d, id)->Click();
      shown.push_back(chart->m_shownCount);
    }
    d.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  // As step codes, 0 is the first minute, 1 ten back, 2 ten forward and 3 the last; the timer's
  // single minute is 4.
  EXPECT_EQ((std::vector<int>{3, 1, 0, 2, 1, 1}), page.steps);
  // The first step begins the replay; back stops at the first minute.
  EXPECT_EQ((std::vector<int>{240, 230, 1, 11, 1, 1}), shown);
}

TEST_F(ReplayTest, ChartStepsStopAtBothEndsAndTellTheReplayedMinute) {
  auto chart = MakeChart();
  // The chart was not replaying, so this step first sets it to minute 1 and then advances, giving
  // 2.
  EXPECT_EQ(1, chart->ProcessMsg(UM_REPLAY_STEP, 4, 0));   // begins the replay
  EXPECT_EQ(1, chart->m_replayOn);
  EXPECT_EQ(2, chart->m_shownCount);
  chart->ProcessMsg(UM_REPLAY_STEP, 1, 0);
  EXPECT_EQ(1, chart->m_shownCount);
  // Placed five minutes from the end so that a step of ten has to be cut at 240.
  chart->m_shownCount = 235;
  chart->ProcessMsg(UM_REPLAY_STEP, 2, 0);
  EXPECT_EQ(240, chart->m_shownCount);
  chart->ProcessMsg(UM_REPLAY_STEP, 4, 0);
  EXPECT_EQ(240, chart->m_shownCount);
  // A code without a meaning changes nothing, not even the shown count.
  chart->ProcessMsg(UM_REPLAY_STEP, 9, 0);
  EXPECT_EQ(240, chart->m_shownCount);
  ASSERT_FALSE(page.notified.empty());
  EXPECT_EQ(2, page.notified.back().first);
  // m_shownCount is a count and m_today is indexed from 0, so the minute replayed at 240 is
  // element 239.
  EXPECT_EQ(chart->m_today[239].minute, page.notified.back().second);
  EXPECT_EQ(15 * 60, page.notified.back().second);
  chart->ProcessMsg(UM_REPLAY_STEP, 0, 0);
  EXPECT_EQ(9 * 60 + 31, page.notified.back().second);
  EXPECT_EQ(1, chart->ProcessMsg(UM_UNIT_SET_REPLAY, 0, 0));
  EXPECT_EQ(240, chart->m_shownCount);
}

TEST_F(ReplayTest, ThePageRunsOneDialogAndEnterNeverOpensASecond) {
  MakeChart();   // today's minutes cached and the quote set
  // The chart made above is destroyed at once because nobody holds it, so the page's pointer to it
  // must be cleared.
  page.chart = nullptr;
  // The page builder can make the chart only after its unit type is registered.
  RegisterZstUnits();
  const std::string savedCode = g_CurrentCode;
  const int savedMarket = g_CurrentMarket;
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  auto view = std::make_unique<CComView>();
  view->Create("组合图", WS_CHILD, RECT{0, 0, 1000, 600}, nullptr, 1);
  SetRect(&view->pageRect, 0, 0, 1000, 600);
  view->SetPageCode(0x10101, 0, 0);
  view->BuildPage(0);
  ASSERT_EQ(ZST_UNIT, view->table.unitTypes[0]);
  auto* chart = dynamic_cast<CZstUnit*>(view->table.units[0]);
  ASSERT_NE(nullptr, chart);
  ASSERT_EQ(240, chart->m_minuteCount);
  const auto savedHook = PageServices().runReplayDialog;
  // Connects the page to the real dialog, and the old handler is put back at the end.
  PageServices().runReplayDialog = [](HWND p) { RunReplayDialog(p); };
  int opened = 0, shownAfterTicks = 0, replayingAfterEnter = 0;
  CModalDialogHook hook([&](CDialog& d) {
    // The hook also runs for a second dialog. Ending that one at once keeps the test from hanging,
    // and the count in opened then reports it.
    if (++opened > 1) {   // a nested dialog: end it at once
      d.EndDialog(IDCANCEL);
      return;
    }
    EXPECT_EQ(1, chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
    EXPECT_EQ(1, chart->m_shownCount);
    Button(d, CReplayDlg::IDC_PLAY)->Click();   // speed 120: one step every 5 ticks
    // 25 ticks at 5 a step are five steps, so minute 1 becomes minute 6.
    for (int t = 0; t < 25; ++t) d.SendMessage(WM_TIMER, CReplayDlg::kTimerId, 0);
    shownAfterTicks = chart->m_shownCount;
    for (int k = 0; k < 2; ++k) {
      Key(&d, Qt::Key_Return);
      d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    replayingAfterEnter = (int)chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0);
    Button(d, IDCANCEL)->Click();
  });
  // Starts the replay and opens the dialog. It returns after the dialog has closed, so the checks
  // below see the state left behind.
  view->OnPageCommand(CReplayDlg::kReplayCommand);
  EXPECT_EQ(1, opened);
  EXPECT_EQ(6, shownAfterTicks);
  EXPECT_EQ(1, replayingAfterEnter);
  EXPECT_EQ(0, chart->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));   // Close ended it
  EXPECT_EQ(240, chart->m_shownCount);
  PageServices().runReplayDialog = savedHook;
  view.reset();
  g_CurrentCode = savedCode;
  g_CurrentMarket = savedMarket;
}

TEST_F(ReplayTest, AMultiDayReplayBeginsOnTheOldestDayAndTellsEachNewDay) {
  // The settings are shared by all charts, so a copy is kept and written back at the end. They are
  // changed before MakeChart because the chart takes the number of days from them.
  zst_settings& cfg = ZstSettings();
  const zst_settings saved = cfg;
  cfg.multiDayOn = 1;
  cfg.multiDayCount = 3;   // today and two days before
  security_record* s = m_table->FindStock("600000", 1);
  std::vector<minute_record> b(kTrendBlockMinutes);
  for (int i = 0; i < kTrendBlockMinutes; ++i) {
    // The day's two sessions: 571 is 9:31 and 690 is 11:30, then 781 is 13:01 and 900 is 15:00.
    b[(size_t)i].minute = (std::int16_t)(i < 120 ? 571 + i : 781 + (i - 120));
    b[(size_t)i].price = b[(size_t)i].average = 10.0f;
    b[(size_t)i].volume = 100;
  }
  const int d1 = PrevTradeDay(g_ListDate), d0 = PrevTradeDay(d1);
  ASSERT_EQ(1, WriteHistTrendCache(s, d1, 10000, b.data()));
  ASSERT_EQ(1, WriteHistTrendCache(s, d0, 10000, b.data()));
  auto chart = MakeChart();
  ASSERT_EQ(1, chart->m_multiDay);
  // m_dayCount leaves out today, so a setting of 3 gives 2, and m_earlierDate starts with the
  // oldest day.
  ASSERT_EQ(2, chart->m_dayCount);
  ASSERT_EQ(240, chart->m_dayMinutes);
  ASSERT_EQ(d0, chart->m_earlierDate[0]);
  ASSERT_EQ(1, chart->ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0));
  // Earlier days count downwards from today's minute 1: the day before covers -239 to 0 and the
  // oldest day -479 to -240. 1 - 480 is therefore the oldest day's first minute.
  EXPECT_EQ(1 - 2 * 240, chart->m_shownCount);   // the first minute of the oldest day
  chart->ProcessMsg(UM_REPLAY_STEP, 4, 0);
  EXPECT_EQ((std::vector<int>{d0}), page.dates);   // the step began on that day's first minute
  EXPECT_EQ(9 * 60 + 32, page.notified.back().second);
  // One step from -240 crosses into the next day at -239, so a date notice and the minute 9:31 are
  // expected.
  chart->m_shownCount = 0 - 240;   // the last minute of the oldest day
  page.dates.clear();
  chart->ProcessMsg(UM_REPLAY_STEP, 4, 0);
  EXPECT_EQ((std::vector<int>{d1}), page.dates);
  EXPECT_EQ(9 * 60 + 31, page.notified.back().second);
  page.dates.clear();
  // A jump to the end goes from -239 straight to 240.
  chart->ProcessMsg(UM_REPLAY_STEP, 3, 0);
  EXPECT_EQ(240, chart->m_shownCount);
  // Standing on a day's first minute tells that day again; then the new one.
  EXPECT_EQ((std::vector<int>{d1, g_ListDate}), page.dates);
  EXPECT_EQ(15 * 60, page.notified.back().second);
  page.dates.clear();
  chart->ProcessMsg(UM_REPLAY_STEP, 0, 0);
  EXPECT_EQ(1 - 2 * 240, chart->m_shownCount);
  EXPECT_EQ((std::vector<int>{d0}), page.dates);
  chart->ProcessMsg(UM_REPLAY_STEP, 1, 0);   // back from the first minute stays there
  EXPECT_EQ(1 - 2 * 240, chart->m_shownCount);
  cfg = saved;
}

// The unit has neither a security nor minutes, so there is nothing to start on: the message
// returns 0 and the replay flag stays off.
TEST_F(ReplayTest, ReplayWithoutMinutesIsRefused) {
  unit_create_info info{};
  info.unitType = ZST_UNIT;
  CZstUnit u(&info);
  EXPECT_EQ(0, u.ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0));
  EXPECT_EQ(0, u.m_replayOn);
}

}  // namespace
