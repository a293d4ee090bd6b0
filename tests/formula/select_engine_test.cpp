// Comprehensive screening over the 300-security fixture market: formula
// conditions, data items, rankings, patterns, AND and OR, past dates, the
// scheme archive, and the same answers from 1, 2 and 8 workers.
#include "formula/select_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/condition_scheme.h"
#include "formula/screen_runner.h"
#include "platform/core/gbk.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Checks the screening engine by working out each expected answer a second way, from the fixture's
// own bars and share counts. Small builders turn a formula, data item or pattern into a condition;
// the test class runs the engine over the market's scope and compares whole lists, so order counts
// as well as membership. Formula conditions need a living ScreenMarket, because their numbers are
// looked up through g_CalcInterface. The last tests need no market: they cover the combination
// table, the condition list and the scheme archive.
double Ma(const std::vector<bar_record>& b, int k, int n) {
  double s = 0;
  // The window is bars k - n + 1 to k, so k must be at least n - 1.
  for (int i = k - n + 1; i <= k; ++i) s += b[(std::size_t)i].close;
  return s / n;
}
// Equal averages on the bar before count as not yet above, so moving from equal to above is a
// cross. Looking back one bar with a window of 10 needs k >= 10.
bool CrossAt(const std::vector<bar_record>& b, int k) {
  return Ma(b, k, 5) > Ma(b, k, 10) && !(Ma(b, k - 1, 5) > Ma(b, k - 1, 10));
}

long Formula(int group, const char* utf8) { return g_CalcInterface->GetIndexNo(group, Utf8ToGbk(utf8).c_str()); }

xg_condition FormulaCondition(int kind, const char* name, int date) {
  xg_condition c;
  c.kind = kind;
  // The group to search follows from the kind: 1 for condition formulas, 3 for K-line formulas and
  // 0 for the rest.
  c.index = (int)Formula(kind == XG_CONDITION ? 1 : kind == XG_KLINE ? 3 : 0, name);
  c.op = -1;
  c.left = {1, 0, 0};
  c.date = date;
  // The text carries a fixed date whatever the date argument is; tests that choose a past day do
  // it through c.date.
  c.text = "24-01-05 " + std::string(name);
  return c;
}

xg_condition ItemCondition(int item, int op, float value, int date) {
  xg_condition c;
  c.kind = XG_DATA_ITEM;
  c.index = item;
  c.op = (std::int16_t)op;
  c.left = {2, 0, 0};
  c.right.push_back(XgConstant(value));
  c.date = date;
  c.text = "24-01-05 item" + std::to_string(item);
  return c;
}

xg_condition PatternCondition(int code, int date) {
  xg_condition c;
  c.kind = XG_PATTERN;
  c.index = code;
  c.op = -1;
  c.left = {3, 0, 0};
  c.date = date;
  c.text = "24-01-05 pattern";
  return c;
}

// Each test gets its own object and so a fresh market of 200 bars.
class SelectEngineTest : public ::testing::Test {
protected:
  std::vector<std::int16_t> Run(CXgEngine& e, int workers = 2) {
    std::vector<std::int16_t> out;
    screen_run_options o;
    o.workers = workers;
    // Run answers 1 for a run that reached its end; StoppedRunGivesNothing below expects 0 when
    // the poll stops it.
    EXPECT_EQ(e.Run(*g_CalcInterface, market.Scope().data(), (int)market.Scope().size(), &out, o), 1);
    return out;
  }
  // The list comes out in fixture order, which fits plain conditions. Rankings order their result
  // by value, so the tests for them build the wanted list by hand.
  std::vector<std::int16_t> Expect(const std::function<bool(int)>& pick) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < ScreenMarket::kSecurities; ++i)
      if (pick(i)) v.push_back(market.Scope()[(std::size_t)i]);
    return v;
  }
  int Last() const { return market.Dates().back(); }
  ScreenMarket market;
};

