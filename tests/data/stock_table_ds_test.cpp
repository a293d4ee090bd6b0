// Extended markets around the securities table: the trading sessions of a
// security, the interface groups and broker seats that a reload reads, the
// reload itself, and a failed code reload that keeps the rows readable.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/message.h"
#include "platform/core/msgbox.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MarketCacheDir;

// Runs the securities table on real cache files in a temporary folder and checks what the extended
// markets add to it. Much of the state is global (rights, interface groups, market count, the
// current table), so DsTable sets it before each test and resets it afterwards. The usual path is
// to write the files, read the interface groups, load the markets and codes, then look up rows.
// The order matters, since loading the market list both consults the groups and adds to them.
// Recorder takes the place of the main window and notes the messages a reload sends.
struct Recorder : CMsgTarget {
  std::vector<UINT> got;
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    got.push_back(message);
    return 0;
  }
};

class DsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers every message box at once, so a load that fails cannot wait for a user.
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    g_DsEnabled = 1;
    g_HkL2Perm = 0;
    g_HkEditionSwitch = 0;
    g_DsMustInGui = 0;
    g_GuiMarketCount = 0;
    // Ends in a slash because file names are appended to it directly.
    g_HomePath = dir.Dir() + "/";
    // Empty hooks keep a load to the cache files; this also undoes the hooks that
    // TerminalHooksLoadTheSideData installs.
    StockTableHooksRef() = StockTableHooks{};
  }
  void TearDown() override {
    // The global pointer is cleared before the table is destroyed, so it does not point at a dead
    // table.
    g_StockTable = nullptr;
    table.reset();
    SetMainWindowHandle(nullptr);
    SetMessageBoxBackend(nullptr);
    g_DsEnabled = 0;
    g_DsMarketCount = 0;
    g_GuiMarketCount = 0;
    g_DsMustInGui = 0;
    g_HkL2Perm = 0;
    g_HomePath.clear();
  }
  int LoadTable() {
    table = std::make_unique<CStockTable>();
    // Set before Load, so code that goes through the global during the load finds this table.
    g_StockTable = table.get();
    return table->Load(0);
  }
  void WriteIni(const std::string& name, const std::string& text) { dir.Write(name, text); }

  MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
};

// Puts the four sessions in one list, so a mismatch prints all eight times. They are minutes from
// midnight: 570 is 9:30, and 1590 lies past 1440, at 2:30 the next day.
std::vector<int> Minutes(const trading_sessions& s) {
  return {s.open1, s.close1, s.open2, s.close2, s.open3, s.close3, s.open4, s.close4};
}

