// The signal engine: flags at their thresholds, the questions, a run over
// the fixture market with its planted pattern, and the cache by code (used
// within the hour, ignored after it, extended after a stop).
#include "formula/signal_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/screen_runner.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "formula/screen_data.h"
#include "data/gbbq_table.h"
#include "tests/data/hist_test_util.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// The record starts zeroed, so a finance field not set here counts as 0 in the flags. Earnings per
// share come out as profit / total x 12 / months: 500 / 10000 x 12 / 6 = 0.1.
security_record Sec(float floatShares, float total, float profit, float months) {
  security_record s{};
  std::memcpy(s.code, "600000", 6);
  s.market = 1;
  s.float_shares = floatShares;
  s.finance[0] = total;
  s.finance[26] = profit;
  s.report_months = months;
  return s;
}

// The engine's day bars are adjusted backward (后复权): the bars before a
// capital change keep their prices, the later ones are raised to their level.
TEST(SignalBars, AdjustedBackwardForCapitalChanges) {
  ScreenMarket market;
  const int k = 150;   // 600000
  const std::vector<bar_record>& raw = market.Bars(k);
  ASSERT_GT(raw.size(), 120u);
  // Ten bonus shares per ten double the share count, so bars from index 100 on must come out at
  // twice their raw price while bars 0 to 99 stay as they are.
  gbbq_record ev{};
  ev.market = 1;
  std::memcpy(ev.code, "600000", 6);
  ev.date = raw[100].date;
  ev.kind = 1;
  ev.v3 = 10;   // ten bonus shares per ten
  const std::string bytes = histtest::GbbqFileBytes({ev});
  // The event has to be on disk before the snapshot is taken and the bars are read through it.
  ASSERT_TRUE(WriteFileAtomic(g_PrivatePath + "hq_cache\\gbbq", bytes));
  CScreenSnapshot snap;
  snap.Take(market.Scope().data(), (int)market.Scope().size());
  const screen_security* ss = snap.Find(market.Scope()[(std::size_t)k]);
  ASSERT_NE(ss, nullptr);
  std::vector<bar_record> bars(raw.size());
  const int n = CCleverXgEngine::ReadSignalBars(snap, *ss, bars.data(), (int)bars.size());
  ASSERT_EQ(n, (int)raw.size());
  EXPECT_NEAR(bars[0].close, raw[0].close, 0.01);
  EXPECT_NEAR(bars[99].close, raw[99].close, 0.01);
  // The tolerance is 2% of the raw close, which is 1% of the doubled price.
  EXPECT_NEAR(bars[(std::size_t)n - 1].close, raw.back().close * 2, 0.02 * raw.back().close);
}

