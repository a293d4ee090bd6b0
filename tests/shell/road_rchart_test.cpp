// A trader's day on the charts, typed fast: the analysis chart's own keys
// (Tab shows and hides the main-chart indicator, the keypad's * and / walk
// the lower window through the favourite indicators) and what the charts
// show of an index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QKeySequence>

#include "pages/com_view.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/tick_unit.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

class RoadRchartTest : public RoadTest {
protected:
  // The analysis chart of 000001, opened from the grid's first row, with its bars.
  void OpenChart() { OpenAnalysisChartFromGrid(); }
  bool MainShowsMa() const { return PaneTitle(0).find("MA5:") != std::string::npos; }
  // The indicator name that opens the title of the lower window.
  std::string LowerIndicator() const {
    const std::string t = PaneTitle(2);
    const std::size_t b = t.find_first_not_of(' '), e = t.find('(');
    return b == std::string::npos || e == std::string::npos || e < b ? t : t.substr(b, e - b);
  }
};

// Tab hides the main chart's moving averages and the next Tab shows them again.
TEST_F(RoadRchartTest, TabHidesAndShowsTheMainChartIndicator) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  ASSERT_TRUE(MainShowsMa()) << PaneTitle(0);
  const QImage before = Screen(ActiveWidget());
  Key(Qt::Key_Tab);
  ASSERT_TRUE(WaitFor([&] { return !MainShowsMa(); })) << "Tab left the main chart's title at " << PaneTitle(0);
  EXPECT_TRUE(WaitFor([&] { return Screen(ActiveWidget()) != before; })) << "the lines were not taken off";
  EXPECT_EQ(ActiveKind(), "Com") << "Tab left the chart page";
  Key(Qt::Key_Tab);
  ASSERT_TRUE(WaitFor([&] { return MainShowsMa(); })) << "the second Tab left the title at " << PaneTitle(0);
  EXPECT_EQ(PAGE_ANALYSIS, ActivePageMode());
}

// The keypad's * steps the lower window to the next favourite indicator, /
// back; / from the first favourite wraps to the last, the market cost line,
// which is drawn over the bars; the next / puts PSY in the lower window.
TEST_F(RoadRchartTest, KeypadStarAndSlashWalkTheFavouriteIndicators) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  ASSERT_EQ("MACD", LowerIndicator()) << PaneTitle(2);
  Key(Qt::Key_Asterisk, Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return LowerIndicator() == "DMI"; })) << "* showed " << PaneTitle(2);
  Key(Qt::Key_Asterisk, Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return LowerIndicator() == "DMA"; })) << "* showed " << PaneTitle(2);
  Key(Qt::Key_Slash, Qt::KeypadModifier);
  Key(Qt::Key_Slash, Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return LowerIndicator() == "MACD"; })) << "two / showed " << PaneTitle(2);
  EXPECT_TRUE(MainShowsMa()) << "the main chart lost its indicator: " << PaneTitle(0);
  Key(Qt::Key_Slash, Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return PaneTitle(0).find("MCST") != std::string::npos; }))
      << "/ from MACD left the main chart at " << PaneTitle(0);
  EXPECT_EQ("MACD", LowerIndicator()) << PaneTitle(2);
  Key(Qt::Key_Slash, Qt::KeypadModifier);
  ASSERT_TRUE(WaitFor([&] { return LowerIndicator() == "PSY"; })) << "/ after MCST showed " << PaneTitle(2);
  EXPECT_EQ(nullptr, OpenSpirit()) << "the keypad keys opened the keyboard spirit";
  EXPECT_EQ("000001", ActiveCode());
}

