// Trend and tick caches: today's index files, past days' trends and ticks,
// the in-memory ring of past tick sets, and the version maps.
#include "data/trend_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "platform/core/msgbox.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MakeSecurity;

// Fills a block with a pattern that depends on the seed. The seeds used here differ by less than
// 256, so two blocks differ in every byte, and data from another security or an earlier write
// cannot pass as the expected one.
std::vector<unsigned char> TrendBlock(int seed) {
  std::vector<unsigned char> b((std::size_t)kTrendBlockSize);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = (unsigned char)(i * 7 + (std::size_t)seed);
  return b;
}
// Builds n ticks with rising times and the index as price, so out[36].price must be 36. The first
// time can be chosen because a block that starts with time 0 reads as empty.
std::vector<tick_record> Ticks(int n, int firstTime = 570) {
  std::vector<tick_record> t((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    t[(std::size_t)i].time = (std::int16_t)(firstTime + i);
    t[(std::size_t)i].price = i;
  }
  return t;
}

// Loads two Shenzhen and three Shanghai securities into g_StockTable. The cache functions under
// test are free functions that take a security record, whose market and position select the file
// and the entry in it.
class TrendCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    dir.WriteTnf(0, {MakeSecurity(0, "000001", "A", 10.f), MakeSecurity(0, "000002", "B", 10.f)});
    dir.WriteTnf(1, {MakeSecurity(1, "600000", "C", 8.f), MakeSecurity(1, "600004", "D", 8.f),
                     MakeSecurity(1, "600009", "E", 8.f)});
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
    // The index of past tick sets lives in memory, apart from the table. Without clearing it here
    // and in TearDown, entries of one test would point into the file of another test's folder.
    ClearHistTickIndex();
  }
  void TearDown() override {
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    CodeRuleData() = CodeRulesData{};
    ClearHistTickIndex();
  }
  security_record* Sec(int m, const char* code) { return table->FindStock(code, m); }
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
};

TEST_F(TrendCacheTest, TodaysTrendsThroughTheIndex) {
  // An index entry takes 5 bytes, a flag and a 4-byte offset, and starts as zero: 2 Shenzhen
  // securities make 10 bytes, 3 Shanghai ones 15.
  ASSERT_EQ(CreateTodayCaches(2, 3), 1);
  EXPECT_EQ(dir.Read("hq_cache/sh.tfz"), std::string(15, '\0'));
  EXPECT_EQ(dir.Read("hq_cache/sz.tik"), std::string(10, '\0'));
  security_record* s = Sec(1, "600004");
  std::vector<unsigned char> out((std::size_t)kTrendBlockSize);
  EXPECT_EQ(ReadTrendCache(s, out.data(), 0, nullptr), 0);
  ASSERT_EQ(WriteTrendCache(s, TrendBlock(1).data()), 1);
  ASSERT_EQ(WriteTrendCache(Sec(1, "600000"), TrendBlock(2).data()), 1);
  // Trend blocks are appended behind the 15-byte index, one for each security written so far.
  // Writing 600004 again further down must reuse its block and leave the size unchanged.
  EXPECT_EQ(dir.Read("hq_cache/sh.tfz").size(), 15u + 2u * kTrendBlockSize);
  ASSERT_EQ(ReadTrendCache(s, out.data(), 0, nullptr), 1);
  EXPECT_EQ(out, TrendBlock(1));
  // A second answer is written over the first.
  ASSERT_EQ(WriteTrendCache(s, TrendBlock(3).data()), 1);
  EXPECT_EQ(dir.Read("hq_cache/sh.tfz").size(), 15u + 2u * kTrendBlockSize);
  ASSERT_EQ(ReadTrendCache(s, out.data(), 0, nullptr), 1);
  EXPECT_EQ(out, TrendBlock(3));
  ASSERT_EQ(ReadTrendCache(Sec(1, "600000"), out.data(), 0, nullptr), 1);
  EXPECT_EQ(out, TrendBlock(2));

  // A flag of 0 means not cached, whatever the offset says.
  std::string idx = dir.Read("hq_cache/sh.tfz");
  // Entry 1 belongs to 600004 and starts at byte 1 * 5 = 5 with the flag; its offset fills bytes 6
  // to 9.
  idx[5] = 0;
  dir.Write("hq_cache/sh.tfz", idx);
  EXPECT_EQ(ReadTrendCache(s, out.data(), 0, nullptr), 0);
  // An offset outside the file is not followed.
  idx[5] = 1;
  std::int32_t far = 1 << 30;
  // Copied bytewise because the offset sits at the unaligned position 6. The value 1 << 30 is far
  // beyond the end of the file.
  std::memcpy(&idx[6], &far, 4);
  dir.Write("hq_cache/sh.tfz", idx);
  EXPECT_EQ(ReadTrendCache(s, out.data(), 0, nullptr), 0);
  // A security beyond the loaded ones (a local instrument) has no entry.
  security_record local = *Sec(0, "000002");
  // The Shenzhen index has entries 0 and 1. Position 2 would fall on byte 10, just behind the
  // index where the blocks begin, so both calls must refuse it.
  local.position = 2;
  EXPECT_EQ(WriteTrendCache(&local, TrendBlock(1).data()), 0);
  EXPECT_EQ(ReadTrendCache(&local, out.data(), 0, nullptr), 0);
  // No index file (an older list): nothing is written.
  std::filesystem::remove(dir.File("hq_cache/sz.tfz"));
  EXPECT_EQ(WriteTrendCache(Sec(0, "000001"), TrendBlock(1).data()), 0);
}

