// A trader's walk over the analysis chart: price adjustment on the day
// chart of a stock that paid dividends and bonus shares within its history
// (the bars before the ex-rights day trade at the old level, a gap on the
// chart, and 前复权, Ctrl+V, brings them down to the new one; the same key
// again puts the raw bars back), and zooming out into the history.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/draw_line_store.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "controls/frame_bars.h"
#include "pages/com_view.h"
#include "platform/gui/dialog.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

class RoadChartAdjTest : public RoadTest {
protected:
  // The ex-rights days of the security (price kinds) the terminal knows.
  std::vector<gbbq_record> PriceChanges(const char* code) const {
    std::vector<gbbq_record> out(50);
    const int stock = StockNo(code, 0);
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
    if (!s) return {};
    const int n = g_StockTable->Gbbq()->GetCapitalChanges(s, out.data(), (int)out.size(), 1);
    out.resize((std::size_t)std::max(n, 0));
    return out;
  }
  // The first of the Shenzhen stocks 000001 .. 000030 with an ex-rights day.
  std::string StockWithChanges() const {
    for (int i = 1; i <= 30; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", i);
      if (!PriceChanges(code).empty()) return code;
    }
    return "";
  }
  // The index of the first bar on or after the date, -1 when none or the first.
  static int BarOf(const CFxtUnit* f, int date) {
    for (int i = 1; i < f->BarCount(); ++i)
      if ((int)f->Bars()[i].date >= date) return (int)f->Bars()[i - 1].date < date ? i : -1;
    return -1;
  }
  // The change from the close before bar i to bar i's open, in percent.
  static double GapAt(const CFxtUnit* f, int i) {
    const bar_record* b = f->Bars();
    return (b[i].open - b[i - 1].close) * 100.0 / b[i - 1].close;
  }
};

TEST_F(RoadChartAdjTest, ForwardAdjustmentClosesTheGapOfTheExRightsDay) {
  const std::string code = StockWithChanges();
  ASSERT_FALSE(code.empty()) << "no stock has capital changes";
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(code));
  CFxtUnit* f = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return ActivePageMode() == PAGE_ANALYSIS && AnalysisChartDrawn();
  })) << code << " shows no day chart";
  // Enough bars to reach back over the newer ex-rights day.
  for (int i = 0; i < 6 && f->BarCount() < 200; ++i) {
    Key(Qt::Key_Down);
    WaitFor([&] { return !f->m_requestPending; });
  }
  const std::vector<gbbq_record> changes = PriceChanges(code.c_str());
  const gbbq_record& e = changes.back();
  const int at = BarOf(f, e.date);
  ASSERT_GT(at, 0) << "the ex-rights day " << e.date << " is not among the " << f->BarCount() << " bars from "
                   << f->Bars()[0].date;
  const double cash = e.v1, bonus = e.v3;
  // Unadjusted, the ex-rights day opens far below the close before it.
  const double raw = GapAt(f, at);
  const double expected = ((10.0 * f->Bars()[at - 1].close - cash) / (10.0 + bonus + e.v4) - f->Bars()[at - 1].close) *
                          100.0 / f->Bars()[at - 1].close;
  EXPECT_LT(raw, -12.0) << "no gap on the ex-rights day (" << e.date << ", 10派" << cash << "送" << bonus << ")";
  EXPECT_LT(raw, expected + 8.0);
  const float before = f->Bars()[at - 1].close, after = f->Bars()[at].close, last = f->Bars()[f->BarCount() - 1].close;
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return PaneTitle(0).find(".前复权") != std::string::npos; }))
      << "Ctrl+V left the title at " << PaneTitle(0);
  // The bars before the day come down to its level: an ordinary day's move.
  EXPECT_TRUE(WaitFor([&] { return std::fabs(GapAt(f, at)) < 6.0; }))
      << "the adjusted chart keeps a gap of " << GapAt(f, at) << "%";
  EXPECT_NEAR((10.0 * before - cash) / (10.0 + bonus + e.v4), f->Bars()[at - 1].close, 0.02);
  EXPECT_FLOAT_EQ(after, f->Bars()[at].close) << "the ex-rights day itself moved";
  EXPECT_FLOAT_EQ(last, f->Bars()[f->BarCount() - 1].close) << "today's bar moved";
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return PaneTitle(0).find("复权") == std::string::npos; }))
      << "the second Ctrl+V left the title at " << PaneTitle(0);
  EXPECT_FLOAT_EQ(before, f->Bars()[at - 1].close) << "the raw bars did not come back";
  // The tool bar's 复权处理 drops down the adjustments (it showed nothing):
  // 前复权 there, then 不复权.
  const int button = ToolButton(33293);
  ASSERT_GE(button, 0) << "the analysis page's tool bar has no 复权处理";
  EXPECT_EQ("复权处理", Frame()->ToolBar().GetButtons()[(std::size_t)button].text);
  auto pick = [&](const std::string& item) { PickFromTool(33293, item); };
  ASSERT_NO_FATAL_FAILURE(pick("前复权"));
  ASSERT_TRUE(WaitFor([&] { return PaneTitle(0).find(".前复权") != std::string::npos; }))
      << "前复权 left the title at " << PaneTitle(0);
  EXPECT_TRUE(LastMenuEnabled("后复权"));
  EXPECT_NEAR((10.0 * before - cash) / (10.0 + bonus + e.v4), f->Bars()[at - 1].close, 0.02);
  ASSERT_NO_FATAL_FAILURE(pick("不复权"));
  ASSERT_TRUE(WaitFor([&] { return PaneTitle(0).find("复权") == std::string::npos; }))
      << "不复权 left the title at " << PaneTitle(0);
  EXPECT_FLOAT_EQ(before, f->Bars()[at - 1].close);
}

