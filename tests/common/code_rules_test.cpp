// The code rules of the two exchanges: classes, index tests under both rule
// sets of the server option bit, decimals, limits, warrants and feature tests.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "common/code_rules.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

namespace {

// Exercises the code rules without the program's securities table. Rec makes a zeroed record with
// a code of at most 8 and a name of at most 16 bytes; Install points the hooks of CodeRuleData at
// the FakeData of the running test. The CodeRules fixture installs them and presets shared globals
// before each test, then removes them afterwards. The hooks read the fake data when they are
// called, so a test may change it between two calls, but replacing fake.recs invalidates pointers
// taken into it.
security_record Rec(int market, const char* code, const char* name = "", float prevClose = 0.f) {
  security_record r{};
  std::strncpy(r.code, code, 8);
  std::strncpy(r.name, name, 16);
  r.market = (std::int8_t)market;
  r.category = 1;
  r.prev_close = prevClose;
  r.volume_unit = 100.f;
  return r;
}

// A tiny stand-in for the securities table and its side data.
struct FakeData {
  std::vector<security_record> recs;
  // Goes by the same index as recs; a record beyond the end of this list has no quote.
  std::vector<quote_record> quotes;
  std::vector<std::vector<int>> related;   // per record: indexes of related records
  // The tests use -1 and 0 for "no local instruments" and a positive number to switch their
  // prefixes on.
  int localCount = -1;
  int rulesLoaded = 0;
  // Handed out only while rulesLoaded is not 0; otherwise the hook reports failure.
  float ratio = 0.1f;
  // The answer for list type 6, as indexes into recs.
  std::vector<std::int16_t> typeList;
  // One answer for whatever code is asked about; null means not bound.
  const char* bound = nullptr;
};
// The hooks capture nothing and reach their data through this pointer, so it has to point at a
// living FakeData whenever a rule is called.
FakeData* g_fake = nullptr;

// Compares addresses, not codes. A copy of a record, or one made locally with Rec, is therefore
// not found, and the quote and related-security hooks report nothing for it.
int Find(const security_record* s) {
  for (std::size_t i = 0; i < g_fake->recs.size(); ++i)
    if (&g_fake->recs[i] == s) return (int)i;
  return -1;
}

void Install(FakeData* f) {
  g_fake = f;
  CodeRulesData& d = CodeRuleData();
  // Starts from an empty set, so that no hook of an earlier test survives and a hook not set below
  // stays at its default.
  d = CodeRulesData{};
  d.findStock = [](const char* code, int market) -> security_record* {
    for (auto& r : g_fake->recs)
      if (r.market == market && std::strcmp(r.code, code) == 0) return &r;
    return nullptr;
  };
  // The same search as findStock with the arguments the other way round; market and code must both
  // match.
  d.findDsStock = [](int market, const char* code) -> security_record* {
    for (auto& r : g_fake->recs)
      if (r.market == market && std::strcmp(r.code, code) == 0) return &r;
    return nullptr;
  };
  d.getStockByIndex = [](int n) -> security_record* {
    return (n >= 0 && n < (int)g_fake->recs.size()) ? &g_fake->recs[n] : nullptr;
  };
  d.findIndex = [](const char* code, int market) -> int {
    for (std::size_t i = 0; i < g_fake->recs.size(); ++i)
      if (g_fake->recs[i].market == market && std::strcmp(g_fake->recs[i].code, code) == 0) return (int)i;
    return -1;
  };
  d.getQuote = [](const security_record* s, quote_record* out) -> int {
    int i = Find(s);
    // Failure leaves *out as the caller had it.
    if (i < 0 || i >= (int)g_fake->quotes.size()) return 0;
    *out = g_fake->quotes[i];
    return 1;
  };
  d.relatedSecurities = [](const security_record* s, security_record** out, int max) -> int {
    int i = Find(s);
    if (i < 0 || i >= (int)g_fake->related.size()) return 0;
    int n = 0;
    for (int j : g_fake->related[i])
      if (n < max) out[n++] = &g_fake->recs[j];
    return n;
  };
  d.chiNextRatio = [](float* r) -> int {
    if (!g_fake->rulesLoaded) return 0;
    *r = g_fake->ratio;
    return 1;
  };
  d.localInstrumentCount = []() { return g_fake->localCount; };
  d.delistedBoundCode = [](const char*) { return g_fake->bound; };
  // Type 6 is under the test's control; type 7 is fixed at 3, 1, 2, out of numerical order so that
  // a sorted result would be noticed.
  d.stockListOfType = [](int type, std::int16_t* out, int max) -> int {
    int n = 0;
    if (type == 6)
      for (auto v : g_fake->typeList)
        if (n < max) out[n++] = v;
    if (type == 7)
      for (int v : {3, 1, 2})
        if (n < max) out[n++] = (std::int16_t)v;
    return n;
  };
  d.stockListOfSector = [](int sector, std::int16_t* out, int max) -> int {
    // Sector 401 shares the 2 with list type 7, which gives the union test a duplicate to remove.
    if (sector == 401 && max >= 2) { out[0] = 2; out[1] = 4; return 2; }
    if (sector == 7 && max >= 1) { out[0] = 9; return 1; }
    return 0;
  };
}

// The rules read process-wide globals, so SetUp gives the ones listed a known value before each
// test. A test that changes another global has to put it back itself.
class CodeRules : public ::testing::Test {
 protected:
  void SetUp() override {
    Install(&fake);
    g_ServerOption80 = 0;
    g_VolumeInLots = 1;
    g_EtfFeature = 0;
    g_ServerL2Granted = g_L2PermSh = g_L2PermSz = g_HkL2Perm = 0;
    g_L2ExtraFlag = 0;
    g_DsMarketCount = 0;
  }
  void TearDown() override {
    // The hooks go before the fixture is destroyed, as fake is a member of it and g_fake would
    // then point at dead memory.
    CodeRuleData() = CodeRulesData{};
    g_ServerOption80 = 0;
    g_EtfFeature = 0;
    g_DsMarketCount = 0;
  }
  FakeData fake;
};

TEST_F(CodeRules, SecurityClassByMarketAndPrefix) {
  // Market, code and expected class. The market counts as much as the prefix: "000001" is class 0
  // in market 0 but 19 in market 1. Some pairs sit on a border, such as "000030" (19) and "000031"
  // (13) in market 1. Markets 5 and 27 give 10, whatever the code looks like.
  struct Case { int market; const char* code; int cls; };
  const Case cases[] = {
      {0, "002001", 8},  {0, "000001", 0},  {0, "030001", 1},  {0, "080001", 1},  {0, "010001", 10},
      {0, "100001", 2},  {0, "110001", 3},  {0, "120001", 4},  {0, "131810", 5},  {0, "150001", 20},
      {0, "160001", 20}, {0, "170001", 6},  {0, "184001", 6},  {0, "190001", 10}, {0, "200001", 7},
      {0, "300001", 9},  {0, "400001", 21}, {0, "399001", 10}, {0, "500001", 10}, {1, "000001", 19},
      {1, "000030", 19}, {1, "000031", 13}, {1, "120001", 14}, {1, "130001", 14}, {1, "110001", 15},
      {1, "204001", 16}, {1, "580001", 12}, {1, "510050", 17}, {1, "600000", 11}, {1, "751001", 13},
      {1, "770001", 13}, {1, "700001", 19}, {1, "900901", 18}, {1, "999999", 19}, {1, "800001", 19},
      {5, "HSI", 10},    {27, "00700", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSecurityClass(c.market, c.code), c.cls) << c.market << " " << c.code;
  // A null code gives the same 10 as a code without a class of its own.
  EXPECT_EQ(GetSecurityClass(0, nullptr), 10);
}

TEST_F(CodeRules, IndexTestUnderBothRuleSets) {
  // clear and set are the answers with g_ServerOption80 at 0 and at 1. The option works both ways:
  // "000031" in market 1 becomes an index with it, while "880001" in market 0 stops being one.
  struct Case { const char* code; int market; int clear; int set; };
  const Case cases[] = {
      {"000001", 1, 1, 1}, {"000001", 0, 0, 0}, {"999999", 1, 1, 1}, {"000300", 1, 1, 1},
      {"399001", 0, 1, 1}, {"880001", 0, 1, 0}, {"880001", 1, 1, 1}, {"830001", 0, 1, 0},
      {"600000", 1, 0, 0}, {"000031", 1, 0, 1}, {"000950", 1, 1, 1}, {"990001", 1, 0, 1},
      {"999001", 1, 1, 1}, {"000029", 1, 1, 1}, {"000301", 1, 0, 1}, {"HSI", 27, 0, 0},
      {"399001", 2, 0, 0},
  };
  for (int opt = 0; opt < 2; ++opt) {
    g_ServerOption80 = opt;
    for (const Case& c : cases)
      EXPECT_EQ(IsIndexCode(c.code, c.market), opt ? c.set : c.clear) << c.code << "/" << c.market << " opt " << opt;
  }
  EXPECT_EQ(IsIndexSecurity(nullptr), 0);
  g_ServerOption80 = 0;
  security_record idx = Rec(0, "399001");
  EXPECT_EQ(IsIndexSecurity(&idx), 1);
  // "399001" is an index under both rule sets, yet its volume display is refused with the option
  // at 0 and allowed with it at 1.
  EXPECT_EQ(AllowsVolumeDisplay(&idx), 0);
  g_ServerOption80 = 1;
  EXPECT_EQ(AllowsVolumeDisplay(&idx), 1);
}

TEST_F(CodeRules, IndexOrStockTypeAndVolumeUnits) {
  EXPECT_EQ(IsIndexOrStockType(1, "000001"), 1);   // index
  EXPECT_EQ(IsIndexOrStockType(0, "100001"), 0);   // government bond
  EXPECT_EQ(IsIndexOrStockType(1, "580001"), 0);   // warrant
  EXPECT_EQ(IsIndexOrStockType(1, "600000"), 1);
  EXPECT_EQ(HasCodePrefix887("887001"), 1);
  EXPECT_EQ(HasCodePrefix887("880001"), 0);
  // Class, period, the g_VolumeInLots setting and the expected answer. With the setting at 1,
  // class 0 counts in lots for period 5 but not for 4, and class 11 for 9 and 10 but not for 7.
  // Classes 1 and 12 show lots even with the setting at 0.
  struct Case { int cls; int period; int inLots; int expect; };
  const Case cases[] = {{0, 5, 1, 1}, {0, 4, 1, 0}, {0, 6, 0, 0}, {1, 6, 0, 1}, {12, 11, 0, 1},
                        {11, 9, 1, 1}, {11, 10, 1, 1}, {11, 7, 1, 0}};
  for (const Case& c : cases) {
    g_VolumeInLots = c.inLots;
    EXPECT_EQ(VolumeIsInLots(c.cls, c.period), c.expect) << c.cls << " " << c.period;
  }
  g_VolumeInLots = 0;
  security_record s = Rec(1, "600000");
  // The first case works out to 5000 x 100 / 1,000,000 = 0.5. The second, with period 5 counted in
  // lots, takes the record's volume_unit of 100 as a further factor and gives 50.
  EXPECT_FLOAT_EQ(CalcTurnoverRate(&s, 5000, 100.f, 4), 5000.f * 100 / (100.f * 10000));
  g_VolumeInLots = 1;
  EXPECT_FLOAT_EQ(CalcTurnoverRate(&s, 5000, 100.f, 5), 5000.f * 10000 / (100.f * 10000));
  // A zero divisor has to give 0, not infinity.
  EXPECT_EQ(CalcTurnoverRate(&s, 5000, 0.f, 4), 0.f);
  EXPECT_EQ(CalcTurnoverRate(nullptr, 5000, 10.f, 4), 0.f);
}

TEST_F(CodeRules, PriceDecimals) {
  // The result depends on the class and not on the market alone: in market 1 "600000" has 2
  // decimals, while "510050" and "204001" have 3.
  struct Case { int market; const char* code; int dec; };
  const Case cases[] = {
      {1, "600000", 2}, {1, "900901", 3}, {1, "999999", 2}, {1, "204001", 3}, {0, "131810", 3},
      {0, "150001", 3}, {0, "160001", 3}, {0, "170001", 3}, {0, "184001", 3}, {1, "510050", 3},
      {0, "030001", 3}, {0, "080001", 3}, {0, "420001", 3}, {0, "000001", 2}, {0, "399001", 2},
      {0, "394001", 2},
  };
  for (const Case& c : cases) {
    security_record r = Rec(c.market, c.code);
    EXPECT_EQ(GetPriceDecimals(&r), c.dec) << c.market << " " << c.code;
  }
  EXPECT_EQ(GetPriceDecimals(nullptr), 0);
  // A delisted instrument takes the decimals of the code it is bound to.
  security_record del = Rec(0, "394001");
  // Without a bound code "394001" gave 2 in the table above; bound to the warrant code "580001" it
  // must give 3. Setting the pointer is enough, as the hook reads it on each call.
  fake.bound = "580001";
  EXPECT_EQ(GetPriceDecimals(&del), 3);
  fake.bound = "600001";
  EXPECT_EQ(GetPriceDecimals(&del), 2);
}

TEST_F(CodeRules, ExtendedDecimalsAreLoweredInTheRecord) {
  // Makes an extended-market record from category, previous close and starting decimals, the three
  // inputs varied below; market and code stay the same so that the lookup finds it.
  auto ds = [](int cat, float pc, int dec) {
    security_record r = Rec(30, "CL00");
    r.position = 10000;
    r.category = (std::uint8_t)cat;
    r.prev_close = pc;
    r.ds_decimals = (std::uint8_t)dec;
    return r;
  };
  fake.recs = {ds(3, 12000.f, 3)};
  // A copy, so the test can tell the record passed in from the one in the table: the table's
  // ds_decimals drops from 3 to 1, and a second call still gives 1, not less.
  security_record probe = fake.recs[0];
  EXPECT_EQ(GetPriceDecimals(&probe), 1);
  EXPECT_EQ(fake.recs[0].ds_decimals, 1);
  EXPECT_EQ(GetPriceDecimals(&probe), 1);
  // The price level decides how far the decimals fall: in category 3, 12000 leaves 1 and 1500
  // leaves 2. In category 2, 5000 leaves 0 and 50 keeps all 3.
  fake.recs = {ds(3, 1500.f, 3)};
  EXPECT_EQ(GetPriceDecimals(&fake.recs[0]), 2);
  fake.recs = {ds(5, 1500.f, 3)};
  EXPECT_EQ(GetPriceDecimals(&fake.recs[0]), 2);
  fake.recs = {ds(2, 5000.f, 3)};
  EXPECT_EQ(GetPriceDecimals(&fake.recs[0]), 0);
  fake.recs = {ds(2, 50.f, 3)};
  EXPECT_EQ(GetPriceDecimals(&fake.recs[0]), 3);
  security_record missing = ds(3, 1.f, 3);
  // Only the code differs from the table's record, which shows that the record is looked up by its
  // code; not found gives 0 decimals.
  std::strcpy(missing.code, "NONE");
  EXPECT_EQ(GetPriceDecimals(&missing), 0);
}

TEST_F(CodeRules, LimitPrices) {
  // prev is the previous close; up and down are the expected limits, 0 meaning no limit. The rows
  // cover 10 % and 5 % and the rounding to the security's decimals: 1.234 x 1.1 = 1.3574 becomes
  // 1.357, and 9.99 x 0.9 = 8.991 becomes 8.99. The name matters too: at the same price "SABC"
  // gets 5 % and "NABC" no limit.
  struct Case { int market; const char* code; const char* name; float prev; float up; float down; };
  const Case cases[] = {
      {1, "600000", "PFYH", 10.00f, 11.00f, 9.00f},
      {1, "510050", "50ETF", 1.234f, 1.357f, 1.111f},
      {1, "600001", "ST ABC", 10.00f, 10.50f, 9.50f},
      {1, "600002", "*ST XY", 4.00f, 4.20f, 3.80f},
      {1, "600003", "SABC", 10.00f, 10.50f, 9.50f},
      {1, "600004", "NABC", 10.00f, 0.f, 0.f},
      {0, "100001", "GZ", 100.f, 0.f, 0.f},
      {1, "120001", "QZ", 100.f, 0.f, 0.f},
      {0, "400001", "SANBAN", 2.00f, 2.10f, 1.90f},
      {0, "300001", "CYB", 10.00f, 11.00f, 9.00f},   // no market rules loaded: 10 %
      {0, "000001", "PAYH", 9.99f, 10.99f, 8.99f},
  };
  for (const Case& c : cases) {
    security_record r = Rec(c.market, c.code, c.name, c.prev);
    // The last argument chooses the side, 1 up and 0 down. The tolerance is far below the smallest
    // price step of 0.001, so a price rounded to the wrong step fails.
    EXPECT_NEAR(CalcLimitPrice(&r, c.prev, 1), c.up, 1e-5) << c.code << " " << c.name;
    EXPECT_NEAR(CalcLimitPrice(&r, c.prev, 0), c.down, 1e-5) << c.code << " " << c.name;
  }
  EXPECT_EQ(CalcLimitPrice(nullptr, 10.f, 1), 0.f);
  security_record cyb = Rec(0, "300001", "CYB", 10.f);
  // With rules loaded the ratio comes from the hook instead of the fixed 10 %: 0.2 on 10.00 gives
  // 12 and 8.
  fake.rulesLoaded = 1;
  fake.ratio = 0.2f;
  EXPECT_NEAR(CalcLimitPrice(&cyb, 10.f, 1), 12.f, 1e-5);
  EXPECT_NEAR(CalcLimitPrice(&cyb, 10.f, 0), 8.f, 1e-5);
  fake.ratio = 0.f;
  // A loaded ratio of 0 means no limit, not a limit equal to the previous close.
  EXPECT_EQ(CalcLimitPrice(&cyb, 10.f, 1), 0.f);
}

TEST_F(CodeRules, WarrantLimitsFollowTheUnderlying) {
  fake.recs = {Rec(0, "030001", "ABCJ1", 1.0f), Rec(0, "000001", "PAYH", 10.f),
               Rec(1, "580001", "XYZP1", 1.0f), Rec(1, "600000", "PFYH", 10.f),
               Rec(0, "030002", "LOWC1", 0.5f), Rec(1, "580002", "NONE1", 1.0f)};
  // By index: warrants 0 and 4 point to stock 1, warrant 2 points to stock 3, and warrant 5 has
  // nothing to follow.
  fake.related = {{1}, {}, {3}, {}, {1}, {}};
  // The underlying at 10 may rise by 1.00, and 1.0 + 1.00 x 1.25 = 2.25. Downwards the same step
  // would give -0.25, so the lower limit ends at a floor, which differs between the two markets.
  EXPECT_NEAR(CalcLimitPrice(&fake.recs[0], 1.0f, 1), 2.25f, 1e-5);
  EXPECT_NEAR(CalcLimitPrice(&fake.recs[0], 1.0f, 0), 0.001f, 1e-6);   // floor of the A-share rule
  EXPECT_NEAR(CalcLimitPrice(&fake.recs[2], 1.0f, 1), 2.25f, 1e-5);
  EXPECT_EQ(CalcLimitPrice(&fake.recs[2], 1.0f, 0), 0.f);              // floor of the Shanghai rule
  // A cheap Shenzhen warrant going up takes the percentage rule: 10 % at 0.5.
  EXPECT_NEAR(CalcLimitPrice(&fake.recs[4], 0.5f, 1), 0.55f, 1e-5);
  // No related security: no limit.
  EXPECT_EQ(CalcLimitPrice(&fake.recs[5], 1.0f, 1), 0.f);
}

TEST_F(CodeRules, WarrantKindUnderlyingAndValues) {
  // The kind comes from letters at set places in the name. "ABCP1" has a C in third place and
  // still gives -1, because the P behind it decides; "ABCDP" shows that a P one place later counts
  // too. Names too short for these places give 0.
  struct Case { const char* name; int kind; };
  const Case kinds[] = {{"AB", 0}, {"ABCP1", -1}, {"ABCDP", -1}, {"ABCC1", 1}, {"", 0}};
  for (const Case& c : kinds) {
    security_record r = Rec(1, "580001", c.name);
    EXPECT_EQ(WarrantKind(&r), c.kind) << c.name;
  }
  fake.recs = {Rec(1, "580001", "ABCC1", 1.f), Rec(1, "510050", "ETF", 2.f), Rec(1, "600000", "PFYH", 10.f),
               Rec(1, "580002", "ABCP1", 1.f)};
  fake.recs[0].finance[28] = 8.f;   // strike
  fake.recs[0].finance[10] = 1.f;   // ratio
  fake.recs[3].finance[28] = 12.f;
  // The fund (index 1) stands ahead of the stock (index 2), so a rule that took the first related
  // record would fail.
  fake.related = {{1, 2}, {}, {}, {2}};
  // One quote for each record keeps the indexes in step; only the stock gets a price.
  fake.quotes.assign(4, quote_record{});
  fake.quotes[2].last = 10.f;
  EXPECT_EQ(GetWarrantUnderlying(&fake.recs[0]), &fake.recs[2]);   // the fund is skipped
  EXPECT_EQ(GetWarrantUnderlying(&fake.recs[2]), nullptr);         // not a warrant
  quote_record wq{};
  wq.last = 2.5f;
  float lev, intr, prem;
  // A call with strike 8 and ratio 1 at 2.5, the stock at 10: leverage 10 / 2.5 = 4, intrinsic
  // value 10 - 8 = 2, premium (2.5 + 8) / 10 - 1 = 5 %.
  CalcWarrantValues(&fake.recs[0], &wq, &lev, &intr, &prem);
  EXPECT_NEAR(lev, 4.f, 1e-5);
  EXPECT_NEAR(intr, 2.f, 1e-5);
  EXPECT_NEAR(prem, ((2.5 + 8.0) / 10.0 - 1.0) * 100.0, 1e-4);
  // The put turns the signs round: strike 12 less price 10 is 2, and 1 - (12 - 2.5) / 10 is again
  // 5 %.
  CalcWarrantValues(&fake.recs[3], &wq, &lev, &intr, &prem);
  EXPECT_NEAR(intr, 2.f, 1e-5);
  EXPECT_NEAR(prem, (1.0 - (12.0 - 2.5) / 10.0) * 100.0, 1e-4);
  // Without a strike nothing can be worked out. The three variables still hold the put's results,
  // so the zeros prove that each output is written.
  fake.recs[0].finance[28] = 0.f;
  CalcWarrantValues(&fake.recs[0], &wq, &lev, &intr, &prem);
  EXPECT_EQ(lev, 0.f);
  EXPECT_EQ(intr, 0.f);
  EXPECT_EQ(prem, 0.f);
}

TEST_F(CodeRules, AveragePrice) {
  security_record s = Rec(1, "600000");
  quote_record q{};
  q.prev_close = 9.f;
  // Without volume there is nothing to divide by, and the previous close stands in.
  EXPECT_FLOAT_EQ(GetAveragePrice(&s, &q), 9.f);
  q.volume = 100;
  q.amount = 100500.f;
  // The flags carry odd shares from bit 6 upwards. With 100 lots of 100 and 50 odd shares the
  // average is 100500 / 10050 = 10.00; without them it would be 10.05.
  q.flags = (std::uint16_t)(50 << 6);
  EXPECT_FLOAT_EQ(GetAveragePrice(&s, &q), 100500.f / (100.f * 100 + 50));
  security_record idx = Rec(1, "000001");
  quote_record iq{};
  iq.prev_close = 3000.f;
  // For an index the third ask price serves as the average as long as index_average is 0; once
  // that is filled it wins.
  iq.ask_price[2] = 3010.f;
  EXPECT_FLOAT_EQ(GetAveragePrice(&idx, &iq), 3010.f);
  iq.index_average = 3005.f;
  EXPECT_FLOAT_EQ(GetAveragePrice(&idx, &iq), 3005.f);
  security_record repo = Rec(1, "204001");
  quote_record rq{};
  rq.last = 2.5f;
  rq.volume = 10;
  rq.amount = 1000.f;
  // For this code the last price is the answer; amount over volume would give 1000 / (10 x 100) =
  // 1.
  EXPECT_FLOAT_EQ(GetAveragePrice(&repo, &rq), 2.5f);
  security_record ds = Rec(27, "HSI");
  // Securities outside the two exchanges, and null, give 0.001 instead of 0.
  EXPECT_FLOAT_EQ(GetAveragePrice(&ds, &q), 0.001f);
  EXPECT_FLOAT_EQ(GetAveragePrice(nullptr, &q), 0.001f);
}

TEST_F(CodeRules, ScaledPrices) {
  security_record fx = Rec(40, "USDCNY");
  fx.category = 4;
  security_record st = Rec(1, "600000");
  // A last argument of 0 takes the scale from the record: 1000 for the stock, 10000 for the
  // category 4 record. A 4 or 5 gives the number of decimals directly, and then no record is
  // needed.
  EXPECT_DOUBLE_EQ(ScaleToPrice(&st, 12345, 0), 12.345);
  EXPECT_DOUBLE_EQ(ScaleToPrice(&fx, 12345, 0), 1.2345);
  EXPECT_DOUBLE_EQ(ScaleToPrice(nullptr, 12345, 4), 1.2345);
  EXPECT_DOUBLE_EQ(ScaleToPrice(nullptr, 12345, 5), 0.12345);
  // The way back has to return the integers the conversions above started from.
  EXPECT_EQ(PriceToScaled(&st, 12.345, 0), 12345);
  EXPECT_EQ(PriceToScaled(&fx, 1.2345, 0), 12345);
  EXPECT_EQ(PriceToScaled(nullptr, 0.12345, 5), 12345);
}

TEST_F(CodeRules, HighlightVolume) {
  security_record a = Rec(1, "600000"), bond = Rec(0, "100001");
  // The threshold itself counts as high: 500 passes and 499 does not. The bond is refused even at
  // ten times that volume.
  EXPECT_EQ(IsHighlightVolume(500, &a), 1);
  EXPECT_EQ(IsHighlightVolume(499, &a), 0);
  EXPECT_EQ(IsHighlightVolume(5000, &bond), 0);
  g_HighlightVolume = 1000;
  EXPECT_EQ(IsHighlightVolume(999, &a), 0);
  // SetUp does not touch this global, so the test puts back the 500 that its own first lines rely
  // on.
  g_HighlightVolume = 500;
}

TEST_F(CodeRules, KeysPrefixesAndMainIndex) {
  EXPECT_STREQ(MarketPrefix(0), "sz");
  EXPECT_STREQ(MarketPrefix(1), "sh");
  EXPECT_STREQ(MarketPrefix(5), "ds");
  // The market byte comes first, then the code. The literal is split because a hex escape takes
  // every hex digit after it, and "\x01600000" would be read as one oversized character.
  const char key[] = "\x01" "600000";
  EXPECT_EQ(IsSameStockKey(key, "600000", 1), 1);
  EXPECT_EQ(IsSameStockKey(key, "600000", 0), 0);
  // The key holds market 1, yet market 27 matches: there the code alone decides, while market 0
  // above was refused.
  EXPECT_EQ(IsSameStockKey(key, "600000", 27), 1);
  EXPECT_EQ(IsSameStockKey(key, "600001", 1), 0);
  EXPECT_EQ(IsSameStock(7, 1, 7, 1), 1);
  EXPECT_EQ(IsSameStock(7, 1, 7, 0), 0);
  // Likewise 27 and 28 count as the same for equal numbers, whereas 1 and 0 do not.
  EXPECT_EQ(IsSameStock(7, 27, 7, 28), 1);
  EXPECT_EQ(IsSameStock(7, 1, 8, 1), 0);

  fake.recs = {Rec(0, "399001"), Rec(0, "000001"), Rec(1, "999999"), Rec(1, "600000"), Rec(27, "HSI"),
               Rec(27, "00700")};
  fake.recs[4].position = 10000;
  fake.recs[4].category = 2;
  fake.recs[5].position = 10001;
  fake.recs[5].category = 2;
  // The results are positions in fake.recs: argument 1 finds "399001" at 0, 3 finds "999999" at 2
  // and 5 finds "HSI" at 4. An unknown argument gives -1.
  EXPECT_EQ(GetMainIndexNo(1), 0);
  EXPECT_EQ(GetMainIndexNo(3), 2);
  EXPECT_EQ(GetMainIndexNo(5), 4);
  EXPECT_EQ(GetMainIndexNo(99), -1);
}

TEST_F(CodeRules, SameIssueSecurityOfABShare) {
  fake.recs = {Rec(0, "200001", "B"), Rec(0, "000002", "A1"), Rec(0, "000003", "A2"), Rec(0, "200004", "B2")};
  // finance[0] is what ties the two shares together. 1000 against 1000.5 is close enough to match,
  // 5000 is not.
  fake.recs[0].finance[0] = 1000.f;
  fake.recs[1].finance[0] = 5000.f;
  fake.recs[2].finance[0] = 1000.5f;
  fake.recs[3].finance[0] = 1000.f;
  // The search meets index 3 first, another B share with exactly the same value, and has to pass
  // over it to reach "000003".
  fake.typeList = {3, 1, 2};
  char code[9] = "";
  int market = -1;
  EXPECT_EQ(FindSameIssueSecurity(code, &market, &fake.recs[0], 0), 1);
  EXPECT_STREQ(code, "000003");
  EXPECT_EQ(market, 0);
  EXPECT_EQ(FindSameIssueSecurity(code, &market, &fake.recs[1], 0), 0);   // not a B share
  fake.recs[0].finance[0] = 0.f;                                          // no base data: no guess
  // Zero equals zero, so comparing values alone would report a match here; empty data must not
  // count as one.
  fake.recs[2].finance[0] = 0.f;
  EXPECT_EQ(FindSameIssueSecurity(code, &market, &fake.recs[0], 0), 0);
}

TEST_F(CodeRules, LocalInstrumentPrefixes) {
  security_record c = Rec(0, "393001"), e = Rec(0, "397001"), d = Rec(0, "394001"), sh = Rec(1, "393001");
  // The prefix tests depend on the number of local instruments: both -1 and 0 turn them off, even
  // for a fitting code.
  fake.localCount = -1;
  EXPECT_EQ(IsSzSpecialIndex(&c), 0);
  fake.localCount = 0;
  EXPECT_EQ(IsSzPrefix393(&c), 0);
  fake.localCount = 3;
  EXPECT_EQ(IsSzPrefix393(&c), 1);
  EXPECT_EQ(IsSzPrefix397(&e), 1);
  EXPECT_EQ(IsSzPrefix394(&d), 1);
  EXPECT_EQ(IsSzPrefix394(&c), 0);
  // The digits fit but the market is 1, and the rule holds for market 0 only.
  EXPECT_EQ(IsSzSpecialIndex(&sh), 0);
  EXPECT_EQ(IsSzSpecialIndex(nullptr), 0);
}

TEST_F(CodeRules, PremiumAndFeatureTests) {
  security_record sz = Rec(0, "000001"), sh = Rec(1, "600000"), idx = Rec(1, "999999");
  EXPECT_EQ(IsLevel2Enabled(), 0);
  g_ServerL2Granted = 1;
  // The server's grant alone is not enough; a market needs its permission as well. Only the
  // Shanghai one is set here, so sh passes and sz does not, while the index is refused although it
  // belongs to Shanghai.
  g_L2PermSh = 'A';
  EXPECT_EQ(IsLevel2Enabled(), 1);
  EXPECT_EQ(IsLevel2WithExtras(), 0);
  g_L2ExtraFlag = 1;
  EXPECT_EQ(IsLevel2WithExtras(), 1);
  EXPECT_EQ(HasLevel2Data(&sh), 1);
  EXPECT_EQ(HasLevel2Data(&sz), 0);
  EXPECT_EQ(HasLevel2Data(&idx), 0);

  security_record hk = Rec(31, "00700");
  hk.category = 2;
  EXPECT_EQ(HasHkLevel2Data(&hk), 0);
  g_HkL2Perm = 1;
  EXPECT_EQ(HasHkLevel2Data(&hk), 1);
  g_DsMarkets[0] = ds_market_record{};
  g_DsMarkets[0].market_id = 31;
  // The permission is still set; the short name "FH" of market 31 alone takes the data away again.
  std::strcpy(g_DsMarkets[0].short_name, "FH");
  g_DsMarketCount = 1;
  EXPECT_EQ(HasHkLevel2Data(&hk), 0);

  g_TopInfoSwitch = 1;
  g_TopInfoItemCount = 0;
  EXPECT_EQ(HasTopInfoItems(), 0);
  // Switch and item count are needed together: with the switch on, 0 items still gave 0.
  g_TopInfoItemCount = 2;
  EXPECT_EQ(HasTopInfoItems(), 1);
  // SetUp does not reset this switch, so it is turned off here for the tests that follow.
  g_TopInfoSwitch = 0;
  g_InfoMineFeature = g_InfoMineSwitch = 1;
  g_InfoMineItemCount = 1;
  EXPECT_EQ(HasInfoMineItems(), 1);
  g_InfoMineSwitch = 0;
  EXPECT_EQ(HasInfoMineItems(), 0);
}

TEST_F(CodeRules, EtfTests) {
  fake.recs = {Rec(0, "159901"), Rec(0, "160105"), Rec(1, "510050"), Rec(1, "510300"), Rec(0, "100001")};
  // Quotes are needed because the fund rule looks at the previous close; only record 1 has one.
  fake.quotes.assign(5, quote_record{});
  fake.quotes[1].prev_close = 12.f;
  // i is the index in fake.recs, followed by the expected answers of the three tests with the
  // feature on. With it off all three must give 0 for each record. The rows keep the tests apart:
  // "160105" and "100001" pass only the last one, and "510300" passes none.
  struct Case { int i; int etf; int etfOrLof; int fund; };
  const Case cases[] = {{0, 1, 1, 1}, {1, 0, 0, 1}, {2, 1, 1, 1}, {3, 0, 0, 0}, {4, 0, 0, 1}};
  for (const Case& c : cases) {
    g_EtfFeature = 0;
    EXPECT_EQ(IsEtfCode(&fake.recs[c.i]), 0);
    EXPECT_EQ(IsEtfOrLofCode(&fake.recs[c.i]), 0);
    EXPECT_EQ(IsFundCodeForEtf(&fake.recs[c.i]), 0);
    g_EtfFeature = 1;
    EXPECT_EQ(IsEtfCode(&fake.recs[c.i]), c.etf) << fake.recs[c.i].code;
    EXPECT_EQ(IsEtfOrLofCode(&fake.recs[c.i]), c.etfOrLof) << fake.recs[c.i].code;
    EXPECT_EQ(IsFundCodeForEtf(&fake.recs[c.i]), c.fund) << fake.recs[c.i].code;
  }
  // The price alone changes the answer for "160105": at 12 it was refused, at 1 it is accepted.
  fake.quotes[1].prev_close = 1.f;
  EXPECT_EQ(IsEtfOrLofCode(&fake.recs[1]), 1);
}

TEST_F(CodeRules, ListsBySelectorAndTheirUnion) {
  std::int16_t out[16];
  // A selector holds its kind in the low 16 bits and a value in the high 16 bits.
  EXPECT_EQ(ListSecuritiesByClass(7u | (0u << 16), out, 16), 0);   // kind 7: nothing
  EXPECT_EQ(ListSecuritiesByClass(0u | (7u << 16), out, 16), 3);   // list type 7
  EXPECT_EQ(out[0], 3);
  // Kind 1 turns its value into a sector number, here 1 into 401, while kind 5 below uses the
  // value 7 as it stands.
  EXPECT_EQ(ListSecuritiesByClass(1u | (1u << 16), out, 16), 2);   // sector 401
  EXPECT_EQ(ListSecuritiesByClass(5u | (7u << 16), out, 16), 1);   // sector 7
  EXPECT_EQ(out[0], 9);
  // Three entries of 14 bytes, each with its selector in the first four. They are written with
  // memcpy because offset 14 is not aligned for a 32-bit value.
  unsigned char sel[3 * 14] = {};
  const std::uint32_t s0 = 0u | (7u << 16), s1 = 1u | (1u << 16), s2 = 5u | (7u << 16);
  std::memcpy(sel, &s0, 4);
  std::memcpy(sel + 14, &s1, 4);
  std::memcpy(sel + 28, &s2, 4);
  // The lists 3, 1, 2 and 2, 4 and 9 join to 3, 1, 2, 4, 9: the second 2 is dropped, and the order
  // of first appearance is kept.
  int n = CollectSecurities(sel, 3, out, 16);
  ASSERT_EQ(n, 5);
  const std::int16_t expect[] = {3, 1, 2, 4, 9};
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], expect[i]);
  // The last argument is the capacity of out, and collecting stops there.
  EXPECT_EQ(CollectSecurities(sel, 3, out, 2), 2);
  EXPECT_EQ(CollectSecurities(nullptr, 3, out, 16), 0);
}

TEST_F(CodeRules, NoDataLayerReadsAsNothing) {
  // Takes away the hooks that SetUp installed. Each rule below must then answer with its neutral
  // value (null, 0 or -1) instead of relying on a hook being present.
  CodeRuleData() = CodeRulesData{};
  security_record w = Rec(1, "580001", "ABCC1", 1.f);
  EXPECT_EQ(GetWarrantUnderlying(&w), nullptr);
  EXPECT_EQ(CalcLimitPrice(&w, 1.f, 1), 0.f);
  EXPECT_EQ(GetMainIndexNo(0), -1);
  EXPECT_EQ(DaysSinceListing(0), 0);
  std::int16_t out[4];
  EXPECT_EQ(ListSecuritiesByClass(0, out, 4), 0);
}

}  // namespace
