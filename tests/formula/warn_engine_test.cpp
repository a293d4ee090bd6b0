// The alert engine on a fixture market: the radar kinds and their once-only
// logging, the scope of the watch list, the book-order and continuous-volume
// states, the condition stocks with re-arming, the ETF premium without a
// reference value, the formula conditions (unknown formulas left alone), the
// logs' limits, and the formula pass that waits for a long computation.
#include "formula/warn_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/sound.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MarketCacheDir;

// Friday 5 January 2024, 10:00:00; the third field is the weekday. Tests move the minute through
// this variable, and SetUp puts it back so that no test inherits another's time.
SYSTEMTIME g_now{2024, 1, 5, 5, 10, 0, 0, 0};
void TestClock(SYSTEMTIME* out) { *out = g_now; }

// Day bars for the formula conditions: 600000 closes at 10 + i, every other
// security at 5; an input counter shows who loaded the engine.
int g_inputs = 0;
// Stands in for the host's data callback. A negative count asks how many bars exist and gets 20, a
// null buffer gets 0, and otherwise at most 20 bars are written and their number is returned.
std::int32_t FixtureIO(char* code, std::int16_t market, std::int16_t type, void* buffer, std::int16_t count, tag_NTime,
                       tag_NTime, std::uint8_t, std::uintptr_t) {
  if (type < 0 || type > 11) return 0;
  const int avail = 20;
  if (count < 0) return avail;
  if (!buffer) return 0;
  // Counted after the early returns, so size queries do not show up here. The counter is not reset
  // between tests, which is why its user compares differences.
  ++g_inputs;
  const bool high = std::strcmp(code, "600000") == 0 && market == 1;
  auto* out = static_cast<calc_bar_record*>(buffer);
  const int n = std::min<int>(count, avail);
  for (int i = 0; i < n; ++i) {
    calc_bar_record b{};
    b.year = 2024;
    b.month = 1;
    b.day = (std::uint8_t)(1 + i);
    // 600000 therefore closes at 10, 11, ... 29. Its last bar passes a close above 12 and fails a
    // close above 40, while every other security stays at 5 and fails both.
    const float c = high ? 10.0f + (float)i : 5.0f;
    b.open = b.high = b.low = b.close = c;
    b.volume = 1000;
    b.amount = 1e6f;
    out[i] = b;
  }
  return n;
}