TEST(MarketSessions, CopiedFromTheTimeRecord) {
  // The wanted times show the filling rule: sessions that are not used open and close at the last
  // real close, so they have no length. From 570-720 and 780-960 the third and fourth become
  // 960-960.
  struct Case {
    std::vector<int> opens, closes;
    int count;
    std::vector<int> want;
  } cases[] = {
      {{570, 780, 0, 0}, {720, 960, 0, 0}, 2, {570, 720, 780, 960, 960, 960, 960, 960}},
      {{540, 600, 0, 0}, {600, 600, 0, 0}, 1, {540, 600, 600, 600, 600, 600, 600, 600}},   // second pair empty
      {{1260, 1440, 0, 0}, {1440, 1590, 0, 0}, 2, {1260, 1440, 1440, 1590, 1590, 1590, 1590, 1590}},
      {{540, 660, 810, 1260}, {630, 720, 900, 1500}, 4, {540, 630, 660, 720, 810, 900, 1260, 1500}},
      {{540, 0, 700, 0}, {630, 0, 800, 0}, 1, {540, 630, 630, 630, 630, 630, 630, 630}},    // stops at open 0
  };
  for (const Case& c : cases) {
    ds_time_record r{};
    for (int i = 0; i < 4; ++i) {
      r.open[i] = (std::int16_t)c.opens[i];
      r.close[i] = (std::int16_t)c.closes[i];
    }
    trading_sessions s;
    EXPECT_EQ(CopyMarketSessions(&r, &s), c.count);
    EXPECT_EQ(Minutes(s), c.want);
  }
  // Starts from filled sessions of one minute each, so a total of 0 shows that a null record
  // empties them instead of leaving them as they were.
  trading_sessions s{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(CopyMarketSessions(nullptr, &s), 0);
  EXPECT_EQ(TotalTradeMinutes(s), 0);
}

TEST_F(DsTable, SessionsOfASecurity) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  // The exchange sessions are globals that DsTable does not reset, so they are saved here and put
  // back at the end.
  const trading_sessions sz = g_Sessions, sh = g_Sessions2;
  g_Sessions = {555, 690, 780, 900, 900, 900, 900, 900};
  // Differs from g_Sessions in its first open and last close, so taking the wrong exchange shows
  // in the result.
  g_Sessions2 = {570, 690, 780, 901, 901, 901, 901, 901};
  security_record* hsi = table->FindDsStock(31, "HSI");
  ASSERT_NE(hsi, nullptr);
  // A copy, so that taking away the time slot leaves the table's own row alone.
  security_record lost = *hsi;
  lost.ds_time_slot = -1;
  struct Case {
    const security_record* s;
    int ds;
    std::vector<int> want;
  } cases[] = {
      {nullptr, 1, Minutes(g_Sessions)},
      {table->FindStock("000001", 0), 1, Minutes(g_Sessions)},
      {table->FindStock("600000", 1), 1, Minutes(g_Sessions2)},
      {hsi, 1, {570, 720, 780, 960, 960, 960, 960, 960}},
      {hsi, 0, Minutes(g_Sessions2)},                // extended markets off: by the market byte
      {&lost, 1, {0, 0, 0, 0, 0, 0, 0, 0}},          // no trading-time slot: an empty day
  };
  for (const Case& c : cases) {
    // Switched only after the load: the same row gives its own market's times with 1 and an
    // exchange's with 0. Market 31 is not 0, so it falls to g_Sessions2.
    g_DsEnabled = c.ds;
    trading_sessions out;
    GetSecuritySessions(c.s, &out);
    EXPECT_EQ(Minutes(out), c.want);
  }
  g_Sessions = sz;
  g_Sessions2 = sh;
}

// Extended records belong to no region and no industry (-1, where 0 could
// be taken for a number of the tables).
TEST_F(DsTable, ExtendedRowsHaveNoRegionAndNoIndustry) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  // Without rows the loop below would pass without checking anything.
  ASSERT_GT(table->DsCount(), 0);
  for (int i = 0; i < table->DsCount(); ++i) {
    // Extended rows are addressed from 10000 up, apart from the rows of the two exchanges.
    const security_record* s = table->GetStockByIndex(10000 + i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(-1, s->region) << s->code;
    EXPECT_EQ(-1, s->industry) << s->code;
  }
}

TEST_F(DsTable, FailedCodeReloadKeepsRowsReadable) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  // This pointer is held across the failed reload and must still lead to a readable row.
  security_record* t = table->FindDsStock(31, "00700");
  ASSERT_NE(t, nullptr);
  quote_record q{};
  q.last = 300.f;
  ASSERT_EQ(table->SetDsQuote(t, &q), 1);
  // Without the time file the code reload fails and returns 0.
  std::remove(dir.File("hq_cache/ds_time.dat").c_str());
  EXPECT_EQ(table->LoadDsCodes(), 0);
  quote_record got;
  ds_quote_record ext;
  EXPECT_EQ(table->GetQuote(t, &got, nullptr, &ext), 1);
  // The 300 stored before is gone: reading still succeeds, but gives zeros until a new quote is
  // set.
  EXPECT_EQ(got.last, 0.f);
  EXPECT_EQ(table->GetDsQuote(t, &got, &ext), 1);
  EXPECT_EQ(table->GetPrevClose(t), 0.f);
  EXPECT_EQ(table->SetDsQuote(t, &q), 1);
  EXPECT_EQ(GetLastPrice(t), 300.f);
}

