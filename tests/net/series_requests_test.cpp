// The series readers against the simulator's answers at a set clock: today's
// trend and its cache block, ticks adding up to the minutes, bars, the
// sub-pane series; every reader on every cut of its answer stays inside the
// body and its caller's capacity; and the edge cases of the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/series_decoders.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Bytes = std::vector<unsigned char>;
// The simulated trading day. Today's bar must carry this date, and the past-day requests take
// their dates from SimPastDates counted from it.
constexpr int kDate = 20260105;
// Minutes since midnight, so 630 is 10:30. Trading starts at minute 570, which leaves 60 finished
// minutes, and the counts of 60 in the trend tests follow from that. Moving the clock means
// changing them too.
constexpr int kClock = 10 * 60 + 30;

// The seed, date and clock are fixed so that each run gets the same market. The tests compare the
// parsed answers with the simulator's own model and hold some literal counts as well.
SimOptions Options() {
  SimOptions o;
  o.seed = 7;
  o.date = kDate;
  o.clockMinute = kClock;
  o.szCount = o.shCount = 100;
  return o;
}

class SeriesReaderTest : public ::testing::Test {
protected:
  // The table is loaded from the simulator's own lists, so both sides know the same securities.
  // The caches are created last because their sizes come from the two row counts. g_Online is
  // saved before it is overwritten, and TearDown puts it back.
  void SetUp() override {
    m_online = g_Online;
    g_Online = 1;
    g_ServerOptions = server_options{};
    std::vector<security_record> sz, sh;
    for (const SimSecurity& s : m_sim.Market().List(0)) sz.push_back(Record(s));
    for (const SimSecurity& s : m_sim.Market().List(1)) sh.push_back(Record(s));
    ASSERT_TRUE(m_table.Load(sz, sh));
    ASSERT_EQ(1, CreateTodayCaches((int)sz.size(), (int)sh.size()));
  }
  void TearDown() override {
    g_Online = m_online;
    g_ServerOptions = server_options{};
  }
  // Decimals and previous close go through the test table's factory. The volume unit is set by
  // hand afterwards, since the factory call does not take it.
  static security_record Record(const SimSecurity& s) {
    security_record r = CTestStockTable::Stock(s.code.c_str(), s.decimals, (float)s.prevClose);
    r.volume_unit = (float)s.volumeUnit;
    return r;
  }
  // The simulator's answer to a request body (code first); empty when unanswered.
  Bytes Ask(const Bytes& body) {
    // The request code is read back out of the first two bytes of the body, so a caller states it
    // once, in the body. Only the first body of a reply is returned.
    SimRequest req;
    req.body = body;
    req.code = (unsigned short)req.U16(0);
    SimReply reply;
    if (!m_sim.Answer(req, &reply) || reply.bodies.empty()) return {};
    return reply.bodies[0];
  }
  // A request of one security: code, 16-bit market, code, then extra bytes.
  static Bytes Of(unsigned short code, const security_record* s, Bytes tail) {
    // The fixed part is 10 bytes: request code at 0, market at 2, six digits without a terminator
    // at 4. The tail therefore starts at byte 10. Numbers in it are written low byte first, so {0,
    // 0, 0xD0, 0x07} ends in 0x07D0, which is 2000.
    Bytes b(10, 0);
    StoreU16(b.data(), code);
    StoreU16(b.data() + 2, (std::uint16_t)s->market);
    std::memcpy(b.data() + 4, s->code, 6);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  }
  security_record* Stock(int market, const char* code) { return m_table->FindStock(code, market); }
  // The result of Find is dereferenced directly, so the code must be one that the simulator lists.
  const SimSecurity& Sim(int market, const char* code) { return *m_sim.Market().Find(market, code); }

  int m_online = 0;
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  // Must stay declared before m_model, because that member binds a reference to this object's day
  // while the fixture is being constructed, and members are initialised in declaration order.
  CQuoteSim m_sim{Options()};
  SimDayModel& m_model = m_sim.Day();   // the simulator's own day (its composites are made of their stocks)
  CHqProtocol m_proto;
};

