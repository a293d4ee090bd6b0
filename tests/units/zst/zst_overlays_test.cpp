// The intraday chart's default overlays (the saved manual list, the market
// index and a warrant's underlying shares, the history window's index switch,
// message 1154) and the earlier days of the multi-day view around a date.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/gbbq_table.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "pages/page_services.h"
#include "platform/core/path.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/units/zst/zst_test_util.h"
#include "units/zst/zst_unit.h"

namespace {

// SYSTEMTIME holds the weekday before the day, so the two fives are Friday and the 5th: 5 January
// 2024, 10:30:00, the same day as the g_ListDate that SetUp sets.
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, 10, 30, 0, 0}; }

// Fills the code field with blanks before copying, and leaves out the terminating zero. A code
// must therefore be no longer than the field.
relation_record Rel(int market, const char* code) {
  relation_record r{};
  r.market = (std::int16_t)market;
  std::memset(r.code, ' ', sizeof r.code);
  std::memcpy(r.code, code, std::strlen(code));
  return r;
}

// Each test starts offline, with a small stock table, one warrant relation on disk and no
// remembered overlays. The globals it changes are put back afterwards, because charts read them
// directly and a leftover switch would alter the next test.
class ZstOverlaysTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalClock(&TestClock);
    m_saved = {g_Online, g_ListDate, g_ListNotCurrent};
    m_cfg = ZstSettings();
    m_auto = g_AutoOverlay[1];
    g_Online = 0;
    g_ListDate = 20240105;
    g_ListNotCurrent = 0;
    // The saved overlay list lives outside the charts and outlasts them, so it is cleared both
    // before and after a test.
    ZstClearOverlayMemory();
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f),
                                       CTestStockTable::Stock("399001", 2, 9000.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 20.0f),
                                       CTestStockTable::Stock("999999", 2, 3000.0f),
                                       CTestStockTable::Stock("580001", 3, 1.0f)};   // a warrant
    ASSERT_TRUE(m_table.Load(sz, sh));
    // Set again because loading the table replaces the list date, and the test list's header
    // carries none. It has to stand before the caches for today are created.
    g_ListDate = 20240105;
    // The two numbers are the record counts of sz and sh above; adding a stock there means
    // changing them too.
    ASSERT_EQ(1, CreateTodayCaches(2, 4));
    // The warrant 580001 with its two underlying shares.
    std::vector<std::int16_t> sizes = {3};
    // The file is a 16-bit group count, then one 16-bit size per group, then the records. The
    // warrant itself is the first record of its group, so two underlying shares give a size of 3.
    std::vector<relation_record> recs = {Rel(1, "580001"), Rel(1, "600000"), Rel(1, "600001")};
    std::int16_t groups = 1;
    std::string b((const char*)&groups, 2);
    b.append((const char*)sizes.data(), 2);
    b.append((const char*)recs.data(), recs.size() * sizeof(relation_record));
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before a test creates a chart.
    std::ofstream(ResolvePath(g_PrivatePath + "hq_cache\\relation.dat"), std::ios::binary | std::ios::trunc)
        .write(b.data(), (std::streamsize)b.size());
  }
  void TearDown() override {
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ListNotCurrent = m_saved[2];
    ZstSettings() = m_cfg;
    g_AutoOverlay[1] = m_auto;
    ZstClearOverlayMemory();
    SetLocalClock(nullptr);
  }
  security_record* Find(const char* code, int market) { return m_table->FindStock(code, market); }
  // Builds a full-size chart through its messages: stock first, then the date, the size and the
  // data request. The date is written straight into the unit and must be there before the request,
  // which loads for that day; 0 leaves the chart on today.
  std::unique_ptr<CZstUnit> Make(const char* code, int market, int date = 0) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.style = 0;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(Find(code, market)), 0);
    u->date = date;
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(1280, 800));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return u;
  }
  // Returns the overlays in slot order. The tests compare pointers into m_table, so both the order
  // and the identity of the records count.
  static std::vector<security_record*> Overlays(const CZstUnit& u) {
    return std::vector<security_record*>(u.m_overlaySec, u.m_overlaySec + u.m_overlayCount);
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  zst_settings m_cfg;
  std::uint8_t m_auto = 0;
};

