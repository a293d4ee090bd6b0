// The road from the quote grid: the program starts on the grid, logged in to
// the simulator, with the securities of the list on its rows; Enter on a row
// opens that security's page, F5 turns it between the analysis and the
// intraday chart, Esc goes back to the grid at the same row.
#include <gtest/gtest.h>

#include "pages/com_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

TEST_F(RoadTest, TheProgramStartsOnTheQuoteGridWithItsList) {
  EXPECT_EQ("Grid", ActiveKind());
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  EXPECT_EQ("000001", ActiveList().front());
  EXPECT_EQ("000001", ActiveCode()) << "the first row is the current one";
}

TEST_F(RoadTest, EnterOnARowOpensItsPageAndF5TurnsBetweenTheCharts) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down did not move to the second row: " << ActiveCode();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Enter on a row opened no page; active: " << ActiveKind();
  EXPECT_EQ("000002", ActiveCode());
  EXPECT_EQ(PAGE_ANALYSIS, ActivePageMode());
  EXPECT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the analysis chart draws no candles";

  Key(Qt::Key_F5);
  EXPECT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 did not open the intraday chart";
  EXPECT_EQ("000002", ActiveCode());
  Key(Qt::Key_F5);
  EXPECT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_ANALYSIS; })) << "F5 did not go back to the analysis chart";
  EXPECT_EQ("000002", ActiveCode());
  EXPECT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the analysis chart draws no candles after F5";

  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid; active: " << ActiveKind();
  EXPECT_EQ("000002", ActiveCode()) << "the grid keeps the row the page was opened from";
}

}  // namespace
