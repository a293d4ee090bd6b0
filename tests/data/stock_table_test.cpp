// The securities table on real cache files: loading, the lookups by number,
// code and key, quote copies and writes, local instruments, marks, saving, and
// missing, short or corrupt files.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MakeSecurity;
using kvtest::MarketCacheDir;

// One captured message box call. The fixture's backend appends one per call, so a test can check
// how many boxes came up as well as their wording, caption and icon flags.
struct Shown {
  std::string text, caption;
  UINT type;
};

// Base of the table tests. A test writes cache files into dir, loads them through LoadTable, and
// works on the table both directly and through the free functions that go by g_StockTable.
// Destroying the table writes its data back to the folder, so dir is declared first and outlives
// it.
class StockTable : public ::testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    // Answers IDOK at once, so a failing load cannot block on a dialog. The lambda captures this,
    // which is why TearDown has to remove the backend before the fixture object goes away.
    SetMessageBoxBackend([this](const std::string& t, const std::string& c, UINT type) {
      shown.push_back({t, c, type});
      return IDOK;
    });
    // Extended rows answer only while this flag is set, so the default here is on; tests that need
    // them hidden clear it themselves.
    g_DsEnabled = 1;
    g_ServerDate = 20240105;
    g_ServerOption80 = 0;
    g_LoginMode = 0;
    StockTableHooksRef() = StockTableHooks{};
  }
  // Undoes the global state in an order that matters: the global pointer is cleared before its
  // table is destroyed, and the message backend stays until the destructor has run. Hooks and code
  // rules may hold lambdas that refer to a test's local variables, so they must not survive into
  // the next test.
  void TearDown() override {
    if (g_StockTable == table.get()) g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    StockTableHooksRef() = StockTableHooks{};
    CodeRuleData() = CodeRulesData{};
    g_DsEnabled = 0;
    g_DsMarketCount = 0;
  }
  // Loads a fresh table from the folder; it becomes g_StockTable.
  int LoadTable(int offline = 0) {
    // The old table is destroyed first because its destructor saves into the same cache files that
    // the new Load is about to read. A second LoadTable in a test therefore also acts as a save
    // and reload.
    table.reset();
    table = std::make_unique<CStockTable>();
    // Set before Load runs, so code reached from Load that goes through the global finds this
    // table.
    g_StockTable = table.get();
    return table->Load(offline);
  }
  // Clears the global and then destroys the table, which writes quotes and order books to the
  // cache files. Tests read those files straight after this call, so the save must be complete
  // when it returns.
  void Unload() {
    g_StockTable = nullptr;
    table.reset();
  }

  MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::vector<Shown> shown;
};

TEST_F(StockTable, LoadsBothExchangesAndTheExtendedMarket) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  EXPECT_TRUE(shown.empty());
  // Counts by scope: 0 is Shenzhen with 6 rows, 4 is Shanghai with 5, and 10 is both, 6 + 5 = 11.
  // Scopes 3 and 7 leave the indexes out, giving 6 - 1 = 5 and 5 - 2 = 3. Scope 11 counts the
  // extended rows, and an unknown scope gives 0.
  EXPECT_EQ(table->GetCount(0), 6);
  EXPECT_EQ(table->GetCount(3), 5);    // 399001 is an index
  EXPECT_EQ(table->GetCount(4), 5);
  EXPECT_EQ(table->GetCount(7), 3);    // 999999 and 887001
  EXPECT_EQ(table->GetCount(10), 11);
  EXPECT_EQ(table->GetCount(11), 2);   // the market with id 5 is not an extended market
  EXPECT_EQ(table->GetCount(99), 0);
  EXPECT_EQ(g_ListDate, 20240105);
  EXPECT_EQ(g_ListNotCurrent, 0);
  EXPECT_EQ(g_Has887Codes, 1);

  // Stock numbers run through Shenzhen first and then Shanghai, so number 8 is market 1, position
  // 8 - 6 = 2. The offset is the Shenzhen row count and moves when local instruments are added.
  for (int n = 0; n < 11; ++n) {
    security_record* r = table->GetStockByIndex(n);
    ASSERT_NE(r, nullptr) << n;
    // The unary plus turns the record field into a plain value, so the macro binds its reference
    // to a temporary and not to a field inside the record.
    EXPECT_EQ(+r->position, n < 6 ? n : n - 6);
    EXPECT_EQ(+r->market, n < 6 ? 0 : 1);
    EXPECT_EQ(table->StockNumberOf(r), n);
    quote_record q;
    ASSERT_EQ(table->GetQuote(r, &q), 1);
    EXPECT_EQ(+q.prev_close, +r->prev_close);   // the list's close, not the cached 99
  }
  // The edges of the exchange range: 11 is one past the last row, 9999 is the last number below
  // the extended range, and a negative number must be refused before it is used as an index.
  EXPECT_EQ(table->GetStockByIndex(11), nullptr);
  EXPECT_EQ(table->GetStockByIndex(9999), nullptr);
  EXPECT_EQ(table->GetStockByIndex(-1), nullptr);

  // Extended rows are numbered from 10000, so 10000 is position 0 and, with two rows loaded, 10002
  // is the first number without a row.
  security_record* hsi = table->GetStockByIndex(10000);
  ASSERT_NE(hsi, nullptr);
  EXPECT_STREQ(hsi->code, "HSI");
  EXPECT_EQ(+hsi->market, 31);
  EXPECT_EQ(+hsi->category, 5);
  EXPECT_EQ(+hsi->ds_decimals, 2);
  EXPECT_EQ(+hsi->ds_time_slot, 0);
  EXPECT_STREQ(hsi->pinyin, "HSZS");
  EXPECT_EQ(table->GetStockByIndex(10002), nullptr);
  EXPECT_EQ(+table->GetDsMarketSlot(0)->close[1], 960);
  // Clearing the flag hides the extended rows at once, without a reload; the rows themselves stay
  // in the table.
  g_DsEnabled = 0;
  EXPECT_EQ(table->GetStockByIndex(10000), nullptr);
}

