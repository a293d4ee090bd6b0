// The quote grid after a restart: it opens at its first columns, as it did
// the first time, whatever the last session left.
#include <gtest/gtest.h>

#include <string>

#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadGridRestartTest : public RoadTest {};

TEST_F(RoadGridRestartTest, TheGridOpensAtItsFirstColumnAfterARestart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_NE(ActiveGrid(), nullptr);
  EXPECT_EQ(0, ActiveGrid()->Grid()->firstColumn) << "the first start opened scrolled sideways";
  // The user scrolls the columns a page to the right before leaving.
  KeyAsKeyboard(Qt::Key_Right, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid()->Grid()->firstColumn > 0; })) << "Ctrl+Right scrolled nothing";
  for (int restart = 1; restart <= 2; ++restart) {
    TearDown();
    boxes.clear();
    SetUp();
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list after restart " << restart;
    ASSERT_NE(ActiveGrid(), nullptr);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(0, ActiveGrid()->Grid()->firstColumn) << "restart " << restart << " opened the grid scrolled sideways";
  }
}

}  // namespace
