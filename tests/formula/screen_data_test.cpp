// The workers' copy of the market serves the same bars as the data provider,
// today's bar from the copied quote included, and answers nothing outside it.
#include "formula/screen_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

std::vector<calc_bar_record> ViaProvider(const security_record& s, int count, tag_NTime from, tag_NTime to, int adjust,
                                         std::uintptr_t extra) {
  char code[8] = {};
  std::memcpy(code, s.code, 6);
  const int n = CalcDataIO(code, s.market, 4, nullptr, -1, from, to, (std::uint8_t)adjust, extra);
  std::vector<calc_bar_record> v((std::size_t)std::max(n, count));
  const int got = CalcDataIO(code, s.market, 4, v.data(), (std::int16_t)v.size(), from, to, (std::uint8_t)adjust, extra);
  v.resize((std::size_t)std::max(got, 0));
  return v;
}

std::vector<calc_bar_record> ViaSnapshot(const CScreenSnapshot& snap, const security_record& s, int count,
                                         tag_NTime from, tag_NTime to, int adjust, std::uintptr_t extra,
                                         std::uint32_t fields = ZELTAR_FIELD_ALL) {
  SetThreadScreenSnapshot(&snap);
  SetThreadScreenFields(fields);
  char code[8] = {};
  std::memcpy(code, s.code, 6);
  const int n = ScreenDataIO(code, s.market, 4, nullptr, -1, from, to, (std::uint8_t)adjust, extra);
  std::vector<calc_bar_record> v((std::size_t)std::max(n, count));
  const int got = ScreenDataIO(code, s.market, 4, v.data(), (std::int16_t)v.size(), from, to, (std::uint8_t)adjust, extra);
  v.resize((std::size_t)std::max(got, 0));
  SetThreadScreenSnapshot(nullptr);
  return v;
}

// The bits of the four lines of MA over the engine's input of n bars.
std::vector<std::uint32_t> MaLines(CalcInterface& e, long n) {
  float* out[50] = {};
  for (int k = 0; k < 4; ++k) out[k] = e.Allocfloat((short)n);
  EXPECT_EQ(e.Calc(0, e.GetIndexNo(0, "MA"), out), 0);
  std::vector<std::uint32_t> bits((std::size_t)(4 * n));
  for (int k = 0; k < 4; ++k) {
    std::memcpy(bits.data() + (std::size_t)(k * n), out[k], (std::size_t)n * 4);
    e.Freefloat(out[k]);
  }
  return bits;
}

bool Same(const std::vector<calc_bar_record>& a, const std::vector<calc_bar_record>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(calc_bar_record)) == 0;
}

TEST(ScreenSnapshot, BarsAsTheProviderServesThem) {
  ScreenMarket market(60);
  // A later server day: today's bar comes from the quote.
  const int oldDate = g_ServerDate, oldNotCurrent = g_ListNotCurrent;
  g_ServerDate = 20240105;
  g_ListNotCurrent = 0;
  CScreenSnapshot snap;
  ASSERT_EQ(snap.Take(market.Scope().data(), 5), 6);   // and the main index
  const tag_NTime none{};
  tag_NTime from{}, to{};
  from.year = 2001;
  from.month = 2;
  from.day = 1;
  to.year = 2001;
  to.month = 2;
  to.day = 28;
  for (int i = 0; i < 5; ++i) {
    const security_record& s = *g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
    const auto plain = ViaProvider(s, 0, none, none, 0, 0);
    ASSERT_EQ(plain.size(), 61u);   // 60 days and today
    EXPECT_TRUE(Same(ViaSnapshot(snap, s, 0, none, none, 0, 0), plain)) << i;
    EXPECT_TRUE(Same(ViaSnapshot(snap, s, 0, none, none, 0, 100), ViaProvider(s, 0, none, none, 0, 100))) << i;
    EXPECT_TRUE(Same(ViaSnapshot(snap, s, 0, from, to, 0, 0), ViaProvider(s, 0, from, to, 0, 0))) << i;
    EXPECT_TRUE(Same(ViaSnapshot(snap, s, 0, none, none, 1, 0), ViaProvider(s, 0, none, none, 1, 0))) << i;
  }
  // A security outside the copy is unknown.
  const security_record& other = *g_StockTable->GetStockByIndex(market.Scope()[100]);
  SetThreadScreenSnapshot(&snap);
  char code[8] = {};
  std::memcpy(code, other.code, 6);
  EXPECT_EQ(ScreenDataIO(code, other.market, 4, nullptr, -1, none, none, 0, 0), -1);
  SetThreadScreenSnapshot(nullptr);
  EXPECT_EQ(ScreenDataIO(code, other.market, 4, nullptr, -1, none, none, 0, 0), -1);   // no copy on this thread
  g_ServerDate = oldDate;
  g_ListNotCurrent = oldNotCurrent;
}