// The code list read beside the exchanges at a load gives the rows, lookups
// and quotes a later read of the same files gives, also when the market list
// keeps fewer markets than the worker assumed (only those in the groups).
TEST_F(DsTable, ACodeListReadDuringTheLoadEqualsOneReadAfterIt) {
  for (const bool mustInGui : {false, true}) {
    SCOPED_TRACE(mustInGui ? "the groups keep one market" : "every market kept");
    // Writes the exchange files only; the extended tables follow below with their own codes.
    dir.WriteSampleMarket(false);
    std::vector<ds_code_record> codes;
    for (int i = 0; i < 40; ++i) {
      const std::string code = "C" + std::to_string(1000 + i);
      // Code 7 belongs to market 31, so the long name is counted in both rounds, also when market
      // 47 is dropped.
      const bool longName = i == 7;
      codes.push_back(kvtest::MakeDsCode(i % 3 == 0 ? 47 : 31, code.c_str(), longName ? "LONGNAME12345" : "NAME",
                                         2, 3, i % 2));
    }
    codes.push_back(kvtest::MakeDsCode(31, "C1001", "AGAIN", 2, 3, 0));   // given again: keeps its row
    dir.WriteDsTables({kvtest::MakeDsMarket(31, "HKMAIN", "KH", 0), kvtest::MakeDsMarket(47, "FUT", "QH", 2)},
                      {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960), kvtest::MakeDsTime(47, 540, 690, 810, 900, 900)},
                      codes);
    g_DsMustInGui = mustInGui ? 1 : 0;
    if (mustInGui) {
      // Lists market 31 alone, so with g_DsMustInGui set the codes of market 47 have to go.
      WriteIni("groups.dat", "[GUISet]\r\nGUIMarket01=HK\r\nGUIMarketSet01=31\r\nGUIMarketName01=Main\r\n");
      ReadGuiMarkets(g_HomePath + "groups.dat");
    } else {
      g_GuiMarketCount = 0;
    }
    ASSERT_EQ(LoadTable(), 1);
    // Copied now because the second table's load sets the same global again.
    const int longNames = g_DsLongNames;

    auto after = std::make_unique<CStockTable>();
    // With extended markets off, Load leaves them out, and LoadDsCodes then reads the codes in a
    // separate step.
    g_DsEnabled = 0;
    ASSERT_EQ(after->Load(0), 1);
    g_DsEnabled = 1;
    // The first load may have added groups of its own, so both tables start from the same ones
    // again.
    if (mustInGui) ReadGuiMarkets(g_HomePath + "groups.dat");
    else g_GuiMarketCount = 0;
    ASSERT_EQ(after->LoadDsCodes(), 1);

    EXPECT_EQ(longNames, g_DsLongNames);
    EXPECT_EQ(longNames, 1);
    ASSERT_EQ(table->DsCount(), after->DsCount());
    // Every third code from C1000 to C1039 is in market 47, which makes 14; without them 26 of 40
    // remain. The repeated C1001 adds no row.
    EXPECT_EQ(table->DsCount(), mustInGui ? 26 : 40);
    for (int i = 0; i < table->DsCount(); ++i) {
      const security_record* a = table->GetStockByIndex(10000 + i);
      const security_record* b = after->GetStockByIndex(10000 + i);
      ASSERT_TRUE(a && b);
      // Compares whole records, so position and time slot must agree too, not just the visible
      // fields.
      EXPECT_EQ(std::memcmp(a, b, sizeof *a), 0) << a->code;
      // The lookup has to return this very row, which fails if its index still counts rows that
      // were dropped.
      EXPECT_EQ(table->FindDsStock(a->market, a->code), a);
      quote_record qa{}, qb{};
      EXPECT_EQ(table->GetDsQuote(a, &qa, nullptr), after->GetDsQuote(b, &qb, nullptr));
      // The cast makes a copy, since gtest cannot bind a reference to a packed field.
      EXPECT_EQ((std::uint32_t)qa.ext2, (std::uint32_t)qb.ext2);
    }
    const security_record* fut = table->FindDsStock(47, "C1000");
    if (mustInGui) {
      EXPECT_EQ(fut, nullptr);
    } else {
      ASSERT_NE(fut, nullptr);
      EXPECT_EQ(fut->ds_decimals, 2);   // the market's decimals win over the code's
    }
    after.reset();
    g_StockTable = nullptr;
    table.reset();
  }
}

TEST_F(DsTable, GroupFileByRights) {
  // The edition switch counts only together with the permission: 0 with 1 still gives
  // dsmarket.dat, while 1 with 1 gives hkmarket.dat.
  struct Case {
    int perm, edition;
    const char* file;
  } cases[] = {{0, 0, "dsmarket.dat"}, {0, 1, "dsmarket.dat"}, {1, 0, "l2market.dat"}, {1, 1, "hkmarket.dat"}};
  for (const Case& c : cases) {
    g_HkL2Perm = c.perm;
    g_HkEditionSwitch = c.edition;
    EXPECT_EQ(DsGroupFileName(), c.file);
  }
}

