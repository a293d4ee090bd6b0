// The history-day window opened from the analysis chart: Enter on a day bar
// opens it on that day with its intraday chart, PageUp / PageDown step
// through the chart's day bars, the table tab keeps its place with a notice
// while its unit is not in this terminal, the keypad '+' cycles the tabs,
// other periods are refused, and the picture export writes the file before
// asking to open it through the desktop opener; against the simulator the
// trade and minute tabs show that day as it traded and export its trades.
#include "units/fxt/his_day_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <array>
#include <functional>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/units/fxt/chart_market.h"
#include "controls/switch_ex.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/period_stat_unit.h"
#include "pages/unit_factory.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fsb_unit.h"
#include "units/zst/mmp_unit.h"
#include "units/zst/zst_unit.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include <fstream>
#include <sstream>

namespace {

// The page of the chart: relays the window's day steps (5097) to it.
class ChartPage : public CWnd {
public:
  // Not owned: MakeChart points it at the chart held by the test body, so day steps may only be
  // sent while that chart lives. While it is null, the step message is answered with 0.
  CFxtUnit* chart = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CHistoryDayDlg::kStepDay) return chart ? chart->ProcessMsg(message, wParam, lParam) : 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A global that outlives each test, so a test reading it clears it first.
std::vector<std::string> g_launched;
// Takes the place of the process launcher: it starts nothing, appends every argument to g_launched
// and returns a made-up process number. A file to be opened can then be checked as the last
// element.
long FakeLaunch(const std::vector<std::string>& argv, const std::string&) {
  for (const auto& a : argv) g_launched.push_back(a);
  return 4242;
}

// Runs the window offline against a chart built from ChartMarket. Message boxes are answered with
// OK and their texts kept in order in shown, so a test can check both which notice came and that
// none did.
class HistoryDayWnd : public ::testing::Test {
protected:
  void SetUp() override {
    g_Online = 0;
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = RGB(128, 0, 0);
    g_Colors[5] = RGB(255, 255, 255);
    g_Colors[9] = RGB(200, 200, 200);
    // Follows the colour assignments so that the drawing objects are rebuilt with the colours just
    // set and not with those of an earlier test.
    g_DrawKit.RebuildSchemeObjects();
    // The last tab is remembered in a global and the tab cycling test leaves it at 1; without this
    // reset the later tests would open on another tab.
    g_HistoryDayTab = 0;
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
  }
  // The backend set in SetUp captures this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { SetMessageBoxBackend(nullptr); }
  // Builds a chart ready for keys and clicks: size, stock and period come first, then the request
  // for the bars, and the layout last because it works on the loaded bars. The default period 4 is
  // the day chart; the refusal test passes 5. The caller owns the result, and page.chart points at
  // the newest one.
  std::unique_ptr<CFxtUnit> MakeChart(int period = 4) {
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.owner = &page;
    auto c = std::make_unique<CFxtUnit>(&info);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(period, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    c->LayoutWindows();
    c->LayoutBars(1, 0);
    page.chart = c.get();
    return c;
  }
  kvtest::ChartMarket market{300};
  ChartPage page;
  std::vector<std::string> shown;
};

TEST_F(HistoryDayWnd, EnterOnADayBarOpensTheWindowOfThatDayAndPagesThroughTheDays) {
  auto c = MakeChart();
  // Moving left twice leaves a newer bar to the right of the key bar, which the PageDown check on
  // bar + 1 needs.
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  const int bar = c->m_keyBar;
  const int day = c->Bars()[bar].date;
  int opened = 0, first = 0, afterUp = 0, afterDown = 0, afterEnd = 0;
  int type0 = -1, missing = 0, tabs = 0;
  std::string caption;
  // The callback runs while the Enter message below is still being handled, so everything it
  // stores is ready once ProcessMsg returns. A failed ASSERT in it leaves only the callback, not
  // the test.
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    ++opened;
    first = w.date;
    caption = w.Caption();
    type0 = w.UnitTypeAt(0);
    missing = w.TableMissing();
    tabs = w.TabBar() ? w.TabBar()->GetItemCount() : 0;
    EXPECT_NE(nullptr, w.UnitAt(0));
    EXPECT_EQ(w.UnitAt(0)->date, day);
    // The window draws its chart and the table's notice.
    QImage picture;
    ASSERT_TRUE(w.SnapshotImage(&picture));
    // Samples every third pixel in both directions; more than three different colours means that
    // something was drawn over the plain background.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
      for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    // 0 steps to the older day and 1 to the newer one. From the opening bar the steps go to bar -
    // 1, back to bar, then to bar + 1, which is why two forward steps come before afterDown is
    // read.
    w.StepDay(0);
    afterUp = w.date;
    EXPECT_EQ(w.UnitAt(0)->date, afterUp);
    w.StepDay(1);
    w.StepDay(1);
    afterDown = w.date;
    // The newest bar: no further day, nothing changes.
    for (int i = 0; i < 5; ++i) w.StepDay(1);
    afterEnd = w.date;
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1), 1);
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(first, day);
  EXPECT_EQ(type0, ZST_UNIT);
  EXPECT_EQ(missing, 1);   // no trade list made by this test's factory: a notice in its place
  EXPECT_EQ(tabs, 4);
  EXPECT_NE(caption.find("浦发银行(600000)"), std::string::npos);
  char ymd[32];
  // Splits the yyyymmdd number: 20240105 gives 2024, then 1 and 5, padded to 2024年01月05日.
  std::snprintf(ymd, sizeof ymd, "%04d年%02d月%02d日", day / 10000, day / 100 % 100, day % 100);
  EXPECT_NE(caption.find(ymd), std::string::npos);
  EXPECT_NE(caption.find("PageUp/Down:前后日"), std::string::npos);
  // The window finds its neighbours through the chart's own bars, so the expected days are the
  // adjacent bars and not the adjacent calendar dates.
  EXPECT_EQ(afterUp, c->Bars()[bar - 1].date);
  EXPECT_EQ(afterDown, c->Bars()[bar + 1].date);
  EXPECT_EQ(afterEnd, c->Bars()[c->BarCount() - 1].date);
}