// FindStock returns the row and FindIndex its number, and both take a market, while the AnyMarket
// forms search without one. They differ in how they compare the code, so one cannot simply be
// swapped for another.
TEST_F(StockTable, LookupsByCodeMarketAndKey) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  security_record* pf = table->FindStock("600000", 1);
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(table->FindStock("600000x", 1), pf);   // first 6 characters
  EXPECT_EQ(table->FindStock("600000", 0), nullptr);
  // Number 7 is six Shenzhen rows plus position 1 in Shanghai.
  EXPECT_EQ(table->FindIndex("600000", 1), 6 + 1);
  EXPECT_EQ(table->FindIndex("600000x", 1), 7);
  EXPECT_EQ(table->FindIndex("600000", 0), -1);

  // Letters: FindStock ignores case, FindIndex does not.
  security_record* ds = table->FindDsStock(31, "HSI");
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(table->FindStockAnyMarket("hsi"), ds);
  EXPECT_EQ(table->FindStock("HSI", 31), ds);
  EXPECT_EQ(table->FindIndex("HSI", 31), 10000);
  EXPECT_EQ(table->FindIndex("hsi", 31), -1);
  EXPECT_EQ(table->FindDsStock(32, "HSI"), nullptr);

  // Number 6 is the first Shanghai row, so this search has to go on past the six Shenzhen rows to
  // find the code.
  EXPECT_EQ(table->FindStockAnyMarket("999999"), table->GetStockByIndex(6));
  EXPECT_EQ(table->FindStockAnyMarket("000001"), table->GetStockByIndex(0));
  EXPECT_EQ(table->FindIndexAnyMarket("510050"), 8);
  EXPECT_EQ(table->FindIndexAnyMarket("00700"), 10001);
  EXPECT_EQ(table->FindIndexAnyMarket("600000x"), -1);   // up to 8 characters, exact
  EXPECT_EQ(table->FindIndex("00700", 99), 10001);       // other markets: any market

  // A key is a one-digit market directly followed by the code, or a market number, '#' and the
  // code. "31#00700" gives 10001, while "27#HSI" gives -1 because the market must match too. An
  // empty key, a missing or non-numeric market and a missing code give -1. For the exchanges just
  // six characters of the code count, so "1#600000ZZ" is still 7.
  struct Key { const char* key; int number; };
  const Key keys[] = {{"1600000", 7}, {"1#600000", 7}, {"0000001", 0}, {"0#000001", 0},
                      {"27#HSI", -1}, {"31#HSI", 10000}, {"31#00700", 10001}, {"1#600000ZZ", 7},
                      {"", -1},       {"#600000", -1},   {"x600000", -1}, {"1#", -1}};
  for (const Key& k : keys) {
    EXPECT_EQ(table->FindIndexByKey(k.key), k.number) << k.key;
    security_record* r = FindStockByKey(k.key);
    // The free function returns a row, or null for a bad key. Null is mapped to -1 so that both
    // lookups can be held against the same expected number.
    EXPECT_EQ(r ? table->StockNumberOf(r) : -1, k.number) << k.key;
  }
  EXPECT_EQ(table->FindIndexByKey(nullptr), -1);
  EXPECT_EQ(table->FindStock(nullptr, 1), nullptr);

  // The name is kept as GBK bytes, two for each of its four characters. Escapes keep the expected
  // bytes independent of the encoding of this source file.
  EXPECT_STREQ(table->GetStockName(7), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0");
  EXPECT_EQ(table->GetStockName(-3), nullptr);
  EXPECT_EQ(table->GetStock(1, 1), pf);
  // Shanghai has positions 0 to 4, so 5 is one too far. It must give null and not run on into
  // another row.
  EXPECT_EQ(table->GetStock(1, 5), nullptr);
  EXPECT_EQ(table->GetStock(31, 10001), table->GetStockByIndex(10001));
  // For an extended market the second argument may be the full number or the bare position: 10001
  // and 1 lead to the same row.
  EXPECT_EQ(table->GetStock(31, 1), table->GetStockByIndex(10001));
  EXPECT_EQ(table->IsDsStock(ds), 1);
  EXPECT_EQ(table->IsDsStock(pf), 0);
  EXPECT_EQ(table->IsDsCode(31, "00700"), 1);
  EXPECT_EQ(table->IsDsIndex(10001), 1);
  EXPECT_EQ(table->IsDsIndex(10002), 0);
  EXPECT_EQ(table->GetMarket(ds), 31);
  EXPECT_EQ(table->GetMarket(nullptr), 0);

  // The code rules read the table.
  EXPECT_EQ(GetMainIndexNo(7), 6);
  // Row 7 is in Shanghai and gets 6, the row of 999999; row 2 is in Shenzhen and gets 1, the row
  // of 399001.
  EXPECT_EQ(GetMainIndexNo(2), 1);
}

