// Capital changes: the enciphered file, adjustment forward and backward
// (bonus shares, cash dividends, splits, multi-day bars, minute bars),
// share capital on a date, related securities, profiles and the Hong Kong
// reference texts.
#include "data/gbbq_table.h"

#include <cstring>

#include "common/blowfish.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "data/history_options.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "tests/data/hist_test_util.h"

namespace {

using histtest::Bar;

// The arguments are market, code, date, event kind and four values, the first of which is read
// back as v1. For kind 1 the values act as cash per ten shares, rights price, bonus shares per ten
// and rights shares per ten. Kind 11 takes its split factor from the third value. Kind 5 holds two
// capital figures before the event, then the same two after it.
constexpr auto Ev = histtest::GbbqEvent;

// The record starts zeroed and strncpy pads with zeros, so a six-digit code ends cleanly and the
// fields not set here read 0.
security_record Sec(int market, const char* code) {
  security_record s{};
  std::strncpy(s.code, code, 8);
  s.market = (std::int8_t)market;
  return s;
}

// The adjustment settings are process-wide globals, so the fixture puts them in a known state
// before each test and clears the three switches afterwards.
class GbbqTest : public histtest::TempDirTest {
protected:
  void SetUp() override {
    TempDirTest::SetUp();
    g_ZuType = 0;
    g_PartZu = 0;
    g_VolZu = 0;
    // Both rates must be set before a table is loaded, because loading divides the dividends of B
    // shares by them.
    g_DollarRate = 7.8f;
    g_HongKongRate = 0.87f;
  }
  void TearDown() override {
    g_ZuType = g_PartZu = g_VolZu = 0;
    TempDirTest::TearDown();
  }
  // Writes hq_cache\gbbq as the server sends it (first 24 bytes enciphered).
  void WriteGbbq(const std::vector<gbbq_record>& recs, const std::string& extra = "") {
    // The extra text goes in plain after the finished file image, so it changes the length but not
    // the count or the records.
    WriteBytes(Path("hq_cache/gbbq"), histtest::GbbqFileBytes(recs) + extra);
  }
};

TEST_F(GbbqTest, FileLengthMustMatchTheCount) {
  std::vector<gbbq_record> recs = {Ev(1, "600000", 20200101, 1, 2.f, 0, 0, 0)};
  struct Case {
    const char* name;
    std::string extra;
    // Written over the first four bytes of the file, which hold the record count in plain form.
    int count;
    int expect;
  } cases[] = {{"exact", "", 1, 1}, {"one_byte_more", "x", 1, -1}, {"count_too_big", "", 2, -1},
               {"negative_count", "", -1, -1}};
  for (const Case& c : cases) {
    // The file is written anew for each case because the previous case left its own count in it.
    WriteGbbq(recs, c.extra);
    std::string b = ReadBytes(Path("hq_cache/gbbq"));
    std::memcpy(b.data(), &c.count, 4);
    WriteBytes(Path("hq_cache/gbbq"), b);
    CGbbqTable t(Root());
    EXPECT_EQ(t.Load(), c.expect) << c.name;
    // A second call must repeat the first answer: a good table does not count its records twice,
    // and a refused file stays refused.
    EXPECT_EQ(t.Load(), c.expect) << c.name;
  }
  // Two bytes are too few even for the four-byte count.
  WriteBytes(Path("hq_cache/gbbq"), "ab");
  CGbbqTable shortFile(Root());
  EXPECT_EQ(shortFile.Load(), -1);
  CGbbqTable missing(Root() + "none/");
  EXPECT_EQ(missing.Load(), -1);
  security_record s = Sec(1, "600000");
  std::vector<bar_record> bars = {Bar(20191231, 10.f)};
  // With no table loaded, an adjustment leaves the bars as they are, and the capital query below
  // hands back the caller's defaults, 5 and 6.
  missing.AdjustBars(&s, bars.data(), 0, 0, 1, 1, 4);
  EXPECT_EQ(bars[0].close, 10.f);
  float a = 0, b = 0;
  missing.GetShareCapital(&s, 20200101, &a, &b, 5.f, 6.f);
  EXPECT_EQ(a, 5.f);
  EXPECT_EQ(b, 6.f);
}

// With the fixture's rates, 7.8 / 7.8 gives 1.0 for 900901 and 0.87 / 0.87 gives 1.0 for 200002.
// The ordinary share 600000 keeps its 7.8.
TEST_F(GbbqTest, LoadDeciphersAndConvertsBShareDividends) {
  WriteGbbq({Ev(1, "900901", 20200601, 1, 7.8f, 0, 0, 0), Ev(0, "200002", 20200601, 1, 0.87f, 0, 0, 0),
             Ev(1, "600000", 20200601, 1, 7.8f, 0, 0, 0), Ev(1, "600000", 5, 1, 1.f, 0, 0, 0)});
  CGbbqTable t(Root());
  ASSERT_EQ(t.Load(), 4);
  EXPECT_FLOAT_EQ(t.Records()[0].v1, 1.0f);
  EXPECT_FLOAT_EQ(t.Records()[1].v1, 1.0f);
  EXPECT_FLOAT_EQ(t.Records()[2].v1, 7.8f);
  EXPECT_EQ(t.Records()[0].term, 0);
  security_record s = Sec(1, "600000");
  gbbq_record out[4];
  EXPECT_EQ(t.GetCapitalChanges(&s, out, 4, 0), 1);   // the record dated 5 is ignored
  security_record other = Sec(0, "600000");            // same code, other exchange
  EXPECT_EQ(t.GetCapitalChanges(&other, out, 4, 0), 0);
  security_record ds = Sec(31, "600000");              // extended markets match any exchange
  EXPECT_EQ(t.GetCapitalChanges(&ds, out, 4, 0), 1);
  g_ListDate = 20200101;
  // This query covers all securities: the three events of June 2020 lie after the list date, and
  // the record dated 5 does not count. The second argument caps the result, so room for two yields
  // two.
  EXPECT_EQ(t.GetRecentCapitalChanges(out, 4), 3);
  EXPECT_EQ(t.GetRecentCapitalChanges(out, 2), 2);
  g_ListDate = 0;
}

struct AdjustCase {
  const char* name;
  gbbq_record event;
  // 0 leaves prices alone, 1 adjusts forward and 2 backward. 3 and 4 are used below for the
  // forward and backward dividend cases.
  int mode;
  // The bar period, not the event kind: 4 goes with the day bars here, 5 with the weekly bars
  // further down.
  int kind;
  std::vector<float> closes;   // after adjustment, bars dated 20200101, 20200102, 20200103
};

class GbbqAdjustTest : public GbbqTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(GbbqAdjustTest, DayBars) {
  const AdjustCase& c = GetParam();
  WriteGbbq({c.event});
  CGbbqTable t(Root());
  ASSERT_EQ(t.Load(), 1);
  security_record s = Sec(1, "600000");
  std::vector<bar_record> bars = {Bar(20200101, 10.f), Bar(20200102, 10.f), Bar(20200103, 10.f)};
  // The arguments after the bars are the first index, the last index (inclusive) and the number of
  // bars, then mode and period.
  t.AdjustBars(&s, bars.data(), 0, 2, 3, c.mode, c.kind);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(bars[i].close, c.closes[i], 1e-4) << c.name << " bar " << i;
    EXPECT_NEAR(bars[i].open, c.closes[i], 1e-4) << c.name << " bar " << i;
  }
}

