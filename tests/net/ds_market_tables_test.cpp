// The extended-market table files and lookups: the code table's header
// against the server's, the writers, one-session times, the groups, the
// ordinal and category lookups, and the warrant names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "net/ds_market_tables.h"
#include "net/ds_records.h"
#include "net/services/ds_tables.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

// Gives each test its own cache directory and, in g_DsTableHeader, the header a server would have
// announced. LoadDsCaches compares the files against that header.
class DsTableFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The slash is needed because file names are appended directly to the home path.
    g_HomePath = dir.Dir() + "/";
    g_GuiMarketCount = 0;
    g_DsMustInGui = 0;
    g_DsTableHeader = ds_code_header{};
    std::strcpy(g_DsTableHeader.server_name, "SIMDS");
    g_DsTableHeader.code_version = 3;
    g_DsTableHeader.time_version = 4;
    g_DsTableHeader.code_count = 2;
    g_DsTableHeader.time_count = 1;
  }
  void TearDown() override {
    g_DsTableHeader = ds_code_header{};
    g_DsMarketCount = 0;
    g_GuiMarketCount = 0;
    g_HomePath.clear();
  }
  kvtest::MarketCacheDir dir;
};

TEST_F(DsTableFiles, FreshHeaderNeverMatchesUntilStamped) {
  // With 1 the code file is begun anew as a bare 31-byte header with an empty name and versions of
  // -1. Until WriteDsCodes(0) stamps it with the server's header, the table counts as out of date.
  ASSERT_EQ(WriteDsCodes(1), 1);
  std::string bytes = dir.Read("hq_cache/ds_code.dat");
  ASSERT_EQ(bytes.size(), 31u);
  ds_code_header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(h.server_name[0], 0);
  EXPECT_EQ((int)h.code_version, -1);
  EXPECT_EQ((int)h.time_version, -1);
  EXPECT_EQ((int)h.code_count, 0);
  // Stays out of date, and deletes what it had.
  dir.Write("hq_cache/dshq.dat", "q");
  EXPECT_EQ(LoadDsCaches(), 0);
  EXPECT_EQ(g_DsCodesChanged, 1);
  EXPECT_EQ(g_DsTimesChanged, 1);
  EXPECT_FALSE(dir.Exists("hq_cache/ds_code.dat"));
  EXPECT_FALSE(dir.Exists("hq_cache/dshq.dat"));
  // Written, appended and stamped: current, for the same server in any case.
  ASSERT_EQ(WriteDsCodes(1), 1);
  const ds_code_record codes[2] = {kvtest::MakeDsCode(31, "00700", "T", 1, 3, 0),
                                   kvtest::MakeDsCode(31, "00005", "H", 1, 3, 0)};
  ASSERT_EQ(AppendDsCodes(2, codes), 1);
  const ds_time_record t = kvtest::MakeDsTime(31, 570, 720, 780, 960, 960);
  ASSERT_EQ(AppendDsTimes(1, &t), 1);
  // Stamping rewrites the header and keeps the records: 31 bytes plus two codes of 64 each make
  // 159. The time file has no header of its own, only its one 26-byte record.
  ASSERT_EQ(WriteDsCodes(0), 1);
  EXPECT_EQ(dir.Read("hq_cache/ds_code.dat").size(), 31u + 128u);
  EXPECT_EQ(dir.Read("hq_cache/ds_time.dat").size(), 26u);
  std::strcpy(g_DsTableHeader.server_name, "simds");
  EXPECT_EQ(LoadDsCaches(), 1);
  EXPECT_EQ(g_DsCodesChanged, 0);
  EXPECT_EQ(g_DsTimesChanged, 0);
  // A new time version (or a new count) makes both tables stale.
  g_DsTableHeader.time_count = 2;
  EXPECT_EQ(LoadDsCaches(), 0);
  EXPECT_EQ(g_DsTimesChanged, 1);
  EXPECT_FALSE(dir.Exists("hq_cache/ds_time.dat"));
}

TEST_F(DsTableFiles, EmptyHeaderNeverMatches) {
  // No file and a server that names itself with nothing and versions 0: still out of date.
  g_DsTableHeader = ds_code_header{};
  EXPECT_EQ(LoadDsCaches(), 0);
  EXPECT_EQ(g_DsCodesChanged, 1);
  ASSERT_EQ(WriteDsCodes(1), 1);
  // Now the name and both versions equal those of the fresh header just written, and the tables
  // must still be refused.
  g_DsTableHeader.code_version = g_DsTableHeader.time_version = -1;
  EXPECT_EQ(LoadDsCaches(), 0);
}