// The setters address a row by market and position, the getters by its record. Callers receive
// copies, so changing a filled-in structure does nothing to the table until it is passed to a
// setter.
TEST_F(StockTable, QuotesAreCopiedAndWritten) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  security_record* pf = table->FindStock("600000", 1);
  quote_record q{};
  quote_aux_record aux{};
  q.prev_close = 8.f;
  q.last = 8.5f;
  q.volume = 777;
  aux.ask_total = 55;
  EXPECT_EQ(table->SetQuote(1, 1, &q, &aux), 1);
  // Position 5 is past the five Shanghai rows and market 2 has no rows here. Both writes are
  // refused with 0 and leave the stored quote as it was.
  EXPECT_EQ(table->SetQuote(1, 5, &q, &aux), 0);
  EXPECT_EQ(table->SetQuote(2, 1, &q, &aux), 0);
  quote_record got;
  quote_aux_record gotAux;
  ASSERT_EQ(table->GetQuote(pf, &got, &gotAux), 1);
  EXPECT_EQ(+got.volume, 777u);
  EXPECT_EQ(+gotAux.ask_total, 55u);
  EXPECT_FLOAT_EQ(table->GetPrevClose(pf), 8.f);
  EXPECT_FLOAT_EQ(GetLastPrice(pf), 8.5f);
  EXPECT_EQ(table->GetQuoteByCode(&got, "600000", 1, nullptr, nullptr), 1);
  // The buffer still holds volume 777 from the successful calls above, so the 0 read next shows
  // that a failed lookup clears it and does not leave the old quote behind.
  EXPECT_EQ(table->GetQuoteByCode(&got, "123456", 1, nullptr, nullptr), 0);
  EXPECT_EQ(+got.volume, 0u);   // zero-filled on failure

  // The remaining data of the same row, written and read back. Each kind gets its own number (9,
  // 42, 43, 1234), so a value returned from the wrong record would not match.
  order_queue_record oq{};
  oq.ask_count = 9;
  EXPECT_EQ(table->SetOrderQueue(1, 1, &oq), 1);
  order_queue_record gotQ;
  EXPECT_EQ(table->GetOrderQueue(pf, &gotQ), 1);
  EXPECT_EQ(+gotQ.ask_count, 9);
  extra_brief_record br{};
  br.stamp = 42;
  extra_stat_record st{};
  st.trade_count = 43;
  EXPECT_EQ(table->SetExtraRecords(1, 1, &br, &st), 1);
  extra_brief_record gb;
  extra_stat_record gs;
  EXPECT_EQ(table->GetExtraRecords(pf, &gb, &gs), 1);
  EXPECT_EQ(+gb.stamp, 42u);
  EXPECT_EQ(+gs.trade_count, 43u);
  std::int32_t v = 0;
  EXPECT_EQ(table->SetStockValue(1, 1, 1234), 1);
  EXPECT_EQ(table->GetStockValue(pf, &v), 1);
  EXPECT_EQ(v, 1234);

  // A copy of a record finds its row through market and position.
  security_record copy = *pf;
  EXPECT_EQ(table->GetQuote(&copy, &got), 1);
  // Position 100 lies outside the five Shanghai rows. A copied record can carry such a stale
  // position, so it is checked against the row count before use.
  copy.position = 100;
  EXPECT_EQ(table->GetQuote(&copy, &got), 0);
  EXPECT_EQ(table->GetQuote(nullptr, &got), 0);
}

// In an extended quote, ext2 holds the number of the row it belongs to. Both setters put the row's
// own number there, whatever the caller passes, because the link would otherwise be lost with the
// first quote written.
TEST_F(StockTable, ExtendedQuotesKeepTheirLink) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  security_record* t = table->FindDsStock(31, "00700");
  ASSERT_NE(t, nullptr);
  quote_record q{};
  q.prev_close = 300.f;
  q.last = 310.f;
  // A value that cannot be a row number; the read below has to give 10001 in its place.
  q.ext2 = 0xDEADBEEF;
  ds_quote_record ext{};
  ext.year_high = 500.f;
  EXPECT_EQ(table->SetDsQuote(t, &q, &ext), 1);
  quote_record got;
  ds_quote_record gotExt;
  ASSERT_EQ(table->GetQuote(t, &got, nullptr, &gotExt), 1);
  EXPECT_EQ(+got.ext2, 10001u);
  EXPECT_FLOAT_EQ(gotExt.year_high, 500.f);
  // SetDsQuote also copies the previous close into the security record, so the row changes and not
  // just its quote.
  EXPECT_FLOAT_EQ(t->prev_close, 300.f);
  got.ext2 = 7;
  got.last = 320.f;
  EXPECT_EQ(table->SetQuote(31, 10001, &got), 1);   // through SetQuote
  ASSERT_EQ(table->GetDsQuote(t, &got, &gotExt), 1);
  EXPECT_EQ(+got.ext2, 10001u);
  EXPECT_FLOAT_EQ(got.last, 320.f);
  EXPECT_FLOAT_EQ(gotExt.year_high, 500.f);   // SetQuote leaves the extended part
  EXPECT_FLOAT_EQ(table->GetPrevClose(t), 300.f);

  // A foreign-exchange record without a close takes the quote's.
  t->category = 4;
  t->prev_close = 0.f;
  // This read has a side effect: with category 4 and a close of 0, GetQuote stores the quote's 300
  // in the row itself. Code that expects GetQuote to leave the record alone must allow for this.
  table->GetQuote(t, &got);
  EXPECT_FLOAT_EQ(t->prev_close, 300.f);
}