// The intraday chart of two days with the technical-indicator pane ('/'):
// the indicator runs under both days, the earlier day's part too, and stops
// at the plot's right edge (it was drawn from today's start on, stretched
// over the right axis).
TEST_F(RoadRchartTest, TheIndicatorPaneOfTwoDaysRunsUnderBothDays) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] {
    CZstUnit* z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded && z->m_minuteCount > 10;
  })) << "F5 showed no intraday chart with its minutes";
  CZstUnit* z = ActiveIntradayChart();
  Type("/");
  ASSERT_TRUE(WaitFor([&] { return z->m_thirdTop > z->m_volumeBottom && z->m_chartBottom > z->m_thirdTop + 30; }))
      << "'/' opened no third pane";
  Key(Qt::Key_Down, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] {
    return z->m_multiDay && z->m_dayCount == 1 && z->m_earlier[0].size() > 0 && z->m_earlier[0][0].price > 0.0001f &&
           z->m_todayLoaded;
  })) << "Ctrl+Down showed no earlier day (days " << z->m_dayCount << ")";
  ASSERT_EQ(ActiveIntradayChart(), z);
  // Bright pixels (the indicator's white and yellow lines; the grid is dark
  // red, the background black) in a part of the third pane.
  auto bright = [&](const QImage& img, int x0, int x1) {
    int n = 0;
    const int top = z->rect.top + z->m_thirdTop + 18, bottom = z->rect.top + z->m_chartBottom - 2;
    for (int y = std::max(0, top); y < std::min(img.height(), bottom); ++y)
      for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) n += qGreen(img.pixel(x, y)) > 150;
    return n;
  };
  const int left = z->rect.left + z->m_plotLeft, right = z->rect.left + z->m_plotRight;
  const int boundary = left + (right - left) / 2;
  EXPECT_TRUE(WaitFor([&] { return bright(Screen(ActiveWidget()), left + 3, boundary - 3) > 20; }))
      << "the earlier day's part of the indicator pane is empty";
  const QImage now = Screen(ActiveWidget());
  // Past the plot's right edge only the axis labels stand, left-aligned a
  // few pixels behind it: the curves stayed inside.
  int outside = 0;
  for (int x = right + 1; x < right + 3; ++x) outside += bright(now, x, x + 1);
  EXPECT_EQ(0, outside) << "the indicator ran over the right edge of the plot";
  EXPECT_GT(bright(now, boundary + 3, right - 3), 20) << "today's part of the indicator pane is empty";
}

// The trade list beside an index's chart: the index of five digits with
// two decimals is wider than its column in this font, and it ran into the
// time before it ("10:1210489.50"); it keeps a gap now.
TEST_F(RoadRchartTest, AnIndexsTradeListKeepsItsPricesClearOfTheTimes) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("399001"));
  CTickUnit* t = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && t->drawnRows.size() >= 5;
  })) << "the page of 399001 shows no trade list with rows";
  auto grey = [](QRgb c) {
    return qRed(c) > 120 && std::abs(qRed(c) - qGreen(c)) < 40 && std::abs(qGreen(c) - qBlue(c)) < 40;
  };
  auto coloured = [](QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return (g > 100 && g > r + 60 && g > b + 60) || (r > 100 && r > g + 60 && r > b + 60);
  };
  // Per row on the screen: the right end of the time and the left end of the
  // coloured price (a flat price is drawn grey: such a row tells nothing).
  struct ends {
    int index, timeRight, priceLeft;
  };
  auto measure = [&](const QImage& img) {
    std::vector<ends> out;
    const int width = t->rect.right - t->rect.left;
    for (const CTickUnit::drawn_row& row : t->drawnRows) {
      int timeRight = -1, priceLeft = -1;
      for (int y = t->rect.top + row.y; y < t->rect.top + row.y + 16 && y < img.height(); ++y)
        // From the time's left, past the unit's border line.
        for (int x = t->rect.left + row.x + 2; x < t->rect.left + row.x + width * 2 / 3 && x < img.width(); ++x) {
          const QRgb c = img.pixel(x, y);
          if (grey(c) && (priceLeft < 0 || x < priceLeft) && x - t->rect.left < width / 3) timeRight = std::max(timeRight, x);
          if (coloured(c) && (priceLeft < 0 || x < priceLeft)) priceLeft = x;
        }
      if (timeRight >= 0 && priceLeft >= 0) out.push_back({row.index, timeRight, priceLeft});
    }
    return out;
  };
  std::vector<ends> rows;
  ASSERT_TRUE(WaitFor([&] {
    rows = measure(Screen(ActiveWidget()));
    return rows.size() >= 3;
  })) << "the screen shows too few rows with a coloured price";
  for (const ends& e : rows)
    EXPECT_GE(e.priceLeft - e.timeRight, 3) << "row " << e.index << ": the price runs into the time";
}

