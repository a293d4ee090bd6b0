// The server's notice at the start: the simulator's notice, fetched by the
// login, is shown in its window once the main window is up; after it is
// closed the keys reach the quote grid again.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadNoticeTest : public RoadTest {
protected:
  bool StartNotice() const override { return true; }
};

TEST_F(RoadNoticeTest, TheServersNoticeIsShownAtTheStartAndTheGridTakesTheKeysAfterIt) {
  // The window is closed at once (nothing was queued for it) and noted.
  ASSERT_TRUE(WaitFor([&] {
    return std::find(dialogTitles.begin(), dialogTitles.end(), "主站通告") != dialogTitles.end();
  })) << "no notice at the start; dialogs: " << dialogTitles.size();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down did not move to the second row: " << ActiveCode();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Enter on a row opened no page; active: " << ActiveKind();
  EXPECT_EQ("000002", ActiveCode());
}

}  // namespace
