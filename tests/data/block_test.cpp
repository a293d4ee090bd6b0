// Sectors on real files: the user's lists in both writing styles, user
// sectors saved and read back, block.cfg and block.clr, the system sectors of
// block.dat, regions, industries, CSRC industries, Hong Kong sectors, links,
// combined-index sectors and every market list.
#include "data/block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/registry_file.h"
#include "data/block_list.h"
#include "data/industry_table.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/support/key_file_builder.h"

namespace {

using kvtest::MakeDsCode;
using kvtest::MakeDsMarket;
using kvtest::MakeDsTime;
using kvtest::MakeSecurity;
using kvtest::TreeBuilder;

// Sector names are stored as GBK, where a Chinese character takes two bytes, so a four-character
// name such as "中小企业" fills exactly the 8 bytes that the record builders below copy.
std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }
// Packed fields are read by value, never bound to a reference.
COLORREF ColorOf(const block_color_entry& e) { return e.color; }

// The default listing date, 19990101, lies far more than a year before the test date 20240105, so
// a stock with the default stays out of the "次新股" sector. gjg goes into finance[1], which decides
// the CSRC sector in CsrcIndustries.
security_record Sec(int market, const char* code, int region = 0, int industry = 0, int listing = 19990101,
                    float gjg = 0) {
  security_record r = MakeSecurity(market, code, "N", 10.f);
  r.region = (std::int16_t)region;
  r.industry = (std::int16_t)industry;
  r.listing_date = listing;
  r.finance[1] = gjg;
  return r;
}

// The record starts zeroed, so codes shorter than six characters, such as "00700", end in zero
// bytes. The count comes from the list and is not checked against the size of members, so callers
// must keep the list within that array.
block_dat_record SystemRecord(const std::string& gbkName, const std::vector<const char*>& codes) {
  block_dat_record r{};
  std::memcpy(r.name, gbkName.data(), std::min<size_t>(gbkName.size(), 8));
  r.count = (std::int16_t)codes.size();
  for (size_t i = 0; i < codes.size(); ++i) std::memcpy(r.members[i].code, codes[i], std::min<size_t>(6, std::strlen(codes[i])));
  return r;
}

// Builds a key file in memory: "Block" holds the count as two bytes and its child "Val" holds the
// records back to back. The count is passed separately from the records so that a test can make
// the two disagree, as with 150 announced and 100 stored.
std::string BlockDat(int count, const std::vector<block_dat_record>& recs) {
  TreeBuilder t;
  std::int16_t c = (std::int16_t)count;
  const int key = t.Add("Block", 4, std::string((const char*)&c, 2), 0);
  t.Add("Val", 65, std::string((const char*)recs.data(), recs.size() * sizeof(block_dat_record)), key);
  return t.Build();
}

// Copies at most 8 bytes of name and 4 of short name into a zeroed entry, the same limit of four
// characters that IsValidBlockShortName sets.
user_block_entry UserBlock(const std::string& gbkName, const char* shortName) {
  user_block_entry e{};
  std::memcpy(e.name, gbkName.data(), std::min<size_t>(gbkName.size(), 8));
  std::strncpy(e.short_name, shortName, 4);
  return e;
}

// Fixture around a small market written to files. A test writes its sector files, calls Load() and
// then compares List() with Nums(), both of which give stock numbers. Much of the state is in
// globals, so SetUp and TearDown must reset whatever a test or the load changes, or it leaks into
// the next test.
class Sectors : public ::testing::Test {
protected:
  void SetUp() override {
    // Message boxes are answered with IDOK at once and their text is kept in shown, so no test
    // waits for a user. The lambda captures this, which is why TearDown must take it out before
    // the fixture is destroyed.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
    g_DsEnabled = 1;
    g_ServerDate = 20240105;
    g_HomePath = g_PrivatePath;
    // The hooks are cleared before the sector hooks go in; the other way round would wipe those
    // just installed, and loading the table would no longer rebuild the sectors.
    StockTableHooksRef() = StockTableHooks{};
    InstallSectorHooks();
    g_UserBlockCount = 0;
    g_HkBlocks.clear();
    WriteMarket();
  }
  // The global pointers to the table and the store are cleared before the objects behind them are
  // freed, so nothing can reach a dead object through them. The industry table is different: the
  // global itself owns it, and deleting null is fine for the tests that make none.
  void TearDown() override {
    g_StockTable = nullptr;
    table.reset();
    delete g_IndustryTable;
    g_IndustryTable = nullptr;
    g_LocalStockStore = nullptr;
    store.reset();
    StockTableHooksRef() = StockTableHooks{};
    // The code rules hold callbacks that answer from the local stock store, so they are reset once
    // the store is gone.
    CodeRuleData() = CodeRulesData{};
    SetSystemBlockTest(nullptr);
    SetMessageBoxBackend(nullptr);
    g_DsEnabled = 0;
    g_DsMarketCount = 0;
    g_UserBlockCount = 0;
    g_SystemBlockCount = 0;
    g_HkBlocks.clear();
    g_LocalIndexBlocks.clear();
    g_HomePath.clear();
  }