TEST_F(SelectEngineTest, ConditionFormulaOnTheNewestBar) {
  CXgEngine e;
  e.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", Last()));
  const auto expected = Expect([&](int i) { return CrossAt(market.Bars(i), (int)market.Bars(i).size() - 1); });
  // Without this check, two empty lists would agree and the test would prove nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Run(e), expected);
}

TEST_F(SelectEngineTest, ConditionOnAPastDateAndAHoliday) {
  // Bar 150 of 200 leaves 49 later bars, which must not affect the answer.
  const int k = 150;
  const auto expected = Expect([&](int i) { return CrossAt(market.Bars(i), k); });
  ASSERT_FALSE(expected.empty());
  CXgEngine e;
  e.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", market.Dates()[k]));
  EXPECT_EQ(Run(e), expected);
  // A Saturday after bar k is decided on bar k (a Friday or earlier).
  CXgEngine h;
  // The date moves on by one only if the next bar's date number is more than 1 higher. A bar on
  // 20240105 followed by one on 20240108 gives a gap of 3 and the date 20240106; a gap of 1 keeps
  // the bar's own date.
  h.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", market.Dates()[k] + (market.Dates()[k + 1] - market.Dates()[k] > 1 ? 1 : 0)));
  EXPECT_EQ(Run(h), expected);
}

TEST_F(SelectEngineTest, IndicatorLinesCrossing) {
  // MA's lines 0 (MA5) and 1 (MA10): "上穿" is the same cross.
  xg_condition c;
  c.kind = XG_INDICATOR;
  c.index = (int)Formula(0, "MA");
  c.op = XG_CROSS_UP;
  // The second number of an operand picks the line: 0 here on the left, 1 on the right.
  c.left = {1, 0, 0};
  c.right.push_back({1, 1, 0});
  c.date = Last();
  c.text = "24-01-05 MA";
  CXgEngine e;
  e.AddCondition(c);
  EXPECT_EQ(Run(e), Expect([&](int i) { return CrossAt(market.Bars(i), (int)market.Bars(i).size() - 1); }));
}

TEST_F(SelectEngineTest, DataItemsAndPastPrices) {
  CXgEngine e;
  // Shares are 1000 + 100 * i, so i = 140 has exactly 15000 and must stay out; 141 to 299 pass.
  e.AddCondition(ItemCondition(1, XG_GREATER, 15000.f, Last()));
  EXPECT_EQ(Run(e), Expect([](int i) { return ScreenMarket::FloatShares(i) > 15000.f; }));
  // The close of a past bar.
  const int k = 120;
  CXgEngine p;
  // The threshold 10.5 is exact in a float, so a close of 1050 cents equals it and does not pass.
  p.AddCondition(ItemCondition(40, XG_GREATER, 10.5f, market.Dates()[k]));
  EXPECT_EQ(Run(p), Expect([&](int i) { return market.Bars(i)[(std::size_t)k].close > 10.5f; }));
}

TEST_F(SelectEngineTest, AnnualisedEarningsWithoutReportMonthsAreMissing) {
  // 市盈(动) below 1000: never true for a security whose report covers no months.
  CXgEngine e;
  e.AddCondition(ItemCondition(49, XG_LESS, 1000.f, Last()));
  const auto got = Run(e);
  for (int i = 0; i < ScreenMarket::kSecurities; ++i) {
    const bool in = std::find(got.begin(), got.end(), market.Scope()[(std::size_t)i]) != got.end();
    // These securities have i % 10 == 7 and so a positive profit of 4000; the missing report
    // months alone must keep them out. Securities with a loss or no profit are not checked either
    // way.
    if (i % 50 == 7) {
      EXPECT_FALSE(in) << i;
    } else if (i % 10 > 3) {
      EXPECT_TRUE(in) << i;   // positive earnings
    }
  }
}