// The caption ends with the product mark unless the start-up option hides it.
TEST_F(HistoryDayWnd, TheProductMarkOfTheCaptionFollowsItsOption) {
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  // Opens the window once for each value, with a fresh hook in each round, because the caption is
  // read from a newly opened window.
  for (int hide : {0, 1}) {
    g_HideProductMark = hide;
    std::string caption;
    CModalDialogHook hook([&](CDialog& d) {
      caption = static_cast<CHistoryDayDlg&>(d).Caption();
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1), 1);
    ASSERT_FALSE(caption.empty());
    // The space after 前后日 stays when the mark is hidden, so the expected ending has a trailing
    // blank in that case.
    const std::string end = "PageUp/Down:前后日 " + std::string(hide ? "" : "苇航(R)");
    // The min keeps the start position from wrapping below zero when the caption is shorter than
    // the expected ending; the whole caption is then compared and the check fails normally.
    EXPECT_EQ(caption.substr(caption.size() - std::min(caption.size(), end.size())), end) << caption;
  }
  g_HideProductMark = 0;
}

// A double click on a candle opens the window of that candle's day.
TEST_F(HistoryDayWnd, ADoubleClickOnACandleOpensItsDay) {
  auto c = MakeChart();
  // Paints once before any bar position is read, so the click coordinates belong to the layout as
  // drawn.
  c->ProcessMsg(WM_PAINT, 0, 0);
  const int bar = c->m_lastShown - 10;
  const int x = c->m_barX[bar];
  // Halfway between the heights of the day's high and low, so the point lies within the candle's
  // span whatever its open and close are.
  const int y = (c->ValueToY(0, c->Bars()[bar].high, 0) + c->ValueToY(0, c->Bars()[bar].low, 0)) / 2;
  std::vector<int> days;
  CModalDialogHook hook([&](CDialog& d) {
    days.push_back(static_cast<CHistoryDayDlg&>(d).date);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c->OnLButtonDblClk(nullptr, x, y);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0], c->Bars()[bar].date);
  EXPECT_TRUE(shown.empty());
}