// Forward changes bars before the event date, backward those from that date on. Ten bonus shares
// per ten give 10 x 10 / 20 = 5, and a dividend of 2 per ten takes off 0.2. Two rights shares at 5
// per ten give (100 + 10) / 12, about 9.17. A bonus of -10 would make the divisor 10 - 10 = 0, so
// that event is skipped. Forward with the event on the first bar has no earlier bar to change, and
// backward leaves the bars alone when the event precedes them all.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbbqAdjustTest,
    ::testing::Values(
        AdjustCase{"bonus_forward_halves", Ev(1, "600000", 20200102, 1, 0, 0, 10, 0), 1, 4, {5.f, 10.f, 10.f}},
        AdjustCase{"bonus_backward_doubles", Ev(1, "600000", 20200102, 1, 0, 0, 10, 0), 2, 4, {10.f, 20.f, 20.f}},
        AdjustCase{"dividend_forward", Ev(1, "600000", 20200102, 1, 2.f, 0, 0, 0), 3, 4, {9.8f, 10.f, 10.f}},
        AdjustCase{"dividend_backward", Ev(1, "600000", 20200102, 1, 2.f, 0, 0, 0), 4, 4, {10.f, 10.2f, 10.2f}},
        AdjustCase{"rights_forward", Ev(1, "600000", 20200103, 1, 0, 5.f, 0, 2.f), 1, 4, {(100.f + 10.f) / 12.f, (100.f + 10.f) / 12.f, 10.f}},
        AdjustCase{"split_forward", Ev(1, "600000", 20200102, 11, 0, 0, 2.f, 0), 1, 4, {5.f, 10.f, 10.f}},
        AdjustCase{"split_backward", Ev(1, "600000", 20200102, 11, 0, 0, 2.f, 0), 2, 4, {10.f, 20.f, 20.f}},
        AdjustCase{"split_half_nothing", Ev(1, "600000", 20200102, 11, 0, 0, 0.5f, 0), 1, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"mode_zero_nothing", Ev(1, "600000", 20200102, 1, 0, 0, 10, 0), 0, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"capital_kind_no_price", Ev(1, "600000", 20200102, 2, 1, 1, 2, 2), 1, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"event_after_bars", Ev(1, "600000", 20200201, 1, 0, 0, 10, 0), 1, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"event_on_first_bar_forward", Ev(1, "600000", 20200101, 1, 0, 0, 10, 0), 1, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"event_before_bars_backward", Ev(1, "600000", 20191201, 1, 0, 0, 10, 0), 2, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"zero_divisor_ignored", Ev(1, "600000", 20200102, 1, 0, 0, -10.f, 0), 1, 4, {10.f, 10.f, 10.f}},
        AdjustCase{"other_security", Ev(1, "600001", 20200102, 1, 0, 0, 10, 0), 1, 4, {10.f, 10.f, 10.f}}),
    [](const ::testing::TestParamInfo<AdjustCase>& i) { return std::string(i.param.name); });