// Local instruments are appended behind the loaded Shenzhen rows. That makes 6 + 2 = 8 rows and
// moves the Shanghai numbers up by two, so 600000 goes from 7 to 9. Numbers kept from before such
// a change no longer fit.
TEST_F(StockTable, LocalInstrumentsTakeTheSpareRowsAndNoServerQuotes) {
  dir.WriteSampleMarket();
  std::vector<local_instrument_ref> locals(2);
  std::strcpy(locals[0].code, "393001");
  std::strcpy(locals[0].name, "ZHZS");
  std::strcpy(locals[1].code, "397001");
  std::strcpy(locals[1].name, "WBPZ");
  // The hook copies the list at the moment it is called. Since it captures locals by reference,
  // later changes to the vector take effect at the next AppendLocalStocks.
  StockTableHooksRef().localInstruments = [&](std::vector<local_instrument_ref>* out) {
    *out = locals;
    return true;
  };
  ASSERT_EQ(LoadTable(), 1);
  CodeRuleData().localInstrumentCount = []() { return 2; };
  EXPECT_EQ(table->GetCount(0), 8);
  EXPECT_EQ(table->GetCount(10), 13);
  EXPECT_EQ(table->FindIndex("393001", 0), 6);
  EXPECT_EQ(table->FindIndex("600000", 1), 9);
  EXPECT_EQ(+table->GetStockByIndex(7)->position, 7);
  quote_record q{};
  q.last = 1.f;
  // Position 6 is the first appended row, 393001. The write is refused with 0, while the same
  // quote is accepted for a loaded index just below.
  EXPECT_EQ(table->SetQuote(0, 6, &q), 0);   // a local special index keeps its own quote
  EXPECT_EQ(table->SetQuote(0, 1, &q), 1);   // 399001 is a server index
  EXPECT_EQ(IsRealIndex(table->GetStockByIndex(6)), 0);

  // Cleared by hand so that the 1 expected afterwards can come only from the append.
  g_BlockListsChanged = 0;
  // With one local instrument left, the append must replace the former two and not add to them: 6
  // + 1 = 7, and the dropped 397001 can no longer be found.
  locals.resize(1);
  table->AppendLocalStocks(0);
  EXPECT_EQ(g_BlockListsChanged, 1);
  EXPECT_EQ(table->GetCount(0), 7);   // restarts at the loaded count
  EXPECT_EQ(table->FindIndex("397001", 0), -1);
  table->AppendLocalStocks(0);
  EXPECT_EQ(table->GetCount(0), 7);
  // The argument is the market. Shanghai gets no local rows from this list and stays at 5.
  table->AppendLocalStocks(1);
  EXPECT_EQ(table->GetCount(4), 5);

  // Room is reserved for 600 local rows. Of the 700 offered the first 600 are taken and the rest
  // dropped, giving 606 rows in place of a write past the reserve.
  std::vector<local_instrument_ref> many(700);
  for (int i = 0; i < 700; ++i) std::snprintf(many[i].code, sizeof many[i].code, "39%04d", i % 10000);
  locals = many;
  table->AppendLocalStocks(0);
  EXPECT_EQ(table->GetCount(0), 6 + 600);
}

// The cache files a load creates go to disk on the writer thread; an unload
// right after still writes the day's quotes into them.
TEST_F(StockTable, CacheFilesCreatedAtLoadAreSavedAtOnce) {
  dir.WriteSampleMarket();
  // With both Shanghai files gone, Load has to create them. The quote and order book set below
  // must win over the zeroed contents that the writer thread puts there, whichever is ready first.
  ASSERT_TRUE(std::remove(dir.File("hq_cache/sh.tcu").c_str()) == 0);
  ASSERT_TRUE(std::remove(dir.File("hq_cache/sh.th2").c_str()) == 0);
  ASSERT_EQ(LoadTable(), 1);
  quote_record q{};
  q.last = 8.5f;
  q.volume = 777;
  ASSERT_EQ(table->SetQuote(1, 1, &q), 1);
  order_queue_record oq{};
  oq.bid_count = 33;
  table->SetOrderQueue(1, 2, &oq);
  Unload();
  const std::string tcu = dir.Read("hq_cache/sh.tcu");
  ASSERT_EQ(tcu.size(), 5 * sizeof(quote_record));
  quote_record got{};
  // Quotes are stored by position with no header, so position 1 starts one record into the file.
  std::memcpy(&got, tcu.data() + sizeof(quote_record), sizeof got);
  EXPECT_FLOAT_EQ(got.last, 8.5f);
  EXPECT_EQ(+got.volume, 777u);
  const std::string th2 = dir.Read("hq_cache/sh.th2");
  ASSERT_EQ(th2.size(), 5 * (sizeof(quote_aux_record) + sizeof(order_queue_record)));
  order_queue_record gotQ{};
  // The .th2 file holds two blocks: the auxiliary records of all five rows, then their order
  // queues. The queue of position 2 therefore starts after five auxiliary records and two queues.
  std::memcpy(&gotQ, th2.data() + 5 * sizeof(quote_aux_record) + 2 * sizeof(order_queue_record), sizeof gotQ);
  EXPECT_EQ(+gotQ.bid_count, 33);
}

TEST_F(StockTable, SaveWritesBackOnlyTheFilesThatExist) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  quote_record q{};
  q.last = 12.34f;
  q.volume = 4242;
  ASSERT_EQ(table->SetQuote(0, 2, &q), 1);
  order_queue_record oq{};
  oq.bid_count = 77;
  table->SetOrderQueue(1, 3, &oq);
  // Removed while the table is loaded. Unloading must not bring the file back, while the files
  // still present get the changed data.
  ASSERT_TRUE(std::remove(dir.File("hq_cache/sh.tcu").c_str()) == 0);
  Unload();
  EXPECT_FALSE(dir.Exists("hq_cache/sh.tcu"));   // not created
  EXPECT_EQ(dir.Read("hq_cache/sz.tcu").size(), 6 * sizeof(quote_record));
  EXPECT_EQ(dir.Read("hq_cache/sh.th2").size(), 5 * (sizeof(quote_aux_record) + sizeof(order_queue_record)));
  EXPECT_TRUE(dir.Exists("hq_cache/dshq.dat"));
  EXPECT_EQ(dir.Read("hq_cache/dshq.dat").size(), 2 * sizeof(quote_record));
  EXPECT_EQ(dir.Read("hq_cache/dshqex.dat").size(), 2 * sizeof(ds_quote_record));

  // Loading again proves the round trip: the Shenzhen quote of position 2 and the Shanghai order
  // book of position 3, which is number 9, must come back from disk.
  ASSERT_EQ(LoadTable(), 1);   // sh.tcu is created zeroed this time
  EXPECT_EQ(dir.Read("hq_cache/sh.tcu").size(), 5 * sizeof(quote_record));
  quote_record got;
  table->GetQuote(table->GetStockByIndex(2), &got);
  EXPECT_FLOAT_EQ(got.last, 12.34f);
  EXPECT_EQ(+got.volume, 4242u);
  order_queue_record gotQ;
  table->GetOrderQueue(table->GetStockByIndex(6 + 3), &gotQ);
  EXPECT_EQ(+gotQ.bid_count, 77);
}