TEST_F(DsTableFiles, WritersRefuseWhatTheyCannotDo) {
  const ds_code_record c = kvtest::MakeDsCode(31, "00700", "T", 1, 3, 0);
  EXPECT_EQ(AppendDsCodes(1, &c), 0);   // no code file begun
  EXPECT_EQ(WriteDsCodes(0), 0);        // nothing to stamp
  EXPECT_EQ(AppendDsCodes(-1, &c), 0);
  EXPECT_EQ(AppendDsTimes(1, nullptr), 0);
  EXPECT_EQ(WriteDsMarkets(nullptr, 2), 0);
  // No market file exists in the new directory, so loading fails and leaves the count at 0.
  EXPECT_EQ(LoadDsMarkets(), 0);
  EXPECT_EQ(g_DsMarketCount, 0);
}

TEST_F(DsTableFiles, OneSessionTimesGetAnEmptySecondSession) {
  // The first record has one session, 9:15 to 15:00 (555 to 900), with zeros for the second.
  // Loading sets the second to open and close at 900, so it adds no minutes and the total is 900 -
  // 555 = 345.
  ds_time_record t[2] = {kvtest::MakeDsTime(47, 555, 900, 0, 0, 900),
                         kvtest::MakeDsTime(31, 570, 720, 780, 960, 960)};
  // Unlike the codes, times can be appended without a file having been begun.
  ASSERT_EQ(AppendDsTimes(2, t), 1);
  ds_time_record slots[kDsTimeSlots] = {};
  std::int16_t slotOf[kDsTimeSlots];
  ASSERT_EQ(LoadDsTimes(2, slots, slotOf), 1);
  EXPECT_EQ(slotOf[0], 0);
  EXPECT_EQ(slotOf[1], 1);
  EXPECT_EQ((int)slots[0].open[1], 900);
  EXPECT_EQ((int)slots[0].close[1], 900);
  trading_sessions s;
  EXPECT_EQ(CopyMarketSessions(&slots[0], &s), 1);
  EXPECT_EQ(TotalTradeMinutes(s), 345);
  // With 1 as second argument the result is the whole day's length whatever the clock says: 720 -
  // 570 plus 960 - 780.
  EXPECT_EQ(GetDsTradeMinuteNow(&slots[1], 1), 150 + 180);
}

// Ids run from 12 to 31 at indexes 0 to 19, so index is id minus 12. The extra market 11 is
// dropped on loading, which leaves 20 of the 21 written.
TEST_F(DsTableFiles, GroupsOrdinalsAndCategoryNames) {
  std::vector<ds_market_record> m;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "M" + std::to_string(i);
    m.push_back(kvtest::MakeDsMarket(12 + i, name.c_str(), ("S" + std::to_string(i)).c_str(), 2));
  }
  m.push_back(kvtest::MakeDsMarket(11, "LOW", "LO", 2));
  ASSERT_EQ(WriteDsMarkets(m.data(), (int)m.size()), 1);
  ASSERT_EQ(LoadDsMarkets(), 1);
  EXPECT_EQ(g_DsMarketCount, 20);
  EXPECT_EQ(g_GuiMarketCount, 16);   // one per market, at most 16
  EXPECT_STREQ(g_GuiMarkets[15].name, "M15");
  EXPECT_EQ(FindDsMarket(11), -1);
  EXPECT_EQ(GetDsMarketIndexByOrdinal(0), 0);
  EXPECT_EQ(GetDsMarketIndexByOrdinal(15), 15);
  // Ordinals walk through the groups, not the market table. Market 16 exists but has no group, so
  // its ordinal is not found.
  EXPECT_EQ(GetDsMarketIndexByOrdinal(16), -1);
  EXPECT_EQ(GetDsCategoryName(14), "M2");
  EXPECT_EQ(GetDsCategoryName(31), "");   // listed in no group
  EXPECT_EQ(GetDsCategoryName(0), "");
  EXPECT_EQ(GetDsCategoryNameByIndex(3), "M3");
  EXPECT_EQ(GetDsCategoryNameByIndex(-1), "");
  // The search uses the short name and needs all of it: "S7" is id 12 + 7, while the bare "S"
  // matches none.
  EXPECT_EQ(GetDsMarketIdByName("S7"), 19);
  EXPECT_EQ(GetDsMarketIdByName("S"), -1);
  // Configured groups: the markets no group lists go into "其它品种".
  dir.Write("dsmarket.dat", "[GUISet]\r\nGUIMarket01=HK\r\nGUIMarketSet01=12,13\r\nGUIMarketName01=A,B\r\n");
  ASSERT_EQ(LoadDsMarkets(), 1);
  ASSERT_EQ(g_GuiMarketCount, 2);
  EXPECT_STREQ(g_GuiMarkets[1].name, "\xC6\xE4\xCB\xFC\xC6\xB7\xD6\xD6");
  EXPECT_EQ((int)g_GuiMarkets[1].marketId[0], 14);
  EXPECT_EQ(GetDsCategoryName(13), "B");
  // Group one holds markets 12 and 13 as ordinals 0 and 1, so ordinal 2 is the first market of the
  // second group.
  EXPECT_EQ(GetDsMarketIndexByOrdinal(2), FindDsMarket(14));
}