// The chart a user opens by typing the code shows 前复权 on the screen at once,
// from Ctrl+V and from the tool bar's 复权处理: the title reads "(日线.前复权)"
// and the bars before the ex-rights day come down; the same key again draws
// the raw chart back. A stock without capital changes says 前复权 as well and
// keeps its bars. The chart took the adjusted prices but drew nothing until
// something else made it paint (with the clock standing after the close, nothing
// did: the title stayed "(日线)" and the bars where they were).
struct AdjOnScreenCase {
  const char* code;
  bool exRightsDay;   // the simulator gives the stock a capital change within the chart's bars
};
void PrintTo(const AdjOnScreenCase& c, std::ostream* os) { *os << c.code; }

class RoadAdjOnScreenTest : public RoadTest, public ::testing::WithParamInterface<AdjOnScreenCase> {
protected:
  // The strip of the main window's title, in the host view's pixels.
  QRect TitleStrip(const CFxtUnit* f) const {
    const window_record& w = f->Window(0);
    return QRect(QPoint(f->rect.left + w.frame.left, f->rect.top + w.frame.top + 1),
                 QPoint(f->rect.left + w.plot.right - 1, f->rect.top + w.frame.top + 14));
  }
  // The main window's plot below the title.
  QRect Plot(const CFxtUnit* f) const {
    const window_record& w = f->Window(0);
    return QRect(QPoint(f->rect.left + w.plot.left, f->rect.top + w.frame.top + 18),
                 QPoint(f->rect.left + w.plot.right - 1, f->rect.top + w.plot.bottom - 1));
  }
  // The bright grey pixels of the title: the name and period (the text is smoothed).
  int TitleInk(const QImage& img, const CFxtUnit* f) const {
    const QRect r = TitleStrip(f).intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QRgb p = img.pixel(x, y);
        n += qRed(p) > 150 && std::abs(qRed(p) - qGreen(p)) < 30 && std::abs(qGreen(p) - qBlue(p)) < 30;
      }
    return n;
  }
};

TEST_P(RoadAdjOnScreenTest, ForwardAdjustmentIsDrawnAtOnce) {
  const AdjOnScreenCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(c.code));
  CFxtUnit* f = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return ActivePageMode() == PAGE_ANALYSIS && AnalysisChartDrawn();
  })) << c.code << " shows no day chart";
  gbbq_record changes[50];
  ASSERT_EQ(g_StockTable->Gbbq()->GetCapitalChanges(f->security, changes, 50, 1) > 0, c.exRightsDay)
      << "the capital changes of " << c.code << " the terminal took at the login";
  Idle();
  QWidget* view = ActiveWidget();
  const QImage raw = Screen(view);
  const int rawInk = TitleInk(raw, f);
  ASSERT_GT(rawInk, 50) << "no title drawn";
  const QImage rawPlot = raw.copy(Plot(f));
  const QImage rawTitle = raw.copy(TitleStrip(f));
  // ".前复权" adds ink to the name and period.
  auto adjustedOnScreen = [&] {
    const QImage now = Screen(view);
    return TitleInk(now, f) > rawInk + 40 && (now.copy(Plot(f)) != rawPlot) == c.exRightsDay;
  };
  auto rawOnScreen = [&] {
    const QImage now = Screen(view);
    return now.copy(TitleStrip(f)) == rawTitle && now.copy(Plot(f)) == rawPlot;
  };
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return PaneTitle(0).find("(日线.前复权)") != std::string::npos; })) << PaneTitle(0);
  EXPECT_TRUE(WaitFor(adjustedOnScreen)) << "Ctrl+V: the screen still shows the title ink " << TitleInk(Screen(view), f)
                                         << " of " << rawInk << " unadjusted";
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor(rawOnScreen)) << "the second Ctrl+V did not draw the raw chart back";
  // The same from the tool bar's 复权处理.
  ASSERT_GE(ToolButton(33293), 0) << "the analysis page's tool bar has no 复权处理";
  auto pick = [&](const std::string& item) { PickFromTool(33293, item); };
  ASSERT_NO_FATAL_FAILURE(pick("前复权"));
  EXPECT_TRUE(WaitFor(adjustedOnScreen)) << "复权处理 > 前复权 left the screen unadjusted";
  ASSERT_NO_FATAL_FAILURE(pick("不复权"));
  EXPECT_TRUE(WaitFor(rawOnScreen)) << "复权处理 > 不复权 did not draw the raw chart back";
}