TEST_F(SeriesReaderTest, TodaysTrendIsTheSimulatorsMinutesAndFillsTheCacheBlock) {
  security_record* s = Stock(0, "000001");
  SetAnswer(Ask(Of(1309, s, {1, 0, 0, 0})));
  std::vector<trend_point> out(240);
  quote_record q{};
  ASSERT_EQ(60, m_proto.ParseTrend(s, out.data(), &q));   // 09:30-10:29
  const SimTradingDay& day = m_model.Today(Sim(0, "000001"));
  // Point k is minute 570 + k, so k = 59 is 629, or 10:29. The model keeps closes in hundredths
  // and averages in ten-thousandths, hence the two divisors.
  for (int k = 0; k < 60; ++k) {
    const SimMinute& m = day.minutes[(size_t)k];
    // The unary plus makes a temporary value. The assertion takes its arguments by reference and
    // so does not bind to the record's own field.
    EXPECT_EQ(570 + k, +out[(size_t)k].minute);
    EXPECT_NEAR(m.close / 100.0, out[(size_t)k].price, 1e-4) << k;
    EXPECT_NEAR(m.average / 10000.0, out[(size_t)k].average, 1e-3) << k;
    EXPECT_EQ(+m.volume, +out[(size_t)k].volume) << k;
  }
  // Labels are filled for the whole day, beyond the 60 points received. Index 120 is the first
  // minute after lunch, 13:00 or 780, and index 239 is 780 + 119 = 899.
  EXPECT_EQ(780, +out[120].minute);
  EXPECT_EQ(899, +out[239].minute);
  EXPECT_NEAR(day.minutes[59].close / 100.0, q.last, 1e-4);   // the day's quote came along and is stored
  quote_record stored;
  ASSERT_EQ(1, m_table->GetQuote(s, &stored));
  EXPECT_FLOAT_EQ(q.last, stored.last);

  // The entire block is compared, not just the 60 points, so the labels of the minutes still to
  // come must have reached the cache as well.
  std::vector<trend_point> cached(240);
  ASSERT_EQ(1, ReadTrendCache(s, cached.data(), 0, nullptr));
  EXPECT_EQ(0, std::memcmp(cached.data(), out.data(), (size_t)kTrendBlockSize));

  // The cache serves the next request of those minutes without asking.
  short count = 60;
  std::vector<trend_point> served(240);
  EXPECT_EQ(1, m_proto.ReqTrend(s, 0, &count, served.data(), &g_Sessions));
  EXPECT_EQ(0, std::memcmp(served.data(), out.data(), 60 * sizeof(trend_point)));
  count = 61;   // point 60 is not in yet: asked for (no connection here, so not sent)
  // When the cache cannot serve the request and nothing can be sent, the call returns 0 and
  // overwrites the caller's count with -1. The count has to be set again before any further use.
  EXPECT_EQ(0, m_proto.ReqTrend(s, 0, &count, served.data(), &g_Sessions));
  EXPECT_EQ(-1, count);
}

TEST_F(SeriesReaderTest, IndexTrendVolumesAreHundredsAndShanghaiBlocksSitAtTheirOwnPositions) {
  security_record* index = Stock(0, "399001");
  SetAnswer(Ask(Of(1309, index, {0, 0, 0, 0})));
  std::vector<trend_point> out(240);
  ASSERT_EQ(60, m_proto.ParseTrend(index, out.data(), nullptr));
  const SimTradingDay& day = m_model.Today(Sim(0, "399001"));
  // An index's minute carries its amount in hundreds of yuan.
  EXPECT_EQ(std::llround(day.minutes[5].amount / 10000.0) * 100, (long long)out[5].volume);
  // The rounding happens before the multiplication, so the last two digits are zero. An amount of
  // 1,234,567 gives 123.4567, rounds to 123 and is stored as 12300.
  EXPECT_EQ(0, out[5].volume % 100);

  // A Shanghai security's entry is at its position within Shanghai (5 bytes
  // each), never at its stock number, which counts the Shenzhen rows too.
  security_record* sh = Stock(1, "600001");
  ASSERT_NE(nullptr, sh);
  SetAnswer(Ask(Of(1309, sh, {0, 0, 0, 0})));
  ASSERT_EQ(60, m_proto.ParseTrend(sh, out.data(), nullptr));
  std::string file;
  ASSERT_TRUE(ReadWholeFile(g_PrivatePath + "hq_cache\\sh.tfz", &file));
  // The file is a table of 5-byte entries, one per loaded Shanghai row, followed by the blocks. A
  // single Shanghai trend was parsed, so exactly one block follows. With 100 rows the table would
  // take 500 bytes and the block would start at offset 500.
  const size_t entries = (size_t)m_table->LoadedCount(1) * 5;
  ASSERT_EQ(entries + (size_t)kTrendBlockSize, file.size());
  // The first byte of an entry is 1 once its block is written, and the next four bytes hold the
  // block's offset in the file.
  EXPECT_EQ(1, file[(size_t)sh->position * 5]);
  std::int32_t off;
  // The offset sits one byte into a 5-byte entry and is not aligned for a 32-bit read, so it is
  // copied out.
  std::memcpy(&off, &file[(size_t)sh->position * 5 + 1], 4);
  EXPECT_EQ((std::int32_t)entries, off);
}

TEST_F(SeriesReaderTest, TrendOfHundredPointsWritesAWholeBlock) {
  security_record* s = Stock(0, "000002");
  // A hand-made answer: four bytes of head with the count in the first two, then three packed
  // numbers per point.
  Bytes b(4, 0);
  StoreU16(b.data(), 100);
  for (int k = 0; k < 100; ++k) {
    // Prices after the first are sent as differences. Starting at 1000 and adding 1 for each of
    // the 99 later points gives 1099, which is the 10.99 expected at index 99.
    Packed(b, k == 0 ? 1000 : 1);
    Packed(b, 0);
    Packed(b, 10);
  }
  SetAnswer(b);
  std::vector<trend_point> out(240);
  ASSERT_EQ(100, m_proto.ParseTrend(s, out.data(), nullptr));
  std::vector<trend_point> cached(240);
  // The answer stops at 100 points but the cached block covers the full day. The points after the
  // last one received have price 0 and still carry their minute.
  ASSERT_EQ(1, ReadTrendCache(s, cached.data(), 0, nullptr));
  EXPECT_NEAR(10.99, cached[99].price, 1e-4);
  EXPECT_EQ(0.f, +cached[100].price);
  EXPECT_EQ(899, +cached[239].minute);   // all 240 labelled
}