// Builds a small market on disk, loads it into a real stock table and puts an alert engine on top.
// The engine works through globals, so SetUp must set each one the tests depend on and TearDown
// must detach those that point into the fixture.
class WarnEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers every question with Yes and keeps its text, so no test waits for a user and the
    // wording can be checked afterwards.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      boxes.push_back(t);
      return IDYES;
    });
    SetLocalClock(&TestClock);
    g_now = SYSTEMTIME{2024, 1, 5, 5, 10, 0, 0, 0};
    dir.WriteSampleMarket(false);
    table = std::make_unique<CStockTable>();
    // The engine and the helpers share this one table: the global is only a borrowed pointer, and
    // the fixture keeps ownership.
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(1), 1);
    g_MainFrameReady = 1;
    g_Online = 0;
    g_RadarOn = 1;
    g_ConditionWarnOn = 1;
    g_EtfFeature = 1;
    g_RadarUnitCount = 0;
    // Runs before a test changes any option, scope or condition stock, so those changes start from
    // the defaults.
    SetDefaultWarnSettings();
    ClearWarnLogs();
    g_BigVolumeRetention = 5;
    ForgetFavourites();
    engine = std::make_unique<CWarnEngine>();
    // Replaces the creation of the list window. It counts the request under its mode, 0 for the
    // radar list and 1 for the condition list, and returns null, so no window is needed.
    engine->createList = [this](CWarnEngine&, int mode) -> CWarnGPDlg* {
      ++pops[mode];
      return nullptr;
    };
  }
  void TearDown() override {
    // The engine goes first, while the table and the calculation engine still exist; its
    // createList hook also captures this fixture.
    engine.reset();
    // The global is cleared before the object is deleted, and only if it points to this fixture's
    // engine. Tests that never call MakeEngine have a null calc, for which the delete does
    // nothing.
    if (g_CalcInterface == calc) g_CalcInterface = nullptr;
    delete calc;
    calc = nullptr;
    // Cleared before the table is freed so that the global never dangles.
    g_StockTable = nullptr;
    table.reset();
    SetLocalClock(nullptr);
    SetMessageBoxBackend(nullptr);
    g_MainFrameReady = 0;
    g_RadarOn = g_ConditionWarnOn = 0;
    CodeRuleData() = CodeRulesData{};
  }
  security_record* S(const char* code, int market) { return table->FindStock(code, market); }
  int N(const char* code, int market) { return table->FindIndex(code, market); }
  // Sets the quote of a security: previous close from the list, last price,
  // last-trade volume, trade count; a plain book one tick around it.
  quote_record SetQuote(const char* code, int market, float last, std::uint32_t lastVolume = 10, int trades = 5) {
    // The code must be in the sample market, because the record is used without a null check.
    security_record* s = S(code, market);
    quote_record q{};
    const float pc = s->prev_close;
    q.prev_close = pc;
    q.open = pc;
    // High and low span the previous close and the last price, as if trading had opened at the
    // previous close and moved straight to last. For 8.48 on a close of 8 this gives high 8.48 and
    // low 8.
    q.high = std::max(last, pc);
    q.low = std::min(last, pc);
    q.last = last;
    q.trade_count = (std::uint32_t)trades;
    q.volume = 1000;
    q.last_volume = lastVolume;
    q.amount = 1000.0f * 100 * last;
    for (int k = 0; k < 5; ++k) {
      q.bid_price[k] = last - 0.01f * (float)(k + 1);
      q.ask_price[k] = last + 0.01f * (float)(k + 1);
      q.bid_volume[k] = q.ask_volume[k] = 10;
    }
    table->SetQuote(s->market, s->position, &q);
    // For 8.48 on a previous close of 8 this gives 6 percent. A test that needs another speed must
    // set it after this call, or it is overwritten here.
    s->rise_speed = (last / pc - 1.0f) * 100.0f;   // the whole move within the rise-speed period
    return q;
  }
  // Stores an edited quote without touching rise_speed, so the value left by SetQuote or set by
  // the test stays in force.
  void Put(const quote_record& q, const char* code, int market) {
    security_record* s = S(code, market);
    table->SetQuote(s->market, s->position, &q);
  }
  // Looks only at the first g_RadarEventCount entries, since slots beyond the count may hold
  // leftovers of earlier tests.
  int CountRadar(int stock, int kind) const {
    int n = 0;
    for (int i = 0; i < g_RadarEventCount; ++i) n += g_RadarEventLog[i].stock == stock && g_RadarEventLog[i].kind == kind;
    return n;
  }
  int CountCondition(int stock, int kind) const {
    int n = 0;
    for (int i = 0; i < g_ConditionEventCount; ++i)
      n += g_ConditionEventLog[i].stock == stock && g_ConditionEventLog[i].kind == kind;
    return n;
  }
  // Appends at the current count. Tests that go on to edit g_ConditionStocks[0] rely on the list
  // being empty beforehand.
  void AddConditionStock(const char* code, int market, float upper, float lower = 0) {
    warn_condition_stock& c = g_ConditionStocks[g_ConditionStockCount++];
    // Zeroes the turnover, premium and other thresholds, so a test arms just the conditions it
    // sets. It also supplies the NUL that strncpy leaves out after a six-character code.
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.code, code, 6);
    c.market = (std::uint8_t)market;
    c.upperPrice = upper;
    c.lowerPrice = lower;
  }
  // A formula engine with the condition formula "HIGHC" (the close above 12).
  long MakeEngine() {
    // The fixture owns this engine and TearDown deletes it. It is published in g_CalcInterface
    // after the bar source is registered, so the alert engine never sees it without data.
    calc = new CalcInterface();
    EXPECT_EQ(calc->Init("/nonexistent/", (dir.Dir() + "/").c_str(), "", ""), 1);
    calc->RegisterDataIO(&FixtureIO);
    g_CalcInterface = calc;
    ZeltarFormula f;
    f.group = 1;
    f.name = "HIGHC";
    f.desc = "收盘高于";
    f.params.push_back({"N", 1, 100, 1, 12});
    // Compares the close with the parameter N, so changing a slot's parameter changes the outcome
    // without a new formula.
    f.text = "X:C>N;";
    std::string err;
    const long no = calc->SetFormula(1, -1, f, &err);
    EXPECT_GE(no, 0) << err;
    return no;
  }
  void SetSlot(int k, const char* name, long number) {
    formula_condition_slot& s = g_FormulaConditions[k];
    // Releases what the slot held before its fields are overwritten.
    FreeFormulaSlot(&s);
    s.number = (std::int32_t)number;
    s.enabled = 1;
    std::strncpy(s.name, name, 49);
    // The value handed to the formula as N; it must lie within the 1 to 100 declared in
    // MakeEngine.
    s.params[0] = 12;
  }

  MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CWarnEngine> engine;
  // Null until MakeEngine runs; a raw pointer that TearDown deletes.
  CalcInterface* calc = nullptr;
  int pops[2] = {};
  std::vector<std::string> boxes;
};

TEST(WarnKinds, NamesAndColourClasses) {
  EXPECT_STREQ(GetWarnKindName(0), "大买挂盘");
  EXPECT_STREQ(GetWarnKindName(23), "连续大量");
  EXPECT_STREQ(GetWarnKindName(31), "分时线死叉");
  EXPECT_STREQ(GetWarnKindName(32), "");
  EXPECT_STREQ(GetWarnKindName(-1), "");
  // For kinds 5, 6 and 23 the direction argument decides the class. Kinds 3 and 4 have a fixed
  // one: 3 stays 0 with direction 1, and 4 stays 1 with direction 0. Numbers outside the known
  // kinds fall into class 2.
  struct Case { int kind, direction, expected; } cases[] = {
      {3, 1, 0}, {4, 0, 1}, {5, 0, 0}, {5, 1, 1}, {5, 2, 2}, {6, 1, 1}, {23, 0, 0}, {0, 0, 2},  {20, 1, 0},
      {22, 1, 0}, {25, 0, 2}, {26, 0, 2}, {30, 1, 2}, {31, 0, 2}, {32, 0, 2}, {-1, 0, 2}, {100, 0, 2}, {19, 0, 2}};
  for (const Case& c : cases) EXPECT_EQ(GetWarnKindDirection(c.kind, c.direction), c.expected) << c.kind << "/" << c.direction;
}