// The order queues start behind the auxiliary records, so their place in the file depends on the
// row count. Here it is 6 + 3 = 9 rows; a reader that reckoned with the 6 loaded rows would take
// auxiliary records for queues.
TEST_F(StockTable, OrderBooksSavedWithLocalInstrumentsReadBackInPlace) {
  dir.WriteSampleMarket(false);
  std::vector<local_instrument_ref> locals(3);
  for (int i = 0; i < 3; ++i) std::snprintf(locals[i].code, sizeof locals[i].code, "39300%d", i % 10);
  StockTableHooksRef().localInstruments = [&](std::vector<local_instrument_ref>* out) {
    *out = locals;
    return true;
  };
  ASSERT_EQ(LoadTable(), 1);
  order_queue_record oq{};
  for (int i = 0; i < 6; ++i) {
    // A different count for every row, 500 to 505, so that queues read back one row off would
    // show.
    oq.ask_count = (std::uint16_t)(500 + i);
    table->SetOrderQueue(0, i, &oq);
  }
  Unload();
  EXPECT_EQ(dir.Read("hq_cache/sz.th2").size(), 9 * (sizeof(quote_aux_record) + sizeof(order_queue_record)));
  ASSERT_EQ(LoadTable(), 1);
  for (int i = 0; i < 6; ++i) {
    order_queue_record got;
    table->GetOrderQueue(table->GetStockByIndex(i), &got);
    EXPECT_EQ(+got.ask_count, 500 + i) << i;
  }
}

TEST_F(StockTable, MissingListFileTellsWhy) {
  // No list file is written here, so each load fails; the wording depends on the offline argument
  // and, when offline, on the login mode.
  struct Case { int offline; int loginMode; const char* start; };
  const Case cases[] = {{0, 0, "初始化数据没有取得!"},
                        {1, 0, "初始化文件不存在,不能脱机运行"},
                        {1, 2, "初始化文件不存在,必须先连接一次行情后才能使用独立交易方式!"}};
  for (const Case& c : cases) {
    shown.clear();
    g_LoginMode = c.loginMode;
    EXPECT_EQ(LoadTable(c.offline), 0);
    ASSERT_EQ(shown.size(), 1u);
    // Finding the text at position 0 makes this a prefix test; what follows the opening words is
    // left open.
    EXPECT_EQ(shown[0].text.rfind(c.start, 0), 0u) << shown[0].text;
    EXPECT_EQ(shown[0].type, (UINT)MB_ICONWARNING);
    EXPECT_EQ(shown[0].caption, "KivW");
  }
}

TEST_F(StockTable, ListFileSizesAtTheLimits) {
  // A list file is a 50-byte header followed by 250-byte records. 5400 records are the most that
  // load. A partial record at the end is ignored, so 1 record and 249 bytes count as 1. An empty
  // file and one of 49 bytes, a byte short of the header, are refused.
  struct Case { int records; int extraBytes; int ok; };
  const Case cases[] = {{5400, 0, 1}, {5401, 0, 0}, {0, 0, 0}, {0, 49, 0}, {1, 249, 1}, {3, 100, 1}};
  for (const Case& c : cases) {
    shown.clear();
    std::vector<security_record> recs(c.records);
    for (int i = 0; i < c.records; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "%06d", (i + 1) % 1000000);
      recs[i] = MakeSecurity(0, code, "X", 1.f);
    }
    dir.WriteTnf(0, recs);
    std::string bytes = dir.Read("hq_cache/szex.tnf") + std::string(c.extraBytes, 'Z');
    // With no records the file would still contain its header, so it is cut to the wanted length:
    // 0 or 49 bytes.
    if (c.records == 0) bytes.resize(c.extraBytes);
    dir.Write("hq_cache/szex.tnf", bytes);
    dir.WriteTnf(1, kvtest::MarketCacheDir::SampleSh());
    EXPECT_EQ(LoadTable(), c.ok) << c.records << "+" << c.extraBytes;
    if (c.ok) {
      EXPECT_EQ(table->GetCount(0), c.records);
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, "存盘数据出错,请用数据维护工具清除出错数据!");
    }
  }
}

TEST_F(StockTable, WrongRecordLayoutIsRefused) {
  auto sz = kvtest::MarketCacheDir::SampleSz();
  // One digit short: a first record whose code has five characters makes Load report a wrong
  // structure and refuse the list, before the rows are used.
  std::strcpy(sz[0].code, "00001");
  dir.WriteTnf(0, sz);
  dir.WriteTnf(1, kvtest::MarketCacheDir::SampleSh());
  EXPECT_EQ(LoadTable(), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "错误：数据结构格式不正确!");
  EXPECT_EQ(shown[0].type, (UINT)MB_ICONERROR);
}