TEST(DsLookups, FhMarketAndWarrantNames) {
  security_record s{};
  s.market = 1;
  EXPECT_EQ(IsDsFhMarket(&s), 0);
  s.market = 0;
  EXPECT_EQ(IsDsFhMarket(&s), 0);
  EXPECT_EQ(IsDsFhMarket(nullptr), 0);
  const char* styles[] = {"美式", "百慕大式", "欧式", ""};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(GetWarrantStyleName(i), styles[i]);
  EXPECT_STREQ(GetWarrantStyleName(-1), "");
  const char* kinds[] = {"认沽", "认购", "熊证", "牛证", "其它", ""};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(GetWarrantKindName(i), kinds[i]);
}

// Minutes since midnight, kept global because TestClock is a plain function and can capture
// nothing. SYSTEMTIME puts the day of the week before the day, so the date below is Monday, 5
// January 2026.
int g_clockMinute = 600;
void TestClock(SYSTEMTIME* t) {
  *t = SYSTEMTIME{2026, 1, 1, 5, (std::uint16_t)(g_clockMinute / 60), (std::uint16_t)(g_clockMinute % 60), 0, 0};
}

TEST(DsLookups, TradeMinuteNowOfAMarketsTimes) {
  SetLocalClock(TestClock);
  const int online = g_Online;
  g_Online = 0;   // the local clock as it is
  ds_time_record day = kvtest::MakeDsTime(31, 570, 690, 780, 900, 900);
  struct Case {
    int clock;
    int hourOffset;
    int want;
  } cases[] = {{600, 0, 31}, {700, 0, 120}, {800, 0, 141}, {600, 1, 91}, {300, 0, 1}, {1000, 0, 240}};
  for (const Case& c : cases) {
    g_clockMinute = c.clock;
    day.hour_offset = (std::int8_t)c.hourOffset;
    EXPECT_EQ(GetDsTradeMinuteNow(&day, 0), c.want) << c.clock;
  }
  // A night session past midnight: the day boundary takes the small hours into the same day.
  ds_time_record night = kvtest::MakeDsTime(47, 1260, 1590, 0, 0, 1590);
  g_clockMinute = 60;
  EXPECT_EQ(GetDsTradeMinuteNow(&night, 0), 1500 - 1260 + 1);
  EXPECT_EQ(GetDsTradeMinuteNow(&night, 1), 330);
  // The clock is global, so the default goes back in before other tests run.
  SetLocalClock(nullptr);
  g_Online = online;
}

TEST_F(DsTableFiles, LoginKeyAndMarketOptionsFromTheirFiles) {
  ReadDsLoginKey(dir.Dir() + "/connect.cfg");   // no file: the agreed key
  EXPECT_EQ(g_DsLoginKey, "VORTEX58274916_MNQLB");
  dir.Write("connect.cfg", "[Other]\r\nDsLoginKey=MY_OWN_KEY\r\n");
  ReadDsLoginKey(dir.Dir() + "/connect.cfg");
  EXPECT_EQ(g_DsLoginKey, "MY_OWN_KEY");
  // A key that is present but empty counts as missing, and the agreed key replaces the one read
  // before.
  dir.Write("connect.cfg", "[Other]\r\nDsLoginKey=\r\n");
  ReadDsLoginKey(dir.Dir() + "/connect.cfg");
  EXPECT_EQ(g_DsLoginKey, "VORTEX58274916_MNQLB");
  ReadDsMarketConfig(dir.Dir() + "/dsmarket.dat");
  EXPECT_EQ(g_DsOemName, "扩展行情");
  EXPECT_EQ(g_DsMustInGui, 0);
  dir.Write("dsmarket.dat", "[OEM]\r\nMustInGUI=1\r\nHasHKYSInfo=1\r\n");
  ReadDsMarketConfig(dir.Dir() + "/dsmarket.dat");
  EXPECT_EQ(g_DsMustInGui, 1);
  EXPECT_EQ(g_HasHkResearch, 1);
  g_DsMustInGui = 0;
  // The fixture does not reset this flag, so the test has to.
  g_HasHkResearch = 0;
}

}  // namespace