  // Shenzhen 0..8, Shanghai 9..15, extended 10000.. (KH, KR, KG).
  void WriteMarket() {
    // The position in this vector becomes the stock number. The arguments after the code are
    // region, industry and listing date: 000001 has region 18 and industry 1, which puts it in
    // sectors 417 and 500. Changing a value here shifts the expected lists of several tests.
    sz = {Sec(0, "000001", 18, 1, 19910403, 10011234.f), Sec(0, "000002", 18, 11, 20231201),
          Sec(0, "002001", 12, 0, 20240105), Sec(0, "300001", 0, 24), Sec(0, "400001"),
          Sec(0, "399001"), Sec(0, "200011"), Sec(0, "150001"), Sec(0, "110001")};
    sh = {Sec(1, "600000", 16, 1, 20000101, 10019999.f), Sec(1, "600036", 16, 1, 20240105),
          Sec(1, "519001"), Sec(1, "880001"), Sec(1, "888888"), Sec(1, "999999"), Sec(1, "900901")};
    dir.WriteTnf(0, sz, 20240105);
    dir.WriteTnf(1, sh, 20240105);
    dir.WriteDsTables({MakeDsMarket(31, "HK", "KH", 0), MakeDsMarket(32, "HKR", "KR", 0), MakeDsMarket(33, "HKG", "KG", 0)},
                      {MakeDsTime(31, 570, 720, 780, 960, 960)},
                      {MakeDsCode(31, "00700", "T", 2, 3, 0), MakeDsCode(31, "00005", "H", 2, 3, 0),
                       MakeDsCode(32, "10001", "W1", 2, 3, 0), MakeDsCode(32, "10002", "W2", 2, 3, 0),
                       MakeDsCode(33, "08001", "G1", 2, 3, 0), MakeDsCode(33, "08002", "G2", 2, 3, 0)});
  }
  // The global is set before the load because the sector hooks run during it and need the table. A
  // second call replaces the table and frees the first one.
  int Load() {
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    return table->Load(0);
  }
  int Num(const char* code, int market) { return table->FindIndex(code, market); }
  // Sector ids used here: -2 favourites, 0 up user sectors, 400 up regions, 500 up industries, 600
  // up system sectors, 700 up combined indexes, 800 up CSRC industries, 1000 up Hong Kong sectors.
  // The buffer is filled with -7, so an entry that is counted but not written shows up in the
  // comparison.
  std::vector<int> List(int sectorId, int listType) {
    std::vector<std::int16_t> out(kMaxListStocks, -7);
    const int n = GetStockList(sectorId, listType, out.data());
    return std::vector<int>(out.begin(), out.begin() + n);
  }
  std::vector<int> Nums(std::vector<std::pair<const char*, int>> codes) {
    std::vector<int> v;
    for (auto& c : codes) v.push_back(Num(c.first, c.second));
    return v;
  }

  // Declared first, so the directory exists before SetUp writes to it and outlives the table and
  // the store, as members are destroyed in reverse order.
  kvtest::MarketCacheDir dir;
  std::vector<security_record> sz, sh;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CLocalStockStore> store;
  std::vector<std::string> shown;
};

}  // namespace