TEST_F(StockTable, CorruptBytesAndShortCachesLoadPartially) {
  dir.WriteSampleMarket();
  // Names and codes without terminators, any market byte: the table
  // terminates the texts and keeps its own market.
  auto sh = kvtest::MarketCacheDir::SampleSh();
  // Fills both fields to the last byte, leaving no terminator. Load must put one in the final
  // byte, which is why the lengths below are 16 and 8.
  std::memset(sh[1].name, 'A', sizeof sh[1].name);
  std::memset(sh[1].pinyin, 'B', sizeof sh[1].pinyin);
  sh[1].market = 77;
  dir.WriteTnf(1, sh);
  // A short quote file: only the first two quotes and half of the third.
  std::string tcu = dir.Read("hq_cache/sz.tcu");
  // Two whole quotes and 70 bytes. Whole records are used, so row 1 keeps its volume of 2000,
  // while row 2 must read as zero and not as a half-filled quote.
  dir.Write("hq_cache/sz.tcu", tcu.substr(0, 2 * sizeof(quote_record) + 70));
  dir.Write("hq_cache/sh.th2", std::string(100, '\x01'));
  // A code table cut inside its second record.
  std::string code = dir.Read("hq_cache/ds_code.dat");
  // The header, one whole record and 20 bytes of the next one: the partial record is dropped and
  // one extended row remains.
  dir.Write("hq_cache/ds_code.dat", code.substr(0, sizeof(ds_code_header) + sizeof(ds_code_record) + 20));
  ASSERT_EQ(LoadTable(), 1);
  security_record* r = table->GetStockByIndex(7);
  EXPECT_EQ(std::strlen(r->name), 16u);
  EXPECT_EQ(std::strlen(r->pinyin), 8u);
  EXPECT_EQ(+r->market, 1);
  quote_record q;
  table->GetQuote(table->GetStockByIndex(1), &q);
  EXPECT_EQ(+q.volume, 2000u);
  table->GetQuote(table->GetStockByIndex(2), &q);
  EXPECT_EQ(+q.volume, 0u);
  EXPECT_EQ(table->DsCount(), 1);

  // No ds_code.dat at all: no extended securities, the exchanges still load.
  std::remove(dir.File("hq_cache/ds_code.dat").c_str());
  ASSERT_EQ(LoadTable(), 1);
  EXPECT_EQ(table->DsCount(), 0);
  EXPECT_EQ(table->LoadDsCodes(), 0);
}

// LoadDsCodes can run on a loaded table. Known codes are updated in their old rows and new ones
// are appended, so record pointers and numbers held elsewhere stay valid. HSI is missing from the
// new file but keeps its row, which makes 2 + 1 = 3.
TEST_F(StockTable, ExtendedCodesReloadKeepRows) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  security_record* before = table->FindDsStock(31, "00700");
  ds_time_record morning = kvtest::MakeDsTime(31, 540, 600, 0, 0, 600);
  morning.key[0] = 2;
  dir.WriteDsTables({kvtest::MakeDsMarket(31, "HK", "KH", 0)},
                    {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960), morning},
                    {kvtest::MakeDsCode(31, "00700", "TX", 2, 3, 1), kvtest::MakeDsCode(31, "ABCDEFGH", "LONGNAME12", 2, 3, 0)});
  ASSERT_EQ(table->LoadDsCodes(), 1);
  EXPECT_EQ(table->DsCount(), 3);
  EXPECT_EQ(table->FindDsStock(31, "00700"), before);
  // The code now refers to the second time table, so the row in place must take up the new slot
  // although its address has not changed.
  EXPECT_EQ(+before->ds_time_slot, 1);
  EXPECT_EQ(+table->GetDsMarketSlot(1)->open[1], 600);   // one session: the second is empty at its close
  security_record* lng = table->FindDsStock(31, "ABCDEFGH");
  ASSERT_NE(lng, nullptr);
  EXPECT_EQ(+lng->position, 10002);
  EXPECT_EQ(g_DsLongNames, 1);
  EXPECT_EQ(FindStockByKey("31#ABCDEFGH"), lng);
  std::int16_t out[8];
  // The market's list covers rows from both loads: HSI, 00700 and the appended 10002.
  EXPECT_EQ(table->GetDsMarketStocks(0, out, 8), 3);
  EXPECT_EQ(out[2], 10002);
  EXPECT_EQ(GetDsStockTypeText(lng), "香港 - HK");
  // Works on a copy so that the table's own row keeps its category. A category without a text
  // gives an empty string.
  security_record odd = *lng;
  odd.category = 16;
  EXPECT_EQ(GetDsStockTypeText(&odd), "");
}

TEST_F(StockTable, MarksComeFromMarkFile) {
  dir.WriteSampleMarket(false);
  // A key is two digits of market and the six-character code, so 01600000 is 600000 in Shanghai. A
  // value that is not a number gives mark 0, the same as a code with no entry.
  dir.Write("mark.dat", "[MARK]\r\n00000001=3\r\n01600000=12\r\n01999999=x\r\n");
  ASSERT_EQ(LoadTable(), 1);
  EXPECT_EQ(+table->FindStock("000001", 0)->mark, 3);
  EXPECT_EQ(+table->FindStock("600000", 1)->mark, 12);
  EXPECT_EQ(+table->FindStock("999999", 1)->mark, 0);
  EXPECT_EQ(+table->FindStock("510050", 1)->mark, 0);
}