TEST_F(SelectEngineTest, RankingTopBottomAndIs) {
  CXgEngine e;
  e.AddCondition(ItemCondition(1, XG_RANK_TOP, 10.f, Last()));
  // Ranking conditions are registered after they have been added and before the run.
  e.RegisterRankConditions();
  std::vector<std::int16_t> top;
  // Shares grow with i, so the top ten are 299 down to 290, largest first. The bottom ranking
  // below starts from the smallest instead.
  for (int i = 299; i >= 290; --i) top.push_back(market.Scope()[(std::size_t)i]);
  EXPECT_EQ(Run(e), top);
  CXgEngine b;
  b.AddCondition(ItemCondition(1, XG_RANK_BOTTOM, 3.f, Last()));
  b.RegisterRankConditions();
  EXPECT_EQ(Run(b), (std::vector<std::int16_t>{market.Scope()[0], market.Scope()[1], market.Scope()[2]}));
  CXgEngine r;
  r.AddCondition(ItemCondition(1, XG_RANK_IS, 0.f, Last()));   // 0 selects the largest
  r.RegisterRankConditions();
  EXPECT_EQ(Run(r), (std::vector<std::int16_t>{market.Scope()[299]}));
}

TEST_F(SelectEngineTest, AndOrWithRanking) {
  const int n = (int)market.Bars(0).size() - 1;
  auto cross = [&](int i) { return CrossAt(market.Bars(i), n); };
  CXgEngine a;
  a.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", Last()));
  a.AddCondition(ItemCondition(1, XG_GREATER, 15000.f, Last()));
  EXPECT_EQ(Run(a), Expect([&](int i) { return cross(i) && ScreenMarket::FloatShares(i) > 15000.f; }));
  CXgEngine o;
  // Mode 1 joins the conditions with OR; an engine left at its default, like the one above, uses
  // AND.
  o.SetCombineMode(1);
  o.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", Last()));
  // Only i = 281 to 299 have more than 29000 shares, so any other security in the result must come
  // from the cross.
  o.AddCondition(ItemCondition(1, XG_GREATER, 29000.f, Last()));
  EXPECT_EQ(Run(o), Expect([&](int i) { return cross(i) || ScreenMarket::FloatShares(i) > 29000.f; }));
  // A plain condition AND a ranking: the ranked ones that also pass, largest first.
  CXgEngine r;
  // More than 1500 shares starts at i = 6, and the bottom ten are 0 to 9, so 6, 7, 8, 9 remain.
  // The ranking covers all securities, not just those that pass: ranking the passing ones alone
  // would give 6 to 15.
  r.AddCondition(ItemCondition(1, XG_GREATER, 1500.f, Last()));
  r.AddCondition(ItemCondition(1, XG_RANK_BOTTOM, 10.f, Last()));
  r.RegisterRankConditions();
  std::vector<std::int16_t> want;
  for (int i = 0; i < 10; ++i)
    if (ScreenMarket::FloatShares(i) > 1500.f) want.push_back(market.Scope()[(std::size_t)i]);
  EXPECT_EQ(Run(r), want);
  // Plain conditions that no security passes leave the result empty in
  // either mode: nothing is ranked.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CXgEngine none;
    none.SetCombineMode(mode);
    // The largest share count is 30900, so no security passes this one.
    none.AddCondition(ItemCondition(1, XG_GREATER, 1e9f, Last()));
    none.AddCondition(ItemCondition(1, XG_RANK_TOP, 10.f, Last()));
    none.RegisterRankConditions();
    EXPECT_TRUE(Run(none).empty());
  }
}

TEST_F(SelectEngineTest, PatternConditionLeavesTheFormulaDataAlone) {
  CXgEngine p;
  p.AddCondition(PatternCondition(0, Last()));   // 低档多条并列阳线
  EXPECT_EQ(Run(p), Expect([](int i) { return ScreenMarket::HasLowParallelRise(i); }));
  // A pattern first, then a formula of the same security: the formula still
  // computes on the security's own bars in the range, not on the pattern's input.
  CXgEngine o;
  // With OR the formula's answer still shows for securities without the pattern, so a formula
  // computed on the wrong bars would change the list.
  o.SetCombineMode(1);
  o.AddCondition(PatternCondition(0, Last()));
  o.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", Last()));
  const int n = (int)market.Bars(0).size() - 1;
  EXPECT_EQ(Run(o), Expect([&](int i) { return ScreenMarket::HasLowParallelRise(i) || CrossAt(market.Bars(i), n); }));
}