TEST(WarnBusyGuard, CountsItsUsersAndTakesBackOnlyItsOwn) {
  ASSERT_EQ(g_CalcBusy, 0);
  {
    CCalcBusyGuard outer;
    EXPECT_EQ(g_CalcBusy, 1);
    {
      CCalcBusyGuard inner;
      EXPECT_EQ(g_CalcBusy, 2);
      inner.Release();
      // The second call must change nothing, and neither must the destructor at the end of the
      // block. Otherwise the count would fall to 0 or below while the outer guard still needs it.
      inner.Release();   // once only
      EXPECT_EQ(g_CalcBusy, 1);
    }
    EXPECT_EQ(g_CalcBusy, 1);   // the outer run still holds the engine
  }
  EXPECT_EQ(g_CalcBusy, 0);
}

// The condition list's code match is strncmp over six bytes: bytes after a
// shared NUL do not count, a NUL against a character does, and so does the
// market.
TEST(WarnConditionStocks, TheCodeMatchIsStrncmpOverSixBytes) {
  // This test runs without the fixture, so it saves the count and the one slot it overwrites and
  // puts both back at the end.
  const int savedCount = g_ConditionStockCount;
  const warn_condition_stock saved = g_ConditionStocks[0];
  struct Case {
    const char a[8];
    const char b[8];
  };
  // Pairs that differ only in the seventh byte, such as 6000001 and 6000002, must match. The bytes
  // from 0x80 up check that the comparison does not depend on the sign of char.
  const Case cases[] = {
      {"600000", "600000"}, {"600000", "600001"}, {"600000", "700000"}, {"60000\0X", "60000\0Y"},
      {"-1\0\0\0\0\0", "-1\0zzzz"}, {"-1\0\0\0\0\0", "-10000"}, {"\0\0\0\0\0\0", "\0abcde"},
      {"6000001", "6000002"}, {"\x80\x81\xff\x01\x02\x03", "\x80\x81\xff\x01\x02\x03"},
      {"\x80\x81\xff\x01\x02\x03", "\x80\x81\xff\x01\x02\x04"}, {"6\x01\0abc", "6\x01\0xyz"},
  };
  const auto check = [](const char* a, const char* b) {
    // Copies a fixed seven bytes because the codes contain NULs, at which a string copy would stop
    // and leave bytes of the previous case behind.
    std::memcpy(g_ConditionStocks[0].code, a, 7);
    g_ConditionStocks[0].market = 1;
    g_ConditionStockCount = 1;
    // The library function is the reference: whatever it says about the pair, the lookup must
    // return index 0 for a match and -1 otherwise.
    const bool same = std::strncmp(a, b, 6) == 0;
    EXPECT_EQ(FindConditionStockByCode(b, 1), same ? 0 : -1) << a << " / " << b;
    EXPECT_EQ(FindConditionStockByCode(b, 0), -1) << "another market";
  };
  for (const Case& c : cases) check(c.a, c.b);
  // Random codes over a small alphabet with NULs, so prefixes and NULs meet often.
  std::uint32_t seed = 12345;
  // A fixed seed makes a failure repeatable. The users shift the result by 16 because the low bits
  // of such a generator repeat after short cycles.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  const char alphabet[] = {'\0', '0', '6', '\x80', '\x01'};
  for (int n = 0; n < 5000; ++n) {
    char a[8] = {}, b[8] = {};
    for (int i = 0; i < 7; ++i) {
      a[i] = alphabet[(next() >> 16) % 5];
      // Copies the byte of a two times out of three. Independent codes would almost always differ
      // early; this way about one pair in six agrees in all six compared bytes, so both answers
      // are tested often.
      b[i] = (next() >> 16) % 3 ? a[i] : alphabet[(next() >> 16) % 5];
    }
    check(a, b);
  }
  g_ConditionStocks[0] = saved;
  g_ConditionStockCount = savedCount;
}

TEST_F(WarnEngineTest, BandBreakIsLoggedOnceAndAnnounced) {
  // 8.48 against a previous close of 8, a rise of 6 percent that lies wholly within the rise-speed
  // period, so the band counts as newly broken.
  SetQuote("600000", 1, 8.0f * 1.06f);
  engine->OnQuote(S("600000", 1));
  EXPECT_EQ(CountRadar(N("600000", 1), 3), 1);
  EXPECT_EQ(pops[0], 1);   // the list pops up
  engine->OnQuote(S("600000", 1));   // the same quote again
  EXPECT_EQ(g_RadarEventCount, 1);
  // A band fall, and a first trade beyond the band even with P beyond it.
  SetQuote("000001", 0, 10.5f * 0.94f);
  engine->OnQuote(S("000001", 0));
  EXPECT_EQ(CountRadar(N("000001", 0), 4), 1);
}