TEST_F(GbbqTest, VolumesFollowWhenAsked) {
  WriteGbbq({Ev(1, "600000", 20200102, 1, 0, 0, 10, 0)});
  // Load is not called here: the table reads its file when it is first needed.
  CGbbqTable t(Root());
  security_record s = Sec(1, "600000");
  g_VolZu = 1;
  std::vector<bar_record> bars = {Bar(20200101, 10.f, 1000, 10000.f), Bar(20200102, 5.f, 2000, 10000.f)};
  t.AdjustBars(&s, bars.data(), 0, 1, 2, 1, 4);
  EXPECT_EQ(bars[0].volume, 2000);
  EXPECT_EQ(bars[1].volume, 2000);
  // The first pass left both closes at 5, so the backward pass doubles bar 1 to 10.
  t.AdjustBars(&s, bars.data(), 0, 1, 2, 2, 4);   // back again: bar 1 on the event is not touched in volume
  EXPECT_EQ(bars[1].volume, 2000);
  EXPECT_FLOAT_EQ(bars[1].close, 10.f);
}

// With volumes adjusted too, a split moves the volumes against the prices
// (amount = price x volume is kept, the amount itself stays); a factor of 1
// or less is no split.
TEST_F(GbbqTest, SplitVolumesKeepTheAmount) {
  struct Case {
    float factor;
    // For a factor of 10, forward turns 10 x 1000 into 1 x 10000 before the event, and backward
    // turns it into 100 x 100 after it. Both products stay 10000.
    int mode;
    float close0, close2;   // bars dated 1 and 3 January, event on 2 January
    int vol0, vol2;
  } cases[] = {
      {2.f, 1, 5.f, 10.f, 2000, 1000},    {10.f, 1, 1.f, 10.f, 10000, 1000}, {0.5f, 1, 10.f, 10.f, 1000, 1000},
      {1.f, 1, 10.f, 10.f, 1000, 1000},   {2.f, 2, 10.f, 20.f, 1000, 500},   {10.f, 2, 10.f, 100.f, 1000, 100},
      {0.5f, 2, 10.f, 10.f, 1000, 1000},  {1.f, 2, 10.f, 10.f, 1000, 1000},
  };
  security_record s = Sec(1, "600000");
  g_VolZu = 1;
  for (const Case& c : cases) {
    WriteGbbq({Ev(1, "600000", 20200102, 11, 0, 0, c.factor, 0)});
    // Each case needs its own table so that the file just rewritten is the one read.
    CGbbqTable t(Root());
    ASSERT_EQ(t.Load(), 1);
    std::vector<bar_record> bars = {Bar(20200101, 10.f, 1000, 10000.f), Bar(20200102, 10.f, 1000, 10000.f),
                                    Bar(20200103, 10.f, 1000, 10000.f)};
    t.AdjustBars(&s, bars.data(), 0, 2, 3, c.mode, 4);
    const std::string what = "factor " + std::to_string(c.factor) + " mode " + std::to_string(c.mode);
    EXPECT_FLOAT_EQ(bars[0].close, c.close0) << what;
    EXPECT_FLOAT_EQ(bars[2].close, c.close2) << what;
    EXPECT_EQ(bars[0].volume, c.vol0) << what;
    EXPECT_EQ(bars[2].volume, c.vol2) << what;
    for (const bar_record& b : bars) EXPECT_FLOAT_EQ(b.amount, 10000.f) << what;
    // Minute bars of the same year take the same rule.
    g_ServerDate = 20200110;
    // Minute bars carry month and day only (101 is 1 January), so the year comes from
    // g_ServerDate, which must be set before the call.
    std::vector<bar_record> m = {histtest::MinBar(101, 600, 10.f, 1000), histtest::MinBar(102, 600, 10.f, 1000),
                                 histtest::MinBar(103, 600, 10.f, 1000)};
    t.AdjustMinuteBars(&s, m.data(), 0, 2, 3, c.mode, 0);
    g_ServerDate = 0;
    EXPECT_EQ(m[0].volume, c.vol0) << what << " minutes";
    EXPECT_EQ(m[2].volume, c.vol2) << what << " minutes";
    for (const bar_record& b : m) EXPECT_FLOAT_EQ(b.amount, 10000.f) << what << " minutes";
  }
  // A bonus issue keeps its own formula: 10 for 10 doubles the earlier volume.
  WriteGbbq({Ev(1, "600000", 20200102, 1, 0, 0, 10, 0)});
  CGbbqTable bonus(Root());
  std::vector<bar_record> b = {Bar(20200101, 10.f, 1000, 10000.f), Bar(20200102, 5.f, 2000, 10000.f)};
  bonus.AdjustBars(&s, b.data(), 0, 1, 2, 1, 4);
  EXPECT_EQ(b[0].volume, 2000);
}

