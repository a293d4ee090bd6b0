// The past days' tick cache (histicache.htc) read back only when its index
// entry and its block are sound: a cut file, an entry reaching past the end
// and a block holding impossible ticks all count as not cached.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "platform/core/msgbox.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MakeSecurity;

// Checks that past days' ticks written to the cache come back byte for byte, and that damaged
// blocks come back as nothing. Ticks makes the sample series, while the fixture loads small
// security tables into the global stock table and clears the tick index, so that each test starts
// from security 600004 alone. The tests write through the cache functions, then change the file's
// bytes behind their back and read again without clearing the index in between.
std::vector<tick_record> Ticks(int n, int seed) {
  std::vector<tick_record> t((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    // Minutes run from 570 to 769 and repeat after 200 ticks, which keeps them below 1440, the
    // value the damage test uses as past the day.
    t[(std::size_t)i].time = (std::int16_t)(570 + i % 200);
    // Each seed shifts the prices by 10, so seed 1 starts at 10010 and seed 2 at 10020 and
    // mixed-up days show.
    t[(std::size_t)i].price = 10000 + seed * 10 + i;
    t[(std::size_t)i].volume = 100 + i;
    t[(std::size_t)i].value = (std::int16_t)(i % 3);
  }
  return t;
}

class HistTickCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Answers at once, so a message box raised while loading cannot hold up the run.
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    dir.WriteTnf(0, {MakeSecurity(0, "000001", "A", 10.f)});
    dir.WriteTnf(1, {MakeSecurity(1, "600000", "C", 8.f), MakeSecurity(1, "600004", "D", 8.f)});
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
    ClearHistTickIndex();
    s = table->FindStock("600004", 1);
    ASSERT_NE(nullptr, s);
  }
  void TearDown() override {
    // Cleared before the table is destroyed, so that the global does not point at a dead object.
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    CodeRuleData() = CodeRulesData{};
    ClearHistTickIndex();
  }
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  security_record* s = nullptr;
};

TEST_F(HistTickCacheTest, WrittenAndReadBack) {
  const auto a = Ticks(40, 1), b = Ticks(25, 2);
  ASSERT_EQ(1, WriteHistTickCache(s, 20240102, a.data(), 40));
  ASSERT_EQ(1, WriteHistTickCache(s, 20240103, b.data(), 25));
  std::vector<tick_record> out(40);
  // A null buffer of size 0 asks only for the number of stored ticks.
  ASSERT_EQ(40, ReadHistTickCache(s, 20240102, nullptr, 0));
  ASSERT_EQ(40, ReadHistTickCache(s, 20240102, out.data(), 40));
  EXPECT_EQ(0, std::memcmp(a.data(), out.data(), 40 * sizeof(tick_record)));
  ASSERT_EQ(25, ReadHistTickCache(s, 20240103, out.data(), 40));
  EXPECT_EQ(0, std::memcmp(b.data(), out.data(), 25 * sizeof(tick_record)));
}

TEST_F(HistTickCacheTest, ABlockCutByTheFileIsRefused) {
  ASSERT_EQ(1, WriteHistTickCache(s, 20240102, Ticks(10, 1).data(), 10));
  ASSERT_EQ(1, WriteHistTickCache(s, 20240103, Ticks(10, 2).data(), 10));
  const std::string whole = dir.Read("zst_cache/histicache.htc");
  ASSERT_EQ(20u * 16u, whole.size());
  // Keeps 15 of the 20 ticks: the first set whole and half of the second.
  dir.Write("zst_cache/histicache.htc", whole.substr(0, 15 * 16));
  std::vector<tick_record> out(10);
  EXPECT_EQ(10, ReadHistTickCache(s, 20240102, out.data(), 10));   // the first set lies whole in the file
  // The count query reports a cut block as -1, while a read into a buffer reports 0.
  EXPECT_EQ(-1, ReadHistTickCache(s, 20240103, nullptr, 0));
  EXPECT_EQ(0, ReadHistTickCache(s, 20240103, out.data(), 10));
  dir.Write("zst_cache/histicache.htc", "");
  EXPECT_EQ(-1, ReadHistTickCache(s, 20240102, nullptr, 0));
  EXPECT_EQ(0, ReadHistTickCache(s, 20240102, out.data(), 10));
}

TEST_F(HistTickCacheTest, ABlockWithImpossibleTicksIsRefused) {
  struct bad_case {
    const char* what;
    std::size_t offset;   // byte within tick 3
    std::string bytes;
  } cases[] = {{"time past the day", 0, std::string("\xA0\x05", 2)},        // 1440
               {"negative time", 0, std::string("\xFF\xFF", 2)},
               {"negative price", 2, std::string("\x00\x00\x00\x80", 4)},
               {"negative volume", 6, std::string("\xFF\xFF\xFF\xFF", 4)}};
  for (const bad_case& c : cases) {
    ClearHistTickIndex();
    dir.Write("zst_cache/histicache.htc", "");
    ASSERT_EQ(1, WriteHistTickCache(s, 20240102, Ticks(8, 1).data(), 8));
    std::string f = dir.Read("zst_cache/histicache.htc");
    // Tick 3 starts at byte 48, so the volume case, at offset 6, overwrites bytes 54 to 57.
    f.replace(3 * 16 + c.offset, c.bytes.size(), c.bytes);
    dir.Write("zst_cache/histicache.htc", f);
    std::vector<tick_record> out(8);
    EXPECT_EQ(0, ReadHistTickCache(s, 20240102, out.data(), 8)) << c.what;
    // The plus makes a temporary int, because the macro binds references and volume lies unaligned
    // at byte 6 of the record.
    for (const tick_record& t : out) EXPECT_EQ(0, +t.volume) << c.what;   // nothing half-read is handed out
  }
}

}  // namespace