TEST_F(WarnEngineTest, RadarKindsOfOneQuote) {
  // Each case switches one test on (all others off) and shapes one quote of 600000 (previous close 8).
  struct Case {
    const char* what;
    // A pointer to the switch under test, so one loop can serve tests whose switches are different
    // members.
    int radar_options::*on;
    float last, open, high, low, tick;
    std::uint32_t lastVolume;
    int trades;
    float speed;   // rise speed, percent
    int expected;
  } cases[] = {
      {"new high", &radar_options::newHighOn, 8.4f, 8.0f, 8.4f, 7.9f, 0.02f, 10, 5, 0, 11},
      {"new high without a price change", &radar_options::newHighOn, 8.4f, 8.0f, 8.4f, 7.9f, 0.0f, 10, 5, 0, -1},
      {"new low", &radar_options::newLowOn, 7.7f, 8.0f, 8.1f, 7.7f, -0.02f, 10, 5, 0, 12},
      {"low open, long rise", &radar_options::lowOpenOn, 8.3f, 7.8f, 8.3f, 7.8f, 0.0f, 10, 5, 4, 9},
      {"high open, long fall", &radar_options::highOpenOn, 7.7f, 8.2f, 8.2f, 7.7f, 0.0f, 10, 5, -4, 10},
      {"single trade up", &radar_options::singleOn, 8.2f, 8.0f, 8.2f, 8.0f, 0.1f, 10, 5, 0, 7},
      {"single trade down", &radar_options::singleOn, 7.9f, 8.0f, 8.0f, 7.9f, -0.1f, 10, 5, 0, 8},
      {"single trade at the first trade", &radar_options::singleOn, 8.2f, 8.0f, 8.2f, 8.0f, 0.1f, 10, 1, 0, -1},
      {"big volume", &radar_options::bigVolumeOn, 8.1f, 8.0f, 8.1f, 8.0f, 0.0f, 500, 5, 0, 5},
      {"no big volume", &radar_options::bigVolumeOn, 8.1f, 8.0f, 8.1f, 8.0f, 0.0f, 499, 5, 0, -1},
      {"big amount", &radar_options::bigAmountOn, 8.1f, 8.0f, 8.1f, 8.0f, 0.0f, 1900, 5, 0, 6},
      {"band break at the first trade", &radar_options::upOn, 8.5f, 8.5f, 8.5f, 8.5f, 0.0f, 10, 1, 0, 3},
      {"band reached earlier", &radar_options::upOn, 8.5f, 8.0f, 8.5f, 8.0f, 0.0f, 10, 5, 0, -1},
  };
  // The order within a pass matters: switches first, then the basic quote, then the case's own
  // open, high, low and tick, and the rise speed last because SetQuote writes it too.
  for (const Case& c : cases) {
    radar_options o;
    std::memset(&o, 0, sizeof o);
    o = DefaultRadarOptions();
    for (int radar_options::*f : {&radar_options::upOn, &radar_options::downOn, &radar_options::bigAmountOn,
                                 &radar_options::singleOn, &radar_options::bigVolumeOn, &radar_options::lowOpenOn,
                                 &radar_options::highOpenOn, &radar_options::limitOn, &radar_options::newHighOn,
                                 &radar_options::newLowOn, &radar_options::bigBuyOn, &radar_options::bigSellOn,
                                 &radar_options::repeatOn})
      o.*f = 0;
    o.*(c.on) = 1;
    g_RadarOptions = o;
    quote_record q = SetQuote("600000", 1, c.last, c.lastVolume, c.trades);
    q.open = c.open;
    q.high = c.high;
    q.low = c.low;
    q.tick_change = c.tick;
    Put(q, "600000", 1);
    S("600000", 1)->rise_speed = c.speed;
    warn_event e;
    // TestRadar returns the raised kind or -1. In the volume cases 500 lots raise kind 5 and 499
    // do not, so the default limit is inclusive. The amount case trades 1900 lots of 100 shares at
    // 8.1, which is 1,539,000. In the last case a speed of 0 means the price already stood at 8.5
    // one period ago, so the band is not newly broken.
    EXPECT_EQ(engine->TestRadar(N("600000", 1), &e), c.expected) << c.what;
  }
}