TEST_F(SeriesReaderTest, TicksAddUpToTheMinutesAndTheCacheHoldsTheFirst180) {
  security_record* s = Stock(0, "000001");
  SetAnswer(Ask(Of(1327, s, {0, 0, 0xD0, 0x07})));   // the newest 2,000
  std::vector<tick_record> ticks(2000);
  const int n = m_proto.ParseTicks(s, ticks.data(), 2000, 1);
  const SimSecurity& sim = Sim(0, "000001");
  // The request must ask for at least as many ticks as the day has so far. Otherwise the early
  // ones would be absent and the sums per minute below could not match.
  ASSERT_EQ(m_model.VisibleTicks(sim), n);
  const SimTradingDay& day = m_model.Today(sim);
  std::vector<std::int64_t> perMinute(240);
  for (int i = 0; i < n; ++i) {
    // The opening auction's trade (09:25) counts in the first minute.
    const int time = std::max(570, +ticks[(size_t)i].time);
    // Both sessions are folded into one index. Morning minutes subtract 570, so 570 gives 0, and
    // afternoon minutes subtract 660, so 780 gives 120, right after the last morning minute.
    perMinute[(size_t)(time < 780 ? time - 570 : time - 660)] +=
        ticks[(size_t)i].volume;
    EXPECT_EQ(day.ticks[(size_t)i].price * 10, +ticks[(size_t)i].price);   // thousandths
  }
  for (int k = 0; k < 60; ++k) EXPECT_EQ(+day.minutes[(size_t)k].volume, perMinute[(size_t)k]) << k;
  std::vector<tick_record> cached(180);
  // The cache keeps the start of the day, so it is compared with the first 180 parsed ticks and
  // not with the newest ones.
  EXPECT_EQ(180, ReadTickCache(s, cached.data()));
  EXPECT_EQ(0, std::memcmp(cached.data(), ticks.data(), 180 * sizeof(tick_record)));

  // An index's trades carry their amounts, read in ten thousands.
  security_record* index = Stock(0, "399001");
  SetAnswer(Ask(Of(1327, index, {0, 0, 20, 0})));
  ASSERT_EQ(20, m_proto.ParseTicks(index, ticks.data(), 20, 0));
  const SimTradingDay& iday = m_model.Today(Sim(0, "399001"));
  // Today's ticks in the model run past the clock, so the newest answered trade is the last
  // visible one, at VisibleTicks - 1, and not the last in the list.
  const double amount = iday.ticks[(size_t)m_model.VisibleTicks(Sim(0, "399001")) - 1].amount;
  // The amount is first rounded to hundreds and the result is then cut to whole ten thousands. For
  // 1,234,567 that is 12346, then 123.46, then 123.
  EXPECT_EQ((long long)(std::round(amount / 100.0) * 0.01), (long long)ticks[19].volume);
}

TEST_F(SeriesReaderTest, PackedTickPricesAndIndexVolumes) {
  // One row is a security, the volume sent for both ticks, and the two prices and the second
  // volume expected after parsing.
  struct Case {
    const char* code;
    int market;
    double v;
    std::int32_t price0, price1, volume;
  };
  // Every row sends 1234 and then a difference of 5, so the raw prices are 1234 and 1239. With two
  // decimals they are multiplied by ten, and with three they stay. Index volumes are divided by
  // 100 and cut, so 50 gives 0 and 250 gives 2.
  const Case cases[] = {
      {"000001", 0, 7, 12340, 12390, 7},     // two decimals: thousandths x 10
      {"510050", 1, 7, 1234, 1239, 7},       // three decimals as sent
      {"399001", 0, 50, 12340, 12390, 0},    // an index volume of half a lot is 0
      {"399001", 0, 250, 12340, 12390, 2},
  };
  for (const Case& c : cases) {
    Bytes b(2, 0);
    StoreU16(b.data(), 2);
    for (int i = 0; i < 2; ++i) {
      // The time goes low byte first: 0x3A, 0x02 is 0x023A, or 570, which is 09:30.
      b.push_back(0x3A);
      b.push_back(0x02);
      Packed(b, i == 0 ? 1234 : 5);
      Packed(b, c.v);
      // This packed number comes back in the field `third`, and the 1 pushed after it in `value`.
      // Both are checked on the second tick, so a misread length in the first one would show
      // there.
      Packed(b, 3);
      b.push_back(1);
      b.push_back(0);
    }
    SetAnswer(b);
    tick_record t[2];
    ASSERT_EQ(2, m_proto.ParseTicks(Stock(c.market, c.code), t, 2, 0)) << c.code;
    EXPECT_EQ(570, +t[0].time);
    EXPECT_EQ(c.price0, +t[0].price) << c.code;
    EXPECT_EQ(c.price1, +t[1].price) << c.code;
    EXPECT_EQ(+c.volume, +t[1].volume) << c.code << " " << c.v;
    EXPECT_EQ(3, +t[1].third);
    EXPECT_EQ(1, +t[1].value);
  }
}