TEST_F(TrendCacheTest, TodaysTicks) {
  ASSERT_EQ(CreateTodayCaches(2, 3), 1);
  security_record* s = Sec(0, "000002");
  // ReadTickCache is given no buffer length, so the buffer has to hold a whole block.
  std::vector<tick_record> out(kTickBlockTicks);
  EXPECT_EQ(ReadTickCache(s, out.data()), 0);
  ASSERT_EQ(WriteTickCache(s, Ticks(37).data(), 37), 1);
  EXPECT_EQ(ReadTickCache(s, out.data()), 37);
  EXPECT_EQ(+out[36].price, 36);
  ASSERT_EQ(WriteTickCache(s, Ticks(200).data(), 200), 1);
  // A block gives back at most 180 ticks; the other 20 of the 200 written are dropped without an
  // error.
  EXPECT_EQ(ReadTickCache(s, out.data()), 180);
  ASSERT_EQ(WriteTickCache(s, Ticks(5, 0).data(), 5), 1);   // the first tick's time is 0
  EXPECT_EQ(ReadTickCache(s, out.data()), 0);
}

// Past days go to one file per security, with one record per date that also stores the reference
// value. Before the file exists, a read simply gives 0.
TEST_F(TrendCacheTest, PastDaysTrends) {
  security_record* s = Sec(1, "600000");
  std::vector<unsigned char> out((std::size_t)kTrendBlockSize);
  int ref = 0;
  EXPECT_EQ(ReadTrendCache(s, out.data(), 20240102, &ref), 0);
  ASSERT_EQ(WriteHistTrendCache(s, 20240102, 1234, TrendBlock(4).data()), 1);
  ASSERT_EQ(WriteHistTrendCache(s, 20240103, 99, TrendBlock(5).data()), 1);
  // Writing a date that is already stored reports success but changes nothing: the file stays at
  // two records and the reference value read below is 1234, not 777.
  ASSERT_EQ(WriteHistTrendCache(s, 20240102, 777, TrendBlock(6).data()), 1);   // already stored
  EXPECT_EQ(dir.Read("zst_cache/sh600000.zst").size(), 2u * kHistTrendRecord);
  ASSERT_EQ(ReadTrendCache(s, out.data(), 20240102, &ref), 1);
  EXPECT_EQ(ref, 1234);
  EXPECT_EQ(out, TrendBlock(4));
  ASSERT_EQ(ReadTrendCache(s, out.data(), 20240103, &ref), 1);
  EXPECT_EQ(ref, 99);
  // A torn last record is never read.
  dir.Write("zst_cache/sh600000.zst", dir.Read("zst_cache/sh600000.zst").substr(0, kHistTrendRecord + 100));
  EXPECT_EQ(ReadTrendCache(s, out.data(), 20240103, &ref), 0);
  EXPECT_EQ(ReadTrendCache(s, out.data(), 20240102, &ref), 1);
}