TEST_F(WarnEngineTest, LimitBoardTransitions) {
  radar_options& o = g_RadarOptions;
  o = DefaultRadarOptions();
  o.upOn = o.downOn = o.bigAmountOn = o.singleOn = o.bigVolumeOn = o.lowOpenOn = o.highOpenOn = 0;
  o.bigBuyOn = o.bigSellOn = 0;
  o.limitOn = 1;
  const int n = N("600000", 1);
  // A board is sealed when one side of the book is empty: no asks at the upper limit, no bids at
  // the lower one. The plain book from SetQuote has both sides, which is what the open helper
  // relies on.
  auto sealed = [&](float last, bool up) {
    quote_record q = SetQuote("600000", 1, last);
    for (int k = 0; k < 5; ++k) {
      if (up) q.ask_price[k] = 0;
      else q.bid_price[k] = 0;
    }
    Put(q, "600000", 1);
    warn_event e;
    return engine->TestRadar(n, &e);
  };
  auto open = [&](float last) {
    SetQuote("600000", 1, last);
    warn_event e;
    return engine->TestRadar(n, &e);
  };
  // With a previous close of 8 the limits are 8.8 and 7.2. The engine remembers the last board
  // state of the stock, so these calls form one sequence and cannot be reordered.
  EXPECT_EQ(sealed(8.8f, true), 17);
  EXPECT_EQ(sealed(8.8f, true), -1);    // still sealed: no transition
  EXPECT_EQ(sealed(7.2f, false), 21);   // straight from the upper to the lower limit
  EXPECT_EQ(sealed(8.8f, true), 22);
  // The board was sealed at the upper limit by the call before, so two-sided quotes at 8.7 mean it
  // opened. The next open quote finds nothing left to report.
  EXPECT_EQ(open(8.7f), 19);
  EXPECT_EQ(open(8.6f), -1);
  EXPECT_EQ(sealed(7.2f, false), 18);
  EXPECT_EQ(open(7.3f), 20);
}

TEST_F(WarnEngineTest, OutsideTheScopeNothingIsRaised) {
  // Scope 2 takes the securities of the custom list. Both quotes below move far enough for a band
  // break, so the scope alone decides which one is logged.
  g_WarnScope = 2;
  radar_code_record r{};
  std::strcpy(r.code, "600000");
  r.market = 1;
  g_RadarCustomList.push_back(r);
  SetQuote("600000", 1, 8.0f * 1.06f);
  SetQuote("000001", 0, 10.5f * 1.07f);
  engine->OnQuote(S("000001", 0));
  EXPECT_EQ(g_RadarEventCount, 0);
  engine->OnQuote(S("600000", 1));
  EXPECT_EQ(g_RadarEventCount, 1);
  const std::vector<int> watch = engine->BuildWatchList();
  ASSERT_EQ(watch.size(), 1u);
  EXPECT_EQ(watch[0], N("600000", 1));
  // The global array has no separate length here: -1 marks its end, right after the single watched
  // stock.
  EXPECT_EQ(g_WatchList[1], -1);
  // Scope 0 takes the A shares only: no index, no B share, no fund.
  g_WarnScope = 0;
  const std::vector<int> all = engine->BuildWatchList();
  for (int n : all) {
    const security_record* s = table->GetStockByIndex(n);
    const int c = GetSecurityClass(s->market, s->code);
    EXPECT_TRUE(c == 0 || c == 8 || c == 9 || c == 11) << s->code;
  }
  EXPECT_EQ(all.size(), 4u);   // 000001, 002001, 300001, 600000
}

TEST_F(WarnEngineTest, BigBuyBookAlertsEverySecondUpdateWithOnlyKindZero) {
  g_RadarOptions = DefaultRadarOptions();
  radar_options& o = g_RadarOptions;
  o.upOn = o.downOn = o.bigAmountOn = o.singleOn = o.bigVolumeOn = o.lowOpenOn = o.highOpenOn = 0;
  o.bigSellOn = 0;
  quote_record q = SetQuote("600000", 1, 8.1f);
  // Makes the bid side far heavier than the ask side: 2000 plus four times 100 lots against 5.
  q.bid_volume[0] = 4 * 500;
  for (int k = 1; k < 5; ++k) q.bid_volume[k] = 100;
  for (int k = 0; k < 5; ++k) q.ask_volume[k] = 1;
  std::vector<int> kinds;
  warn_event e;
  for (int i = 0; i < 4; ++i) {
    Put(q, "600000", 1);
    kinds.push_back(engine->TestRadar(N("600000", 1), &e));
  }
  // The first update raises kind 0 and sets the state, the second only clears it, and so on. The
  // same quote therefore alternates between 0 and -1, and after four updates the state is clear
  // for the second part.
  EXPECT_EQ(kinds, (std::vector<int>{0, -1, 0, -1}));
  // With kind 1 on as well the state returns to 0 in the same update.
  o.bigSellOn = 1;
  kinds.clear();
  for (int i = 0; i < 3; ++i) kinds.push_back(engine->TestRadar(N("600000", 1), &e));
  EXPECT_EQ(kinds, (std::vector<int>{0, 0, 0}));
}

