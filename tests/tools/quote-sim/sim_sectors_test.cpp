// The simulator's sector files read with the terminal's own readers: block.dat
// gives the concept sectors and "含H股", every member a security the
// simulator lists; relation.dat pairs each of those A shares with its H share
// of the simulated Hong Kong main board, and each warrant with a share.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/registry_file.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "net/ds_market_tables.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "tests/data/stock_table_fixture.h"
#include "libs/brenlo/md5.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_ds.h"
#include "tools/quote-sim/sim_sectors.h"
#include "tests/tools/quote-sim/sim_test_bytes.h"

namespace {

using simtest::FileRequest;

// A served file as the terminal downloads it: size and digest, then chunks.
std::string Download(CQuoteSim& sim, const std::string& name) {
  // The reply to 709 needs at least 37 bytes: a four-byte size, one byte not used here, and 32
  // characters of digest. A failed request or a short reply gives an empty string.
  SimReply info;
  if (!sim.Answer(FileRequest(709, name), &info) || info.bodies.empty() || info.bodies[0].size() < 37) return "";
  std::int32_t size = 0;
  std::memcpy(&size, info.bodies[0].data(), 4);
  const std::string digest(reinterpret_cast<const char*>(info.bodies[0].data()) + 5, 32);
  std::string got;
  while ((std::int32_t)got.size() < size) {
    // Each request starts at the number of bytes already received and asks for up to 7000. If
    // chunks come full, a file of 15000 bytes takes three: 7000, 7000 and 1000.
    SimReply chunk;
    if (!sim.Answer(FileRequest(1721, name, (std::int32_t)got.size(), 7000), &chunk)) return "";
    std::int32_t n = 0;
    std::memcpy(&n, chunk.bodies.at(0).data(), 4);
    // A chunk that brings nothing must end the download, or the loop would ask for the same offset
    // for ever.
    if (n <= 0) return "";
    got.append(reinterpret_cast<const char*>(chunk.bodies[0].data()) + 4, (std::size_t)n);
  }
  EXPECT_EQ(digest, MD5_Buffer(got.data(), got.size())) << name;
  return got;
}

// The simulator's securities of both exchanges (and its Hong Kong market)
// as the terminal's loaded table.
class SimSectorsTest : public ::testing::Test {
protected:
  // Puts the simulator's lists and its two served sector files into the cache directory, then
  // loads the terminal's table from there. The files have to be written before the table is
  // loaded, and the global table pointer set before the sectors are read. A test may load again
  // after TearDown.
  void Load(const SimOptions& o) {
    sim = std::make_unique<CQuoteSim>(o);
    for (int m = 0; m < 2; ++m) {
      std::vector<security_record> recs;
      for (const SimSecurity& s : sim->Market().List(m))
        recs.push_back(kvtest::MakeSecurity(m, s.code.c_str(), s.nameGbk.c_str(), (float)s.prevClose));
      dir.WriteTnf(m, recs);
    }
    SimDsTables ds(o.seed, o.dsCodeCount);
    std::vector<ds_market_record> markets;
    std::vector<ds_code_record> codes;
    for (const SimDsMarket& m : ds.Markets()) {
      // Markets with an id below 12 are left out here and their securities below, so the two
      // tables stay in step.
      if (m.id < 12) continue;
      ds_market_record r{};
      const auto b = ds.MarketRecord(m);
      // The served record is copied byte for byte into the terminal's struct, so it must be at
      // least as long as the struct.
      std::memcpy(&r, b.data(), sizeof r);
      markets.push_back(r);
    }
    for (const SimDsSecurity& s : ds.Securities()) {
      if (s.sec.market < 12) continue;
      ds_code_record r{};
      const auto b = ds.CodeRecord(s);
      std::memcpy(&r, b.data(), sizeof r);
      codes.push_back(r);
    }
    std::vector<ds_time_record> times;
    for (const SimDsMarket& m : ds.Markets()) times.push_back(kvtest::MakeDsTime(m.id, 570, 690, 780, 900, 900));
    dir.WriteDsTables(markets, times, codes);
    // The global market table is filled by hand, from the same records as the file. The count
    // starts from zero because one test loads several times.
    g_DsMarketCount = 0;
    for (const ds_market_record& m : markets) g_DsMarkets[g_DsMarketCount++] = m;
    dir.Write("hq_cache/block.dat", Download(*sim, "block.dat"));
    dir.Write("hq_cache/relation.dat", Download(*sim, "relation.dat"));
    g_DsEnabled = 1;
    table = std::make_unique<CStockTable>();
    // The global pointer is only borrowed: the fixture owns the table and clears the pointer in
    // TearDown.
    g_StockTable = table.get();
    table->Load(1);
    LoadSystemBlocks();   // as the terminal does after a load
  }
  // Undoes the globals that Load sets, so the next load or test starts empty. It can run twice in
  // a row, as it does after the test that calls it by hand: the second time the table is already
  // null.
  void TearDown() override {
    // The pointer is cleared before the table is destroyed, so it never points at a dead table.
    if (g_StockTable == table.get()) g_StockTable = nullptr;
    table.reset();
    g_DsEnabled = 0;
    g_DsMarketCount = 0;
    std::memset(g_DsMarkets, 0, sizeof g_DsMarkets);
    std::memset(g_SystemBlocks, 0, sizeof g_SystemBlocks);
    g_SystemBlockCount = 0;
  }
  static std::string CodeOf(int n) {
    const security_record* r = g_StockTable->GetStockByIndex(n);
    // The length is bounded by the field, since a code that fills it has no terminating zero.
    return r ? std::string(r->code, strnlen(r->code, sizeof r->code)) : "";
  }