TEST_F(TrendCacheTest, PastDaysTicksRing) {
  security_record* s = Sec(1, "600004");
  std::vector<tick_record> out(100);
  // Without a buffer the call asks for the number of stored ticks, and -1 means the set is not
  // known. With a buffer the same missing set gives 0, so callers must not mix up the two answers.
  EXPECT_EQ(ReadHistTickCache(s, 20240102, nullptr, 0), -1);
  EXPECT_EQ(ReadHistTickCache(s, 20240102, out.data(), 100), 0);
  ASSERT_EQ(WriteHistTickCache(s, 20240102, Ticks(40).data(), 40), 1);
  EXPECT_EQ(ReadHistTickCache(s, 20240102, nullptr, 0), 40);
  EXPECT_EQ(ReadHistTickCache(s, 20240102, out.data(), 100), 40);
  // The smaller of the stored count and the buffer size is copied, here 10 of 40.
  EXPECT_EQ(ReadHistTickCache(s, 20240102, out.data(), 10), 10);
  EXPECT_EQ(+out[9].price, 9);
  security_record unknown = MakeSecurity(1, "688888", "X", 1.f);
  EXPECT_EQ(ReadHistTickCache(&unknown, 20240102, out.data(), 10), -1);
  // After 1,000 more sets the first one cannot be found; its data stay.
  security_record* other = Sec(1, "600009");
  // The ring remembers 1000 sets, so these writes push out exactly the first one. The keys merely
  // need to be distinct; they run from 20230000 to 20230999, and both ends must still be found.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(WriteHistTickCache(other, 20230000 + i, Ticks(1).data(), 1), 1);
  EXPECT_EQ(ReadHistTickCache(s, 20240102, nullptr, 0), -1);
  EXPECT_EQ(ReadHistTickCache(other, 20230999, nullptr, 0), 1);
  EXPECT_EQ(ReadHistTickCache(other, 20230000, nullptr, 0), 1);
  // The data file only grows: 40 + 1000 ticks of 16 bytes, including those of the set that can no
  // longer be found.
  EXPECT_EQ(dir.Read("zst_cache/histicache.htc").size(), (40u + 1000u) * 16u);
  // Once the index is empty the sets are out of reach, although their data are still in the file.
  ClearHistTickIndex();
  EXPECT_EQ(ReadHistTickCache(other, 20230999, nullptr, 0), -1);
}

TEST_F(TrendCacheTest, VersionMapsMarkCurrentData) {
  std::vector<security_record> sz = {MakeSecurity(0, "000001", "A", 1.f), MakeSecurity(0, "1234", "B", 1.f),
                                     MakeSecurity(0, "000002", "E", 1.f)};
  std::vector<security_record> sh = {MakeSecurity(1, "600000", "C", 1.f), MakeSecurity(1, "000001", "D", 1.f),
                                     MakeSecurity(1, "000002", "F", 1.f)};
  // A positive version is the one in the list. ReadDataVersionMaps makes it negative when the map
  // file records the same version for that code, which marks the local data as current.
  sz[0].gbbq_version = 3;
  sz[1].gbbq_version = 5;
  sz[2].gbbq_version = 4;
  sh[0].gbbq_version = 12;
  sh[0].base_version = 7;
  sh[1].gbbq_version = 3;
  sh[2].gbbq_version = 9;
  // The code takes the first six characters of a line and the version starts at the seventh, so
  // "60000012" is 600000 with version 12, and "1234 x5" is 1234 with version 5. Lines that are too
  // short or name an unknown code are skipped.
  dir.Write("hq_cache/gbbq.map", "60000012\r\n000001 3\r\n1234 x5\r\nshort\r\n999999 1\r\n000002 9\r\n");
  dir.Write("hq_cache/base.map", "600000 8\r\n");
  ReadDataVersionMaps(3, 3, sz.data(), sh.data());
  EXPECT_EQ(+sh[0].gbbq_version, -12);
  EXPECT_EQ(+sz[0].gbbq_version, -3);   // the code in both markets: each record is tested
  EXPECT_EQ(+sh[1].gbbq_version, -3);
  EXPECT_EQ(+sz[2].gbbq_version, 4);    // Shenzhen's 000002 has another version: fetched again
  EXPECT_EQ(+sh[2].gbbq_version, -9);   // Shanghai's is current
  EXPECT_EQ(+sz[1].gbbq_version, -5);   // a 4-character code ended by a blank
  EXPECT_EQ(+sh[0].base_version, 7);    // another version: fetched again
  std::filesystem::remove(dir.File("hq_cache/gbbq.map"));
  std::filesystem::remove(dir.File("hq_cache/base.map"));
  // Without map files nothing is compared, and versions already marked keep their sign.
  ReadDataVersionMaps(3, 3, sz.data(), sh.data());
  EXPECT_EQ(+sh[0].gbbq_version, -12);
}

}  // namespace