TEST_F(SelectEngineTest, WorkersGiveTheSingleThreadedAnswer) {
  // The mix of a formula, a pattern, a ranking and a past price level uses three different dates,
  // so each worker has to switch data between conditions.
  CXgEngine e;
  e.SetCombineMode(1);
  e.AddCondition(FormulaCondition(XG_CONDITION, "MA金叉", Last()));
  e.AddCondition(PatternCondition(0, Last()));
  e.AddCondition(ItemCondition(45, XG_RANK_TOP, 15.f, market.Dates()[170]));
  e.AddCondition(ItemCondition(47, XG_GREATER, 1.5f, market.Dates()[160]));
  e.RegisterRankConditions();
  // One worker gives the reference. The same engine object then runs again with 2 and 8, so a run
  // must also leave its conditions fit for another run.
  const auto one = Run(e, 1);
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(Run(e, 2), one);
  EXPECT_EQ(Run(e, 8), one);
}

TEST_F(SelectEngineTest, StoppedRunGivesNothing) {
  CXgEngine e;
  // Every security has more than 0 shares, so an empty result can only come from the stop.
  e.AddCondition(ItemCondition(1, XG_GREATER, 0.f, Last()));
  // The list is filled beforehand to show that the stopped run empties it.
  std::vector<std::int16_t> out{1, 2};
  screen_run_options o;
  o.workers = 2;
  o.poll = [](int, int) { return false; };
  EXPECT_EQ(e.Run(*g_CalcInterface, market.Scope().data(), (int)market.Scope().size(), &out, o), 0);
  EXPECT_TRUE(out.empty());
}

TEST(SelectEngine, CombinationTable) {
  // R is neutral on both sides: a running R takes the new value, and a new R leaves the running
  // value alone. Under AND, -1 stays only against -1 or R; against 0 or 1 the result is 0. Under
  // OR, -1 wins over 0, but -1 with 1 gives 0. The closing case shows that 7 acts like 1 on a
  // running 1.
  const int R = kXgRankResult;
  struct Case { int running, c, andResult, orResult; } cases[] = {
      {R, 1, 1, 1}, {R, 0, 0, 0}, {R, -1, -1, -1}, {R, R, R, R},
      {0, 1, 0, 1}, {0, 0, 0, 0}, {0, -1, 0, -1}, {0, R, 0, 0},
      {1, 1, 1, 1}, {1, 0, 0, 1}, {1, -1, 0, 0}, {1, R, 1, 1},
      {-1, 1, 0, 0}, {-1, 0, 0, -1}, {-1, -1, -1, -1}, {-1, R, -1, -1}, {1, 7, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CXgEngine::Combine(c.running, c.c, false), c.andResult) << c.running << " " << c.c;
    EXPECT_EQ(CXgEngine::Combine(c.running, c.c, true), c.orResult) << c.running << " " << c.c;
  }
}

TEST(SelectEngine, ListMaintenanceAndRankRegistrations) {
  CXgEngine e;
  e.AddCondition(ItemCondition(1, XG_RANK_TOP, 5.f, 20240105));
  e.AddCondition(ItemCondition(0, XG_GREATER, 5.f, 20240105));
  e.AddCondition(ItemCondition(0, XG_RANK_BOTTOM, 5.f, 20240105));
  // The answer is 1 although two rankings are in the list, so it is not a count of them.
  EXPECT_EQ(e.RegisterRankConditions(), 1);
  EXPECT_EQ(e.CountPlainConditions(), 1);
  // Later conditions move down: the plain one is now at 0 and the remaining ranking at 1, which is
  // why the next removal uses 1.
  e.RemoveCondition(0);
  EXPECT_EQ(e.CountPlainConditions(), 1);
  EXPECT_EQ(e.HasRankConditions(), 1);
  e.RemoveCondition(1);
  EXPECT_EQ(e.HasRankConditions(), 0);
  // A position beyond the end is ignored, and the one condition stays.
  e.RemoveCondition(5);
  EXPECT_EQ(e.Conditions().size(), 1u);
  EXPECT_EQ(e.HasCondition("24-01-05 item0"), 1);
  // The whole text must match; a leading part is not enough.
  EXPECT_EQ(e.HasCondition("24-01-05 item"), 0);
  EXPECT_EQ(e.LatestConditionDate(), 20240105);
}