// The splitter sets the side column's width for every page, within 178..300.
TEST_F(HistoryDayWnd, TheSplitterStopsAtItsBoundsAndSetsTheSideColumn) {
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  // The width is shared by all pages, so it is kept here and put back at the end; 188 gives the
  // drags a known start inside the bounds.
  const int kept = g_FixedWidth;
  g_FixedWidth = 188;
  std::vector<int> widths;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    RECT rc;
    w.GetClientRect(&rc);
    for (int to : {10, (int)rc.right - 50, (int)rc.right - 250}) {
      // Worked out anew for each drag because the splitter has moved: it starts at right - 188,
      // then stands at right - 300, then at right - 178. A press elsewhere would not take hold of
      // it.
      const int line = (int)rc.right - g_FixedWidth;
      w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(line, 100));
      w.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 100));
      w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 100));
      widths.push_back(g_FixedWidth);
      EXPECT_EQ(w.TableRect().left, rc.right - g_FixedWidth);
    }
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  // A drag to x = 10 asks for nearly the full width and stops at 300; one to right - 50 asks for
  // 50 and stops at 178; one to right - 250 lies within the bounds and gives exactly 250.
  EXPECT_EQ(widths, (std::vector<int>{300, 178, 250}));
  g_FixedWidth = kept;
}

// The day bar of the day still trading shows today's live chart; past days their date.
TEST_F(HistoryDayWnd, TheDayStillTradingIsTodaysLiveChart) {
  const int keptList = g_ListDate;
  const int keptServer = g_ClockSync.server_date;
  // With no server date the list date decides which day is still trading. A unit date of 0 stands
  // for the live chart, and a day of 0 gives 0 as well.
  g_ClockSync.server_date = 0;
  g_ListDate = 20240105;
  struct Case {
    int day, unitDate;
  } cases[] = {{20240105, 0}, {20240104, 20240104}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CHistoryDayDlg::UnitDateOf(c.day), c.unitDate) << c.day;
  // Once the server date is set it takes precedence over the list date: 20240105, live in the
  // cases above, is now a past day, and 20240108 is the live one.
  g_ClockSync.server_date = 20240108;
  EXPECT_EQ(CHistoryDayDlg::UnitDateOf(20240105), 20240105);
  EXPECT_EQ(CHistoryDayDlg::UnitDateOf(20240108), 0);
  g_ClockSync.server_date = keptServer;
  g_ListDate = keptList;
}

TEST_F(HistoryDayWnd, OtherPeriodsAreRefusedWithTheNotice) {
  auto c = MakeChart(5);
  // No window is expected; should one open, the hook closes it at once and its count shows it.
  CModalDialogHook hook([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); });
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(hook.Count(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "只能在日线上使用历史同步回忆功能!");
}

TEST_F(HistoryDayWnd, TheKeypadPlusCyclesTheTabsAndTheNextWindowOpensOnTheLastTab) {
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  std::vector<int> seen;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    // The opening tab is recorded before any key, so seen holds six entries for five presses: 0,
    // then 1, 2, 3, back to 0, and 1.
    seen.push_back(w.Tab());
    for (int i = 0; i < 5; ++i) {
      w.SendMessage(WM_KEYUP, VK_ADD, 0);
      seen.push_back(w.Tab());
    }
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  // Message 1142 opens the same window as Enter on the key bar.
  c->ProcessMsg(1142, 1, 0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(g_HistoryDayTab, 1);
  seen.clear();
  // The same hook serves the second window. Its first entry is read before any '+', so it shows
  // the tab kept in g_HistoryDayTab.
  c->ProcessMsg(1142, 1, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], 1);
}

// 最近N日 in the day's window (5071..5079, Alt+2..Alt+0) shows N days: the
// chosen day and the N - 1 before it; 当日分时图 (5070) one again.
TEST_F(HistoryDayWnd, ItsMultiDayCommandsShowTheirDays) {
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  std::vector<std::pair<int, int>> seen;
  CModalDialogHook hook([&](CDialog& d) {
    // The day count is the command less 5069: 5072 gives 3, 5079 gives 10 and 5071 gives 2. 5070
    // comes last, which checks the switch back and leaves the shared settings at one day.
    for (UINT id : {5072u, 5079u, 5071u, 5070u}) {
      d.SendMessage(WM_COMMAND, id, 0);
      seen.emplace_back(ZstSettings().histMultiDayOn, ZstSettings().histMultiDayCount);
    }
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c->ProcessMsg(1142, 1, 0);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {1, 10}, {1, 2}, {0, 1}}));
}