INSTANTIATE_TEST_SUITE_P(Stocks, RoadAdjOnScreenTest,
                         ::testing::Values(AdjOnScreenCase{"000001", true}, AdjOnScreenCase{"000003", false}),
                         [](const ::testing::TestParamInfo<AdjOnScreenCase>& i) {
                           return std::string("Stock") + i.param.code;
                         });

// Down zooms out; once the screen holds every bar loaded the chart asks for
// the older page, and stops at the oldest bar. On every press the newest
// bar stays at the right edge (it widened past the loaded bars first, so the bars shrank to
// the left and the right part of the chart stood empty until the next press).
TEST_F(RoadChartAdjTest, ZoomingOutKeepsTheNewestBarAtTheRightEdge) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  CFxtUnit* f = ActiveAnalysisChart();
  const int first = f->BarCount();
  // Bright pixels of the bars in the right tenth of the main window's plot.
  auto barsAtRight = [&](const QImage& img) {
    const window_record& w = f->Window(0);
    const int x1 = f->rect.left + w.plot.right - 2, x0 = x1 - (w.plot.right - w.plot.left) / 10;
    int n = 0;
    for (int y = f->rect.top + w.plot.top + 30; y < f->rect.top + w.plot.bottom - 2 && y < img.height(); ++y)
      for (int x = std::max(0, x0); x < x1 && x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        n += qRed(c) > 150 || qGreen(c) > 150 || qBlue(c) > 150;
      }
    return n;
  };
  for (int press = 1; press <= 10; ++press) {
    SCOPED_TRACE("Down " + std::to_string(press));
    Key(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return !f->m_requestPending; })) << "the older page never came";
    Idle();
    EXPECT_EQ(f->BarCount() - 1, f->m_lastShown);
    EXPECT_LE(f->m_wantedBars, f->BarCount() + 3)
          << "the screen has room for " << f->m_wantedBars << " bars of " << f->BarCount() << " loaded";
    EXPECT_TRUE(WaitFor([&] { return barsAtRight(Screen(ActiveWidget())) > 20; }))
        << "the right part of the chart is empty (" << f->BarCount() << " bars, " << f->m_wantedBars << " wanted)";
  }
  EXPECT_GT(f->BarCount(), first) << "zooming out never loaded older bars";
}

// Left past the first bar loaded asks for the older page, and the cursor
// walks on into it (the cursor stopped on the first bar and nothing came).
TEST_F(RoadChartAdjTest, LeftPastTheFirstBarLoadsTheOlderBars) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  CFxtUnit* f = ActiveAnalysisChart();
  Key(Qt::Key_Left);
  Key(Qt::Key_Home, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return f->m_keyCursor && f->m_firstShown == 0 && f->m_keyBar == 0; }))
      << "Ctrl+Home put the cursor on bar " << f->m_keyBar << " of the shown " << f->m_firstShown;
  ASSERT_FALSE(f->m_historyComplete) << "the first page holds the whole history";
  const int before = f->BarCount();
  const std::uint32_t oldest = f->Bars()[0].date;
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return !f->m_requestPending && f->BarCount() > before; }))
      << "Left past the first bar loaded nothing (" << f->BarCount() << " bars)";
  const int at = f->BarCount() - before;   // the old first bar's place now
  EXPECT_EQ(oldest, f->Bars()[at].date);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return f->m_keyBar < at; })) << "the cursor stayed on bar " << f->m_keyBar;
  EXPECT_LT(f->Bars()[f->m_keyBar].date, oldest);
  EXPECT_GE(f->m_keyBar, f->m_firstShown) << "the cursor's bar is not shown";
}

}  // namespace
namespace {

// The minute periods in trading hours, with the clock before the open, on a
// bar's first minute (when the server has no trade of the new bar yet) and
// inside a bar: the bars of the day add up to the volume of the quote panel
// (before the open the first bar holds the auction's trade), and
// yesterday's last bar keeps its close, the quote's previous close.
// The chart took the bar in progress for served: on a bar's first minute it
// wrote the day's volume less the wrong bars into the newest complete bar
// (the 60-minute bar of 09:30-10:30 showed 2,059 lots of 30,759, the
// 1-minute chart's newest bar none), and before the open it wrote the
// auction's trade over yesterday's closing bar.
class RoadChartLiveTest : public road::RoadTest, public ::testing::WithParamInterface<int> {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = GetParam(); }
};