// The data window of an index's intraday chart (the cursor key Left): the
// index above 10,000 with one decimal, and its minute's amount ("15.66亿"),
// were wider than the window in this font and lost their leading digits
// ("0468.5"); they give up decimals instead and stay inside the frame. So
// does the price of the value box on the right axis.
TEST_F(RoadRchartTest, TheDataWindowOfAnIndexShowsItsLeadingDigits) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("399001"));
  Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded && z->m_minuteCount > 10;
  })) << "F5 showed no intraday chart of 399001 with its minutes (page " << ActivePageMode() << ")";
  ASSERT_GT(z->m_quote.prev_close, 10000.0f);
  const QImage before = Screen(ActiveWidget());
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return z->m_cursorShown; })) << "Left showed no cursor";
  // The window's inner column next to its left frame line: only background
  // there (the labels start two pixels in; a value cut at the left runs
  // into it).
  auto textAtLeft = [&](const QImage& img) {
    int n = 0;
    const int x = z->rect.left + 1;
    for (int y = z->rect.top + 2; y < z->rect.top + 200 && y < img.height(); ++y) {
      const QRgb c = img.pixel(x, y);
      n += qRed(c) > 90 || qGreen(c) > 90 || qBlue(c) > 90;
    }
    return n;
  };
  // The window's frame: its left line runs down the unit's first column.
  auto framed = [&](const QImage& img) {
    for (int y = z->rect.top + 5; y < z->rect.top + 150; ++y)
      if (y >= img.height() || img.pixel(z->rect.left, y) == before.pixel(z->rect.left, y)) return false;
    return true;
  };
  ASSERT_TRUE(WaitFor([&] { return framed(Screen(ActiveWidget())); })) << "the data window was not drawn";
  EXPECT_EQ(0, textAtLeft(Screen(ActiveWidget()))) << "a figure of the data window is cut at its left edge";
  // The value box on the right axis at the cursor's row: its price ends
  // inside the box (it ran past the axis and lost its last digits).
  const int bx = z->rect.left + z->m_plotRight + 1, by = z->rect.top + z->m_cursorY;
  const QImage now = Screen(ActiveWidget());
  int atEdge = 0;
  for (int y = std::max(0, by - 14); y < by - 1; ++y)
    for (int x = bx + 47; x < bx + 49 && x < now.width(); ++x) {
      const QRgb c = now.pixel(x, y);
      atEdge += qRed(c) > 120 && qGreen(c) > 120 && qBlue(c) > 120 && c != before.pixel(x, y);
    }
  EXPECT_EQ(0, atEdge) << "the right axis box's price runs to the edge of the axis";
}

// The keys the charts' menus name beside their items: Ctrl+W and Ctrl+Y on
// the intraday chart, Ctrl+I on the analysis chart, each opening its window
// as the menu item does (they did nothing).
TEST_F(RoadRchartTest, TheChartMenusCtrlKeysOpenTheirWindows) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  auto opens = [&](Qt::Key key, const std::string& title) {
    SCOPED_TRACE(title);
    const int seen = DialogsSeen();
    std::string shown;
    OnNextDialog([&shown, this](CDialog& d) {
      shown = d.windowTitle().toStdString();
      Key(Qt::Key_Escape);
    });
    Key(key, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return DialogsSeen() > seen && !QApplication::activeModalWidget(); }))
        << "Ctrl+" << QKeySequence(key).toString().toStdString() << " opened no window";
    ForgetDialogFns();
    EXPECT_NE(std::string::npos, shown.find(title)) << "the window was " << shown;
  };
  opens(Qt::Key_I, "指标");
  EXPECT_EQ(PAGE_ANALYSIS, ActivePageMode());
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] {
    CZstUnit* z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded;
  })) << "F5 showed no intraday chart";
  opens(Qt::Key_W, "分时区间统计");
  opens(Qt::Key_Y, "条件预警");
  EXPECT_EQ(PAGE_INTRADAY, ActivePageMode());
  EXPECT_EQ("000001", ActiveCode());
}