// Reads into the engine's store and reads of fewer bars than the file holds
// (the newest of them), with and without the size query before them, into an
// aligned and a misaligned buffer: the provider's bars every time.
TEST(ScreenSnapshot, ReadsOfEverySizeAsTheProviderServesThem) {
  ScreenMarket market(60);
  const int oldDate = g_ServerDate, oldNotCurrent = g_ListNotCurrent;
  g_ServerDate = 20240105;
  g_ListNotCurrent = 0;
  CScreenSnapshot snap;
  ASSERT_EQ(snap.Take(market.Scope().data(), 3), 4);
  const tag_NTime none{};
  for (int i = 0; i < 3; ++i) {
    const security_record& s = *g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
    char code[8] = {};
    std::memcpy(code, s.code, 6);
    for (std::uintptr_t extra : {std::uintptr_t{0}, std::uintptr_t{100}}) {
      for (int count : {1, 10, 60, 61, 62, 200}) {
        std::vector<calc_bar_record> want((std::size_t)count);
        const int wantN = CalcDataIO(code, s.market, 4, want.data(), (std::int16_t)count, none, none, 0, extra);
        ASSERT_GT(wantN, 0);
        want.resize((std::size_t)wantN);
        for (int sized = 0; sized < 2; ++sized) {
          for (std::size_t shift : {std::size_t{0}, std::size_t{1}}) {
            SetThreadScreenSnapshot(&snap);
            if (sized) {
              EXPECT_GE(ScreenDataIO(code, s.market, 4, nullptr, -1, none, none, 0, extra), 61);
            }
            std::vector<unsigned char> room((std::size_t)count * sizeof(calc_bar_record) + 1);
            const int got = ScreenDataIO(code, s.market, 4, room.data() + shift, (std::int16_t)count, none, none, 0,
                                         extra);
            SetThreadScreenSnapshot(nullptr);
            ASSERT_EQ(got, wantN) << i << " count " << count << " extra " << extra;
            EXPECT_EQ(std::memcmp(room.data() + shift, want.data(), (std::size_t)got * sizeof(calc_bar_record)), 0)
                << i << " count " << count << " extra " << extra << " sized " << sized << " shift " << shift;
          }
        }
      }
    }
  }
  g_ServerDate = oldDate;
  g_ListNotCurrent = oldNotCurrent;
}