TEST_F(SeriesReaderTest, DayBarsAreTheSimulatorsAndGoToThePageCache) {
  security_record* s = Stock(1, "600001");
  SetAnswer(Ask(Of(1324, s, {4, 0, 1, 0, 0, 0, 100, 0})));
  std::vector<bar_record> bars(100);
  ASSERT_EQ(100, m_proto.ParseBars(s, bars.data(), 4, 0, 100));
  const std::vector<SimBar> sim = m_model.DayBars(Sim(1, "600001"));
  for (int i = 0; i < 100; ++i) {
    // The answer holds the newest 100 bars, oldest first, so bar i matches the model's bar at size
    // - 100 + i.
    const SimBar& e = sim[sim.size() - 100 + (size_t)i];
    EXPECT_EQ(+e.date, +bars[(size_t)i].date);
    EXPECT_NEAR(e.close / 100.0, bars[(size_t)i].close, 1e-3);
    EXPECT_NEAR(e.high / 100.0, bars[(size_t)i].high, 1e-3);
    EXPECT_EQ(+e.volume, +bars[(size_t)i].volume);
  }
  EXPECT_EQ(kDate, +bars[99].date);   // today's bar so far
  std::vector<bar_record> cached(100);
  EXPECT_EQ(100, ReadPeriodCache(s, 1, cached.data(), 100, 4, 1));

  // A capacity below the count: only that many, nothing past it.
  std::vector<bar_record> few(11);
  // A marker just past the allowed ten bars. The array has eleven elements, so a write one too far
  // hits the marker and stays inside the vector.
  few[10].date = 0x7777;
  // The answer set at the start of the test is parsed a second time. It still holds 100 bars, so
  // the limit of 10 comes from the capacity alone.
  EXPECT_EQ(10, m_proto.ParseBars(s, few.data(), 4, -1, 10));
  EXPECT_EQ(0x7777, +few[10].date);
}

TEST_F(SeriesReaderTest, BarsOfEveryPeriodAreAnswered) {
  security_record* s = Stock(0, "000001");
  for (int period : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    // The request carries the period, a multiplier of 3 and a count of 50. The model is asked for
    // the same period and multiplier below.
    SetAnswer(Ask(Of(1324, s, {(unsigned char)period, 0, 3, 0, 0, 0, 50, 0})));
    std::vector<bar_record> bars(50);
    const int n = m_proto.ParseBars(s, bars.data(), period, -1, 50);
    const std::vector<SimBar> sim = m_model.Bars(Sim(0, "000001"), period, 3);
    // Long periods may have fewer than 50 bars in the model's history, so the expected count is
    // the smaller of the two. The newest bar is then found at n - 1 and not at 49.
    ASSERT_EQ(std::min<int>(50, (int)sim.size()), n) << period;
    EXPECT_EQ(sim.back().date, +bars[(size_t)n - 1].date) << period;
    EXPECT_NEAR(sim.back().close / 100.0, bars[(size_t)n - 1].close, 1e-3) << period;
  }
}

