// The road on a security's analysis chart: the period keys (F8 and Shift+F8)
// through the periods, each drawn with its bars; PageUp and PageDown through
// the list the page came from; Up and Down zoom; the cursor keys; an
// indicator chosen in the spirit.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/trading_time.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"

namespace {

using road::RoadTest;

class RoadChartTest : public RoadTest {
protected:
  // The analysis chart of 000001, opened from the grid's first row.
  void OpenChart() { OpenAnalysisChartFromGrid(); }
  bool Drawn() const { return AnalysisChartDrawn(); }
  int Period() const {
    CFxtUnit* f = ActiveAnalysisChart();
    return f ? f->m_period : -1;
  }
  // The period as the main window's title names it.
  std::string TitlePeriod() const {
    const std::string t = PaneTitle(0);
    const std::size_t a = t.find('('), b = t.find(')');
    return a == std::string::npos || b == std::string::npos || b < a ? "" : t.substr(a + 1, b - a - 1);
  }
  // The period's name in the title: "45日线" for the multi-day period.
  static std::string TitleOf(int period) {
    if (period == kPeriodMultiDay) return std::to_string(g_MultiDays) + "日线";
    if (period == kPeriodMultiMin) return std::to_string(g_MultiMinutes) + "分钟";
    return PeriodName(period, "?");
  }
  // F8 (or Shift+F8) once: the period that follows, drawn with its bars.
  void StepPeriod(bool back, int expected) {
    Key(Qt::Key_F8, back ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_TRUE(WaitFor([&] { return Period() == expected; }))
        << (back ? "Shift+F8" : "F8") << " went to period " << Period() << ", not " << expected;
    EXPECT_TRUE(WaitFor([&] { return Drawn(); }))
        << "period " << PeriodName(expected, "?") << " shows no bars (pending " << ActiveAnalysisChart()->m_requestPending
        << ", bars " << ActiveAnalysisChart()->BarCount() << ")";
    EXPECT_EQ(TitleOf(expected), TitlePeriod()) << PaneTitle(0);
  }
};

TEST_F(RoadChartTest, F8GoesToTheWeekAndMonthAndShiftF8Back) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  ASSERT_EQ(kPeriodDay, Period());
  EXPECT_EQ("日线", TitlePeriod());
  ASSERT_NO_FATAL_FAILURE(StepPeriod(false, kPeriodWeek));
  ASSERT_NO_FATAL_FAILURE(StepPeriod(false, kPeriodMonth));
  ASSERT_NO_FATAL_FAILURE(StepPeriod(true, kPeriodWeek));
  ASSERT_NO_FATAL_FAILURE(StepPeriod(true, kPeriodDay));
  EXPECT_EQ("000001", ActiveCode());
}

// Every period of the F8 cycle shows its bars and the cycle comes back to
// the day.
TEST_F(RoadChartTest, F8GoesThroughEveryPeriodAndBackToTheDay) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  for (int p : {kPeriodWeek, kPeriodMonth, kPeriodMultiDay, kPeriodQuarter, kPeriodYear, kPeriodMin1, kPeriodMin5,
                kPeriodMin15, kPeriodMin30, kPeriodMin60, kPeriodMultiMin, kPeriodDay}) {
    SCOPED_TRACE(PeriodName(p, "?"));
    ASSERT_NO_FATAL_FAILURE(StepPeriod(false, p));
  }
}

TEST_F(RoadChartTest, PageDownAndPageUpWalkTheGridsList) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  Key(Qt::Key_PageDown);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "PageDown showed " << ActiveCode();
  EXPECT_TRUE(WaitFor([&] { return Drawn(); })) << "000002 shows no bars";
  Key(Qt::Key_PageDown);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000003"; })) << "PageDown showed " << ActiveCode();
  Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "PageUp showed " << ActiveCode();
  EXPECT_EQ(PAGE_ANALYSIS, ActivePageMode());
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid";
}

