// The information-mine counts: asked of the information module, stored per
// stock number, unknown securities skipped.
#include "shell/frame_shell_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/globals.h"
#include "data/stock_table.h"
#include "libs/pomrane/pomrane.h"
#include "net/hq_protocol.h"
#include "tests/data/stock_table_fixture.h"

namespace {

// Runs the mine counts from request to lookup against an in-memory information server, and checks
// that fund commands with nothing to open return 0. INFO_AskHqMineInfo passes the keys to the
// installed server, StoreHqMineInfo files the answer by index in g_StockTable, and MineCountOf
// reads it back. The table must therefore be loaded and the server set before asking.
class CountingServer : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  bool AskMineTitles(int, const std::string&, int, long, long, std::vector<ext_info_title>*) override { return false; }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return {}; }
  bool AskMineCounts(const std::vector<stock_mine_info>& asked, std::vector<stock_mine_info>* out) override {
    askedCount = (int)asked.size();
    *out = asked;
    // The count is the last digit of the code, so 000002 gets 2 and 600003 gets 3, and a count
    // stored under the wrong security shows.
    for (stock_mine_info& e : *out) e.count = (std::int8_t)(e.code[5] - '0');
    stock_mine_info unknown{};
    unknown.market = 0;
    std::memcpy(unknown.code, "777777", 6);
    unknown.count = 9;
    out->push_back(unknown);
    return true;
  }
  int askedCount = 0;
};

TEST(FrameShellEventsTest, MineCountsAreStoredByStockNumber) {
  kvtest::MarketCacheDir dir;
  dir.WriteTnf(0, {kvtest::MakeSecurity(0, "000001", "A", 1.f), kvtest::MakeSecurity(0, "000002", "B", 1.f)});
  dir.WriteTnf(1, {kvtest::MakeSecurity(1, "600003", "C", 1.f)});
  auto table = std::make_unique<CStockTable>();
  g_StockTable = table.get();
  ASSERT_EQ(1, table->Load(0));
  CountingServer server;
  INFO_SetServer(&server);
  ClearMineCounts();
  stock_key7 items[2] = {{0, {'0', '0', '0', '0', '0', '2'}}, {1, {'6', '0', '0', '0', '0', '3'}}};
  INFO_AskHqMineInfo(2, items);
  EXPECT_EQ(server.askedCount, 2);
  EXPECT_EQ(StoreHqMineInfo(), 2);   // the unknown security is skipped
  EXPECT_EQ(MineCountOf(table->FindIndex("000002", 0)), 2);
  EXPECT_EQ(MineCountOf(table->FindIndex("600003", 1)), 3);
  // This security is in the table but was not asked for, so its count stays 0.
  EXPECT_EQ(MineCountOf(table->FindIndex("000001", 0)), 0);
  // Indexes just outside the range read as 0.
  EXPECT_EQ(MineCountOf(-1), 0);
  EXPECT_EQ(MineCountOf(kMineCountMax), 0);
  INFO_AskHqMineInfo(0, items);   // nothing asked for an empty list
  // A call to the server with an empty list would have set this to 0.
  EXPECT_EQ(server.askedCount, 2);
  ClearMineCounts();
  EXPECT_EQ(MineCountOf(table->FindIndex("000002", 0)), 0);
  // Both globals point at locals of this test and must be cleared before those go.
  INFO_SetServer(nullptr);
  g_StockTable = nullptr;
}

TEST(FrameShellEventsTest, EtfCommandsOutsideTheListOrTableOpenNothing) {
  kvtest::MarketCacheDir dir;
  dir.WriteTnf(0, {kvtest::MakeSecurity(0, "000001", "A", 1.f)});
  dir.WriteTnf(1, {kvtest::MakeSecurity(1, "600000", "B", 1.f)});
  auto table = std::make_unique<CStockTable>();
  g_StockTable = table.get();
  ASSERT_EQ(1, table->Load(0));
  for (UINT id : {33360u, 33361u, 33367u, 33368u, 33379u}) EXPECT_EQ(OpenEtfFund(id), 0) << id;   // no fund listed
  g_StockTable = nullptr;
  // Without a stock table the command must still return 0.
  EXPECT_EQ(OpenEtfFund(33361), 0);
}

}  // namespace