TEST_P(RoadChartLiveTest, TheMinuteBarsOfTheDayAddUpToTheQuote) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  CFxtUnit* f = ActiveAnalysisChart();
  const int day = g_ListDate % 10000;
  for (int period : {kPeriodMultiMin, kPeriodMin60, kPeriodMin30, kPeriodMin15, kPeriodMin5, kPeriodMin1}) {
    SCOPED_TRACE(PeriodName(period, "?"));
    Key(Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([&] { return f->m_period == period && !f->m_requestPending && f->BarCount() > 0; }))
        << "Shift+F8 went to period " << f->m_period;
    quote_record q{};
    double sum = 0;
    int first = 0;
    const bar_record* b = nullptr;
    auto today = [&] {
      g_StockTable->GetQuote(f->security, &q);
      b = f->Bars();
      sum = 0;
      first = f->BarCount();
      while (first > 0 && (b[first - 1].date & 0xFFFF) == (std::uint32_t)day) sum += b[--first].volume;
      return std::fabs(q.volume * (double)f->security->volume_unit - sum) < 0.5;
    };
    // A bar appended for the bar in progress takes its trades with the next quote.
    EXPECT_TRUE(WaitFor(today)) << f->BarCount() - first << " bars of today, the newest ending "
                                << (b[f->BarCount() - 1].date >> 16) << ", with " << sum << " of "
                                << q.volume * (double)f->security->volume_unit;
    ASSERT_GT(first, 0);
    EXPECT_NEAR(q.prev_close, b[first - 1].close, 0.0001) << "yesterday's last bar lost its close";
    EXPECT_GT(b[first - 1].volume, 0) << "yesterday's last bar lost its volume";
  }
}

INSTANTIATE_TEST_SUITE_P(Clock, RoadChartLiveTest, ::testing::Values(9 * 60 + 26, 10 * 60 + 30, 10 * 60 + 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "At" + std::to_string(i.param / 60) + "h" + std::to_string(i.param % 60);
                         });

}  // namespace
namespace {

// 分时重播 from the intraday chart's menu: the replay dialog plays the day
// back from its first minute; 向后 steps ten minutes on, 最后 shows the day
// again, and closing the dialog ends the replay.
TEST_F(RoadChartAdjTest, TheReplayDialogStepsTheIntradayChartThroughTheDay) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded && z->m_minuteCount > 200;
  })) << "F5 showed no intraday chart of the whole day";
  const int day = z->m_minuteCount;
  std::string title;
  std::vector<int> shown;
  bool replaying = false;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    replaying = z->m_replayOn != 0;
    shown.push_back(z->m_shownCount);
    auto press = [&](const char* text) {
      for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->text() == QString::fromUtf8(text)) {
          b->click();
          return;
        }
      ADD_FAILURE() << "the dialog has no " << text;
    };
    press("向后");
    shown.push_back(z->m_shownCount);
    press("向后");
    shown.push_back(z->m_shownCount);
    press("向前");
    shown.push_back(z->m_shownCount);
    press("最后");
    shown.push_back(z->m_shownCount);
    press("最前");
    shown.push_back(z->m_shownCount);
    press("关闭");
  });
  Menus().ChoosePath("分时重播");
  Click(ActiveWidget(), QPoint(z->rect.left + z->m_plotLeft + 200, z->rect.top + z->m_chartTop + 100), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return shown.size() == 6 && !QApplication::activeModalWidget(); }))
      << "分时重播 opened no replay dialog";
  EXPECT_EQ("分时重播", title);
  EXPECT_TRUE(replaying) << "the chart did not replay";
  EXPECT_EQ((std::vector<int>{1, 11, 21, 11, day, 1}), shown);
  EXPECT_TRUE(WaitFor([&] { return !z->m_replayOn && z->m_shownCount == day; }))
      << "closing the dialog left the replay on (" << z->m_shownCount << " minutes shown)";
  EXPECT_EQ(PAGE_INTRADAY, ActivePageMode());
}

}  // namespace