TEST_F(DsTable, InterfaceGroupsReadAndCompleted) {
  WriteIni("groups.dat",
           "[GUISet]\r\nGUIMarket01=HK\r\nGUIMarketSet01=31,48\r\nGUIMarketName01=Main,GEM\r\n"
           "GUIMarket02=Futures\r\nGUIMarketSet02=\r\nGUIMarket04=Skipped\r\n");
  EXPECT_EQ(ReadGuiMarkets(g_HomePath + "groups.dat"), 2);   // stops at the missing third name
  EXPECT_STREQ(g_GuiMarkets[0].name, "HK");
  EXPECT_EQ(g_GuiMarkets[0].marketId[1], 48);
  // Unused places in a group hold market 0.
  EXPECT_EQ(g_GuiMarkets[0].marketId[2], 0);
  EXPECT_STREQ(g_GuiMarkets[0].marketName[1], "GEM");
  // An empty market set still makes a group, one without markets.
  EXPECT_EQ(g_GuiMarkets[1].marketId[0], 0);
  EXPECT_EQ(ReadGuiMarkets(g_HomePath + "missing.dat"), 0);

  // Markets 31 and 47 are kept; 47 is listed nowhere and goes to the extra group.
  dir.WriteDsTables({kvtest::MakeDsMarket(31, "HKMAIN", "KH", 0), kvtest::MakeDsMarket(47, "FUT", "QH", 0),
                     kvtest::MakeDsMarket(5, "LOW", "LO", 0)},
                    {}, {});
  const std::string mrk = dir.Dir() + "/hq_cache/ds_mrk.dat";
  // The groups have to be in place before the market list is loaded, and the last read found no
  // file.
  ReadGuiMarkets(g_HomePath + "groups.dat");
  ASSERT_EQ(LoadDsMarketsFrom(mrk), 1);
  EXPECT_EQ(g_DsMarketCount, 2);
  // Two groups from the file and one for market 47. Number 48 is in a group but not in the market
  // list, and adds nothing.
  ASSERT_EQ(g_GuiMarketCount, 3);
  EXPECT_STREQ(g_GuiMarkets[2].name, "\xC6\xE4\xCB\xFC\xC6\xB7\xD6\xD6");   // 其它品种
  EXPECT_EQ(g_GuiMarkets[2].marketId[0], 47);
  EXPECT_STREQ(g_GuiMarkets[2].marketName[0], "FUT");
  ASSERT_EQ(LoadDsMarketsFrom(mrk), 1);   // a second load adds no second extra group
  EXPECT_EQ(g_GuiMarketCount, 3);

  // MustInGUI: only the listed market stays.
  ReadGuiMarkets(g_HomePath + "groups.dat");
  g_DsMustInGui = 1;
  ASSERT_EQ(LoadDsMarketsFrom(mrk), 1);
  EXPECT_EQ(g_DsMarketCount, 1);
  // Market 47 was dropped, so there is nothing left for an extra group.
  EXPECT_EQ(g_GuiMarketCount, 2);

  // No groups at all: one per kept market, at most 16.
  g_DsMustInGui = 0;
  g_GuiMarketCount = 0;
  std::vector<ds_market_record> many;
  // Ids 12 to 31 make 20 markets, four more than there may be groups.
  for (int id = 12; id < 32; ++id) many.push_back(kvtest::MakeDsMarket(id, ("M" + std::to_string(id)).c_str(), "X", 0));
  dir.WriteDsTables(many, {}, {});
  ASSERT_EQ(LoadDsMarketsFrom(mrk), 1);
  EXPECT_EQ(g_DsMarketCount, 20);
  EXPECT_EQ(g_GuiMarketCount, 16);
  // Groups follow the order of the markets: the last one, index 15, takes id 12 + 15 = 27, and 28
  // to 31 get none.
  EXPECT_STREQ(g_GuiMarkets[15].name, "M27");
  EXPECT_EQ(g_GuiMarkets[15].marketId[0], 27);
  EXPECT_EQ(g_GuiMarkets[15].marketId[1], 0);
}