TEST_F(HistoryDayWnd, ThePictureExportIsWrittenBeforeTheQuestionAndOpensThroughTheDesktopOpener) {
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  const std::string path = g_HomePath + "day.bmp";
  std::string suggested;
  bool wholeAtQuestion = false;
  // Replaces the export dialog: kind 2 chooses the picture and the path is fixed, while the
  // suggested name is kept for the check below.
  PageServices().runExportDialog = [&](const std::string& s, int* kind, std::string* p) {
    suggested = s;
    *kind = 2;
    *p = path;
    return IDOK;
  };
  // Replaces the backend from SetUp so that the file can be loaded at the very moment the question
  // is asked. A missing or half-written picture gives a null QImage. The OK answer then leads to
  // the launcher.
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    shown.push_back(t);
    if (t == "导出成功,是否打开此文件?") wholeAtQuestion = !QImage(QString::fromStdString(path)).isNull();
    return IDOK;
  });
  g_launched.clear();
  SetProcessLauncher(&FakeLaunch);
  int day = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    day = w.date;
    w.SendMessage(WM_COMMAND, CHistoryDayDlg::kExport, 0);
    // Text from a table that is not the trade list: refused.
    PageServices().runExportDialog = [&](const std::string&, int* kind, std::string* p) {
      *kind = 0;
      *p = path + ".txt";
      return IDOK;
    };
    w.SendMessage(WM_COMMAND, CHistoryDayDlg::kExport, 0);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  // The launcher and the dialog callback are globals, and the callback refers to locals of this
  // test, so both are cleared before the test ends.
  SetProcessLauncher(nullptr);
  PageServices().runExportDialog = nullptr;
  EXPECT_EQ(suggested, std::to_string(day) + "-600000");
  EXPECT_TRUE(wholeAtQuestion);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], "导出成功,是否打开此文件?");
  EXPECT_EQ(shown[1], "仅分时成交明细能导出文本数据!");
  ASSERT_FALSE(g_launched.empty());
  // The file to open is the last argument, whatever opener command stands before it.
  EXPECT_EQ(g_launched.back(), path);
  EXPECT_FALSE(std::filesystem::exists(path + ".txt"));
}