// The copy's indexes: each stock number once (repeats, -1 and unknown
// numbers left out), found by number and by market and code in any case.
TEST(ScreenSnapshot, FindsEachSecurityByNumberAndCode) {
  ScreenMarket market(20);
  std::vector<std::int16_t> scope(market.Scope().begin(), market.Scope().begin() + 40);
  scope.push_back(scope[3]);
  scope.push_back(-1);
  scope.push_back(32000);
  CScreenSnapshot snap;
  ASSERT_EQ(snap.Take(scope.data(), (int)scope.size()), 41);   // and the main index
  for (int i = 0; i < 40; ++i) {
    const security_record& s = *g_StockTable->GetStockByIndex(scope[(std::size_t)i]);
    const screen_security* byNumber = snap.Find(scope[(std::size_t)i]);
    ASSERT_TRUE(byNumber) << i;
    EXPECT_EQ(byNumber->stockNumber, scope[(std::size_t)i]);
    EXPECT_EQ(std::memcmp(byNumber->sec.code, s.code, sizeof s.code), 0);
    char lower[8] = {};
    for (int k = 0; k < 6; ++k) lower[k] = (char)std::tolower((unsigned char)s.code[k]);
    EXPECT_EQ(snap.FindCode(s.code, s.market), byNumber) << i;
    EXPECT_EQ(snap.FindCode(lower, s.market), byNumber) << i;
    EXPECT_EQ(snap.FindCode(s.code, s.market == 0 ? 1 : 0), nullptr) << i;
  }
  EXPECT_TRUE(snap.FindCode("999999", 1));
  EXPECT_EQ(snap.Find(-1), nullptr);
  EXPECT_EQ(snap.Find(32000), nullptr);
  EXPECT_EQ(snap.Find(market.Scope()[100]), nullptr);
  EXPECT_EQ(snap.FindCode(nullptr, 0), nullptr);
  // A second copy replaces the first.
  ASSERT_EQ(snap.Take(scope.data() + 10, 5), 6);
  EXPECT_EQ(snap.Find(scope[0]), nullptr);
  EXPECT_TRUE(snap.Find(scope[12]));
}