TEST(SignalFlags, ThresholdsAndQuestions) {
  // Both size limits are inclusive: 4500 is still small and 15000 still mid, while 15001 gets no
  // size flag. A security is new up to 120 days, so 121 days drops that flag.
  struct Case { float fl; int days; std::uint32_t want; } sizes[] = {
      {4500, 121, SIGNAL_SMALL}, {4500.5f, 121, SIGNAL_MID}, {15000, 120, SIGNAL_MID | SIGNAL_NEW}, {15001, 121, 0}};
  for (const Case& c : sizes) {
    const auto s = Sec(c.fl, 10000, 6000, 12);   // earnings 0.6: class 0
    // Without an engine or bars only the share, age and finance flags can appear, so the whole
    // word can be compared.
    EXPECT_EQ(CCleverXgEngine::ComputeFlags(nullptr, s, c.days, nullptr, 0), c.want) << c.fl;
  }
  // Annualised earnings per share of 0.6, 0.1, 0 and below; none without report months or shares.
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 10000, 6000, 12)), 0u);
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 10000, 500, 6)), SIGNAL_EARN_FAIR);
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 10000, 0, 12)), SIGNAL_EARN_WEAK);
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 10000, -1, 12)), SIGNAL_EARN_LOSS);
  // Zero report months or a total below one share leave nothing to divide by, and the class falls
  // back to fair even though the profit here is a loss.
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 10000, -1, 0)), SIGNAL_EARN_FAIR);
  EXPECT_EQ(CCleverXgEngine::EarningsClass(Sec(1, 0.5f, 6000, 12)), SIGNAL_EARN_FAIR);
  security_record rich = Sec(1, 100, 0, 12);
  rich.finance[15] = 2500;   // net assets x 0.1 / total = 2.5
  rich.finance[14] = 1500;
  rich.finance[27] = 499;
  const std::uint32_t f = CCleverXgEngine::ComputeFlags(nullptr, rich, 500, nullptr, 0);
  EXPECT_TRUE(f & SIGNAL_NET_ASSETS);
  EXPECT_TRUE(f & SIGNAL_RESERVE);
  EXPECT_FALSE(f & SIGNAL_UNDISTRIBUTED);
  EXPECT_EQ(CCleverXgEngine::TestFlags(214, f), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(215, f), 1);   // small cap too
  EXPECT_EQ(CCleverXgEngine::TestFlags(216, f), 0);
  EXPECT_EQ(CCleverXgEngine::TestFlags(201, SIGNAL_NEW | SIGNAL_SMALL), 1);
  // A large security carries neither size flag, so question 203 has to test for their absence: new
  // alone passes, new with mid fails.
  EXPECT_EQ(CCleverXgEngine::TestFlags(203, SIGNAL_NEW), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(203, SIGNAL_NEW | SIGNAL_MID), 0);
  EXPECT_EQ(CCleverXgEngine::TestFlags(208, SIGNAL_MID | SIGNAL_EARN_FAIR), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(212, SIGNAL_EARN_WEAK), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(213, SIGNAL_SMALL | SIGNAL_EARN_LOSS), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(305, 0x1000), 1);
  EXPECT_EQ(CCleverXgEngine::TestFlags(306, 0x1000), 0);
  // An unknown question number answers 0 even with all the low 16 bits set.
  EXPECT_EQ(CCleverXgEngine::TestFlags(999, 0xFFFF), 0);
}

TEST(SignalFlags, TechnicalSignalsNeedMoreThanThreeBars) {
  CalcInterface engine;
  const auto s = Sec(1, 10000, 6000, 12);
  std::vector<bar_record> bars(3);
  for (auto& b : bars) b.open = b.close = b.high = b.low = 10;
  // The mask keeps bits 8 to 13, the technical signals; size and earnings flags may still be set.
  // The 500 days are passed separately and do not make up for having just three bars.
  EXPECT_EQ(CCleverXgEngine::ComputeFlags(&engine, s, 500, bars.data(), 3) & 0x3F00u, 0u);
}

class SignalRunTest : public ::testing::Test {
protected:
  // The poll gets the number done and the total, and returning false asks the run to stop. Left
  // empty, the run goes to its end.
  int Run(CCleverXgEngine& e, int workers, std::function<bool(int, int)> poll = {}) {
    screen_run_options o;
    o.workers = workers;
    o.poll = std::move(poll);
    return e.Run(*g_CalcInterface, o);
  }
  std::string Cache() {
    std::string b;
    ReadWholeFile(CCleverXgEngine::CachePath(), &b);
    return b;
  }
  ScreenMarket market;
};

TEST_F(SignalRunTest, PatternsAndFlagsFromWorkersAndTheCache) {
  CCleverXgEngine a;
  ASSERT_EQ(Run(a, 1), 1);
  ASSERT_EQ(a.Count(), ScreenMarket::kSecurities);
  std::vector<std::int16_t> planted;
  // At least three, because other securities may show the pattern by chance; the planted ones are
  // looked up by name below.
  ASSERT_GE(a.FindByPattern(4, &planted), 3);
  for (int i : {10, 160, 275})
    EXPECT_NE(std::find(planted.begin(), planted.end(), market.Scope()[(std::size_t)i]), planted.end()) << i;
  std::vector<std::int16_t> small;
  a.FindByFlags(204, &small);
  // The same answers from 8 workers (the cache ignored).
  g_SignalCacheStale = 1;
  // With the stale mark set, this run computes everything itself. Otherwise it would read the
  // records the first run just wrote and the comparison would prove nothing about the workers.
  CCleverXgEngine b;
  ASSERT_EQ(Run(b, 8), 1);
  ASSERT_EQ(b.Count(), a.Count());
  for (int i = 0; i < a.Count(); ++i) {
    EXPECT_EQ(a.Item(i).pattern, b.Item(i).pattern) << i;
    EXPECT_EQ(a.Item(i).flags, b.Item(i).flags) << i;
  }
  // The run clears the mark, so later runs may use the cache again.
  EXPECT_EQ(g_SignalCacheStale, 0);
  // The cache: 9 bytes of head and one record per security.
  const std::string cache = Cache();
  ASSERT_EQ(cache.size(), 9u + 12u * (std::size_t)ScreenMarket::kSecurities);
  EXPECT_EQ((int)(std::uint8_t)cache[8], 1);
}

