// The unit base: the rectangle rule, the security and its flags, the date
// rule, the tags of the request convention and the type keywords.
#include "pages/unit.h"

#include <gtest/gtest.h>

#include "common/globals.h"
#include "net/services/server_state.h"
#include "pages/placeholder_unit.h"
#include "pages/unit_factory.h"
#include "tests/pages/page_fixture.h"

namespace {

// Drives a bare CUnit through ProcessMsg with size, stock and date messages and checks the fields
// each one leaves, next to the tag helpers and the type factory. Info fills the creation record
// the units are built from, and the UnitStock fixture adds a market whose Stock(code, market)
// gives the number to send in wParam. The stock goes in before the date, because home and extended
// securities treat the same date differently. The date test also sets two process-wide dates and
// zeroes them at its end.
unit_create_info Info(int slot = 0, int type = ZST_UNIT) {
  unit_create_info i;
  i.unitIndex = slot;
  i.unitType = type;
  i.pageCode = 0x10101;
  return i;
}

TEST(UnitSize, HalvesAndTheFFFFRule) {
  const unit_create_info info = Info();
  CUnit u(&info);
  struct Case {
    WPARAM wp;
    LPARAM lp;
    RECT rect, local;
  } cases[] = {
      {MAKEWPARAM(10, 20), MAKELPARAM(300, 200), {10, 20, 310, 220}, {0, 0, 300, 200}},
      {MAKEWPARAM(5, 6), (LPARAM)0xFFFF0000, {5, 6, 24, 25}, {0, 0, 19, 19}},     // height 0xFFFF
      {MAKEWPARAM(7, 8), MAKELPARAM(0xFFFF, 40), {7, 8, 26, 27}, {0, 0, 19, 19}},  // width 0xFFFF
      {MAKEWPARAM(1, 2), MAKELPARAM(0, 0), {1, 2, 1, 2}, {0, 0, 0, 0}},
      {MAKEWPARAM(40000, 50000), MAKELPARAM(10, 10), {40000, 50000, 40010, 50010}, {0, 0, 10, 10}},   // unsigned halves
  };
  // wParam holds the corner and lParam the size: 10,20 with 300x200 ends at 310,220. One half of
  // 0xFFFF in lParam makes both sides 19, so 5,6 ends at 24,25.
  for (const Case& c : cases) {
    EXPECT_EQ(u.ProcessMsg(WM_SIZE, c.wp, c.lp), 1);
    EXPECT_EQ(u.rect, c.rect);
    EXPECT_EQ(u.localRect, c.local);
  }
}

TEST(UnitTags, MakeAndSplit) {
  // The tag is (unit + 1) * 256 + sub: 1 * 256 + 5 = 261 and 50 * 256 + 255 = 13055. A tag below
  // 256, such as 41, therefore splits into unit -1.
  EXPECT_EQ(MakeUnitTag(0, 5), 261);
  EXPECT_EQ(MakeUnitTag(49, 255), 13055);
  short unit = -9, sub = -9;
  SplitUnitTag(261, &unit, &sub);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(sub, 5);
  SplitUnitTag(13055, &unit, &sub);
  EXPECT_EQ(unit, 49);
  EXPECT_EQ(sub, 255);
  SplitUnitTag(41, &unit, &sub);   // the pages' own refresh tag names no unit
  EXPECT_EQ(unit, -1);
}

TEST(UnitKeywords, TableAndGaps) {
  EXPECT_STREQ(UnitTypeKeyword(0), "ZST_UNIT");
  EXPECT_STREQ(UnitTypeKeyword(51), "ZLFXB_UNIT");
  EXPECT_EQ(UnitTypeKeyword(21), nullptr);
  EXPECT_EQ(UnitTypeFromKeyword("HQ10_UNIT"), 30);
  EXPECT_EQ(UnitTypeFromKeyword("hq10_unit"), -2);   // exact and case-sensitive
  for (int gap : {14, 27, 28, 29, 39, 45, 49, 52}) EXPECT_EQ(IsUnitTypeCode(gap), 0) << gap;
  const unit_create_info info = Info();
  EXPECT_EQ(CreateUnitOfType(14, &info), nullptr);
  EXPECT_EQ(CreateUnitOfType(10, &info), nullptr);   // keyword only
  std::unique_ptr<CUnit> u(CreateUnitOfType(TICK_UNIT, &info));
  ASSERT_NE(dynamic_cast<CPlaceholderUnit*>(u.get()), nullptr);
  EXPECT_EQ(static_cast<CPlaceholderUnit*>(u.get())->Type(), TICK_UNIT);
}

class UnitStock : public ::testing::Test {
protected:
  // As a fixture member the market is torn down after the test body, so units local to a body go
  // first.
  kvtest::PageMarket market{0, true};
  unit_create_info info = Info();
};

TEST_F(UnitStock, NoneClearsAndKeepsShare) {
  CUnit u(&info);
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  ASSERT_NE(u.security, nullptr);
  EXPECT_EQ(u.market, 1);
  // -1 travels as its 16-bit form, 65535, and must still be read as no security.
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)-1, 0);
  EXPECT_EQ(u.stockNo, -1);
  EXPECT_EQ(u.security, nullptr);
  EXPECT_EQ(u.market, 0);
  EXPECT_EQ(u.decimals, 2);
  // Left over from 600000: isShare alone does not tell that a security is set.
  EXPECT_EQ(u.isShare, 1);
  EXPECT_EQ(u.ProcessMsg(UM_UNIT_GET_STOCK, 0, 0), -1);
}