TEST_F(GbbqTest, PartialAdjustmentIgnoresEventsOnTheOtherSide) {
  WriteGbbq({Ev(1, "600000", 20200102, 1, 0, 0, 10, 0), Ev(1, "600000", 20200104, 1, 0, 0, 10, 0)});
  CGbbqTable t(Root());
  security_record s = Sec(1, "600000");
  // Type 3 limits the adjustment by the date in g_PartZu. Without the limit both events would
  // count: forward the first bar would drop from 40 to 10, and backward the last would rise from
  // 10 to 40.
  g_ZuType = 3;
  g_PartZu = 20200103;
  std::vector<bar_record> f = {Bar(20200101, 40.f), Bar(20200103, 40.f), Bar(20200105, 40.f)};
  t.AdjustBars(&s, f.data(), 0, 2, 3, 1, 4);
  EXPECT_EQ(f[0].close, 20.f);   // only the event before the date
  EXPECT_EQ(f[1].close, 40.f);
  std::vector<bar_record> b = {Bar(20200101, 10.f), Bar(20200103, 10.f), Bar(20200105, 10.f)};
  t.AdjustBars(&s, b.data(), 0, 2, 3, 2, 4);
  EXPECT_EQ(b[1].close, 10.f);   // only the event after the date
  EXPECT_EQ(b[2].close, 20.f);
}