TEST_F(StockTable, CollectByClassMask) {
  dir.WriteSampleMarket(false);
  ASSERT_EQ(LoadTable(), 1);
  // Scope 0 is Shenzhen, 1 Shanghai and 3 both. Mask 0 takes the rows that are not indexes. Other
  // masks combine as bits, so 0x1 | 0x80 gives rows 0, 2 and 7. The value 153 is an exception that
  // selects the indexes 1, 6 and 10; read as bits it contains 0x1 and 0x80 and would bring in
  // those three rows.
  struct Case { int scope; int mask; std::vector<int> numbers; };
  const Case cases[] = {
      {0, 0, {0, 2, 3, 4, 5}}, {1, 153, {6, 10}},   {3, 153, {1, 6, 10}},   {3, 0x1, {0, 7}},
      {0, 0x80, {2}},          {0, 0x400, {3}},     {3, 0x2, {4, 9}},   {3, 0x4, {5, 8}},
      {1, 0x40, {}},         {3, 0x1 | 0x80, {0, 2, 7}},
  };
  for (const Case& c : cases) {
    std::int16_t out[32];
    int n = table->CollectByClassMask(c.scope, c.mask, out, 32);
    std::vector<int> got(out, out + n);
    EXPECT_EQ(got, c.numbers) << c.scope << "/" << c.mask;
  }
  std::int16_t two[2];
  // More than two rows match, but the result stops at the capacity of the output array, and the
  // count returned is what was stored.
  EXPECT_EQ(table->CollectByClassMask(3, 0, two, 2), 2);
}

TEST_F(StockTable, QuoteChangeTest) {
  dir.WriteSampleMarket(false);
  ASSERT_EQ(LoadTable(), 1);
  security_record* sh = table->FindStock("600000", 1);
  security_record* sz = table->FindStock("000001", 0);
  // A quote without a price is no change. Otherwise a different volume or price counts, except
  // that noPrice leaves the price out, and so does option 1 for the Shenzhen row. With useAmount
  // the amount is compared in units of 10000: 30000 against a last value of 2 is a change, 20000
  // is not.
  struct Case { int opt; bool shanghai; float last; unsigned volume; float amount; int noPrice; int useAmount;
                float lastPrice; int lastValue; int changed; };
  const Case cases[] = {
      {1, true, 0.f, 100, 0, 0, 0, 1.f, 0, 0},        {1, true, 10.f, 100, 0, 0, 0, 10.f, 99, 1},
      {1, true, 10.f, 100, 0, 0, 0, 10.f, 100, 0},    {1, true, 10.1f, 100, 0, 0, 0, 10.f, 100, 1},
      {1, false, 10.1f, 100, 0, 0, 0, 10.f, 100, 0},  {1, true, 10.f, 0, 30000.f, 0, 1, 10.f, 2, 1},
      {0, false, 10.f, 100, 0, 0, 0, 10.f, 99, 1},    {0, false, 10.1f, 100, 0, 0, 0, 10.f, 100, 1},
      {0, false, 10.1f, 100, 0, 1, 0, 10.f, 100, 0},  {0, false, 10.f, 100, 0, 0, 0, 10.f, 100, 0},
      {0, false, 10.1f, 100, 0, 0, 1, 10.f, 999, 1},  {0, false, 10.f, 100, 20000.f, 0, 1, 10.f, 2, 0},
  };
  for (const Case& c : cases) {
    g_ServerOption80 = c.opt;
    quote_record q{};
    q.last = c.last;
    q.volume = c.volume;
    q.amount = c.amount;
    EXPECT_EQ(table->IsQuoteChanged(c.shanghai ? sh : sz, &q, c.noPrice, c.useAmount, c.lastPrice, c.lastValue),
              c.changed)
        << c.opt << " " << c.last << " " << c.volume << " " << c.lastValue;
  }
  g_ServerOption80 = 0;
}

TEST_F(StockTable, StatisticsSums) {
  dir.WriteSampleMarket(false);
  ASSERT_EQ(LoadTable(), 1);
  // Values go into number 1 (Shenzhen, position 1) and number 6 (Shanghai, position 0), the two
  // valid entries of the list summed below.
  table->GetStatRecord(0, 1)->values[20] = 1.f;
  table->GetStatRecord(1, 0)->values[20] = 2.f;
  table->GetStatRecord(1, 0)->values[30] = 5.f;
  EXPECT_EQ(table->GetStatRecord(1, 5), nullptr);
  EXPECT_EQ(table->GetStatRecord(3, 0), nullptr);
  // Numbers that name no exchange row (-1, 500) and the extended number 10000 add nothing. The
  // first output is the sum of values[20], 1 + 2 = 3, and the fourth that of values[30], which is
  // 5.
  const std::int16_t nums[] = {1, 6, -1, 500, 10000};
  float out[4];
  table->SumStockStats(5, nums, out);
  EXPECT_FLOAT_EQ(out[0], 3.f);
  EXPECT_FLOAT_EQ(out[3], 5.f);
}

TEST_F(StockTable, PinyinOfLoadedNames) {
  dir.WriteSampleMarket();
  ASSERT_EQ(LoadTable(), 1);
  EXPECT_STREQ(table->FindDsStock(31, "00700")->pinyin, "TXKG");
  // A hook with a recognisable answer longer than the usual initials. If the reload computed the
  // pinyin of an existing row again, TXKG would be replaced.
  StockTableHooksRef().pinyin = [](const char*, int) { return std::string("ABCDEFGHIJ"); };
  ASSERT_EQ(table->LoadDsCodes(), 1);   // existing rows keep their records
  EXPECT_STREQ(table->FindDsStock(31, "00700")->pinyin, "TXKG");
}