TEST(BlockNames, ShortNamesAreSafeFileNames) {
  for (const char* ok : {"A", "AB12", "zx9", "0"}) EXPECT_TRUE(IsValidBlockShortName(ok)) << ok;
  for (const char* bad : std::vector<const char*>{"", "ABCDE", "..", "a.b", "a\\b", "a/b", "a b", "\xB0\xE5", nullptr})
    EXPECT_FALSE(IsValidBlockShortName(bad)) << (bad ? bad : "null");
  // This test runs without the fixture, so it fills the globals by hand and must set the count
  // back to 0 at its end.
  g_UserBlocks[0] = UserBlock("A", "Tech");
  g_UserBlocks[1] = UserBlock("B", "BANK");
  g_UserBlockCount = 2;
  // The second argument is the index in g_UserBlocks to leave out of the comparison, -1 for none.
  // ZXG and TJG count as taken even though no user sector has them, and case is ignored.
  EXPECT_TRUE(IsBlockShortNameUsed("zxg", -1));
  EXPECT_TRUE(IsBlockShortNameUsed("Tjg", -1));
  EXPECT_TRUE(IsBlockShortNameUsed("TECH", -1));
  EXPECT_FALSE(IsBlockShortNameUsed("TECH", 0));   // the sector being renamed itself
  EXPECT_TRUE(IsBlockShortNameUsed("bank", 0));
  EXPECT_FALSE(IsBlockShortNameUsed("NEW", -1));
  // Lists 0 and 1 are the two fixed ones and user sectors follow from 2, so list 3 is
  // g_UserBlocks[1]. With two sectors list 4 does not exist and gives an empty name.
  EXPECT_EQ(GetBlockShortName(0), "ZXG");
  EXPECT_EQ(GetBlockShortName(1), "TJG");
  EXPECT_EQ(GetBlockShortName(3), "BANK");
  EXPECT_EQ(GetBlockShortName(4), "");
  EXPECT_EQ(GetBlockName(0), Gbk("自选股"));
  EXPECT_EQ(FindBlockListByName(Gbk("条件股").c_str()), 1);
  EXPECT_EQ(FindBlockListByName("B"), 3);
  EXPECT_EQ(FindBlockListByName("C"), -1);
  g_UserBlockCount = 0;
}

TEST(BlockLists, TypeTests) {
  // The list type comes first here and the sector id second, the reverse of GetStockList. A list
  // type other than -1 decides alone: 17 with user sector 0 gives 0.
  EXPECT_EQ(IsBlockListType(15, -1), 1);
  EXPECT_EQ(IsBlockListType(16, 5), 1);
  EXPECT_EQ(IsBlockListType(-1, 399), 1);
  EXPECT_EQ(IsBlockListType(-1, -2), 1);
  EXPECT_EQ(IsBlockListType(-1, -1), 0);
  EXPECT_EQ(IsBlockListType(-1, 400), 0);
  EXPECT_EQ(IsBlockListType(17, 0), 0);
  for (int t : {15, 18, 21, -1}) EXPECT_EQ(IsSpecialListType(t), 1) << t;
  for (int t : {0, 14, 22, 50, -2}) EXPECT_EQ(IsSpecialListType(t), 0) << t;
}

TEST_F(Sectors, FavouritesInBothStylesAndKeyForms) {
  ASSERT_EQ(Load(), 1);
  // A line break before each key (leading empty line, no final break), the
  // extended form, an unknown and a malformed key.
  dir.Write("blocknew/ZXG.blk", "\r\n1600000\r\n31#00700\r\n0999999\r\nnot a key\r\n  0000001  ");
  // A line break after each key.
  dir.Write("blocknew/TJG.blk", "1600000\r\n31#00700\r\n0999999\r\nnot a key\r\n0000001\r\n");
  // Three of the five keys survive. A plain key is the market digit followed by the code, so
  // 0999999 asks for 999999 in Shenzhen, while that code exists in Shanghai alone. Blanks around a
  // key are dropped.
  const auto want = Nums({{"600000", 1}, {"00700", 31}, {"000001", 0}});
  EXPECT_EQ(List(-2, -1), want);
  EXPECT_EQ(List(-1, 15), want);    // list type 15 is the favourites whatever the sector id
  EXPECT_EQ(List(-1, -1), want);    // the condition stocks read the same
  EXPECT_EQ(List(0, 16), want);
  EXPECT_EQ(List(-3, -1), std::vector<int>{});
}

