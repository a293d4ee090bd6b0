// The comprehensive ranking panel in a custom layout: the page passes the
// market menu's commands on, and the panel takes the list they name.
#include "units/panels/zhsort_unit.h"

#include <gtest/gtest.h>

#include "common/state/shell_state.h"
#include "platform/gui/window.h"
#include "tests/support/sample_market.h"

namespace {

TEST(ZhsortInLayout, TheMarketMenusCommandsChooseTheList) {
  kvtest::SampleMarket market;
  CWnd host;
  host.Create("host", WS_CHILD, RECT{0, 0, 800, 600}, nullptr, 1);
  g_Online = 0;
  unit_create_info info;
  info.owner = &host;
  info.unitType = ZHSORT_UNIT;
  info.inLayout = 1;
  CZhsortUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 600));
  struct Case {
    UINT id;
    int listType;
  } cases[] = {{3005, 5}, {3000, 0}, {33133, 0}, {33137, 4}, {33142, 12}, {33143, 13}, {33144, 14}};
  for (const Case& c : cases) {
    u.listType = 99;
    u.listLoaded = 0;
    EXPECT_EQ(u.ProcessMsg(WM_COMMAND, c.id, 0), 1) << c.id;
    EXPECT_EQ(u.listType, c.listType) << c.id;
    EXPECT_EQ(u.listLoaded, 1) << "the list is read again for " << c.id;
  }
  // Other commands are not the panel's.
  u.listType = 6;
  u.ProcessMsg(WM_COMMAND, 32100, 0);
  EXPECT_EQ(u.listType, 6);
}

}  // namespace