// Windows of any size from the settings file (col_warn3.dat) count as long
// windows: the third big volume is still a continuous volume.
TEST_F(WarnEngineTest, WindowsOfAnySizeFromTheSettingsFile) {
  radar_options& o = g_RadarOptions;
  o.bigVolumeOn = 0;
  o.repeatOn = 1;
  o.bigAmountOn = 0;
  o.repeatWindow = INT32_MAX;
  // The retention must cover the window, or big volumes could leave the queue while they still
  // have to be counted; SetUp starts it at 5.
  RaiseBigVolumeRetention(INT32_MAX);
  const int n = N("600000", 1);
  for (int i = 0; i < 3; ++i) {
    g_now.wMinute = (std::uint16_t)i;
    // Price and volume change with each pass so that the events are distinct, since a repeated
    // identical quote is not logged again. Volumes of 600 to 602 lie above the limit of 500.
    SetQuote("600000", 1, 8.01f + 0.01f * (float)i, 600 + (std::uint32_t)i);
    engine->OnQuote(S("600000", 1));
  }
  EXPECT_EQ(CountRadar(n, 5), 2);
  EXPECT_EQ(CountRadar(n, 23), 1);
}

TEST_F(WarnEngineTest, ThirdBigVolumeInTheWindowBecomesContinuousVolume) {
  radar_options& o = g_RadarOptions;
  // With the plain big-volume alert off and the repeat test on, big volumes are still collected
  // and logged, but they pop up no list until the third makes it a continuous volume.
  o.bigVolumeOn = 0;
  o.repeatOn = 1;
  o.bigAmountOn = 0;
  const int n = N("600000", 1);
  for (int i = 0; i < 3; ++i) {
    g_now.wMinute = (std::uint16_t)i;
    SetQuote("600000", 1, 8.01f + 0.01f * (float)i, 600 + (std::uint32_t)i);
    engine->OnQuote(S("600000", 1));
    if (i < 2) {
      EXPECT_EQ(pops[0], 0) << "kind 5 is logged but not announced";
    }
  }
  EXPECT_EQ(CountRadar(n, 5), 2);
  EXPECT_EQ(CountRadar(n, 23), 1);
  EXPECT_EQ(pops[0], 1);
  // The earlier ones stopped counting.
  int counting = 0;
  // The entries stay in the queue but no longer match as kind 5 or 23 of this stock, so a
  // following big volume cannot be counted together with these three.
  for (const warn_event& x : g_RecentBigVolumes) counting += x.stock == n && (x.kind == 5 || x.kind == 23);
  EXPECT_EQ(counting, 0);
  // The data reload empties the queue with the logs.
  ASSERT_FALSE(g_RecentBigVolumes.empty());
  ClearWarnLogs();
  EXPECT_TRUE(g_RecentBigVolumes.empty());
  EXPECT_EQ(g_RadarEventCount, 0);
}

TEST_F(WarnEngineTest, RadarLogKeepsTheNewestTwoThousand) {
  for (int i = 0; i < kWarnLogSize; ++i) {
    g_RadarEventLog[i] = warn_event{};
    g_RadarEventLog[i].stock = 3;
    g_RadarEventLog[i].kind = 12;
    // The volume carries the entry's original index, which shows later which entries moved.
    g_RadarEventLog[i].volume = (std::uint32_t)i;
    g_RadarEventLog[i].price = (float)i;
  }
  g_RadarEventCount = kWarnLogSize;
  SetQuote("600000", 1, 8.0f * 1.06f);
  engine->OnQuote(S("600000", 1));
  EXPECT_EQ(g_RadarEventCount, kWarnLogSize);
  const std::uint32_t firstVolume = g_RadarEventLog[0].volume;
  const int lastKind = g_RadarEventLog[kWarnLogSize - 1].kind;
  // The entry with volume 0, the oldest, was dropped and the rest moved down one place, leaving
  // the new band break in the last slot.
  EXPECT_EQ(firstVolume, 1u);
  EXPECT_EQ(lastKind, 3);
}

TEST_F(WarnEngineTest, BreakPriceIsRearmedWhenThePriceFallsBack) {
  AddConditionStock("600000", 1, 8.4f);
  g_ConditionAlertOptions.sound = 2;
  std::strcpy(g_ConditionAlertOptions.wave, "nowhere.wav");   // no such file: silent
  // The request count runs on across tests, so only the difference from here is meaningful.
  const int sounds = WaveRequestCount();
  const int n = N("600000", 1);
  SetQuote("600000", 1, 8.5f);
  engine->OnConditionQuote(S("600000", 1));
  // The same price again: the break at 8.4 is already logged, so there is no second event, list or
  // sound.
  engine->OnConditionQuote(S("600000", 1));
  EXPECT_EQ(CountCondition(n, 13), 1);
  EXPECT_EQ(pops[1], 1);
  EXPECT_EQ(WaveRequestCount(), sounds + 1);   // sounded once
  SetQuote("600000", 1, 8.2f);
  engine->OnConditionQuote(S("600000", 1));
  // Falling below 8.4 removes the logged break and records kind 26 in its place. Without that
  // removal the rise to 8.6 would be taken for the old break and stay silent.
  EXPECT_EQ(CountCondition(n, 13), 0);
  EXPECT_EQ(CountCondition(n, 26), 1);
  SetQuote("600000", 1, 8.6f);
  engine->OnConditionQuote(S("600000", 1));
  EXPECT_EQ(CountCondition(n, 13), 1);
  // One fall-back event and one new break; the first break is gone from the log.
  EXPECT_EQ(g_ConditionEventCount, 2);
  // A stock that is no condition stock raises nothing.
  SetQuote("000001", 0, 20.0f);
  engine->OnConditionQuote(S("000001", 0));
  EXPECT_EQ(g_ConditionEventCount, 2);
}