TEST_F(Sectors, UserSectorSavedAndReadBack) {
  ASSERT_EQ(Load(), 1);
  g_UserBlocks[0] = UserBlock(Gbk("科技"), "KJ");
  g_UserBlockCount = 1;
  // Both -1 and 9999 stand for no stock: 9999 lies between the sixteen exchange stocks and the
  // extended ones, which start at 10000. They must be skipped without leaving an empty line in the
  // file.
  const std::vector<std::int16_t> stocks = {(std::int16_t)Num("600036", 1), -1, (std::int16_t)Num("000002", 0),
                                            (std::int16_t)Num("00005", 31), 9999};
  // WriteBlockFile takes the list number, not the sector id: list 2 is the first user sector,
  // which List() reads as sector 0.
  ASSERT_EQ(WriteBlockFile(2, stocks.data(), (int)stocks.size()), 1);
  EXPECT_EQ(dir.Read("blocknew/KJ.blk"), "\r\n1600036\r\n0000002\r\n31#00005");
  EXPECT_EQ(List(0, -1), Nums({{"600036", 1}, {"000002", 0}, {"00005", 31}}));
  // Replacing keeps no trace of the old list.
  const std::vector<std::int16_t> one = {(std::int16_t)Num("000001", 0)};
  ASSERT_EQ(WriteBlockFile(2, one.data(), 1), 1);
  EXPECT_EQ(List(0, -1), Nums({{"000001", 0}}));
  // A sector beyond the count has no list; a short name that is no file name writes nothing.
  EXPECT_EQ(List(1, -1), std::vector<int>{});
  // The count is raised to 2 so that list 3 exists; what stops the path and the write is then the
  // short name "..", not the range.
  g_UserBlocks[1] = UserBlock("X", "..");
  g_UserBlockCount = 2;
  EXPECT_EQ(BlockFilePath(3), "");
  EXPECT_EQ(WriteBlockFile(3, one.data(), 1), 0);
  EXPECT_EQ(List(1, -1), std::vector<int>{});
}

TEST_F(Sectors, BlockConfigReadAndWritten) {
  g_UserBlocks[0] = UserBlock(Gbk("科技"), "KJ");
  g_UserBlocks[1] = UserBlock(Gbk("银行"), "YH");
  g_UserBlockCount = 2;
  ASSERT_EQ(WriteBlockConfig(), 1);
  const std::string bytes = dir.Read("block.cfg");
  ASSERT_EQ(bytes.size(), 38u);
  g_UserBlockCount = 0;
  // Clears the entries as well as the count, so the names checked below can come from the file
  // alone.
  std::memset(g_UserBlocks, 0, sizeof g_UserBlocks);
  ReadBlockConfig();
  EXPECT_EQ(g_UserBlockCount, 2);
  EXPECT_EQ(GetBlockShortName(3), "YH");
  EXPECT_EQ(GetBlockName(2), Gbk("科技"));
  // A short file gives fewer records; no file none.
  dir.Write("block.cfg", bytes.substr(0, 30));
  ReadBlockConfig();
  EXPECT_EQ(g_UserBlockCount, 1);
  std::remove(dir.File("block.cfg").c_str());
  ReadBlockConfig();
  EXPECT_EQ(g_UserBlockCount, 0);
}

TEST_F(Sectors, BlockColorsDefaultsAndFile) {
  block_color_entry t[kBlockColorSlots];
  // No block.clr exists yet and t is uninitialised, so everything checked here is a default: the
  // first colour goes to slot 0, the favourites, and the second to the slots after it.
  ReadBlockColors(t, 0x111111, 0x222222);
  EXPECT_EQ(std::string(t[0].name), Gbk("自选股"));
  EXPECT_EQ(ColorOf(t[0]), 0x111111u);
  EXPECT_EQ(ColorOf(t[7]), 0x222222u);
  EXPECT_EQ(t[3].name[0], 0);
  std::strcpy(t[2].name, "KJ");
  t[2].color = 0x333333;
  ASSERT_EQ(WriteBlockColors(t), 1);
  EXPECT_EQ(dir.Read("block.clr").size(), 144u);
  block_color_entry u[kBlockColorSlots];
  // The defaults are 0 this time, so 0x333333 can only have come from the file.
  ReadBlockColors(u, 0, 0);
  EXPECT_STREQ(u[2].name, "KJ");
  EXPECT_EQ(ColorOf(u[2]), 0x333333u);
  // A shorter file overwrites only its length.
  dir.Write("block.clr", std::string(18, '\0'));
  ReadBlockColors(u, 0x444444, 0x555555);
  EXPECT_EQ(u[0].name[0], 0);
  EXPECT_EQ(ColorOf(u[1]), 0x555555u);
}