// Every reader on every cut of a simulator answer: whatever it returns stays
// within the capacity it was given, and nothing past it is written.
TEST_F(SeriesReaderTest, EveryReaderOnEveryCutStaysInsideItsCapacity) {
  security_record* s = Stock(0, "000001");
  security_record* index = Stock(0, "399001");
  g_Online = 1;
  std::memset(g_AnswerKeys, 0, sizeof g_AnswerKeys);
  // Smaller than the 100 ticks or 30 bars requested below, so that the capacity, and not the
  // length of the answer, is what stops those readers.
  constexpr int kCap = 7;
  constexpr unsigned char kGuard = 0xCD;
  // A name for failure messages, the request that yields the answer, and the call that parses it
  // into the raw buffer.
  struct Reader {
    const char* name;
    Bytes request;
    std::function<int(unsigned char* out)> read;   // returns a count to bound by kCap
  };
  const security_record* sec = s;
  // Readers that return a count hand it back to be checked against kCap. Some take the capacity in
  // a short and replace it with their count, so that short is returned. Calls whose result is not
  // a count bounded by kCap are multiplied by 0 or return 0, which leaves the guard bytes as their
  // check. The lambdas hold references to locals of this test and must not outlive it.
  const std::vector<Reader> readers = {
      {"trend", Of(1309, s, {1, 0, 0, 0}),
       [&](unsigned char* o) { quote_record q; return m_proto.ParseTrend(sec, (trend_point*)o, &q, kCap); }},
      {"history trend", [&] { Bytes b(13, 0); StoreU16(b.data(), 4020); StoreU32(b.data() + 2, (std::uint32_t)SimPastDates(kDate, 1)[0]); std::memcpy(b.data() + 7, "000001", 6); return b; }(),
       [&](unsigned char* o) { int v; return m_proto.ParseHistoryTrend(sec, (trend_point*)o, &v, 0, kCap); }},
      {"ticks", Of(1327, s, {0, 0, 100, 0}), [&](unsigned char* o) { return m_proto.ParseTicks(sec, (tick_record*)o, kCap, 0); }},
      {"index ticks", Of(1327, index, {0, 0, 100, 0}), [&](unsigned char* o) { return m_proto.ParseTicks(index, (tick_record*)o, kCap, 0); }},
      {"price levels", Of(1306, s, {}), [&](unsigned char* o) { return m_proto.ParsePriceVolume(sec, (price_level*)o, kCap); }},
      {"book", Of(4013, s, {0, 0, 20, 0}), [&](unsigned char* o) { return m_proto.ParseBidAskDetail(sec, (book_snapshot*)o, kCap); }},
      {"bars", Of(1324, s, {4, 0, 1, 0, 0, 0, 30, 0}), [&](unsigned char* o) { return m_proto.ParseBars(sec, (bar_record*)o, 4, -1, kCap); }},
      {"index bars", Of(1324, index, {4, 0, 1, 0, 0, 0, 30, 0}), [&](unsigned char* o) { return m_proto.ParseBars(index, (bar_record*)o, 4, -1, kCap); }},
      {"force", Of(1307, s, {}), [&](unsigned char* o) { m_proto.ParseBuySellForce(kCap, (trend_point*)o); return 0; }},
      {"ratio", Of(1308, index, {}), [&](unsigned char* o) { short c = kCap; m_proto.ParseVolumeRatio(index, &c, (float*)o); return (int)c; }},
      {"bid ask", Of(1380, s, {}), [&](unsigned char* o) { short c = kCap; m_proto.ParseTotalBidAsk(&c, (minute_flow_record*)o); return (int)c; }},
      {"flow", Of(1381, s, {}), [&](unsigned char* o) { short c = kCap; m_proto.ParseOrderFlow(&c, (minute_flow_record*)o); return (int)c; }},
      {"cause", Of(1392, s, {}), [&](unsigned char* o) { short c = kCap; m_proto.ParseBigOrderCause(&c, (minute_order_record*)o); return (int)c; }},
      {"active", Of(1393, s, {}), [&](unsigned char* o) { short c = kCap; m_proto.ParseActiveTrades(&c, (minute_order_record*)o); return (int)c; }},
      {"lhkp", Of(1394, s, {}), [&](unsigned char* o) { return m_proto.GetLhkpData((minute_order_record*)o) ? 0 : 0; }},
      {"auction", Of(1385, s, {0, 0, 0, 0, 0, 0, 0, 0}), [&](unsigned char* o) { short c = kCap; m_proto.ParseAuction(&c, (auction_record*)o); return (int)c; }},
      {"stats", Of(1322, s, {}), [&](unsigned char*) { return m_proto.ParseMarketStats(Stock(0, "000002")) * 0; }},
      {"ranking", Bytes{0xB5, 0x04, 0, 25}, [&](unsigned char* o) { return m_proto.ParseRanking((ranking_block*)o, 1) * 0; }},
      {"monitor", Bytes{0x63, 0x05, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0}, [&](unsigned char* o) { return m_proto.ParseMonitorEvents(o, kCap) ; }},
      {"extra records", [&] { Bytes b = {0x73, 0x05, 2, 0}; for (const char* c : {"000001", "000002"}) { b.push_back(0); b.insert(b.end(), c, c + 6); for (int i = 0; i < 4; ++i) b.push_back(0); } return b; }(),
       [&](unsigned char* o) { return m_proto.ParseL2Quotes(0, (short*)o, kCap); }},
      {"tick by tick", Of(1360, s, {0, 0, 0, 0, 0, 0}), [&](unsigned char*) { int v; return m_proto.ParseTickByTick(sec, &v) * 0; }},
      {"tick by tick more", Of(1361, s, {0, 0, 0, 0, 100, 0}),
       [&](unsigned char* o) { int v; return m_proto.ParseTickByTickMore(sec, (tick_by_tick_record*)o, kCap, &v); }},
      {"industry", Bytes{0x5D, 0x05, 1, 0, 0, 0, 0, 0}, [&](unsigned char* o) { float t; return m_proto.ParseIndustryRanking(&t, o, o + 120) * 0; }},
      {"online", Bytes{0xD3, 0x0F, 0, 0}, [&](unsigned char*) { online_count_answer a; return m_proto.ParseOnlineCount(&a) * 0; }},
      {"past ticks", [&] { Bytes b(18, 0); StoreU16(b.data(), 4021); StoreU32(b.data() + 2, (std::uint32_t)SimPastDates(kDate, 1)[0]); std::memcpy(b.data() + 8, "000001", 6); b[16] = 100; return b; }(),
       [&](unsigned char* o) { int v; return m_proto.ParseHistoryTicks(sec, (tick_record*)o, kCap, &v); }},
      {"past levels", [&] { Bytes b(14, 0); StoreU16(b.data(), 4024); StoreU32(b.data() + 2, (std::uint32_t)SimPastDates(kDate, 1)[0]); std::memcpy(b.data() + 8, "000001", 6); return b; }(),
       [&](unsigned char* o) { int v; return m_proto.ParsePriceVolumeOfDay(sec, (price_level*)o, kCap, &v); }},
      {"past book", [&] { Bytes b(18, 0); StoreU16(b.data(), 4023); StoreU32(b.data() + 2, (std::uint32_t)SimPastDates(kDate, 1)[0]); std::memcpy(b.data() + 8, "000001", 6); b[16] = 30; return b; }(),
       [&](unsigned char* o) { short v; return m_proto.ParseBidAskDetailOfDay(sec, (book_snapshot*)o, kCap, &v); }},
      {"monitor basic", Bytes{0xD7, 0x0F, 0, 0, 0, 0, 0xF4, 0x01, 0, 0, 0, 0, 0, 0}, [&](unsigned char* o) { int next; return m_proto.ParseMonitorEventsBasic(o, kCap, &next); }},
  };
  for (const Reader& r : readers) {
    const Bytes whole = Ask(r.request);
    ASSERT_FALSE(whole.empty()) << r.name;
    const size_t itemMax = 324;   // the largest item handed to a reader above
    // Room for seven of the largest items plus a guard zone: 324 * 7 + 256 = 2524 bytes, with the
    // guard starting at 2268.
    std::vector<unsigned char> out(itemMax * kCap + 256);
    // The upper bound is included, so the complete answer is tried too, and cut 0 gives the reader
    // an empty body.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      SetAnswer(Bytes(whole.begin(), whole.begin() + (long)cut));
      std::memset(out.data(), 0, out.size());
      // The guard is laid anew for every cut. Its value differs from the zeros in front of it, so
      // even a stray zero written there is noticed.
      std::memset(out.data() + itemMax * kCap, kGuard, out.size() - itemMax * kCap);
      const int n = r.read(out.data());
      ASSERT_LE(n, kCap) << r.name << " cut " << cut;
      for (size_t i = itemMax * kCap; i < out.size(); ++i) ASSERT_EQ(kGuard, out[i]) << r.name << " cut " << cut;
    }
  }
}