TEST_F(RoadChartTest, UpAndDownZoomTheBars) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  const int before = ActiveAnalysisChart()->m_shownBars;
  Key(Qt::Key_Up);
  ASSERT_TRUE(WaitFor([&] { return ActiveAnalysisChart()->m_shownBars < before; }))
      << "Up showed " << ActiveAnalysisChart()->m_shownBars << " bars, was " << before;
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveAnalysisChart()->m_shownBars > before; }))
      << "Down showed " << ActiveAnalysisChart()->m_shownBars << " bars, was " << before;
}

// Left on a day chart puts the cross-hair on the last bar and moves it one
// bar a key; the drawn cross-hair moves with it (pixels of the page change
// where the cursor's line is).
TEST_F(RoadChartTest, TheCursorKeysMoveTheCrossHair) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  CFxtUnit* f = ActiveAnalysisChart();
  QWidget* page = ActiveWidget();
  const QImage before = Screen(page);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return f->m_keyCursor && f->m_cursorBar >= 0; })) << "Left set no cursor";
  const int first = f->m_cursorBar;
  EXPECT_EQ(f->m_lastShown, first) << "the cursor starts on the last bar";
  EXPECT_TRUE(WaitFor([&] { return Screen(page) != before; })) << "Left changed no pixel";
  const QImage one = Screen(page);
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return f->m_cursorBar == first - 2; })) << "two Left keys put the cursor on " << f->m_cursorBar;
  EXPECT_TRUE(WaitFor([&] { return Screen(page) != one; })) << "the cross-hair was not drawn anew";
  // The vertical line of the cross-hair runs through the cursor bar's column.
  const int x = f->m_cursorBar >= 0 && (std::size_t)f->m_cursorBar < f->m_barX.size()
                    ? f->rect.left + f->m_barX[(std::size_t)f->m_cursorBar]
                    : -1;
  ASSERT_GE(x, 0);
  const QImage now = Screen(page);
  // The line runs through the middle of the bar's slot, which starts at x.
  auto changedIn = [&](const QImage& img, int col) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) n += img.pixel(col, y) != before.pixel(col, y);
    return n;
  };
  int changed = 0, lineX = -1;
  for (int cx = std::max(0, x - 16); cx <= std::min(now.width() - 1, x + 16); ++cx)
    if (const int n = changedIn(now, cx); n > changed) changed = n, lineX = cx;
  EXPECT_GT(changed, now.height() / 3) << "no vertical line at the cursor's bar";
  // F8 takes the cursor along to the week's bar of that day, nothing stale stays.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !f->m_keyCursor; })) << "Esc kept the cursor";
  // The quotes move on, so the page is not the same picture as before: the
  // line's column is.
  EXPECT_TRUE(WaitFor([&] { return lineX >= 0 && changedIn(Screen(page), lineX) < now.height() / 10; }))
      << "the cross-hair stayed on the screen after Esc";
}

// An indicator chosen in the spirit replaces the one of the selected pane
// (the last indicator pane here) and is drawn at once.
TEST_F(RoadChartTest, AnIndicatorChosenInTheSpiritIsDrawnAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  ASSERT_NE(std::string::npos, PaneTitle(2).find("MACD")) << PaneTitle(2);
  for (const char* name : {"KDJ", "OBV"}) {
    SCOPED_TRACE(name);
    const QImage before = Screen(ActiveWidget());
    Type(QString(name).left(1));
    AwaitSpirit();
    Type(QString(name).mid(1));
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return PaneTitle(2).find(name) != std::string::npos; }))
        << "the lower pane shows " << PaneTitle(2);
    EXPECT_TRUE(WaitFor([&] { return Screen(ActiveWidget()) != before; })) << "the pane was not drawn anew";
    EXPECT_TRUE(Drawn()) << "the main pane keeps its bars";
  }
}

}  // namespace