// The trade list and the per-minute trades made by the unit factory fill
// their tabs for the window's day; the trade list gets the day's previous
// close; PageUp moves both to the day before; the bid/ask detail likewise,
// coloured against the day's previous close.
TEST_F(HistoryDayWnd, TheTradeAndMinuteTabsShowTheWindowsDayAndFollowPageUp) {
  // The creators must be registered before the window opens; without them the table tabs show only
  // the notice. They are removed again after the window closes because other tests count on the
  // notice.
  RegisterUnitCreator(TICK_UNIT, &CreateTickUnit);
  RegisterUnitCreator(FSB_UNIT, &CreateFsbUnit);
  RegisterUnitCreator(MMP_UNIT, &CreateMmpUnit);
  // Starts at -1, which no close price can be, so the last check can tell whether the callback was
  // ever called.
  float handed = -1;
  g_HistoryDayTickPrevClose = [&](CUnit* u, float p) {
    handed = p;
    static_cast<CTickUnit*>(u)->pastPrevClose = p;
  };
  auto c = MakeChart();
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c->ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  const int bar = c->m_keyBar;
  // The -1 defaults match no real value, so a tab that made no unit fails the checks. For the
  // per-minute trades the closes stay at -1 and are not checked.
  struct Seen {
    int type = -1, missing = -1, date = 0, dateAfterUp = 0;
    float prevClose = -1, prevCloseAfterUp = -1;
  } tick, fsb, mmp;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    const int day = w.date;
    // Each round selects one tab, records its unit, steps a day back and records again. The step
    // forward at the end returns to the opening day, so each tab starts from the same date.
    for (auto [t, seen] : {std::pair{0, &tick}, std::pair{1, &fsb}, std::pair{2, &mmp}}) {
      w.SendMessage(WM_COMMAND, CHistoryDayDlg::kFirstTabCommand + t, 0);
      seen->type = w.UnitTypeAt(1);
      seen->missing = w.TableMissing();
      if (CUnit* u = w.UnitAt(1)) {
        seen->date = u->date;
        if (auto* tu = dynamic_cast<CTickUnit*>(u)) seen->prevClose = tu->pastPrevClose;
        if (auto* mu = dynamic_cast<CMmpUnit*>(u)) seen->prevClose = mu->quote.prev_close;
      }
      w.StepDay(0);
      if (CUnit* u = w.UnitAt(1)) {
        seen->dateAfterUp = u->date;
        if (auto* tu = dynamic_cast<CTickUnit*>(u)) seen->prevCloseAfterUp = tu->pastPrevClose;
        if (auto* mu = dynamic_cast<CMmpUnit*>(u)) seen->prevCloseAfterUp = mu->quote.prev_close;
      }
      w.StepDay(1);
      EXPECT_EQ(w.date, day);
    }
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c->ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  RegisterUnitCreator(TICK_UNIT, nullptr);
  RegisterUnitCreator(FSB_UNIT, nullptr);
  RegisterUnitCreator(MMP_UNIT, nullptr);
  g_HistoryDayTickPrevClose = nullptr;
  ASSERT_EQ(hook.Count(), 1);
  const int day = c->Bars()[bar].date, before = c->Bars()[bar - 1].date;
  EXPECT_EQ(tick.type, TICK_UNIT);
  EXPECT_EQ(tick.missing, 0);
  EXPECT_EQ(tick.date, day);
  EXPECT_EQ(tick.dateAfterUp, before);
  // A day's previous close is the close of the bar before it: bar - 1 for the opening day and bar
  // - 2 after PageUp. The key bar therefore needs at least two older bars.
  EXPECT_FLOAT_EQ(tick.prevClose, c->Bars()[bar - 1].close);
  EXPECT_FLOAT_EQ(tick.prevCloseAfterUp, c->Bars()[bar - 2].close);
  EXPECT_EQ(fsb.type, FSB_UNIT);
  EXPECT_EQ(fsb.missing, 0);
  EXPECT_EQ(fsb.date, day);
  EXPECT_EQ(fsb.dateAfterUp, before);
  EXPECT_EQ(mmp.type, MMP_UNIT);
  EXPECT_EQ(mmp.missing, 0);
  EXPECT_EQ(mmp.date, day);
  EXPECT_EQ(mmp.dateAfterUp, before);
  EXPECT_FLOAT_EQ(mmp.prevClose, c->Bars()[bar - 1].close);
  EXPECT_FLOAT_EQ(mmp.prevCloseAfterUp, c->Bars()[bar - 2].close);
  EXPECT_GE(handed, 0);
}

// The window against the simulator: its 分笔 tab lists the day's closing
// trades and its 分钟 tab the day's minutes, as the simulator traded that
// past day; PageUp brings the day before into both; the text export of the
// trade list writes every trade of the day.
constexpr int kSimDate = 20260105, kSimClock = 840;

// The chart's page for the window: the neighbouring day and its previous close.
class SimChartPage : public CWnd {
public:
  std::vector<int> days;   // newest first
  // Runs parallel to days: entry i is the previous close of days[i]. Both must be filled, with
  // equal lengths, before a step arrives.
  std::vector<float> prevCloses;
  size_t at = 0;
  // Step 0 moves to the older day and step 1 to the newer one. At either end the position stays,
  // so with two days a second PageUp returns the older day again. The matching previous close is
  // stored before the day is returned, so it is in place when the window goes on.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != CHistoryDayDlg::kStepDay) return CWnd::WindowProc(message, wParam, lParam);
    if (wParam == 0 && at + 1 < days.size()) ++at;
    else if (wParam == 1 && at > 0) --at;
    g_HisDayPrevClose = prevCloses[at];
    return days[at];
  }
};