  kvtest::MarketCacheDir dir;
  std::unique_ptr<CQuoteSim> sim;
  std::unique_ptr<CStockTable> table;
};

TEST_F(SimSectorsTest, BlockDatGivesTheConceptSectorsOfListedStocksAndTheAShareList) {
  // The same 13 sectors are expected of a small, a middling and a large list; only their members
  // may differ with the size.
  for (int count : {100, 400, 2000}) {
    SCOPED_TRACE(count);
    SimOptions o;
    o.szCount = o.shCount = count;
    Load(o);
    const std::vector<SimSector> want = SimSystemSectors(sim->Market());
    ASSERT_EQ(13u, want.size());
    ASSERT_EQ((int)want.size(), g_SystemBlockCount);
    for (int i = 0; i < g_SystemBlockCount; ++i) {
      SCOPED_TRACE(want[i].name);
      EXPECT_EQ(Utf8ToGbk(want[i].name), std::string(g_SystemBlocks[i].name));
      std::vector<std::int16_t> got(kMaxListStocks);
      // Sector i is asked for as list 600 + i, and its members must come back in the order the
      // simulator stored them.
      const int n = GetStockList(600 + i, -1, got.data());
      // Every member is found: the sector keeps all it stores.
      ASSERT_EQ((int)want[i].members.size(), n);
      // The sector of shares with an H share may hold as few as four, the others at least five.
      EXPECT_GE(n, want[i].name == "含H股" ? 4 : 5);
      for (int k = 0; k < n; ++k) {
        const security_record* r = g_StockTable->GetStockByIndex(got[(std::size_t)k]);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(want[i].members[(std::size_t)k]->code, CodeOf(got[(std::size_t)k]));
        EXPECT_EQ(want[i].members[(std::size_t)k]->market, r->market);
      }
    }
    // The A+H list: the Shanghai shares of the pairs, with their names.
    std::vector<std::int16_t> ah(kMaxListStocks);
    // Here the sector argument is -1 and the list is chosen by the second argument, 19.
    const int n = GetStockList(-1, 19, ah.data());
    ASSERT_EQ((int)SimAhPairs().size(), n);
    for (int k = 0; k < n; ++k) {
      const security_record* r = g_StockTable->GetStockByIndex(ah[(std::size_t)k]);
      EXPECT_EQ(1, r->market);
      EXPECT_EQ(SimAhPairs()[(std::size_t)k].aCode, CodeOf(ah[(std::size_t)k]));
      EXPECT_EQ(SimAhPairs()[(std::size_t)k].aName, GbkToUtf8(std::string(r->name, strnlen(r->name, sizeof r->name))));
    }
    // The globals are reset before the next size is loaded; the framework calls TearDown once more
    // after the last.
    TearDown();
  }
}

TEST_F(SimSectorsTest, EachAShareFindsItsHShareOfTheHongKongMainBoard) {
  SimOptions o;
  o.szCount = o.shCount = 100;
  Load(o);
  for (const SimAhPair& p : SimAhPairs()) {
    SCOPED_TRACE(p.aCode);
    const security_record* a = g_StockTable->GetStockByIndex(g_StockTable->FindIndex(p.aCode, 1));
    ASSERT_NE(nullptr, a);
    // The link goes through relation.dat, so a null here means the pair is missing there or its H
    // share is not in the loaded table.
    const security_record* h = FindLinkedHShare(a);
    ASSERT_NE(nullptr, h) << "no H share";
    EXPECT_EQ(p.hCode, std::string(h->code, strnlen(h->code, sizeof h->code)));
    // The Hong Kong board lists it under the company's name too.
    EXPECT_EQ(p.aName, GbkToUtf8(std::string(h->name, strnlen(h->name, sizeof h->name))));
  }
  // A share without an H share has none.
  const security_record* pf = g_StockTable->GetStockByIndex(g_StockTable->FindIndex("600000", 1));
  // 600000 is in the list but in no pair, which shows that the lookup doesn't hand an H share to
  // every Shanghai stock.
  EXPECT_EQ(nullptr, FindLinkedHShare(pf));
}

TEST_F(SimSectorsTest, AWarrantIsRelatedToAListedShare) {
  SimOptions o;
  o.szCount = o.shCount = 100;
  o.warrants = 3;
  Load(o);
  std::set<std::string> shares;
  for (const char* code : {"580001", "580002", "580003"}) {
    SCOPED_TRACE(code);
    const security_record* w = g_StockTable->GetStockByIndex(g_StockTable->FindIndex(code, 1));
    ASSERT_NE(nullptr, w);
    relation_record rel[100];
    // The answer holds two records, the warrant itself first and its share second.
    ASSERT_EQ(2, g_StockTable->GetRelatedStocks(w, rel, 100));
    EXPECT_STREQ(code, rel[0].code);
    // The related code must also be found in the loaded table, as a relation alone could name a
    // share nobody lists.
    const int share = g_StockTable->FindIndex(rel[1].code, rel[1].market);
    ASSERT_GE(share, 0) << rel[1].code;
    EXPECT_EQ('6', rel[1].code[0]);
    shares.insert(rel[1].code);
  }
  // The set drops repeats, so a size of 3 means each warrant has a share of its own.
  EXPECT_EQ(3u, shares.size());
}

TEST(SimSectors, SmallListsKeepTheirStocksAndNameOnlyWhatTheyList) {
  // With 20 stocks a side the list has no room for the paired share 601398; with 300 it is there.
  SimMarket small(1, 20, 20), usual(1, 300, 300);
  EXPECT_EQ(nullptr, small.Find(1, "601398"));
  EXPECT_NE(nullptr, usual.Find(1, "601398"));
  // The paired shares and the fund at the end take places within the list, so its size stays the
  // 300 asked for.
  EXPECT_EQ(300u, usual.List(1).size());
  EXPECT_EQ("510050", usual.List(1).back().code);
  for (const SimSector& s : SimSystemSectors(small)) {
    if (s.name == "含H股") {
      EXPECT_TRUE(s.members.empty());
    }
    // Members point at the market's own securities, so each must be found again by its market and
    // code.
    for (const SimSecurity* m : s.members) EXPECT_NE(nullptr, small.Find(m->market, m->code));
  }
  // The well-known stocks keep their codes; the codes stay unique.
  std::set<std::string> codes;
  // An insert that finds the code already there returns false, which names the repeated code.
  for (const SimSecurity& s : usual.List(1)) EXPECT_TRUE(codes.insert(s.code).second) << s.code;
  for (const char* code : {"600000", "600036", "600276"}) EXPECT_NE(nullptr, usual.Find(1, code));
  // A file name that is not one of the sector files gives empty content.
  EXPECT_TRUE(SimSectorServedFile(small, "other.dat").empty());
  // Each pair's day starts from its closes on both boards, the A share at a premium.
  SimDsTables hk(1, 120);
  // The two boards are made by separate objects, and the pair table is what ties them: each must
  // start from the close the pair gives it.
  for (const SimAhPair& p : SimAhPairs()) {
    SCOPED_TRACE(p.aCode);
    ASSERT_NE(nullptr, usual.Find(1, p.aCode));
    EXPECT_DOUBLE_EQ(p.aClose, usual.Find(1, p.aCode)->prevClose);
    ASSERT_NE(nullptr, hk.Find(kSimKhMarket, p.hCode));
    EXPECT_DOUBLE_EQ(p.hClose, hk.Find(kSimKhMarket, p.hCode)->sec.prevClose);
    // The premium is measured against nine tenths of the H close: an H close of 10.00 needs an A
    // close above 9.00.
    EXPECT_GT(p.aClose, p.hClose * 0.9);
  }
}

}  // namespace