// Feeds random contents of random length to the loader and then queries whatever was loaded. A
// refused load is a valid outcome, so the result of LoadTable is not checked; the table must stay
// usable either way.
TEST_F(StockTable, RandomCacheBytesNeverCrashTheLoad) {
  // A fixed seed repeats the same bytes on every run, so a failing round can be reproduced.
  std::mt19937 rng(2024);
  auto junk = [&](std::size_t maxLen) {
    std::string b(std::uniform_int_distribution<std::size_t>(0, maxLen)(rng), '\0');
    for (char& c : b) c = (char)rng();
    return b;
  };
  for (int round = 0; round < 40; ++round) {
    std::string tnf = junk(50 + 250 * 8);
    // In odd rounds the first record, behind the 50-byte header, gets a well-formed code including
    // its terminator. Without it, random bytes would rarely get beyond the check of the first
    // code.
    if (round % 2 && tnf.size() >= 50 + 250) std::memcpy(&tnf[50], "000001", 7);
    dir.Write("hq_cache/szex.tnf", tnf);
    dir.Write("hq_cache/shex.tnf", junk(50 + 250 * 8));
    dir.Write("hq_cache/sz.tcu", junk(2000));
    dir.Write("hq_cache/sh.th2", junk(4000));
    std::string code = junk(31 + 64 * 6);
    dir.Write("hq_cache/ds_code.dat", code);
    std::string mrk = junk(64 * 3);
    if (mrk.size() >= 64) {
      mrk[33] = 31;
      mrk[1] = 'X';
    }
    dir.Write("hq_cache/ds_mrk.dat", mrk);
    dir.Write("hq_cache/ds_time.dat", junk(26 * 4));
    dir.Write("mark.dat", junk(300));
    LoadTable();
    // Runs from below zero to well past the at most 16 rows that two lists of eight records can
    // give. GetQuote is deliberately called with null rows too.
    for (int n = -2; n < 40; ++n) {
      security_record* r = table->GetStockByIndex(n);
      quote_record q;
      table->GetQuote(r, &q);
      if (r) {
        // A length below the field size means that a terminator was found inside the field, even
        // though the bytes in the file were random.
        EXPECT_LT(std::strlen(r->code), sizeof r->code);
        EXPECT_LT(std::strlen(r->name), sizeof r->name);
        table->FindStock(r->code, r->market);
        table->FindIndexAnyMarket(r->code);
        GetPriceDecimals(r);
        CalcLimitPrice(r, 10.f, 1);
      }
    }
    for (int n = 10000; n < 10008; ++n) {
      security_record* r = table->GetStockByIndex(n);
      if (r) table->FindDsStock(r->market, r->code);
    }
    Unload();
  }
}

// A table on which Load was never called must answer with null, -1 or 0 and not touch rows it does
// not have.
TEST_F(StockTable, EmptyTableAnswersNothing) {
  CStockTable empty;
  EXPECT_EQ(empty.GetStockByIndex(0), nullptr);
  EXPECT_EQ(empty.FindStock("600000", 1), nullptr);
  EXPECT_EQ(empty.FindIndex("600000", 1), -1);
  EXPECT_EQ(empty.FindIndexAnyMarket("600000"), -1);
  EXPECT_EQ(empty.GetCount(10), 0);
  quote_record q{};
  EXPECT_EQ(empty.SetQuote(0, 0, &q), 0);
  std::int16_t out[4];
  EXPECT_EQ(empty.CollectByClassMask(3, 0, out, 4), 0);
}

}  // namespace

// The number of a row from the row itself is what the lookup by its code
// gives: the first row of a repeated code, letters in any case, extended
// rows, and records that are no row of the table.
TEST_F(StockTable, NumberOfARowIsTheLookupByItsCode) {
  // Row 2 repeats the code of row 0, and rows 3 and 4 differ only in the case of a letter, which
  // FindIndex tells apart.
  dir.WriteTnf(0, {MakeSecurity(0, "000001", "A", 1.f), MakeSecurity(0, "000002", "B", 1.f),
                   MakeSecurity(0, "000001", "C", 1.f), MakeSecurity(0, "00000a", "D", 1.f),
                   MakeSecurity(0, "00000A", "E", 1.f)});
  dir.WriteTnf(1, {MakeSecurity(1, "600000", "F", 1.f), MakeSecurity(1, "600000", "G", 1.f),
                   MakeSecurity(1, "600001", "H", 1.f)});
  dir.WriteDsTables({kvtest::MakeDsMarket(31, "HK", "KH", 0)}, {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960)},
                    {kvtest::MakeDsCode(31, "00700", "TX", 2, 3, 0), kvtest::MakeDsCode(31, "00700", "TX2", 2, 3, 0),
                     kvtest::MakeDsCode(31, "HSI", "HS", 2, 3, 0)});
  ASSERT_EQ(LoadTable(), 1);
  std::vector<security_record*> rows;
  for (int n = 0; n < table->GetCount(10); ++n) rows.push_back(table->GetStockByIndex(n));
  for (int p = 0; p < table->DsCount(); ++p) rows.push_back(table->GetDsStock(p));
  // Five Shenzhen, three Shanghai and two extended rows. The repeated 00700 gets no extended row
  // of its own.
  ASSERT_EQ(rows.size(), 10u);
  for (security_record* r : rows) {
    ASSERT_NE(r, nullptr);
    SCOPED_TRACE(r->code);
    EXPECT_EQ(table->FindIndexOf(r), table->FindIndex(r->code, r->market));
    security_record copy = *r;   // not a row: looked up by its code
    EXPECT_EQ(table->FindIndexOf(&copy), table->FindIndex(copy.code, copy.market));
  }
  EXPECT_EQ(table->FindIndexOf(rows[2]), 0);   // the repeated 000001 gives the first
  EXPECT_EQ(table->FindIndexOf(rows[6]), 5);   // the repeated 600000 likewise
  // A copy whose code was changed is found by the new code: its position still says 0, but the
  // answer is 1.
  security_record other = *rows[0];
  std::memcpy(other.code, "000002", 7);
  EXPECT_EQ(table->FindIndexOf(&other), 1);
  EXPECT_EQ(table->FindIndexOf(nullptr), -1);
  g_DsEnabled = 0;   // extended rows answer only while the extended markets are on
  // Row 8 is the first extended one. With the flag off, the shortcut from the row must not answer
  // anything the lookup by code would not.
  EXPECT_EQ(table->FindIndexOf(rows[8]), table->FindIndex(rows[8]->code, rows[8]->market));
  g_DsEnabled = 1;
}