// Runs the window online against a simulator started in the test. Requests go out over a real
// connection, and answers arrive only while the test pumps m_ui, which Serve does.
class HistoryDayWndSim : public ::testing::Test {
protected:
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kSimDate;
    // The test builds its own day model from the same seed, date and clock; a change here must be
    // made there too, or the expected trades differ.
    o.seed = 11;
    o.clockMinute = kSimClock;
    o.szCount = o.shCount = 20;
    // The order matters: the simulator must listen before its port can be used, the connection
    // must stand before the login, and the stock table is filled from the simulator's market.
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    // Kept in the order online, list date, server date; TearDown puts them back by index.
    m_saved = {g_Online, g_ListDate, g_ServerDate};
    g_Online = 1;
    g_ListDate = g_ServerDate = kSimDate;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    g_HistoryDayTab = 0;
    RegisterUnitCreator(TICK_UNIT, &CreateTickUnit);
    RegisterUnitCreator(FSB_UNIT, &CreateFsbUnit);
    g_HistoryDayTickPrevClose = [](CUnit* u, float p) { static_cast<CTickUnit*>(u)->pastPrevClose = p; };
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      // Cancel declines the question after an export, so no file is opened.
      return IDCANCEL;
    });
  }
  // Undoes SetUp: the callbacks go first, then the connection is closed and its global pointer
  // cleared before the object is destroyed. The simulator stops after its client, and the
  // dispatcher is removed last.
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    PageServices().runExportDialog = nullptr;
    PageServices().exportUnitText = nullptr;
    g_HistoryDayTickPrevClose = nullptr;
    RegisterUnitCreator(TICK_UNIT, nullptr);
    RegisterUnitCreator(FSB_UNIT, nullptr);
    m_wnd.onAnswer = nullptr;
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }
  // Sends what the window's units asked for until done, the answers going to the window.
  bool Serve(CHistoryDayDlg& w, const std::function<bool()>& done) {
    // The recorder window receives the answers, so each one is passed on to the history window.
    // The callback refers to w and is cleared before returning, since the window may be gone by
    // the next answer.
    m_wnd.onAnswer = [&w](const AnswerSeen&) { w.SendMessage(UM_HQ_ANSWER, 0, 0); };
    m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] {
      // Woken on every pass because handling one answer can queue the next request, as when the
      // export pages back through the day.
      m_conn->WakeSender();
      return done();
    });
    m_wnd.onAnswer = nullptr;
    return ok;
  }

  // Declared first and therefore destroyed last, after the connection and the simulator.
  ManualDispatcher m_ui;
  CTempDataFolder m_folder;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  short m_counter = 0;
  std::vector<std::string> shown;
};