TEST_F(DsTable, BrokerSeats) {
  const std::string hq = dir.Dir() + "/hq_cache/";
  LoadBrokerSeatsFrom(hq);   // no files: nothing known
  EXPECT_EQ(g_BrokerSeatsLoaded, 0);
  EXPECT_EQ(FindBrokerSeat(1001, nullptr, nullptr), 0);
  // Each line is company, a number and seat, split by commas or bars. Also covered are a line
  // without a seat, a negative seat and a last line without a line end.
  dir.Write("hq_cache/brkseat.dat", "7,1,1001\r\n7|2|1002\n8,3\n9,4,-5\n12,5,1003");
  dir.Write("hq_cache/brkcomp.dat",
            "7,GS,Goldman Sachs (Asia) Securities Limited\r\n,NONE,none\n12,AAAAAAAAAAAAAAAAAAAAAAAA,x\n");
  LoadBrokerSeatsFrom(hq);
  EXPECT_EQ(g_BrokerSeatsLoaded, 1);
  // Room for 20 and 60 characters and the closing zero; the long name of company 12 is cut to the
  // first of these.
  char shortName[21], fullName[61];
  struct Case {
    int seat, found;
    // Seat 1001 leads to company 7 and so to "GS". The numbers 7 and 9 are companies, not seats,
    // so they are not found.
    const char* shortName;
  } cases[] = {{1001, 1, "GS"}, {1002, 1, "GS"}, {1003, 1, "AAAAAAAAAAAAAAAAAAAA"}, {9, 0, ""}, {-5, 0, ""}, {7, 0, ""}};
  for (const Case& c : cases) {
    // Cleared each time, so the name of the seat before cannot pass for an answer when nothing is
    // found.
    std::memset(shortName, 0, sizeof shortName);
    EXPECT_EQ(FindBrokerSeat(c.seat, shortName, fullName), c.found) << c.seat;
    EXPECT_STREQ(shortName, c.shortName) << c.seat;
  }
  FindBrokerSeat(1001, nullptr, fullName);
  EXPECT_STREQ(fullName, "Goldman Sachs (Asia) Securities Limited");
}

TEST_F(DsTable, ReloadReadsGroupsAsksForIndexQuotesAndClearsBadCaches) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  Recorder main;
  SetMainWindowHandle(main.GetSafeHwnd());
  WriteIni("l2market.dat", "[GUISet]\r\nGUIMarket01=L2\r\nGUIMarketSet01=31\r\n");
  WriteIni("dsmarket.dat", "[GUISet]\r\nGUIMarket01=DS\r\nGUIMarketSet01=31\r\n");
  // With the permission on and the edition switch at 0, the groups come from l2market.dat.
  g_HkL2Perm = 1;
  g_BlockListsChanged = 0;
  ReloadDsMarkets();
  EXPECT_STREQ(g_GuiMarkets[0].name, "L2");
  EXPECT_EQ(g_GuiMarketCount, 1);
  EXPECT_EQ(main.got, std::vector<UINT>{4046});
  EXPECT_EQ(g_BlockListsChanged, 1);
  EXPECT_TRUE(dir.Exists("hq_cache/ds_code.dat"));

  // From here the code reload has to fail, because its time file is gone.
  std::remove(dir.File("hq_cache/ds_time.dat").c_str());
  // Makes sure there are saved quotes for the failed reload to remove.
  table->SaveDsQuotes();
  ASSERT_TRUE(dir.Exists("hq_cache/dshq.dat"));
  g_HkL2Perm = 0;
  ReloadDsMarkets();
  EXPECT_STREQ(g_GuiMarkets[0].name, "DS");
  for (const char* f : {"hq_cache/ds_code.dat", "hq_cache/dshq.dat", "hq_cache/dshqex.dat"})
    EXPECT_FALSE(dir.Exists(f)) << f;
  // The failed reload sent its message as well, one for each of the two calls.
  EXPECT_EQ(main.got.size(), 2u);
}

}  // namespace

namespace {
TEST_F(DsTable, TerminalHooksLoadTheSideData) {
  // Comes after SetUp has emptied the hooks, so the load below runs with the real ones.
  InstallStockTableHooks();
  const StockTableHooks& h = StockTableHooksRef();
  EXPECT_TRUE(h.localInstruments && h.afterLoad && h.afterDsLoad);
  dir.WriteSampleMarket();
  EXPECT_EQ(LoadTable(), 1);   // no base.dbf, sectors or capital changes: still loads
  // HSI and 00700; the code of market 5 is not taken in.
  EXPECT_EQ(table->DsCount(), 2);
}
}  // namespace