// Day files of every kind of security of the two exchanges (stocks, indexes
// with their counts, repurchases, three-decimal funds and B shares, closed-end
// funds with their early bars scaled once more), with and without today's bar
// from the quote, an empty file and one that already holds today: read and
// converted in one pass, they give the provider's bars to the byte.
TEST(ScreenSnapshot, DayFilesOfEveryKindAsTheProviderServesThem) {
  kvtest::MarketCacheDir dir;
  g_HomePath = dir.Dir() + "/";
  struct Kind {
    int market;
    const char* code;
    int records;   // -1: the last record is of today
  };
  const Kind kinds[] = {{0, "000001", 9},  {1, "600000", 9}, {0, "399001", 9}, {1, "999999", 9}, {1, "000001", 9},
                        {0, "131810", 9},  {1, "204001", 9}, {0, "159915", 9}, {1, "510050", 9}, {1, "900901", 9},
                        {0, "200002", 9},  {0, "184688", 9}, {1, "500001", 9}, {0, "000002", 0}, {1, "600001", -1},
                        {0, "000003", 1}};
  const int dates[] = {19961230, 19970102, 19970103, 20030228, 20030302, 20030303, 20240102, 20240103, 20240104};
  std::vector<security_record> sz, sh;
  for (const Kind& k : kinds) {
    std::vector<day_file_record> recs;
    const int n = k.records < 0 ? 3 : k.records;
    for (int i = 0; i < n; ++i) {
      day_file_record r{};
      r.date = k.records < 0 ? 20240103 + i : dates[i];
      r.open = 12345 + 7 * i;
      r.high = 12999 + 3 * i;
      r.low = 11001 - i;
      r.close = 12500 + 11 * i;
      r.amount = 1234567.f + (float)i;
      r.volume = (std::int32_t)(i % 2 ? 0x90000000u + (unsigned)i : 100000u + (unsigned)i);
      r.up_count = (std::int16_t)(300 + i);
      r.down_count = (std::int16_t)(200 + i);
      recs.push_back(r);
    }
    const std::string p = k.market == 0 ? "sz" : "sh";
    const std::string path = ResolvePath(g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + k.code + ".day");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(recs.data()), (std::streamsize)(recs.size() * sizeof(day_file_record)));
    (k.market == 0 ? sz : sh).push_back(kvtest::MakeSecurity(k.market, k.code, "S", 125.f));
  }
  dir.WriteTnf(0, sz);
  dir.WriteTnf(1, sh);
  for (int m = 0; m < 2; ++m) {
    const auto& recs = m == 0 ? sz : sh;
    std::vector<quote_record> q(recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
      q[i].prev_close = 125.f;
      q[i].open = 124.f;
      q[i].high = 127.f;
      q[i].low = 123.5f;
      q[i].last = 126.f;
      q[i].volume = 5000;
      q[i].amount = 630000.f;
    }
    dir.WriteQuotes(m, q);
  }
  const int oldDate = g_ServerDate, oldNotCurrent = g_ListNotCurrent, oldListDate = g_ListDate;
  g_ListDate = 20240105;
  g_ListNotCurrent = 0;
  CStockTable table;
  CStockTable* oldTable = g_StockTable;
  g_StockTable = &table;
  table.Load(1);
  std::vector<std::int16_t> scope;
  for (const Kind& k : kinds) scope.push_back((std::int16_t)table.FindIndex(k.code, k.market));
  const tag_NTime none{};
  CalcInterface reference;
  const auto worker = reference.CloneForWorker(&ScreenDataIO);
  for (int today : {0, 20240105}) {
    g_ServerDate = today;
    CScreenSnapshot snap;
    ASSERT_EQ(snap.Take(scope.data(), (int)scope.size()), (int)scope.size());
    for (std::size_t i = 0; i < scope.size(); ++i) {
      ASSERT_GE(scope[i], 0) << kinds[i].code;
      const security_record& s = *table.GetStockByIndex(scope[i]);
      for (std::uintptr_t extra : {std::uintptr_t{0}, std::uintptr_t{100}}) {
        const auto want = ViaProvider(s, 0, none, none, 0, extra);
        const auto got = ViaSnapshot(snap, s, 0, none, none, 0, extra);
        EXPECT_TRUE(Same(got, want)) << kinds[i].market << " " << kinds[i].code << " today " << today << " extra "
                                     << extra << ": " << got.size() << " bars, " << want.size() << " wanted";
        // A read for the closes (and the times) alone fills those as the whole read does.
        for (std::uint32_t fields : {ZELTAR_FIELD_CLOSE, ZELTAR_FIELD_CLOSE | ZELTAR_FIELD_TIME}) {
          const auto part = ViaSnapshot(snap, s, 0, none, none, 0, extra, fields);
          ASSERT_EQ(part.size(), want.size()) << kinds[i].code << " fields " << fields;
          for (std::size_t b = 0; b < part.size(); ++b) {
            const char* x = reinterpret_cast<const char*>(&part[b]);
            const char* y = reinterpret_cast<const char*>(&want[b]);
            EXPECT_EQ(std::memcmp(x + offsetof(calc_bar_record, close), y + offsetof(calc_bar_record, close), 4), 0)
                << kinds[i].code << " bar " << b << " fields " << fields;
            if (fields & ZELTAR_FIELD_TIME) {
              EXPECT_EQ(std::memcmp(x, y, 7), 0) << kinds[i].code << " bar " << b;
            }
          }
        }
        // A worker's engine reading through the copy (the closes handed to
        // it with the bars) computes what an engine given the provider's
        // bars computes.
        if (want.empty()) continue;
        for (std::uint32_t fields : {ZELTAR_FIELD_CLOSE, ZELTAR_FIELD_ALL}) {
          SetThreadScreenSnapshot(&snap);
          SetThreadScreenFields(fields);
          char code[8] = {};
          std::memcpy(code, s.code, 6);
          const long n = worker->InputDataInfo(code, s.market, 4, -1, 0, extra);
          SetThreadScreenFields(ZELTAR_FIELD_ALL);
          SetThreadScreenSnapshot(nullptr);
          ASSERT_EQ(n, (long)want.size()) << kinds[i].code;
          reference.InputData(code, s.market, 4, want.data(), (short)want.size(), 0, 0);
          EXPECT_EQ(MaLines(*worker, n), MaLines(reference, n))
              << kinds[i].code << " today " << today << " extra " << extra << " fields " << fields;
        }
      }
    }
  }
  g_StockTable = oldTable;
  g_ServerDate = oldDate;
  g_ListNotCurrent = oldNotCurrent;
  g_ListDate = oldListDate;
  g_HomePath.clear();
}

}  // namespace