TEST_F(ZstOverlaysTest, AutomaticChoiceFollowsTheSwitchBits) {
  struct Case {
    std::uint8_t bits;
    const char* code;
    int market;
    std::vector<std::pair<const char*, int>> expected;
  };
  // Bit 1 asks for the index of the stock's own market (999999 for market 1, 399001 for market 0)
  // and bit 2 for a warrant's underlying shares. With both bits, 3, the index comes first.
  const std::vector<Case> cases = {
      {1, "600000", 1, {{"999999", 1}}},
      {1, "000001", 0, {{"399001", 0}}},
      {1, "999999", 1, {}},                                    // the index itself gets none
      {2, "580001", 1, {{"600000", 1}, {"600001", 1}}},        // the warrant's shares
      {3, "580001", 1, {{"999999", 1}, {"600000", 1}, {"600001", 1}}},
      {2, "600000", 1, {}},                                    // not a warrant
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " bits " + std::to_string(c.bits));
    g_AutoOverlay[1] = c.bits;
    auto u = Make(c.code, c.market);
    std::vector<security_record*> want;
    for (const auto& [code, market] : c.expected) want.push_back(Find(code, market));
    EXPECT_EQ(want, Overlays(*u));
  }
}

TEST_F(ZstOverlaysTest, SavedManualListWithoutTheSwitchAndNoneBesideIt) {
  ZstSaveOverlay(Find("600001", 1));
  g_AutoOverlay[1] = 1;
  auto automatic = Make("600000", 1);
  EXPECT_EQ(std::vector<security_record*>{Find("999999", 1)}, Overlays(*automatic));
  EXPECT_EQ(0, ZstSavedOverlayCount());   // the automatic choice drops the saved list
  g_AutoOverlay[1] = 0;
  // Saved a second time because the automatic chart above emptied the list; without this the
  // manual chart would have nothing to take over.
  ZstSaveOverlay(Find("600001", 1));
  auto manual = Make("600000", 1);
  EXPECT_EQ(std::vector<security_record*>{Find("600001", 1)}, Overlays(*manual));
}

TEST_F(ZstOverlaysTest, SwitchMessageInstallsTheAutomaticOverlaysAgain) {
  g_AutoOverlay[1] = 0;
  auto u = Make("600000", 1);
  ASSERT_EQ(0, u->m_overlayCount);
  g_AutoOverlay[1] = 1;   // 自动叠加对应大盘 switched on
  // The chart already exists, so it is the message that makes it read the changed switch and
  // rebuild its overlays.
  u->ProcessMsg(UM_UNIT_AUTO_OVERLAYS, 0, 0);
  EXPECT_EQ(std::vector<security_record*>{Find("999999", 1)}, Overlays(*u));
  // The unary plus yields a plain float value, since the macro binds its arguments by reference
  // and would otherwise bind to the record's own field.
  EXPECT_FLOAT_EQ(0.0f, +u->m_overlay[0][0].price);   // offline, nothing cached: no minutes yet
  g_AutoOverlay[1] = 0;   // and off again
  u->ProcessMsg(UM_UNIT_AUTO_OVERLAYS, 0, 0);
  EXPECT_EQ(0, u->m_overlayCount);
  EXPECT_EQ(nullptr, u->m_overlaySec[0]);
}