TEST_F(SignalRunTest, CacheRecordsAreTakenByCodeWithinTheHour) {
  CCleverXgEngine a;
  ASSERT_EQ(Run(a, 2), 1);
  // Reverse the records and mark the first security's: the next run takes
  // them by code, whatever their place.
  std::string cache = Cache();
  const std::size_t n = (cache.size() - 9) / 12;
  std::vector<signal_cache_record> recs(n);
  // The records are copied as raw bytes, so signal_cache_record must stay exactly 12 bytes, and
  // the 9-byte head must be skipped.
  std::memcpy(recs.data(), cache.data() + 9, n * 12);
  std::reverse(recs.begin(), recs.end());
  for (auto& r : recs)
    if (std::memcmp(r.code, a.Item(0).code, 6) == 0) r.pattern = 99;
  std::memcpy(cache.data() + 9, recs.data(), n * 12);
  // The first four bytes of the head hold the write time in seconds; 1800 seconds is inside the
  // hour.
  std::int32_t halfHourAgo = (std::int32_t)std::time(nullptr) - 1800;
  std::memcpy(cache.data(), &halfHourAgo, 4);
  WriteFileAtomic(CCleverXgEngine::CachePath(), cache);
  CCleverXgEngine b;
  // This poll refuses at once, so a result of 1 with every record in place means that nothing had
  // to be computed.
  ASSERT_EQ(Run(b, 2, [](int, int) { return false; }), 1);   // all cached: nothing to stop
  EXPECT_EQ(b.Item(0).pattern, 99);
  EXPECT_EQ(b.Item(1).flags, a.Item(1).flags);
  // Ninety minutes old: computed again and written anew.
  std::int32_t old = (std::int32_t)std::time(nullptr) - 5400;
  // The buffer still carries the 99 mark, so getting the first run's pattern back shows that the
  // 5400-second-old file was not used.
  std::memcpy(cache.data(), &old, 4);
  WriteFileAtomic(CCleverXgEngine::CachePath(), cache);
  CCleverXgEngine c;
  ASSERT_EQ(Run(c, 2), 1);
  EXPECT_EQ(c.Item(0).pattern, a.Item(0).pattern);
  std::int32_t written = 0;
  const std::string fresh = Cache();
  std::memcpy(&written, fresh.data(), 4);
  EXPECT_GT(written, old);
}

TEST_F(SignalRunTest, StoppedRunKeepsWhatItDidAndTheNextRunAddsTheRest) {
  CCleverXgEngine a;
  int polls = 0;
  // Stops at the third poll, or sooner once 40 securities are done.
  const int r = Run(a, 1, [&](int done, int) { return ++polls < 3 && done < 40; });
  const int done = a.Count();
  EXPECT_LT(done, ScreenMarket::kSecurities);
  // A stopped run still counts as a success if it finished at least one security; the cache then
  // holds just those records, or the bare 9-byte head if there were none.
  EXPECT_EQ(r, done > 0 ? 1 : 0);
  EXPECT_EQ(Cache().size(), 9u + 12u * (std::size_t)done);
  CCleverXgEngine b;
  ASSERT_EQ(Run(b, 2), 1);
  EXPECT_EQ(b.Count(), ScreenMarket::kSecurities);
  EXPECT_EQ(Cache().size(), 9u + 12u * (std::size_t)ScreenMarket::kSecurities);
  g_SignalCacheStale = 1;
  CCleverXgEngine c;
  ASSERT_EQ(Run(c, 2), 1);
  // b mixes records from the stopped run with its own, while c computed all of them afresh; both
  // must agree.
  for (int i = 0; i < c.Count(); ++i) EXPECT_EQ(b.Item(i).pattern, c.Item(i).pattern) << i;
}

}  // namespace