TEST_F(HistoryDayWndSim, TheTradeAndMinuteTabsShowThatDaysTradesAndPageUpTheDayBefore) {
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[3].code);
  security_record* s = m_table->FindStock(sim.code.c_str(), 1);
  ASSERT_NE(nullptr, s);
  // Same seed, date and clock as the simulator, so this model yields the same past days and serves
  // as the expected data.
  SimDayModel model(11, kSimDate, kSimClock);
  // Turns the simulator's price units into the prices the units show; every comparison below
  // divides by it.
  const double div = PriceDivisor(sim);
  SimChartPage page;
  page.days = SimPastDates(kSimDate, 2);
  for (int d : page.days) {
    const SimTradingDay* day = model.PastDay(sim, d);
    ASSERT_NE(nullptr, day) << d;
    page.prevCloses.push_back((float)(day->prevClose / div));
  }
  // Opening the window sends no step to the page, so the first day's previous close has to be set
  // by hand.
  g_HisDayPrevClose = page.prevCloses[0];
  const std::string path = m_folder.Path().string() + "/day.txt";
  PageServices().runExportDialog = [&](const std::string&, int* kind, std::string* p) {
    *kind = 0;
    *p = path;
    return IDOK;
  };
  // Exports only the trade list and returns 0 for other types. ExportToFile may still need earlier
  // trades from the server, so the file counts as finished only when exportPending is back to 0.
  PageServices().exportUnitText = [](CUnit* unit, int type, int, const std::string& p, int kind) {
    if (type != TICK_UNIT) return 0;
    static_cast<CTickUnit*>(unit)->ExportToFile(p.c_str(), kind, 540);
    return -1;
  };
  // Checks the window's table against the simulator's day d.
  auto checkTicks = [&](CHistoryDayDlg& w, int d) {
    auto* u = dynamic_cast<CTickUnit*>(w.UnitAt(1));
    ASSERT_NE(nullptr, u);
    ASSERT_TRUE(Serve(w, [&] { return u->answered == 1; })) << d;
    EXPECT_EQ(u->date, d);
    EXPECT_FLOAT_EQ(u->quote.prev_close, (float)(model.PastDay(sim, d)->prevClose / div));
    const std::vector<SimTick>& ticks = model.PastDay(sim, d)->ticks;
    ASSERT_GT(u->totalCount, 0);
    ASSERT_LE((size_t)u->totalCount, ticks.size());
    // The unit may hold only the tail of the day, so its first row is matched to a later trade:
    // with 100 trades and 30 rows, off is 70 and row 0 is compared with trade 70.
    const size_t off = ticks.size() - (size_t)u->totalCount;   // the day's closing trades
    for (int i = 0; i < u->totalCount; ++i) {
      // The unary plus passes a promoted copy of the field, so gtest needs no reference into the
      // record.
      ASSERT_EQ(ticks[off + (size_t)i].minute, +u->buffer[(size_t)i].time) << d << " " << i;
      // Rows hold prices in thousandths, so 12340 is 12.34; the tolerance is half of the smallest
      // step.
      ASSERT_NEAR(ticks[off + (size_t)i].price / div, u->buffer[(size_t)i].price / 1000.0, 0.0005) << d << " " << i;
      ASSERT_EQ(ticks[off + (size_t)i].volume, +u->buffer[(size_t)i].volume) << d << " " << i;
    }
  };
  auto checkMinutes = [&](CHistoryDayDlg& w, int d) {
    auto* u = dynamic_cast<CFsbUnit*>(w.UnitAt(1));
    ASSERT_NE(nullptr, u);
    ASSERT_TRUE(Serve(w, [&] { return u->answered == 1; })) << d;
    EXPECT_EQ(u->date, d);
    const std::vector<SimMinute>& mins = model.PastDay(sim, d)->minutes;
    // Unlike the trades, the minutes are expected as a whole day, so the counts must be equal and
    // no offset is needed.
    ASSERT_EQ((size_t)u->minuteCount, mins.size());
    for (size_t i = 0; i < mins.size(); ++i)
      ASSERT_NEAR(mins[i].close / div, u->minutes[i].price, 0.0005) << d << " " << i;
  };
  int opened = 0;
  size_t exportedLines = 0;
  CModalDialogHook hook([&](CDialog& d) {
    ++opened;
    auto& w = static_cast<CHistoryDayDlg&>(d);
    ASSERT_EQ(w.Tab(), 0);
    ASSERT_EQ(w.TableMissing(), 0);
    checkTicks(w, page.days[0]);
    // The text export of the trade list pages back to the opening trade and writes the day.
    w.SendMessage(WM_COMMAND, CHistoryDayDlg::kExport, 0);
    auto* tu = dynamic_cast<CTickUnit*>(w.UnitAt(1));
    ASSERT_NE(nullptr, tu);
    // The file is read only after the paging has ended; before that it could be absent or
    // incomplete.
    ASSERT_TRUE(Serve(w, [&] { return tu->exportPending == 0; }));
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) ++exportedLines;
    // The paging has also filled the list itself: it now holds every trade of the day and not just
    // the closing ones.
    EXPECT_EQ(tu->totalCount, (int)model.PastDay(sim, page.days[0])->ticks.size());
    // PageUp: the day before in the trade list.
    ASSERT_EQ(w.StepDay(0), 1);
    checkTicks(w, page.days[1]);
    // The minutes of that day, and PageDown back.
    w.SendMessage(WM_COMMAND, CHistoryDayDlg::kFirstTabCommand + 1, 0);
    checkMinutes(w, page.days[1]);
    // The step forward is made on the minute tab, so the opening day's minutes are requested here
    // for the first time.
    ASSERT_EQ(w.StepDay(1), 1);
    checkMinutes(w, page.days[0]);
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  // Blocks until the hook cancels the window, and page answers its day steps meanwhile, so page
  // and everything the callbacks refer to must outlive this call.
  RunHistoryDayWindow(m_table->StockNumberOf(s), page.days[0], &page);
  ASSERT_EQ(opened, 1);
  for (const std::string& t : shown) EXPECT_NE(t, "仅分时成交明细能导出文本数据!");
  // At least, not exactly: the file may hold other lines besides one for each trade.
  EXPECT_GE(exportedLines, model.PastDay(sim, page.days[0])->ticks.size());
}

}  // namespace