TEST_F(GbbqTest, MultiDayEventBarIsBlended) {
  WriteGbbq({Ev(1, "600000", 20200108, 1, 0, 0, 10, 0)});
  CGbbqTable t(Root());
  security_record s = Sec(1, "600000");
  // Weeks ending 3, 10 and 17 January; the event falls inside the second.
  std::vector<bar_record> w = {Bar(20200103, 20.f, 22.f, 18.f, 20.f, 1, 1), Bar(20200110, 20.f, 21.f, 9.f, 10.f, 1, 1),
                               Bar(20200117, 10.f, 11.f, 9.f, 10.f, 1, 1)};
  t.AdjustBars(&s, w.data(), 0, 2, 3, 1, 5);
  EXPECT_FLOAT_EQ(w[0].close, 10.f);
  // The event week mixes prices from before and after the event, so its open, high and low are
  // rebuilt from the adjusted weeks on either side, weighted 0.382 and 0.618. High and low are
  // then widened if needed to take in 10, the bar's close. Both neighbours agree after adjustment,
  // so the sums are 10, 11 and 9.
  EXPECT_FLOAT_EQ(w[1].open, 0.382f * 10.f + 0.618f * 10.f);
  EXPECT_FLOAT_EQ(w[1].high, std::max(0.382f * 11.f + 0.618f * 11.f, 10.f));
  EXPECT_FLOAT_EQ(w[1].low, std::min(0.382f * 9.f + 0.618f * 9.f, 10.f));
  EXPECT_FLOAT_EQ(w[1].close, 10.f);
  // The event in the last bar: its open and high come forward unless that
  // falls 10% below the previous close.
  std::vector<bar_record> l = {Bar(20200103, 20.f, 22.f, 18.f, 20.f, 1, 1), Bar(20200110, 20.f, 21.f, 9.f, 10.f, 1, 1)};
  t.AdjustBars(&s, l.data(), 0, 1, 2, 1, 5);
  // Half of 20 is 10 and half of 21 is 10.5. Both lie above 9, which is 10% below the previous
  // close of 10 after its own adjustment, so they are taken.
  EXPECT_FLOAT_EQ(l[1].open, 10.f);
  EXPECT_FLOAT_EQ(l[1].high, 10.5f);
  // Backward: the event bar is blended from its (adjusted) neighbours.
  std::vector<bar_record> b = {Bar(20200103, 20.f), Bar(20200110, 15.f), Bar(20200117, 10.f)};
  t.AdjustBars(&s, b.data(), 0, 2, 3, 2, 5);
  EXPECT_FLOAT_EQ(b[2].close, 20.f);
  // Simply doubling the event bar would give 30; blending gives 20, because the first week stays
  // at 20 and the third has become 20.
  EXPECT_FLOAT_EQ(b[1].close, 0.382f * 20.f + 0.618f * 20.f);
}

TEST_F(GbbqTest, MinuteBarsUseEventsOfTheirYear) {
  g_ServerDate = 20240110;
  WriteGbbq({Ev(1, "600000", 20240105, 1, 0, 0, 10, 0), Ev(1, "600000", 20231228, 1, 0, 0, 10, 0)});
  CGbbqTable t(Root());
  security_record s = Sec(1, "600000");
  std::vector<bar_record> m = {histtest::MinBar(1227, 600, 40.f), histtest::MinBar(1228, 600, 20.f),
                               histtest::MinBar(104, 600, 20.f), histtest::MinBar(105, 600, 10.f)};
  // The last argument counts years back from the server date, and the range marks that year's
  // bars. Bars ahead of the range are scaled too: m[0], from December, drops from 40 to 20
  // although the range starts at 2.
  t.AdjustMinuteBars(&s, m.data(), 2, 3, 4, 1, 0);   // this year's event: bars before 5 January
  EXPECT_EQ(m[0].close, 20.f);
  EXPECT_EQ(m[2].close, 10.f);
  EXPECT_EQ(m[3].close, 10.f);
  // Only m[0] lies before 28 December, so it is halved again to 10. m[1] is on the event day and
  // keeps the 10 it got from the first call.
  t.AdjustMinuteBars(&s, m.data(), 0, 1, 4, 1, 1);   // last year's event: bars before 28 December
  EXPECT_EQ(m[0].close, 10.f);
  EXPECT_EQ(m[1].close, 10.f);
  g_ServerDate = 0;
}