TEST_F(WarnEngineTest, TurnoverWinsOverTheBreakOfTheSameUpdate) {
  AddConditionStock("600000", 1, 8.1f);
  S("600000", 1)->float_shares = 100.0f;   // 1,000,000 shares
  g_ConditionStocks[0].turnover = 50;      // 0.5 %
  // 1000 lots are 100,000 of 1,000,000 shares, well over the 0.5 percent limit, and 8.5 also lies
  // above the break price of 8.1. Both conditions hold, so the test shows which one is reported.
  SetQuote("600000", 1, 8.5f);             // 1000 lots: 10 %
  engine->OnConditionQuote(S("600000", 1));
  EXPECT_EQ(CountCondition(N("600000", 1), 15), 1);
  EXPECT_EQ(CountCondition(N("600000", 1), 13), 0);
}

TEST_F(WarnEngineTest, EtfPremiumNeedsAReferenceValue) {
  AddConditionStock("159901", 0, 0);
  g_ConditionStocks[0].premium = 100;   // 1 %
  const int n = N("159901", 0);
  quote_record q = SetQuote("159901", 0, 3.3f);
  float iopv = 0.0f;
  // ext2 carries the bits of a float, so the value is copied bytewise rather than converted.
  std::memcpy(&q.ext2, &iopv, 4);
  Put(q, "159901", 0);
  engine->OnConditionQuote(S("159901", 0));
  EXPECT_EQ(g_ConditionEventCount, 0) << "no reference net value: no premium";
  // 3.3 against 3.0 is a premium of 10 percent, above the 1 percent limit. Raising the value to
  // 3.3 afterwards brings the premium to 0, which re-arms the condition.
  iopv = 3.0f;
  std::memcpy(&q.ext2, &iopv, 4);
  Put(q, "159901", 0);
  engine->OnConditionQuote(S("159901", 0));
  EXPECT_EQ(CountCondition(n, 16), 1);
  iopv = 3.3f;
  std::memcpy(&q.ext2, &iopv, 4);
  Put(q, "159901", 0);
  engine->OnConditionQuote(S("159901", 0));
  EXPECT_EQ(CountCondition(n, 29), 1);   // re-armed
}

TEST_F(WarnEngineTest, ConditionLogStopsAt1999) {
  AddConditionStock("600000", 1, 8.1f);
  // Fills the log up to its last permitted entry. The radar log makes room by dropping its oldest
  // event; here the count must stay where it is.
  for (int i = 0; i < kWarnLogSize - 1; ++i) {
    g_ConditionEventLog[i] = warn_event{};
    g_ConditionEventLog[i].stock = 1;
    g_ConditionEventLog[i].kind = 14;
  }
  g_ConditionEventCount = kWarnLogSize - 1;
  SetQuote("600000", 1, 8.5f);
  engine->OnConditionQuote(S("600000", 1));
  EXPECT_EQ(g_ConditionEventCount, kWarnLogSize - 1);
  const int firstKind = g_ConditionEventLog[0].kind;
  EXPECT_EQ(firstKind, 14);
}

TEST_F(WarnEngineTest, FormulaConditionsAndTheUnknownFormulaLeftAlone) {
  const long no = MakeEngine();
  AddConditionStock("600000", 1, 0);
  AddConditionStock("000001", 0, 0);
  SetSlot(0, "NOSUCH", 7);
  SetSlot(3, "HIGHC", 99);   // a stale number: the name counts
  // A bytewise snapshot, so the later comparison notices any change to the slot, including its
  // number and its enabled flag.
  const formula_condition_slot unknown = g_FormulaConditions[0];
  SetQuote("600000", 1, 8.1f);
  SetQuote("000001", 0, 10.6f);
  engine->OnConditionQuote(S("600000", 1));
  engine->OnConditionQuote(S("000001", 0));
  // A formula event's kind is the base plus the formula's number. 600000 last closed at 29, above
  // 12, and 000001 at 5, so just the first is logged.
  EXPECT_EQ(CountCondition(N("600000", 1), kFormulaKindBase + (int)no), 1);
  EXPECT_EQ(CountCondition(N("000001", 0), kFormulaKindBase + (int)no), 0);
  const long slotNumber = g_FormulaConditions[3].number;
  // The slot was found by its name, and the stale 99 was replaced by the current number.
  EXPECT_EQ(slotNumber, no);
  EXPECT_EQ(std::memcmp(&g_FormulaConditions[0], &unknown, sizeof unknown), 0);
  // The text shown for a formula event is the formula's description, not its name.
  EXPECT_EQ(WarnEventText(kFormulaKindBase + (int)no), "收盘高于");
  // The parameter reached the engine: with N = 40 nothing holds.
  g_FormulaConditions[3].params[0] = 40;
  // Removes the earlier hit; otherwise the count below would still include it.
  ClearWarnLogs();
  SetQuote("600000", 1, 8.2f);
  engine->OnConditionQuote(S("600000", 1));
  EXPECT_EQ(g_ConditionEventCount, 0);
}