TEST(SelectEngine, SchemeArchiveRoundTripAndResetDates) {
  CXgEngine e;
  e.AddCondition(ItemCondition(1, XG_GREATER, 15000.f, 20231229));
  xg_condition c = PatternCondition(12, 20231228);
  c.text = "23-12-28 三空阴线";
  e.AddCondition(c);
  // Argument 0 stores the dates as they are; 1, used further down, resets them.
  const std::string bytes = e.WriteScheme(0);
  CXgEngine r;
  ASSERT_EQ(r.ReadScheme(bytes), 1);
  ASSERT_EQ(r.Conditions().size(), 2u);
  EXPECT_EQ(r.Conditions()[0].date, 20231229);
  EXPECT_EQ(XgConstantValue(r.Conditions()[0].right.back()), 15000.f);
  EXPECT_EQ(r.Conditions()[1].text, "23-12-28 三空阴线");
  // Writing the loaded scheme again must give the same bytes, which also covers fields not
  // compared one by one above.
  EXPECT_EQ(r.WriteScheme(0), bytes);
  // Reset dates load as the list date with the text's date rewritten.
  const int oldList = g_ListDate;
  g_ListDate = 20240105;
  CXgEngine d;
  ASSERT_EQ(d.ReadScheme(e.WriteScheme(1)), 1);
  EXPECT_EQ(d.Conditions()[1].date, 20240105);
  EXPECT_EQ(d.Conditions()[1].text, "24-01-05 三空阴线");
  g_ListDate = oldList;
}

TEST(SelectEngine, MalformedArchivesAddNothing) {
  CXgEngine e;
  e.AddCondition(ItemCondition(1, XG_GREATER, 1.f, 20240105));
  e.AddCondition(PatternCondition(3, 20240105));
  const std::string good = e.WriteScheme(0);
  // Overwrites four bytes of a good archive at a given offset. The count of conditions is at 0,
  // the first condition's kind at 4 and its right-hand count at 4 + 10 + 8 = 22.
  auto patched = [&](std::size_t at, std::int32_t v) {
    std::string b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  const std::vector<std::string> bad = {
      good.substr(0, good.size() - 1),      // short
      patched(0, 31),                       // more conditions than a list holds
      patched(0, -1),
      patched(4, 9),                        // unknown kind
      patched(4 + 10 + 8, 1000000),         // right-hand count out of bounds
      std::string("\x01\x00\x00\x00", 4)};  // a count with nothing behind it
  for (const std::string& b : bad) {
    CXgEngine r;
    // The engine already holds one condition, and a refused archive must leave just that one. The
    // archive cut by one byte still has a complete first condition, so reading must not add
    // conditions before the whole archive has proved good.
    r.AddCondition(ItemCondition(0, XG_LESS, 2.f, 20240105));
    EXPECT_EQ(r.ReadScheme(b), 0);
    EXPECT_EQ(r.Conditions().size(), 1u);
  }
  // A text longer than the bound.
  CXgEngine longText;
  xg_condition c = ItemCondition(0, XG_LESS, 2.f, 20240105);
  // Writing accepts the long text; the refusal comes when it is read back.
  c.text.assign(5000, 'x');
  longText.AddCondition(c);
  CXgEngine r;
  EXPECT_EQ(r.ReadScheme(longText.WriteScheme(0)), 0);
}

}  // namespace