TEST_F(Sectors, MarketListsByClassAndCode) {
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(List(-1, 2), Nums({{"000001", 0}, {"000002", 0}, {"002001", 0}, {"300001", 0}}));   // 深证Ａ股
  EXPECT_EQ(List(-1, 0), Nums({{"600000", 1}, {"600036", 1}}));                                  // 上证Ａ股
  EXPECT_EQ(List(-1, 12), Nums({{"002001", 0}}));                                                // 中小企业
  EXPECT_EQ(List(-1, 14), Nums({{"300001", 0}}));                                                // 创业板
  // Checked for membership rather than as a whole list, so other index codes in the market do not
  // matter.
  const auto indexes = List(-1, 11);
  EXPECT_NE(std::find(indexes.begin(), indexes.end(), Num("399001", 0)), indexes.end());
  EXPECT_NE(std::find(indexes.begin(), indexes.end(), Num("999999", 1)), indexes.end());
  EXPECT_EQ(List(-1, 17), Nums({{"400001", 0}}));                                                // 三板证券
  EXPECT_EQ(List(-1, 18), Nums({{"880001", 1}}));                                                // 板块指数
  EXPECT_EQ(List(-1, 50), Nums({{"00700", 31}, {"00005", 31}}));                                 // extended market 0
  EXPECT_EQ(List(-1, 51), Nums({{"10001", 32}, {"10002", 32}}));
  EXPECT_EQ(List(-1, 22), std::vector<int>{});
  EXPECT_EQ(List(-1, 100), std::vector<int>{});
  EXPECT_EQ(List(5, -5), std::vector<int>{});
  EXPECT_STREQ(g_ListTypeNames[19], "A+H对照");
}

TEST_F(Sectors, RegionsAndIndustries) {
  ASSERT_EQ(Load(), 1);
  // A region's sector id is 400 plus its number less one, so 18 gives 417 and index 17 in
  // g_RegionNames. Industries work the same way from 500: number 24 gives 523.
  EXPECT_EQ(List(417, -1), Nums({{"000001", 0}, {"000002", 0}}));   // 深圳板块, region number 18
  EXPECT_EQ(List(415, -1), Nums({{"600000", 1}, {"600036", 1}}));   // 上海板块
  EXPECT_EQ(List(500, -1), Nums({{"000001", 0}, {"600000", 1}, {"600036", 1}}));   // 金融行业
  EXPECT_EQ(List(523, -1), Nums({{"300001", 0}}));
  EXPECT_EQ(List(432, -1), std::vector<int>{});
  EXPECT_EQ(List(552, -1), std::vector<int>{});
  EXPECT_STREQ(g_RegionNames[17].name, "深圳板块");
  EXPECT_STREQ(g_IndustryNames[51].short_code, "QTHY");
}