TEST_F(WarnEngineTest, AlertTickDuringALongComputationLeavesItsResultAlone) {
  const long no = MakeEngine();
  AddConditionStock("600000", 1, 0);
  SetSlot(0, "HIGHC", no);
  SetQuote("600000", 1, 8.1f);
  const long ma = calc->GetIndexNo(0, "MA");
  ASSERT_GE(ma, 0);
  // The undisturbed run: MA over 000001's bars.
  auto run = [&](bool tick) {
    // Marks the engine as busy until the lambda returns, which is what makes the alert engine put
    // its formula pass off.
    CCalcBusyGuard busy;
    const int n = (int)calc->InputDataInfo("000001", 0, 4, (short)-1, 1, 0);
    if (tick) engine->OnConditionQuote(S("600000", 1));   // a pumped watch-list answer
    float* out[50] = {};
    out[0] = calc->Allocfloat((short)n);
    EXPECT_EQ(calc->Calc(0, ma, out), 0);
    // The result is copied out before the engine's buffer is given back.
    std::vector<float> v(out[0], out[0] + n);
    calc->Freefloat(out[0]);
    return v;
  };
  const std::vector<float> undisturbed = run(false);
  const int inputs = g_inputs;
  const std::vector<float> disturbed = run(true);
  // One load belongs to the second run itself; a further one would come from the alert pass.
  EXPECT_EQ(g_inputs, inputs + 1) << "the alert pass must not load its own input meanwhile";
  ASSERT_EQ(undisturbed.size(), disturbed.size());
  // Compares bits rather than values, because bars without a result might hold NaN, which never
  // equals itself.
  EXPECT_EQ(std::memcmp(undisturbed.data(), disturbed.data(), undisturbed.size() * sizeof(float)), 0);
  EXPECT_EQ(g_ConditionEventCount, 0);
  EXPECT_EQ(engine->DeferredCount(), 1);
  // Once the run ended the waiting pass is done.
  EXPECT_EQ(engine->RunDeferred(), 1);
  EXPECT_EQ(CountCondition(N("600000", 1), kFormulaKindBase + (int)no), 1);
  EXPECT_EQ(engine->DeferredCount(), 0);
}

TEST_F(WarnEngineTest, ListQuestionsSwitchTheAlertsOn) {
  // The questions are tested in the online state, while SetUp starts offline; the last line of the
  // test switches it back because TearDown does not.
  g_Online = 1;
  g_RadarOn = 0;
  engine->ShowRadarList();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "市场雷达还没有打开,您是否想打开?");
  // The message box backend answered Yes, so the radar is switched on and its list is opened in
  // the same call.
  EXPECT_EQ(g_RadarOn, 1);
  EXPECT_EQ(pops[0], 1);
  g_ConditionWarnOn = 0;
  engine->ShowConditionList();
  EXPECT_EQ(boxes.back(), "条件预警还没有打开,您是否想打开?");
  EXPECT_EQ(g_ConditionWarnOn, 1);
  g_Online = 0;
}

}  // namespace

namespace {

// The logs follow the table's new stock numbers: a moved security keeps its
// events under its new number, a gone one loses them, in both logs.
TEST(WarnRenumber, EventsTakeTheirSecuritysNewNumberAndGoneOnesAreDropped) {
  const int radarBefore = g_RadarEventCount, conditionBefore = g_ConditionEventCount;
  g_RadarEventCount = g_ConditionEventCount = 0;
  struct Case {
    std::int16_t stock;
    int expected;   // -1: dropped
  };
  const Case cases[] = {{5, 5}, {120, 121}, {101, -1}, {150, 151}, {10003, 10003}};
  // Mimics a reloaded table: 101 is gone, 100 to 9999 move up by one, and numbers outside that
  // range stay. So 120 becomes 121, while 5 and 10003 are unchanged.
  auto renumber = [](int n) { return n == 101 ? -1 : n >= 100 && n < 10000 ? n + 1 : n; };
  for (const Case& c : cases) {
    warn_event e{};
    e.stock = c.stock;
    e.kind = 13;
    g_RadarEventLog[g_RadarEventCount++] = e;
    g_ConditionEventLog[g_ConditionEventCount++] = e;
  }
  RenumberWarnEvents(renumber);
  for (const warn_event* log : {&g_RadarEventLog[0], &g_ConditionEventLog[0]}) {
    int at = 0;
    for (const Case& c : cases) {
      // A dropped event leaves no gap, so the position in the log advances for survivors only.
      // This also checks that they keep their order.
      if (c.expected < 0) continue;
      EXPECT_EQ(c.expected, log[at].stock) << "event " << at;
      ++at;
    }
  }
  // Five events went into each log and the one of stock 101 was dropped.
  EXPECT_EQ(4, g_RadarEventCount);
  EXPECT_EQ(4, g_ConditionEventCount);
  g_RadarEventCount = radarBefore;
  g_ConditionEventCount = conditionBefore;
}

}  // namespace