TEST_F(GbbqTest, ShareCapitalOnADate) {
  WriteGbbq({Ev(1, "600000", 20200101, 5, 100, 50, 200, 100), Ev(1, "600000", 20200301, 1, 1, 0, 0, 0),
             Ev(1, "600000", 20200601, 5, 200, 100, 300, 150), Ev(1, "600001", 20200101, 5, 9, 9, 9, 9)});
  CGbbqTable t(Root());
  security_record s = Sec(1, "600000");
  struct Case {
    int date;
    float first, second;
  } cases[] = {{20191231, 100, 50}, {20200101, 200, 100}, {20200401, 200, 100}, {20200601, 300, 150}, {20300101, 300, 150}};
  for (const Case& c : cases) {
    float a = 0, b = 0;
    t.GetShareCapital(&s, c.date, &a, &b, -7, -8);
    EXPECT_EQ(a, c.first) << c.date;
    EXPECT_EQ(b, c.second) << c.date;
  }
  // The defaults are returned only because this code has no capital event at all.
  security_record none = Sec(1, "600002");
  float a = 0, b = 0;
  t.GetShareCapital(&none, 20200101, &a, &b, -7, -8);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(b, -8);

  int dates[5] = {20191201, 20200101, 20200301, 20200601, 20200701};
  float f1[5], f2[5];
  // Each date in the series gets the same answer as a single query would; the dates are given in
  // ascending order.
  t.GetCapitalSeries(&s, dates, f1, f2, 5, -1, -1);
  EXPECT_EQ(std::vector<float>(f1, f1 + 5), (std::vector<float>{100, 200, 200, 300, 300}));
  EXPECT_EQ(std::vector<float>(f2, f2 + 5), (std::vector<float>{50, 100, 100, 150, 150}));
  t.GetCapitalSeries(&none, dates, f1, f2, 5, 7, 8);
  EXPECT_EQ(f1[4], 7);
  EXPECT_EQ(f2[0], 8);
}

TEST_F(GbbqTest, RelatedStocksAndProfiles) {
  auto rel = [](int market, const char* code) {
    relation_record r{};
    r.market = (std::int16_t)market;
    // Codes are padded with spaces in the file, and the table must trim them for the string
    // comparisons below to hold.
    std::memset(r.code, ' ', sizeof r.code);
    std::memcpy(r.code, code, std::strlen(code));
    return r;
  };
  // The file holds a 16-bit group count, one 16-bit size per group, then the records of all groups
  // in a row. Here records 0-1, 2-4 and 5 form the three groups.
  std::vector<std::int16_t> sizes = {2, 3, 1};
  std::vector<relation_record> recs = {rel(1, "600000"), rel(0, "000001"), rel(1, "580001"), rel(7, "600000-"),
                                       rel(1, "600004"), rel(0, "600000")};
  std::int16_t g = 3;
  std::string b((const char*)&g, 2);
  b.append((const char*)sizes.data(), 6);
  b.append((const char*)recs.data(), recs.size() * sizeof(relation_record));
  WriteBytes(Path("hq_cache/relation.dat"), b);
  {
    CGbbqTable t(Root());
    security_record s = Sec(1, "600000");
    relation_record out[10];
    // The third group does not match, since its 600000 belongs to market 0.
    EXPECT_EQ(t.GetRelatedStocks(&s, out, 10), 5);   // groups 1 and 2 ("600000-" cleans to "600000", any market)
    EXPECT_STREQ(out[1].code, "000001");
    EXPECT_STREQ(out[3].code, "600000");
    // A group is taken whole or not at all: 2 + 3 = 5 is not below the limit of 5, so only the
    // first group is returned.
    EXPECT_EQ(t.GetRelatedStocks(&s, out, 5), 2);    // the second group would reach max
  }
  // One byte short of what the sizes call for, and the whole file is refused.
  WriteBytes(Path("hq_cache/relation.dat"), b.substr(0, b.size() - 1));
  {
    CGbbqTable t(Root());
    security_record s = Sec(1, "600000");
    relation_record out[10];
    EXPECT_EQ(t.GetRelatedStocks(&s, out, 10), 0);
  }

  // Two records of 64 bytes, each with the market in byte 0 and the code from byte 1. The filler
  // has no zeros, so the terminators checked below must come from loading.
  std::string profiles(128, 'P');
  profiles[0] = 1;
  std::memcpy(&profiles[1], "600000 ", 7);
  profiles[64] = 0;
  std::memcpy(&profiles[65], "600000 ", 7);
  WriteBytes(Path("hq_cache/profile.dat"), profiles);
  {
    CGbbqTable t(Root());
    char* all = nullptr;
    ASSERT_EQ(t.GetProfiles(&all), 2);
    EXPECT_STREQ(all + 1, "600000");
    EXPECT_EQ(all[16], 0);
    EXPECT_EQ(all[63], 0);
    security_record s = Sec(1, "600000");
    char out[128];
    // Both records carry the same code, and the market byte leaves only the first.
    EXPECT_EQ(t.FindProfile(&s, out, 2), 1);
  }
  // 129 bytes is not a multiple of 64, which is an error (-1) rather than two records and a
  // remainder.
  WriteBytes(Path("hq_cache/profile.dat"), profiles + "x");
  CGbbqTable bad(Root());
  char* none = nullptr;
  EXPECT_EQ(bad.GetProfiles(&none), -1);
}