TEST_F(SeriesReaderTest, MonitorAuctionRankingAndTickByTickEdges) {
  // 150 events, a caller's maximum of 120: 100; the counting call gives 100 too.
  Bytes m(2 + 150 * 32, 1);
  StoreU16(m.data(), 150);
  SetAnswer(m);
  // An event takes 32 bytes. The buffer has room for 120, so the result of 100 is the reader's own
  // limit. The last call shows that a smaller maximum from the caller wins.
  std::vector<unsigned char> events(120 * 32);
  EXPECT_EQ(100, m_proto.ParseMonitorEvents(nullptr, 0));
  EXPECT_EQ(100, m_proto.ParseMonitorEvents(events.data(), 120));
  EXPECT_EQ(3, m_proto.ParseMonitorEvents(events.data(), 3));

  struct AuctionCase {
    int count, expect;
  };
  // The count travels as 16 bits, so -4 is sent as 0xFFFC and has to be read back as signed to
  // become 0. A count of zero or less still returns 1, with n set to 0.
  for (const AuctionCase c : {AuctionCase{150, 100}, AuctionCase{0, 0}, AuctionCase{-4, 0}, AuctionCase{12, 12}}) {
    // The body has room for 150 records whatever count it announces, so a shorter result comes
    // from the count or the limit and not from missing bytes.
    Bytes a(2 + 150 * 16, 9);
    StoreU16(a.data(), (std::uint16_t)c.count);
    SetAnswer(a);
    std::vector<auction_record> out(100);
    short n = 100;
    EXPECT_EQ(1, m_proto.ParseAuction(&n, out.data()));
    EXPECT_EQ(c.expect, n) << c.count;
  }

  // 25 entries a list: at most 20 kept, only known ones with a previous close.
  m_table->FindStock("000003", 0)->prev_close = 0;
  Bytes r;
  r.push_back(25);
  for (int list = 0; list < 9; ++list)
    for (int k = 0; k < 25; ++k) {
      char code[8];
      // Entry k is code 1 + k, except that k = 5 is unknown. With 000003 dropped too, the list
      // starts 1, 2, 4, 5, 7, which puts 000004 at index 2 and 000007 at index 4.
      std::snprintf(code, sizeof code, "%06d", k == 5 ? 999990 : 1 + k);
      r.push_back(0);
      r.insert(r.end(), code, code + 6);
      for (int i = 0; i < 8; ++i) r.push_back((unsigned char)(k + list));
    }
  SetAnswer(r);
  ranking_block blocks[9];
  ASSERT_EQ(1, m_proto.ParseRanking(blocks));
  EXPECT_EQ(20, +blocks[0].count);
  EXPECT_STREQ("000001", blocks[0].code[0]);
  EXPECT_STREQ("000004", blocks[0].code[2]);   // 000003 has no previous close
  EXPECT_STREQ("000007", blocks[0].code[4]);   // 999990 is unknown
  // The reader has to step over the entries it drops, and over those beyond the twentieth, or the
  // lists that follow would start at the wrong byte. The last list shows that it does.
  EXPECT_EQ(20, +blocks[8].count);

  Bytes t(6, 0);
  StoreU16(t.data(), 0xFFFF);   // count -1
  SetAnswer(t);
  tick_by_tick_record trades[4];
  int value = 0;
  EXPECT_EQ(0, m_proto.ParseTickByTickMore(Stock(0, "000001"), trades, 4, &value));
}

TEST_F(SeriesReaderTest, PopularityListsStopAtAnUnknownCode) {
  SetAnswer(Ask(Bytes{0xD3, 0x0F, 0, 0}));
  online_count_answer a;
  ASSERT_EQ(1, m_proto.ParseOnlineCount(&a));
  EXPECT_EQ(20, +a.counts[3]);
  EXPECT_STREQ("quote-sim", a.server);
  EXPECT_EQ("online", a.text);
  Bytes b = Ask(Bytes{0xD3, 0x0F, 0, 0});
  // The offset is 41 bytes of head, 880 for the first list, three items of 11 bytes and one byte
  // before the code: 41 + 880 + 33 + 1 = 955.
  std::memcpy(&b[41 + 880 + 3 * 11 + 1], "999990", 6);   // list 2, item 3
  SetAnswer(b);
  // `a` is reused from the first answer, so the 0 expected for the broken list cannot be left to
  // initialisation. The list before it keeps its 20 items although the call as a whole returns 0.
  EXPECT_EQ(0, m_proto.ParseOnlineCount(&a));
  EXPECT_EQ(20, +a.counts[0]);
  EXPECT_EQ(0, +a.counts[1]);
}