TEST_F(Sectors, SystemSectorsOfBlockDat) {
  std::vector<block_dat_record> recs = {
      SystemRecord(Gbk("含H股"), {"600036", "000002", "00700", "XXXXXX"}),
      SystemRecord(Gbk("次新股"), {"600000"}),
      SystemRecord(Gbk("中小企业"), {}),
      SystemRecord(Gbk("基金通"), {}),
      SystemRecord(Gbk("创业板"), {}),
  };
  dir.Write("hq_cache/block.dat", BlockDat(5, recs));
  ASSERT_EQ(Load(), 1);   // the load rebuilds the system sectors
  ASSERT_EQ(g_SystemBlockCount, 5);
  // Stored members of the exchanges only, in stored order; unknown codes skipped.
  EXPECT_EQ(List(600, -1), Nums({{"600036", 1}, {"000002", 0}}));
  EXPECT_EQ(List(-1, 19), Nums({{"600036", 1}, {"000002", 0}}));   // A+H pairs come from "含H股"
  LoadSystemBlocks();                                             // again, now with the extended codes in
  EXPECT_EQ(g_SystemBlocks[0].count, 3);                          // the extended member is stored
  EXPECT_EQ(List(600, -1), Nums({{"600036", 1}, {"000002", 0}}));   // but not listed
  EXPECT_EQ(IsInSystemBlock(Gbk("含h股").c_str(), Num("000002", 0)), 1);   // names ignore case
  EXPECT_EQ(IsInSystemBlock(Gbk("含H股").c_str(), Num("000001", 0)), 0);
  // "次新股" ignores its members: listed within a year of the list date, not on it.
  EXPECT_EQ(List(601, -1), Nums({{"000002", 0}}));
  // The next three sectors are stored without members, so the stocks listed must come from the
  // market itself.
  EXPECT_EQ(List(602, -1), Nums({{"002001", 0}}));
  EXPECT_EQ(List(603, -1), Nums({{"519001", 1}}));
  EXPECT_EQ(List(604, -1), Nums({{"300001", 0}}));
  EXPECT_EQ(List(605, -1), std::vector<int>{});
}

TEST_F(Sectors, BlockDatCountsAndDamage) {
  std::vector<block_dat_record> recs(100, SystemRecord("S", {"000001"}));
  // Sector ids start at 600, so the hundredth and last sector kept is 699.
  dir.Write("hq_cache/block.dat", BlockDat(150, recs));   // a count above 100 loads 100
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(g_SystemBlockCount, 100);
  EXPECT_EQ(List(699, -1), Nums({{"000001", 0}}));
  dir.Write("hq_cache/block.dat", BlockDat(0, recs));
  LoadSystemBlocks();
  EXPECT_EQ(g_SystemBlockCount, 0);
  std::string foreign = BlockDat(3, recs);
  foreign[20] = 'X';   // another banner
  dir.Write("hq_cache/block.dat", foreign);
  LoadSystemBlocks();
  EXPECT_EQ(g_SystemBlockCount, 0);
  dir.Write("hq_cache/block.dat", BlockDat(3, {}));   // records missing: sectors without members
  LoadSystemBlocks();
  EXPECT_EQ(g_SystemBlockCount, 3);
  EXPECT_EQ(List(600, -1), std::vector<int>{});
}

TEST_F(Sectors, CsrcIndustries) {
  // The rows count between the "#ZJHHY" line and "##"; the line before them is skipped. Their
  // order gives the sector ids, A01 being 800 and B06 801.
  dir.Write("incon.dat", "junk\r\n#ZJHHY\r\nA01|" + Gbk("农业") + "\r\nB06|" + Gbk("煤炭") + "\r\n##\r\n");
  ASSERT_EQ(Load(), 1);
  // Ownership passes to the global, and TearDown deletes the table.
  g_IndustryTable = new CIndustryTable(g_PrivatePath, g_PrivatePath);
  g_IndustryTable->Load();
  ASSERT_EQ(g_IndustryTable->industries.size(), 2u);
  // The finance[1] values 10011234 and 10019999 share the leading digits 1001 and differ in the
  // last four, which do not affect the sector.
  EXPECT_EQ(List(800, -1), Nums({{"000001", 0}, {"600000", 1}}));
  EXPECT_EQ(List(801, -1), std::vector<int>{});
  EXPECT_EQ(List(802, -1), std::vector<int>{});
}