// Lives at file scope because the loader writes its values straight into the record that FindHk
// returns.
security_record g_hkStock;
security_record* FindHk(int market, const char* code) {
  // Null for any other code, such as the 09999 line in the text below, which must be passed over.
  return market == g_hkStock.market && std::strcmp(code, g_hkStock.code) == 0 ? &g_hkStock : nullptr;
}

TEST_F(GbbqTest, HongKongReferenceTexts) {
  g_DsMarkets[0] = ds_market_record{};
  g_DsMarkets[0].market_id = 31;
  std::strcpy(g_DsMarkets[0].short_name, "KH");
  std::strcpy(g_DsMarkets[0].long_name, "HK");
  g_DsMarketCount = 1;
  g_hkStock = Sec(31, "00700");
  // The lookup has to be in place before loading, since the loader reaches the stock through it.
  CodeRuleData().findDsStock = &FindHk;
  std::string text = "00700|12345||3.5|250|50|6|7|8\r\n09999|1|2\r\n";
  // The 42 characters are rounded up to 48 and a further block makes 56, because the cipher works
  // on blocks of 8 bytes.
  text.resize((text.size() + 7) / 8 * 8 + 8, '\0');   // whole blocks, one spare
  CBlowfish bf("GUARDS19641127_PLMQZ", 20);
  bf.Encrypt(text.data(), (unsigned)text.size());
  // The plain Z makes the length 57, so the reader has to decipher whole blocks only and leave the
  // odd byte.
  WriteBytes(Path("hq_cache/hkcwdata.dat"), text + "Z");
  CGbbqTable t(Root());
  t.LoadHkReferenceData();
  float f;
  std::int32_t i;
  std::memcpy(&f, (char*)&g_hkStock + 112, 4);
  // The field 12345 is stored as a ten-thousandth of its value.
  EXPECT_FLOAT_EQ(f, 1.2345f);
  std::memcpy(&i, (char*)&g_hkStock + 84, 4);
  EXPECT_EQ(i, 0);   // the empty field reads 0
  std::memcpy(&f, (char*)&g_hkStock + 204, 4);
  EXPECT_FLOAT_EQ(f, 2.5f);
  std::memcpy(&f, (char*)&g_hkStock + 196, 4);
  EXPECT_FLOAT_EQ(f, 8.f);
  // The hook and the market count are process-wide, so they are cleared here for the tests that
  // follow.
  CodeRuleData().findDsStock = nullptr;
  g_DsMarketCount = 0;
}

}  // namespace
