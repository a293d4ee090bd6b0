// The industry turnover ranking panel: the names of the industry codes, the
// industry band of a low unit, the display modes of a double click and the
// industry a click picks.
#include "units/panels/hycj_unit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

class HycjTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The ranking record is a global the unit reads, so both SetUp and TearDown put it back to an
    // empty record; otherwise these industries would reach later tests.
    g_DrawKit.RebuildSchemeObjects();
    host.Create("host", WS_CHILD, RECT{0, 0, 300, 400}, nullptr, 1);
    g_IndustryRanking = industry_ranking_record{};
    // The array order is already the ranking: turnover falls by 1e7 a step, from 1.00e9 for C5 to
    // 0.91e9 for M at index 9.
    const char* codes[10] = {"C5", "I", "J", "g", "C8", "A", "B", "E", "F", "M"};
    for (int i = 0; i < 10; ++i) {
      std::strncpy(g_IndustryRanking.industries[i].code, codes[i], 8);
      g_IndustryRanking.industries[i].turnover = 1e9f - (float)i * 1e7f;
    }
    std::memcpy(g_IndustryRanking.members[9][0].code, "600000", 6);
    std::memcpy(g_IndustryRanking.members[9][1].code, "600999", 6);   // not in the table: takes no row
    std::memcpy(g_IndustryRanking.members[9][2].code, "601398", 6);
  }
  void TearDown() override { g_IndustryRanking = industry_ranking_record{}; }
  // The unit gets its security first, then its size, then a paint, because the tests read the row
  // rectangles right after this returns.
  std::unique_ptr<CHycjUnit> Unit(int height) {
    unit_create_info info;
    info.owner = &host;
    info.unitType = HYCJ_UNIT;
    auto u = std::make_unique<CHycjUnit>(&info);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("600000", 1), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(300, (unsigned)height));
    Paint(*u);
    return u;
  }
  // WM_PAINT carries no device context here, so the scope supplies the memory one while the
  // message runs. After a click, call this again before reading securityRows.
  void Paint(CHycjUnit& u) {
    kvtest::MemDC mem(300, 400, 0);
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  static int Rows(const RECT* r, int n) {
    int k = 0;
    for (int i = 0; i < n; ++i)
      if (r[i].right > r[i].left) ++k;
    return k;
  }
  kvtest::SampleMarket market{0, false};
  CWnd host;
};

TEST_F(HycjTest, IndustryNames) {
  EXPECT_EQ("电子", IndustryName("C5"));
  EXPECT_EQ("信息技术业", IndustryName("g"));
  EXPECT_EQ("其他类", IndustryName("C9"));
  // A code without a name comes back unchanged.
  EXPECT_EQ("Z9", IndustryName("Z9"));
}

TEST_F(HycjTest, ALowUnitShowsSixIndustriesAndNoSecurities) {
  auto u = Unit(120);
  EXPECT_EQ(6, Rows(u->industryRows, 10));
  EXPECT_EQ(0, Rows(u->securityRows, 5));
}

TEST_F(HycjTest, TheTenthIndustryShowsItsFoundSecurities) {
  auto u = Unit(400);
  ASSERT_EQ(10, Rows(u->industryRows, 10));
  // The rectangle is copied before the click, and the point lies two pixels inside its corner.
  const RECT r = u->industryRows[9];
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM((unsigned)(r.left + 2), (unsigned)(r.top + 2)));
  EXPECT_EQ(9, u->selected);
  Paint(*u);
  EXPECT_EQ(2, Rows(u->securityRows, 5)) << "the unknown code takes no row";
}

TEST_F(HycjTest, DoubleClicksSwitchTheLists) {
  auto u = Unit(400);
  // The lower band starts at 400 - 104 = 296, so y = 390 hits it and y = 100 does not. The second
  // click returns the mode to 0, from which the last one starts.
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(290, 390));   // the lower 104 pixels, outside the rows
  EXPECT_EQ(2, u->displayMode);
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(290, 390));
  EXPECT_EQ(0, u->displayMode);
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(290, 100));
  EXPECT_EQ(1, u->displayMode);
}

}  // namespace