// A compact chart (style 50 and above) holds the overlays but reads no minutes for them.
TEST_F(ZstOverlaysTest, CompactChartsReadNoOverlayMinutes) {
  // Puts 60 minutes of the index into the trend cache, from which an offline chart can fill its
  // overlay. Since the wide chart reads them, the compact chart's zero below comes from its style
  // and not from absent data.
  zsttest::WriteTrendDay(*m_table, "999999", 1, 60, 3000.0f, false, 100000);
  g_AutoOverlay[1] = 1;
  auto wide = Make("600000", 1);
  ASSERT_EQ(std::vector<security_record*>{Find("999999", 1)}, Overlays(*wide));
  EXPECT_GT(+wide->m_overlay[0][0].price, 0.0001f);   // from the trend cache
  unit_create_info info{};
  info.unitType = ZST_UNIT;
  info.style = 50;
  CZstUnit compact(&info);
  compact.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(Find("600000", 1)), 0);
  compact.ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  compact.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_FLOAT_EQ(0.0f, +compact.m_overlay[0][0].price);
}

TEST_F(ZstOverlaysTest, HistoryDayTakesTheIndexOnlyWithItsSwitch) {
  g_AutoOverlay[1] = 1;
  ZstSettings().historyIndexOverlay = 0;
  // For a past day the automatic switch has no say: it is on here and the chart still gets no
  // overlay. The second half turns everything round, with the switch off, a manual list saved and
  // the history setting on, and only the index appears.
  auto off = Make("000001", 0, 20240103);
  EXPECT_EQ(0, off->m_overlayCount);
  g_AutoOverlay[1] = 0;
  ZstSaveOverlay(Find("600001", 1));
  ZstSettings().historyIndexOverlay = 1;
  auto on = Make("000001", 0, 20240103);
  EXPECT_EQ(std::vector<security_record*>{Find("399001", 0)}, Overlays(*on));
}

TEST_F(ZstOverlaysTest, HistoryDayInTheMultiDayViewLoadsTheDaysBeforeItsDate) {
  // 3 and 4 January cached; the chart of 5 January shows three days.
  security_record* s = Find("600000", 1);
  for (int d : {20240103, 20240104}) {
    std::vector<minute_record> b(kTrendBlockMinutes);
    for (int i = 0; i < 240; ++i) {
      b[(size_t)i].minute = (std::int16_t)TrendPointLabel(i);
      // The day of the month is the base price, so each day is recognisable: 3 January runs from
      // 3.00 to 5.39 and 4 January from 4.00 to 6.39.
      b[(size_t)i].price = (float)(d % 100) + 0.01f * (float)i;
      b[(size_t)i].average = i == 5 ? 0.0f : b[(size_t)i].price;   // a minute without average
      b[(size_t)i].volume = 100 + i;
    }
    // The third argument is 4000 for 4 January, in line with the previous close of 4.0 expected
    // below.
    ASSERT_EQ(1, WriteHistTrendCache(s, d, 1000 * (d % 100), b.data()));
  }
  ZstSettings().histMultiDayOn = 1;
  // The count includes the chart's own day, so 3 leaves two earlier days. They are stored oldest
  // first: index 0 is 3 January, index 1 is 4 January.
  ZstSettings().histMultiDayCount = 3;
  auto u = Make("600000", 1, 20240105);
  ASSERT_EQ(1, u->m_multiDay);
  ASSERT_EQ(2, u->m_dayCount);
  EXPECT_EQ(20240104, u->m_earlierDate[1]);
  EXPECT_EQ(20240103, u->m_earlierDate[0]);
  EXPECT_FLOAT_EQ(4.0f, +u->m_earlier[1][0].price);
  EXPECT_FLOAT_EQ(3.0f, +u->m_earlier[0][0].price);
  EXPECT_FLOAT_EQ(4.0f, u->m_earlierPrevClose[1]);
  // Minute 5 was written with an average of 0 and takes over the value of minute 4, which is 4.04.
  EXPECT_FLOAT_EQ(+u->m_earlier[1][4].average, +u->m_earlier[1][5].average);   // carried forward
}

}  // namespace