TEST_F(Sectors, HongKongSectorsAndLinks) {
  ASSERT_EQ(Load(), 1);
  // The first header is longer than 20 bytes; a pattern adds every code with its prefix.
  dir.Write("hq_cache/hkblock.dat",
            "#" + Gbk("恒生指数成份股一二三四五六") + "\r\n00700,tencent,x,y\r\n0800?\r\n99999\r\n"
            "#Other\r\n10002\r\n\r\n00005\r\n");
  ASSERT_EQ(LoadHkBlocks(), 2);
  EXPECT_EQ(std::string(g_HkBlocks[1].name), "Other");
  EXPECT_EQ(std::string(g_HkBlocks[1].header), "Other\n");
  EXPECT_EQ(std::strlen(g_HkBlocks[0].header), 20u);
  EXPECT_EQ(List(1000, -1), Nums({{"00700", 31}, {"08001", 33}, {"08002", 33}}));
  EXPECT_EQ(List(1001, -1), Nums({{"10002", 32}, {"00005", 31}}));
  EXPECT_EQ(List(1002, -1), std::vector<int>{});

  // Shares are written without leading zeros, so 5 means 00005. The two lines also use different
  // separators, and 10002 is on both, which makes the order of the lines matter for the lookup
  // from the warrant.
  dir.Write("hq_cache/linktable.txt", "5:10001|10002\r\n700,10002\r\n");
  // GetLinkedStocks is given no buffer size, so the buffer has the full list length.
  std::vector<std::int16_t> out(kMaxListStocks);
  // A Hong Kong share lists its linked warrants.
  ASSERT_EQ(GetLinkedStocks(Num("00005", 31), out.data()), 2);
  EXPECT_EQ(out[0], Num("10001", 32));
  EXPECT_EQ(out[1], Num("10002", 32));
  // A warrant finds its share on the first line that names it, and caches it.
  ASSERT_EQ(GetLinkedStocks(Num("10002", 32), out.data()), 1);
  EXPECT_EQ(out[0], Num("00005", 31));
  // Emptying the file shows that the second lookup is answered from the cache.
  dir.Write("hq_cache/linktable.txt", "");
  ASSERT_EQ(GetLinkedStocks(Num("10002", 32), out.data()), 1);
  EXPECT_EQ(out[0], Num("00005", 31));
  EXPECT_EQ(GetLinkedStocks(Num("600000", 1), out.data()), 0);
}

TEST_F(Sectors, CombinedIndexSectorsAndLocalInstruments) {
  // The store must be filled and published in the global before the stock table loads, because
  // that load appends the store's instruments to the market.
  store = std::make_unique<CLocalStockStore>();
  g_LocalStockStore = store.get();
  store->Load(0);
  local_index_record idx{};
  std::strcpy(idx.code, "393001");
  std::strcpy(idx.name, "MINE");
  local_sample_record s[3] = {};
  s[0].market = 1;
  std::memcpy(s[0].code, "600036", 6);
  s[1].market = 0;
  std::memcpy(s[1].code, "777777", 6);   // unknown: stored as -1, not listed
  s[2].market = 0;
  std::memcpy(s[2].code, "000001", 6);
  ASSERT_EQ(store->AddIndex(&idx, s, 3), 1);
  local_delisted_record d{};
  std::strcpy(d.code, "394001");
  std::strcpy(d.former_code, "600999");
  d.former_market = 1;
  ASSERT_EQ(store->AddDelisted(&d), 1);
  store->Load(0);
  ASSERT_EQ(Load(), 1);   // appends the local instruments and rebuilds the sectors
  ASSERT_EQ(g_LocalIndexBlocks.size(), 1u);
  EXPECT_STREQ(g_LocalIndexBlocks[0].name, "MINE");
  // The unknown sample keeps its place as -1, so the sector holds three entries while the list
  // below shows two.
  EXPECT_EQ(g_LocalIndexBlocks[0].stocks.size(), 3u);
  EXPECT_EQ(List(700, -1), Nums({{"600036", 1}, {"000001", 0}}));
  EXPECT_EQ(List(701, -1), std::vector<int>{});
  EXPECT_GE(Num("393001", 0), 0);
  EXPECT_EQ(List(-1, 20), Nums({{"393001", 0}, {"394001", 0}}));
  // The code rules see the store.
  EXPECT_EQ(CodeRuleData().localInstrumentCount(), 2);
  EXPECT_STREQ(CodeRuleData().delistedBoundCode("394001"), "600999");
  // List type 2 has at least four stocks in this market, so a result of 2 shows that the capacity
  // passed in is respected.
  std::int16_t few[2];
  EXPECT_EQ(CodeRuleData().stockListOfType(2, few, 2), 2);
}