TEST_F(SeriesReaderTest, PastDayTrendGoesIntoTheZstFileOncePerDate) {
  security_record* s = Stock(1, "600002");
  const int date = SimPastDates(kDate, 3)[2];
  // This request has its own layout: code at 0, date at 2, a one-byte market at 6 and the six
  // digits at 7. Of() cannot build it, as it writes the market as 16 bits right after the code.
  Bytes req(13, 0);
  StoreU16(req.data(), 4020);
  StoreU32(req.data() + 2, (std::uint32_t)date);
  req[6] = 1;
  std::memcpy(req.data() + 7, "600002", 6);
  const Bytes answer = Ask(req);
  SetAnswer(answer);
  std::vector<trend_point> out(240);
  int value = 0;
  ASSERT_EQ(240, m_proto.ParseHistoryTrend(s, out.data(), &value, date));
  const SimTradingDay* day = m_model.PastDay(Sim(1, "600002"), date);
  ASSERT_NE(nullptr, day);
  EXPECT_EQ((int)std::lround(day->prevClose * 10.0), value);   // the previous close in thousandths
  EXPECT_NEAR(day->minutes[239].close / 100.0, out[239].price, 1e-4);
  EXPECT_EQ(899, +out[239].minute);
  const std::string file = g_PrivatePath + "zst_cache\\sh600002.zst";
  std::string first, second;
  ASSERT_TRUE(ReadWholeFile(file, &first));
  EXPECT_EQ(6508u, first.size());
  // The same answer is parsed again. If the reader added a block without first looking for the
  // date, the file would grow and the comparison below would fail.
  SetAnswer(answer);
  ASSERT_EQ(240, m_proto.ParseHistoryTrend(s, out.data(), &value, date));
  ASSERT_TRUE(ReadWholeFile(file, &second));
  EXPECT_EQ(first, second);   // that date is there already
  std::vector<trend_point> cached(240);
  ASSERT_EQ(1, ReadTrendCache(s, cached.data(), date, &value));
  EXPECT_EQ(0, std::memcmp(cached.data(), out.data(), (size_t)kTrendBlockSize));
}

// A history trend asked for the day still trading: its minutes so far.
TEST_F(SeriesReaderTest, TodaysHistoryTrendIsTheDaySoFar) {
  security_record* s = Stock(1, "600002");
  Bytes req(13, 0);
  StoreU16(req.data(), 4020);
  StoreU32(req.data() + 2, (std::uint32_t)kDate);
  req[6] = 1;
  std::memcpy(req.data() + 7, "600002", 6);
  SetAnswer(Ask(req));
  std::vector<trend_point> out(240);
  int value = 0;
  const int n = m_proto.ParseHistoryTrend(s, out.data(), &value, 0, 240);
  const int elapsed = m_model.Elapsed();
  // Also protects the n - 1 indexing at the end of the test, which needs at least one minute.
  ASSERT_GT(elapsed, 0);
  ASSERT_EQ(elapsed, n);
  const SimTradingDay& day = m_model.Today(Sim(1, "600002"));
  EXPECT_EQ((int)std::lround(day.prevClose * 10.0), value);
  EXPECT_NEAR(day.minutes[(size_t)n - 1].close / 100.0, out[(size_t)n - 1].price, 1e-4);
}

TEST_F(SeriesReaderTest, PastTicksPriceLevelsAndBookSnapshots) {
  security_record* s = Stock(0, "000003");
  const SimSecurity& sim = Sim(0, "000003");
  const int date = SimPastDates(kDate, 1)[0];
  const SimTradingDay* day = m_model.PastDay(sim, date);
  ASSERT_NE(nullptr, day);
  Bytes req = Of(4021, s, {0, 0, 0, 0, 0, 0, 50, 0});   // market and code at 6 in this one
  // Eight bytes move from 2 to 6, which makes room for the date. The two ranges overlap, so
  // memmove is required. The move covers the first four tail bytes, which are zeros, while the
  // count of 50 at byte 16 stays in place.
  std::memmove(req.data() + 6, req.data() + 2, 8);
  StoreU32(req.data() + 2, (std::uint32_t)date);
  SetAnswer(Ask(req));
  std::vector<tick_record> ticks(50);
  int value = 0;
  ASSERT_EQ(50, m_proto.ParseHistoryTicks(s, ticks.data(), 50, &value));
  // `value` receives the number of ticks in the whole day, not the 50 returned. Those 50 are the
  // newest, so the last one is the day's final trade.
  EXPECT_EQ((int)day->ticks.size(), value);
  EXPECT_EQ(day->ticks.back().price * 10, +ticks[49].price);
  EXPECT_EQ(0, +ticks[49].third);   // no third value but for funds

  SetAnswer(Ask(Of(1306, s, {})));
  std::vector<price_level> levels(300);
  const int n = m_proto.ParsePriceVolume(s, levels.data(), 300);
  ASSERT_GT(n, 1);
  std::int64_t volume = 0;
  for (int i = 0; i < n; ++i) {
    volume += levels[(size_t)i].volume;
    // The two values of a level split its volume, the levels run upward in price without repeats,
    // and together they add up to the volume of the day's quote.
    EXPECT_EQ(+levels[(size_t)i].volume, levels[(size_t)i].values[0] + levels[(size_t)i].values[1]);
    if (i) {
      EXPECT_GT(+levels[(size_t)i].price, +levels[(size_t)i - 1].price);
    }
  }
  EXPECT_EQ((std::int64_t)m_model.QuoteAtClock(sim).volume, volume);

  SetAnswer(Ask(Of(4013, s, {0, 0, 20, 0})));
  std::vector<book_snapshot> book(20);
  ASSERT_EQ(20, m_proto.ParseBidAskDetail(s, book.data(), 20));
  EXPECT_EQ(629, +book[19].time);   // the newest minute at 10:30
  EXPECT_NEAR(m_model.Today(sim).minutes[59].close / 100.0, book[19].price, 1e-4);
  EXPECT_LT(+book[19].bid_price[0], +book[19].ask_price[0]);
}