// The value box on the analysis chart's price axis at the cross-hair: an
// index above 10,000 with its one decimal is wider than the 45-pixel axis in
// this font, and its leading digit stood left of the box, over the bars; it
// gives up the decimal now and stays inside.
TEST_F(RoadRchartTest, ThePriceAxisBoxOfAnIndexStaysInsideTheAxis) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("399001"));
  CFxtUnit* f = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    f = ActiveAnalysisChart();
    return ActivePageMode() == PAGE_ANALYSIS && AnalysisChartDrawn();
  })) << "399001 shows no day chart";
  ASSERT_GT(f->Bars()[f->BarCount() - 1].close, 10000.0f);
  const QImage before = Screen(ActiveWidget());
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return f->m_keyCursor != 0; })) << "Left set no cursor";
  const int ax = f->rect.left + (f->localRect.right - f->localRect.left) - kFxtPriceAxisWidth;
  const int y = f->rect.top + f->m_keyY;
  // The box's top line runs along the axis above the cursor's row.
  auto boxed = [&](const QImage& img) {
    int n = 0;
    for (int x = ax + 2; x < ax + kFxtPriceAxisWidth - 2 && x < img.width(); ++x)
      n += y - 16 >= 0 && img.pixel(x, y - 16) != before.pixel(x, y - 16);
    return n > kFxtPriceAxisWidth / 2;
  };
  ASSERT_TRUE(WaitFor([&] { return boxed(Screen(ActiveWidget())); })) << "no value box on the price axis";
  const QImage now = Screen(ActiveWidget());
  int outside = 0;
  for (int yy = std::max(0, y - 14); yy < y - 1; ++yy)
    for (int x = ax - 6; x < ax; ++x) {
      const QRgb c = now.pixel(x, yy);
      const bool text = qRed(c) > 120 && std::abs(qRed(c) - qGreen(c)) < 40 && std::abs(qGreen(c) - qBlue(c)) < 40;
      outside += text && c != before.pixel(x, yy);
    }
  EXPECT_EQ(0, outside) << "the box's value ran out of the axis at the left";
}

// The intraday chart's right-click menu offers 标记管理 enabled, as the
// main menu does (both open the mark manager); the marks themselves stay
// offered.
TEST_F(RoadRchartTest, TheIntradayMenuOffersTheMarkManager) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded;
  })) << "F5 showed no intraday chart";
  Menus().Cancel();
  Click(ActiveWidget(), QPoint(z->rect.left + z->m_plotLeft + 200, z->rect.top + z->m_chartTop + 100), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !LastMenu().empty(); })) << "the right button opened no menu";
  auto has = [](const std::vector<menu_item_info>& items, const std::string& path) {
    return std::any_of(items.begin(), items.end(), [&](const menu_item_info& i) { return i.path == path; });
  };
  ASSERT_TRUE(has(LastMenu(), "标记当前证券/标记管理")) << "the menu has no 标记管理";
  EXPECT_TRUE(LastMenuEnabled("标记当前证券/标记管理")) << "标记管理 is greyed";
  EXPECT_TRUE(LastMenuEnabled("标记当前证券/标记①"));
  EXPECT_TRUE(LastMenuEnabled("分时区间统计"));
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Key(Qt::Key_Escape);
  });
  PickFromMenu("工具", "标记管理");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !QApplication::activeModalWidget(); }))
      << "工具/标记管理 opened nothing";
  EXPECT_TRUE(LastMenuEnabled("标记管理"));
  EXPECT_EQ("标记管理", title);
  EXPECT_EQ(PAGE_INTRADAY, ActivePageMode());
}

// 大盘走势 in the intraday chart's menu: each index chart under its own
// name (the first two items were "上证指数" and "深证成指" over the
// commands of 上证180 and 上证综指, so 上证指数 showed nothing and 深证成指
// the Shanghai index); an index the market does not list is greyed.
TEST_F(RoadRchartTest, TheIndexChartsOfTheIntradayMenuShowTheirIndexes) {
  ASSERT_NO_FATAL_FAILURE(OpenChart());
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); }))
      << "F5 showed no intraday chart";
  auto pick = [&](const std::string& path) {
    CZstUnit* z = ActiveIntradayChart();
    ASSERT_TRUE(z);
    Menus().ChoosePath(path);
    Click(ActiveWidget(), QPoint(z->rect.left + z->m_plotLeft + 200, z->rect.top + z->m_chartTop + 100), Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return Menus().Pending() == 0; })) << "no menu for " << path;
  };
  ASSERT_NO_FATAL_FAILURE(pick("大盘走势/上证综指走势"));
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "999999"; })) << "上证综指走势 showed " << ActiveCode();
  EXPECT_TRUE(LastMenuEnabled("大盘走势/深证成份走势"));
  EXPECT_FALSE(LastMenuEnabled("大盘走势/上证180走势")) << "an index the market does not list is offered";
  ASSERT_NO_FATAL_FAILURE(pick("大盘走势/深证成份走势"));
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "399001"; })) << "深证成份走势 showed " << ActiveCode();
  EXPECT_EQ("Com", ActiveKind());
}

}  // namespace