TEST_F(UnitStock, FlagsByCode) {
  struct Case {
    const char* code;
    int market;
    int isIndex, isHs300, isShComposite, isSzComponent, indexClass, isShare, nameStartsN, isSh5Not50;
  } cases[] = {
      {"399300", 0, 1, 1, 0, 0, 2, 0, 0, 0},
      {"999999", 1, 1, 0, 1, 0, 0, 0, 0, 0},
      {"399001", 0, 1, 0, 0, 1, 1, 0, 0, 0},
      {"000001", 0, 0, 0, 0, 0, -1, 1, 0, 0},
      {"000002", 0, 0, 0, 0, 0, -1, 1, 1, 0},   // a new listing: name "N..."
      {"510050", 1, 0, 0, 0, 0, -1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A new unit for each row, so that no flag carries over from the row before.
    CUnit u(&info);
    const int n = market.Stock(c.code, c.market);
    ASSERT_GE(n, 0) << c.code;
    EXPECT_EQ(u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0), 1);
    EXPECT_EQ(u.stockNo, n);
    EXPECT_EQ(u.isIndex, c.isIndex) << c.code;
    EXPECT_EQ(u.isHs300, c.isHs300) << c.code;
    EXPECT_EQ(u.isShComposite, c.isShComposite) << c.code;
    EXPECT_EQ(u.isSzComponent, c.isSzComponent) << c.code;
    EXPECT_EQ(u.indexClass, c.indexClass) << c.code;
    EXPECT_EQ(u.isShare, c.isShare) << c.code;
    EXPECT_EQ(u.nameStartsN, c.nameStartsN) << c.code;
    EXPECT_EQ(u.isSh5Not50, c.isSh5Not50) << c.code;
    EXPECT_EQ(u.isExtended, 0);
    EXPECT_EQ(u.sessions.open1, 570);
    EXPECT_EQ(u.sessions.close2, 900);
    EXPECT_EQ(u.sessions.close4, 900);
  }
}

TEST_F(UnitStock, UnknownNumbersFallBack) {
  CUnit u(&info);
  u.ProcessMsg(UM_UNIT_SET_STOCK, 14, 0);   // the market has fewer than 15 home securities
  u.ProcessMsg(UM_UNIT_SET_STOCK, 5000, 0);
  EXPECT_EQ(u.security, nullptr);           // neither 5000 nor 14 exists
  // An extended number past the table falls back to the first extended security.
  u.ProcessMsg(UM_UNIT_SET_STOCK, 10050, 0);
  // 10050 is entry 50 counted from 10000; past the table, it becomes entry 0, number 10000. The
  // sessions follow that security, with close2 at 960 instead of the home 900.
  ASSERT_NE(u.security, nullptr);
  EXPECT_EQ(u.stockNo, 10000);
  EXPECT_EQ(u.isExtended, 1);
  EXPECT_STREQ(u.security->code, "HSI");
  EXPECT_EQ(u.sessions.open1, 570);
  EXPECT_EQ(u.sessions.close2, 960);
}

TEST(UnitStockEmptyDs, NoRecordZeroToFallBackOn) {
  kvtest::PageMarket market(0, true, true);
  const unit_create_info info = Info();
  CUnit u(&info);
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  // The home stock set before gives the unit something to lose: with no extended record, market 1
  // must go back to 0.
  u.ProcessMsg(UM_UNIT_SET_STOCK, 10003, 0);
  EXPECT_EQ(u.security, nullptr);
  EXPECT_EQ(u.stockNo, -1);
  EXPECT_EQ(u.market, 0);
  EXPECT_EQ(u.decimals, 2);
  EXPECT_EQ(u.isExtended, 0);
}

TEST_F(UnitStock, DateRule) {
  g_ListDate = 20240105;
  g_ServerDate = 20240108;
  CUnit home(&info);
  home.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  // A date equal to the security's own current date is stored as 0. Home securities compare with
  // g_ListDate and extended ones with g_ServerDate, so 20240105 gives 0 here but is kept by ext
  // below.
  home.ProcessMsg(UM_UNIT_SET_DATE, 20240105, 0);
  EXPECT_EQ(home.ProcessMsg(UM_UNIT_GET_DATE, 0, 0), 0);
  home.ProcessMsg(UM_UNIT_SET_DATE, 20240108, 0);
  EXPECT_EQ(home.date, 20240108);   // the server's date is not the home list's
  CUnit ext(&info);
  ext.ProcessMsg(UM_UNIT_SET_STOCK, 10001, 0);
  ext.ProcessMsg(UM_UNIT_SET_DATE, 20240108, 0);
  EXPECT_EQ(ext.date, 0);
  ext.ProcessMsg(UM_UNIT_SET_DATE, 20240105, 0);
  EXPECT_EQ(ext.date, 20240105);
  // Both are globals, so later tests in this process would see the dates.
  g_ListDate = 0;
  g_ServerDate = 0;
}

}  // namespace