TEST_F(SeriesReaderTest, PremiumExtraRecordsAreStoredWithTheirArrival) {
  Bytes req = {0x6E, 0x05, 2, 0};
  for (const char* code : {"000001", "000009"}) {
    req.push_back(0);
    req.insert(req.end(), code, code + 6);
    for (int i = 0; i < 4; ++i) req.push_back(0);
  }
  SetAnswer(Ask(req));   // 1390, scrambled with its own key
  short numbers[4] = {-1, -1, -1, -1};
  // The capacity limits the numbers handed back, not the records stored. 000009 has no room in
  // `numbers`, yet its extra records are found in the table below.
  EXPECT_EQ(1, m_proto.ParseL2Quotes(1, numbers, 1));   // room for one number
  EXPECT_EQ(m_table->FindIndex("000001", 0), numbers[0]);
  EXPECT_EQ(-1, numbers[1]);
  extra_brief_record brief;
  extra_stat_record stat;
  ASSERT_EQ(1, m_table->GetExtraRecords(Stock(0, "000009"), &brief, &stat));
  // The stamp is in seconds since midnight: 630 * 60 = 37800.
  EXPECT_EQ((std::uint32_t)kClock * 60, brief.stamp);
}

TEST_F(SeriesReaderTest, CachedDaysAreServedWithoutAskingAndOnlyTodaysBarFollowsTheQuote) {
  security_record* s = Stock(0, "000004");
  std::vector<bar_record> days(3);
  for (int i = 0; i < 3; ++i) {
    // The dates run from 20251229 to 20251231 with closes of 5, 6 and 7, so a close of 7 below
    // means that the cached bar was returned unchanged.
    days[(size_t)i].date = 20251229 + i;
    days[(size_t)i].open = days[(size_t)i].high = days[(size_t)i].low = days[(size_t)i].close = 5.f + (float)i;
  }
  WritePeriodCache(s, 0, days.data(), 3, 4, 1);
  quote_record q{};
  // The zeros for last and low are deliberate: they force the fallbacks that the second request
  // checks.
  q.last = 0;
  q.prev_close = 7.5f;
  q.open = 7.f;
  q.high = 8.f;
  q.low = 0;
  q.volume = 12;
  m_table->SetQuote(0, s->position, &q);
  const int saved = g_ListDate;
  // g_ListDate decides whether the last cached bar counts as today's. It is a global, so the saved
  // value goes back at the end.
  g_ListDate = 20260105;   // the cached days end before today: as they are
  std::vector<bar_record> out(3);
  ASSERT_EQ(3, m_proto.ReqBars(s, 0, 3, 4, 1, out.data()));
  EXPECT_FLOAT_EQ(7.f, +out[2].close);
  g_ListDate = 20251231;   // the last cached day is today: from the quote
  ASSERT_EQ(3, m_proto.ReqBars(s, 0, 3, 4, 1, out.data()));
  EXPECT_FLOAT_EQ(7.5f, +out[2].close);   // no last price: the previous close
  EXPECT_FLOAT_EQ(7.5f, +out[2].low);     // no low: the close
  EXPECT_FLOAT_EQ(8.f, +out[2].high);
  EXPECT_EQ(1200, +out[2].volume);       // lots times the lot size
  g_ListDate = saved;
}

TEST_F(SeriesReaderTest, FundTrendCarriesTheSecondLine) {
  security_record* s = Stock(0, "000001");
  const Bytes answer = Ask(Of(1326, s, {0, 0, 0, 0}));   // the fund form of the trend
  std::vector<trend_point> out(240);
  // Decoding starts after the four bytes of head. `pos` is advanced by the decoder, and ending
  // exactly at the answer's size proves that each field was read at its right length.
  int pos = 4;
  ASSERT_EQ(60, DecodeTrendPoints(answer.data(), (int)answer.size(), out.data(), 60, &pos, 2, 0, 1));
  EXPECT_EQ((int)answer.size(), pos);
  const SimTradingDay& day = m_model.Today(Sim(0, "000001"));
  // The simulator's second line lies 50 above the average, in ten-thousandths: an average of
  // 101000 gives 101050, or 10.105.
  EXPECT_NEAR((day.minutes[30].average + 50) / 10000.0, out[30].fund_value, 1e-3);
  pos = 4;   // read without it, the same bytes go wrong after the first point
  DecodeTrendPoints(answer.data(), (int)answer.size(), out.data(), 60, &pos, 2, 0, 0);
  EXPECT_NE((int)answer.size(), pos);
}

}  // namespace