namespace {

// 画线 on the left bar opens the drawing tools; 线段 and a drag over the
// day chart draw a segment from bar to bar: the store keeps it with the
// two bars' dates and prices under the mouse, and the chart draws it; it is
// there again after another security and back.
TEST_F(RoadChartAdjTest, ASegmentDrawnOnTheDayChartStaysWithItsBars) {
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisChartFromGrid());
  CFxtUnit* f = ActiveAnalysisChart();
  ASSERT_GE(ToolButton(4104), 0) << "the tool bar has no 画线";
  ClickTool(4104);
  CMyToolBar& tools = Frame()->DrawToolBar();
  ASSERT_TRUE(WaitFor([&] { return tools.IsWindowVisible(); })) << "画线 did not open the drawing tools";
  // Three buttons a row over the page, inside the main window.
  const SIZE size = tools.CalcSize();
  EXPECT_EQ(QSize((int)size.cx, (int)size.cy), tools.size()) << "the drawing tools have no room";
  EXPECT_TRUE(FrameWidget()->rect().contains(tools.geometry())) << "the drawing tools lie outside the window";
  EXPECT_GT(size.cy, 2 * size.cx) << "not three buttons a row";
  int seg = -1;
  for (std::size_t i = 0; i < tools.GetButtons().size(); ++i)
    if (tools.GetButtons()[i].command == 4106) seg = (int)i;
  ASSERT_GE(seg, 0);
  const RECT sr = tools.GetButtonRect(seg);
  Click(&tools, QPoint((sr.left + sr.right) / 2, (sr.top + sr.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return f->m_drawingTool == 4106; })) << "线段 chose no tool (" << f->m_drawingTool << ")";
  const int lines = g_DrawLineStore.GetItemCount();
  const int first = f->m_firstShown + 10, last = f->m_lastShown - 10;
  const window_record& w = f->Window(0);
  const QPoint a(f->rect.left + f->m_barX[(std::size_t)first], f->rect.top + w.plot.top + 60);
  const QPoint b(f->rect.left + f->m_barX[(std::size_t)last], f->rect.top + w.plot.bottom - 60);
  const QImage before = Screen(ActiveWidget());
  QPointer<QWidget> target(ActiveWidget());
  Then([target, a, b] {
    if (!target) return;
    QTest::mousePress(target.data(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(target.data(), (a + b) / 2);
    QTest::mouseMove(target.data(), b);
    QTest::mouseRelease(target.data(), Qt::LeftButton, Qt::NoModifier, b);
  });
  ASSERT_TRUE(WaitFor([&] { return g_DrawLineStore.GetItemCount() == lines + 1; })) << "the drag drew no line";
  const draw_line_record* r = g_DrawLineStore.GetLine(lines);
  ASSERT_NE(nullptr, r);
  // The record is packed: its fields are read by value.
  const int tool = r->tool, time1 = r->time1, time2 = r->time2;
  const double value1 = r->value1, value2 = r->value2;
  EXPECT_EQ(4106, tool);
  EXPECT_EQ(std::string("000001"), std::string(r->code, 6));
  EXPECT_EQ((int)f->Bars()[first].date, time1);
  EXPECT_EQ((int)f->Bars()[last].date, time2);
  // The prices under the mouse at both ends.
  EXPECT_NEAR(f->YToValue(0, a.y() - f->rect.top), value1, (w.shownMax - w.shownMin) / 50);
  EXPECT_NEAR(f->YToValue(0, b.y() - f->rect.top), value2, (w.shownMax - w.shownMin) / 50);
  // The segment runs through its middle on the screen.
  const QPoint mid = (a + b) / 2;
  auto drawn = [&](const QImage& img) {
    int n = 0;
    for (int y = mid.y() - 4; y <= mid.y() + 4; ++y)
      for (int x = mid.x() - 4; x <= mid.x() + 4; ++x) n += img.pixel(x, y) != before.pixel(x, y);
    return n > 0;
  };
  EXPECT_TRUE(WaitFor([&] { return drawn(Screen(ActiveWidget())); })) << "the segment is not on the chart";
  Key(Qt::Key_PageDown);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002" && AnalysisChartDrawn(); }));
  Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000001" && AnalysisChartDrawn(); }));
  EXPECT_EQ(lines + 1, g_DrawLineStore.GetItemCount());
}

}  // namespace
