// Candlestick classes, two-bar formations, pattern tests and price contexts
// on hand-made bar sequences: each case once with the pattern and once
// with one bar changed so that it is not there.
#include "formula/kline_patterns.h"

#include "formula/select_engine.h"
#include "formula/signal_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libs/zeltar/calc_interface.h"

namespace {

// The order is open, close, high, low, not the usual open, high, low, close: {10, 11, 11.5f, 9.5f}
// rises from 10 to 11 with a shadow of 0.5 on both sides. Zero stands for "not given", so a high
// or low of 0 cannot be expressed.
struct B {
  float o, c, h = 0, l = 0;   // h, l 0: no shadows
};

// Puts the given bars after a run of level ones, oldest first. The default of 20 fillers places
// even a single bar at index 20, past the limit of 14 below which no pattern is decided. The
// fillers sit at the first bar's open, so no price gap arises where the two parts meet. Filler
// dates end at 20230120, before the tail's first date.
std::vector<bar_record> Bars(std::initializer_list<B> tail, int filler = 20) {
  std::vector<bar_record> v;
  const float f = tail.size() ? tail.begin()->o : 10.f;
  for (int i = 0; i < filler; ++i) {
    bar_record b{};
    b.date = 20230101 + i;
    b.open = b.close = b.high = b.low = f;   // level bars without shadows: no formation
    v.push_back(b);
  }
  int d = 20230201;
  for (const B& t : tail) {
    bar_record b{};
    b.date = d++;
    b.open = t.o;
    b.close = t.c;
    // A missing high or low is taken from the body: the larger of open and close for the high, the
    // smaller for the low.
    b.high = t.h > 0 ? t.h : std::max(t.o, t.c);
    b.low = t.l > 0 ? t.l : std::min(t.o, t.c);
    v.push_back(b);
  }
  return v;
}

// Each bar is classified alone at index 0, without fillers, which shows that colour, body and
// shadow need no neighbouring bars.
TEST(KlineClasses, ColourBodyAndShadow) {
  auto one = [](B b) { return Bars({b}, 0); };
  // The two prices are different floats, yet the bar counts as level: the comparison has a
  // tolerance, and an exact equality test would call this bar rising.
  EXPECT_EQ(KlineBarColour(one({10, 10.000005f}).data(), 0), KLINE_LEVEL);
  EXPECT_EQ(KlineBarBody(one({10, 10.000005f}).data(), 0), KLINE_SMALL);
  EXPECT_EQ(KlineBarColour(one({10, 11}).data(), 0), KLINE_RISING);
  EXPECT_EQ(KlineBarColour(one({11, 10}).data(), 0), KLINE_FALLING);
  // The body is measured against 11, not 10: 1 / 11 is 9.1 %. In the same way 0.5 / 10.5 is 4.8 %,
  // medium, and 0.1 / 10.1 is 1 %, small.
  EXPECT_EQ(KlineBarBody(one({10, 11}).data(), 0), KLINE_LARGE);    // 9.1 %
  EXPECT_EQ(KlineBarBody(one({10, 10.5f}).data(), 0), KLINE_MEDIUM);
  EXPECT_EQ(KlineBarBody(one({10, 10.1f}).data(), 0), KLINE_SMALL);
  // With both shadows present, 6 means the upper is longer, 7 the lower; 4 and 5 are the extreme
  // forms. {10, 10.1f, 10.6f, 9.98f} has an upper shadow of 0.5 over a body of 0.1 and a lower one
  // of 0.02, so it is 4. For level bars the shadows are compared with each other: 0.5 against 0.1
  // gives 4, but 0.2 against 0.1 gives 6.
  struct S { B b; int shadow; } cases[] = {
      {{10, 11}, 1},                 // no shadows
      {{10, 11, 11, 9.5f}, 2},       // lower only
      {{10, 11, 11.5f, 10}, 3},      // upper only
      {{10, 11, 11.5f, 9.5f}, 8},    // equal
      {{10, 10.1f, 10.6f, 9.98f}, 4},   // long upper
      {{10, 10.1f, 10.12f, 9.5f}, 5},   // long lower
      {{10, 11, 11.8f, 9.5f}, 6},
      {{10, 11, 11.2f, 9.5f}, 7},
      // A level bar: its ratios compare its shadows (no division by its empty body).
      {{10, 10, 10, 10}, 1},
      {{10, 10, 10, 9.8f}, 2},
      {{10, 10, 10.2f, 10}, 3},
      {{10, 10, 10.2f, 9.8f}, 8},
      {{10, 10, 10.5f, 9.9f}, 4},
      {{10, 10, 10.1f, 9.5f}, 5},
      {{10, 10, 10.2f, 9.9f}, 6},
      {{10, 10, 10.1f, 9.8f}, 7},
  };
  for (const S& c : cases) EXPECT_EQ(KlineBarShadow(one(c.b).data(), 0), c.shadow) << c.b.o << " " << c.b.c << " " << c.b.h;
}

// The last bar of each sequence is the one tested. Asking for the kind must succeed on the first
// sequence and fail on the second.
struct FormationCase {
  int kind;
  std::vector<B> with, without;
};

// Builds bars by the same rules as Bars but without fillers, so a formation has to be recognised
// from its own two or three bars alone.
std::vector<bar_record> FromVec(const std::vector<B>& t) {
  std::vector<bar_record> v;
  int d = 20230201;
  for (const B& x : t) {
    bar_record b{};
    b.date = d++;
    b.open = x.o;
    b.close = x.c;
    b.high = x.h > 0 ? x.h : std::max(x.o, x.c);
    b.low = x.l > 0 ? x.l : std::min(x.o, x.c);
    v.push_back(b);
  }
  return v;
}

// The function is asked about one kind at a time, and one sequence may satisfy several: kinds 14
// and 15 share their bars here, as do 17 and 18, 20 and 21, 27 and 28, 34 and 35. It therefore
// answers whether a kind is present, not which kind the bars are.
TEST(KlineFormations, EveryKindWithAndWithout) {
  // Both shadows measure 0.2. The counterexamples of kinds 23, 26, 30 and 33 replace this bar by
  // one at the same price without shadows, so the shadows alone decide those cases.
  const B lv{10.3f, 10.3f, 10.5f, 10.1f};   // a level bar with equal shadows
  // In kind 1, for example, the second rising bar opens at 10.5, inside the first body of 10 to
  // 11; opening at 11.2, above that body, removes the formation. Kinds 34 to 36 span three bars,
  // the others two.
  const std::vector<FormationCase> cases = {
      {1, {{10, 11}, {10.5f, 11.5f}}, {{10, 11}, {11.2f, 11.5f}}},
      {2, {{11, 10}, {10.5f, 9.5f}}, {{11, 10}, {11.5f, 9.5f}}},
      {3, {{10, 11}, {11.5f, 12}}, {{10, 11}, {10.8f, 12}}},
      {4, {{11, 10}, {9.5f, 9}}, {{11, 10}, {10.5f, 9}}},
      {5, {{10, 11}, {10.5f, 10.2f}}, {{10, 11}, {9.8f, 9.5f}}},
      {6, {{11, 10}, {9, 9.5f}}, {{11, 10}, {9, 10.5f}}},
      {7, {{10, 10.5f}, {10.6f, 10.7f}}, {{10, 10.5f}, {10.6f, 11.5f}}},
      {8, {{10, 11}, {11.2f, 10.5f}}, {{10, 11}, {11.2f, 9.8f}}},
      {9, {{11, 10}, {9.8f, 10.5f}}, {{11, 10}, {10.2f, 10.5f}}},
      {10, {{11, 10}, {10.5f, 11.5f}}, {{11, 10}, {10.5f, 10.8f}}},
      {11, {{10, 11}, {10.5f, 10.2f}}, {{10, 11}, {11.5f, 10.2f}}},
      {12, {{11, 10}, {11, 11.5f}}, {{11, 10}, {10.9f, 11.5f}}},
      {13, {{10, 11}, {10, 9.5f}}, {{10, 11}, {10.1f, 9.5f}}},
      {14, {{10, 11}, {9.5f, 10.5f}}, {{10, 11}, {10.2f, 10.5f}}},
      {15, {{10, 11}, {9.5f, 10.5f}}, {{10, 11}, {10.2f, 10.5f}}},
      {16, {{11, 10}, {11.5f, 10.5f}}, {{11, 10}, {10.8f, 10.5f}}},
      {17, {{10, 10.5f}, {10.05f, 10.55f}}, {{10, 10.5f}, {10.05f, 10.9f}}},
      {18, {{10, 10.5f}, {10.05f, 10.55f}}, {{10, 10.5f}, {10.05f, 10.9f}}},
      {19, {{10.5f, 10}, {10.55f, 10.05f}}, {{10.5f, 10}, {10.55f, 9.6f}}},
      {20, {{10.2f, 10.5f}, {10, 10.8f}}, {{10.2f, 10.5f}, {10.2f, 10.8f}}},
      {21, {{10.2f, 10.5f}, {10, 10.8f}}, {{10.2f, 10.5f}, {10.2f, 10.8f}}},
      {22, {{10.5f, 10.2f}, {10, 10.8f}}, {{10.5f, 10.2f}, {10.1f, 10.4f}}},
      {23, {lv, {10, 10.8f}}, {{10.3f, 10.3f}, {10, 10.8f}}},
      {24, {{10.2f, 10.5f}, {10.8f, 10}}, {{10.2f, 10.5f}, {10.8f, 10.2f}}},
      {25, {{10.5f, 10.2f}, {10.8f, 10}}, {{10.5f, 10.2f}, {10.5f, 10}}},
      {26, {lv, {10.8f, 10}}, {{10.3f, 10.3f}, {10.8f, 10}}},
      {27, {{10, 10.8f}, {10.2f, 10.5f}}, {{10, 10.8f}, {10, 10.5f}}},
      {28, {{10, 10.8f}, {10.2f, 10.5f}}, {{10, 10.8f}, {10, 10.5f}}},
      {29, {{10, 10.8f}, {10.5f, 10.2f}}, {{10, 10.8f}, {10.8f, 10.2f}}},
      {30, {{10, 10.8f}, lv}, {{10, 10.8f}, {10.3f, 10.3f}}},
      {31, {{10.8f, 10}, {10.2f, 10.5f}}, {{10.8f, 10}, {10.2f, 10.8f}}},
      {32, {{10.8f, 10}, {10.5f, 10.2f}}, {{10.8f, 10}, {10.5f, 10}}},
      {33, {{10.8f, 10}, lv}, {{10.8f, 10}, {10.3f, 10.3f}}},
      {34, {{11, 10.5f}, {10.3f, 11}, {11, 10.5f}}, {{11, 10.5f}, {10.3f, 10.4f}, {11, 10.5f}}},
      {35, {{11, 10.5f}, {10.3f, 11}, {11, 10.5f}}, {{11, 10.5f}, {10.3f, 10.4f}, {11, 10.5f}}},
      {36, {{10, 10.5f}, {10.7f, 10.2f}, {10.2f, 10.7f}}, {{10, 10.5f}, {10.4f, 10}, {10.2f, 10.7f}}},
      {38, {{10.5f, 10.2f}, {9.8f, 10.4f}}, {{10.5f, 10.2f}, {10.3f, 10.4f}}},
  };
  for (const FormationCase& c : cases) {
    const auto with = FromVec(c.with), without = FromVec(c.without);
    // A match returns the kind's own number and a miss returns 0, so callers may use the result as
    // a number or as a condition.
    EXPECT_EQ(KlineIsFormation(with.data(), (int)with.size() - 1, c.kind), c.kind) << "kind " << c.kind;
    EXPECT_EQ(KlineIsFormation(without.data(), (int)without.size() - 1, c.kind), 0) << "kind " << c.kind;
  }
  const auto two = FromVec({{10, 11}, {10.5f, 11.5f}});
  // Index 0 has no predecessor; the call must return 0 without reading in front of the array.
  EXPECT_EQ(KlineIsFormation(two.data(), 0, 1), 0);   // no bar before the first
}

// After the bars come the newest index, the window length, the wanted colour, body and shadow with
// 0 for any, the run length, and whether the bars must be adjacent. The result is the index of the
// newest bar of the run, or -1.
TEST(KlineRuns, ClassAndFormationRuns) {
  // Rising, rising, falling, rising, rising (newest last).
  const auto b = FromVec({{10, 10}, {10, 10.5f}, {10.5f, 11}, {11, 10.6f}, {10.6f, 11}, {11.1f, 11.4f}});
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, KLINE_RISING, 0, 0, 2, 1), 5);
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, KLINE_RISING, 0, 0, 3, 1), -1);   // the falling bar breaks the run
  // Rising bars 5, 4 and 2 make up the three; bar 3 is passed over because adjacency is not asked
  // for. The result is still the newest of them, 5.
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, KLINE_RISING, 0, 0, 3, 0), 5);    // not consecutive: counted on
  // The newest falling bar is 3, so a run need not end at the index where the search starts.
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, KLINE_FALLING, 0, 0, 1, 1), 3);
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, KLINE_RISING, 0, 0, 4, 0), 5);
  // Any class will do, but a window of five ending at bar 5 covers bars 1 to 5, one fewer than the
  // six wanted.
  EXPECT_EQ(KlineFindClassRun(b.data(), 5, 5, 0, 0, 0, 6, 0), -1);   // bar 0 lies outside the window
  EXPECT_EQ(KlineFindClassRun(b.data(), -1, 5, KLINE_RISING, 0, 0, 1, 1), -1);
  // Bar 5 opens at 11.1, above bar 4's close of 11, which is formation 3 at the newest bar.
  EXPECT_EQ(KlineFindFormationRun(b.data(), 5, 5, 3, 1, 1), 5);
}

// An initializer_list does not own its elements. Here the lists are written in place in the cases
// array and live as long as it does; a PatternCase copied out of its scope would point to dead
// bars.
struct PatternCase {
  int type;
  std::initializer_list<B> with, without;
};

TEST(KlinePatterns, TestsWithAndWithout) {
  const PatternCase cases[] = {
      {4, {{10, 10.5f}, {10.05f, 10.55f}, {10.02f, 10.52f}}, {{10, 10.5f}, {10.05f, 10.55f}, {10.02f, 11.0f}}},
      {56, {{11, 10}, {10.5f, 9.5f}}, {{11, 10}, {11.5f, 9.5f}}},
      {85, {{10, 10.5f}, {10.6f, 11}, {11.1f, 11.5f}, {11.6f, 12}}, {{10, 10.5f}, {10.6f, 11}, {11.1f, 11.5f}, {11.4f, 12}}},
      {12, {{10, 11}}, {{10, 10.5f}}},
      {14, {{10, 10.1f}, {10.1f, 10.2f}, {10.2f, 10.3f}}, {{10, 10.1f}, {10.1f, 10.2f}, {10.2f, 10.9f}}},
      {16, {{11.4f, 10.9f}, {11.1f, 10.6f}, {10.8f, 10.3f}, {10.5f, 10}}, {{11.4f, 10.9f}, {11.1f, 10.6f}, {10.8f, 10.3f}, {10.5f, 10.45f}}},
      {23, {{11.4f, 10.9f}, {11.1f, 10}}, {{11.4f, 10.9f}, {11.1f, 10.5f}}},
      {38, {{10, 10.5f}, {10.6f, 11.7f}}, {{10, 10.5f}, {10.6f, 11}}},
      {42, {{10, 10.1f}, {10.1f, 10.4f}, {10.4f, 11}}, {{10, 10.1f}, {10.1f, 10.4f}, {10.4f, 10.6f}}},
      {46, {{10, 11}, {10.5f, 10.45f}}, {{10, 11}, {10.5f, 10}}},
      {57, {{10, 10.5f}, {10.3f, 10.8f}, {10.6f, 11.1f}, {11, 9.9f}}, {{10, 10.5f}, {10.3f, 10.8f}, {10.6f, 11.1f}, {11, 10.2f}}},
      {58, {{10.8f, 11}, {11, 10.5f}, {10.7f, 10.2f}, {10.4f, 9.9f}, {10, 11.1f}}, {{11.2f, 11}, {11, 10.5f}, {10.7f, 10.2f}, {10.4f, 9.9f}, {10, 11.1f}}},
      {61, {{10, 11}, {11, 11.5f}, {11.5f, 11.7f}}, {{10, 11}, {11, 11.5f}, {11.5f, 12.5f}}},
      {62, {{10, 10.1f}, {10.1f, 11.2f}, {11.2f, 11.3f}}, {{10, 10.1f}, {10.1f, 10.5f}, {10.5f, 10.6f}}},
      {75, {{11, 10}, {11.5f, 10.5f}, {10.8f, 10.2f}}, {{11, 10}, {11.5f, 10.5f}, {10.8f, 10.6f}}},
      {78, {{11, 10}}, {{11, 10.6f}}},
      {84, {{10, 10.5f}, {10.3f, 10.8f}, {10.6f, 11.1f}, {10.9f, 11.4f}}, {{10, 10.5f}, {10.3f, 10.8f}, {10.6f, 11.1f}, {10.9f, 11.12f}}},
      {89, {{10, 10.5f, 10.8f, 10}, {10.6f, 10.7f}}, {{10, 10.5f, 10.8f, 10}, {10.6f, 10.9f}}},
      {112, {{12, 11.9f}, {11.9f, 11.6f}, {11.6f, 11}}, {{12, 11.9f}, {11.9f, 11.6f}, {11.6f, 11.5f}}},
      {113, {{12, 11.5f}, {11.2f, 11.15f, 11.3f, 11.05f}, {10.9f, 10.85f, 11, 10.7f}},
            {{12, 11.5f}, {11.2f, 11.15f, 11.3f, 11.05f}, {10.9f, 10.85f, 10.9f, 10.7f}}},
      {126, {{10, 11}, {10.5f, 11.5f}}, {{10, 11}, {11.2f, 11.5f}}},
      {127, {{11, 10.5f}, {10.7f, 10.2f}, {10.4f, 9.9f}, {10, 11.1f}}, {{11, 10.5f}, {10.7f, 10.2f}, {10.4f, 9.9f}, {10, 10.8f}}},
      {131, {{12, 11}, {11, 10.5f}, {10.5f, 10.3f}}, {{12, 11}, {11, 10.5f}, {10.5f, 9.5f}}},
      {132, {{12, 11.9f}, {11.9f, 10.8f}, {10.8f, 10.7f}}, {{12, 11.9f}, {11.9f, 11.5f}, {11.5f, 11.4f}}},
  };
  // The fillers are needed here, unlike in the formation test, because a pattern is refused when
  // its decision bar comes too early.
  for (const PatternCase& c : cases) {
    const auto with = Bars(c.with), without = Bars(c.without);
    EXPECT_TRUE(KlinePatternTest(with.data(), (int)with.size() - 1, c.type)) << "type " << c.type;
    EXPECT_FALSE(KlinePatternTest(without.data(), (int)without.size() - 1, c.type)) << "type " << c.type;
  }
  // The types whose recognisers complete before the decision bar never hold.
  const auto any = Bars({{10, 10.5f}, {10.05f, 10.55f}, {10.02f, 10.52f}});
  for (int t : {8, 9, 41, 70, 71, 86, 87, 88, 129}) EXPECT_FALSE(KlinePatternTest(any.data(), (int)any.size() - 1, t)) << t;
  // A decision bar below 14 is never decided.
  const auto early = Bars({{10, 11}}, 5);
  EXPECT_FALSE(KlinePatternTest(early.data(), (int)early.size() - 1, 12));
}

// Type 96 ("高档阴包剑形线"): kind 25 at w with a small shadow-5 bar before
// it; kind 24 at w only when the newest kind-25 formation of the window has
// no such predecessor (that formation completed the pattern before w).
TEST(KlinePatterns, Type96FallsBackToKind24OnlyWithoutAnEarlierKind25) {
  const B smallHammerFalling{10.5f, 10.45f, 10.51f, 10.2f};   // small, shadow class 5
  const B plainFalling{10.5f, 10.45f};                        // small, shadow class 1
  const B engulfFalling{10.6f, 10.3f};                        // kind 25 over either
  const B smallHammerRising{10.3f, 10.35f, 10.36f, 10.1f};    // small, shadow class 5
  const B engulfRising{10.4f, 10.25f};                        // kind 24 over it
  const auto earlier = Bars({smallHammerFalling, engulfFalling, smallHammerRising, engulfRising});
  const auto fallback = Bars({plainFalling, engulfFalling, smallHammerRising, engulfRising});
  // Both sequences have the same length, so one index serves for both.
  const int w = (int)earlier.size() - 1;
  // These assertions check the premises first. If a class or formation rule changes, the test
  // stops here and does not blame type 96 for bars that no longer fit.
  ASSERT_EQ(KlineIsFormation(earlier.data(), w - 2, 25), 25);
  ASSERT_EQ(KlineIsFormation(earlier.data(), w, 24), 24);
  ASSERT_EQ(KlineBarShadow(earlier.data(), w - 3), 5);
  ASSERT_EQ(KlineBarShadow(fallback.data(), w - 3), 1);
  EXPECT_FALSE(KlinePatternTest(earlier.data(), w, 96));
  EXPECT_TRUE(KlinePatternTest(fallback.data(), w, 96));
  // Kind 25 at w itself with its small shadow-5 predecessor.
  const auto direct = Bars({plainFalling, smallHammerFalling, engulfFalling});
  EXPECT_TRUE(KlinePatternTest(direct.data(), (int)direct.size() - 1, 96));
}

// A code is the family times 100 plus the position within it. 327 is thus position 27 of family 3,
// the last of its 28 entries, and 31 is the first code past the 31 entries of family 0, which
// gives null. Code that walks the catalogue has to stop at the family size or test for null.
TEST(KlineCatalogue, FamiliesAndCodes) {
  EXPECT_EQ(KlinePatternFamilySize(0), 31);
  EXPECT_EQ(KlinePatternFamilySize(1), 27);
  EXPECT_EQ(KlinePatternFamilySize(2), 35);
  EXPECT_EQ(KlinePatternFamilySize(3), 28);
  EXPECT_EQ(KlinePatternFamilySize(4), 16);
  EXPECT_STREQ(KlinePatternEntry(0)->name, "低档多条并列阳线");
  EXPECT_EQ(KlinePatternEntry(327)->type, 135);
  EXPECT_STREQ(KlinePatternFamilyName(3), "低出定式");
  EXPECT_EQ(KlinePatternEntry(31), nullptr);
  // Looks the entry up the other way, from the type number that code 327 carries.
  EXPECT_EQ(KlinePatternByType(135)->context, 6);
}

std::vector<bar_record> Levelled(int n, float lastFive) {
  std::vector<bar_record> v;
  for (int i = 0; i < n; ++i) {
    bar_record b{};
    b.date = 20230101 + i;
    const float c = i >= n - 5 ? lastFive : 10.f + 10.f * (float)i / (float)(n - 6) + ((i % 4) < 2 ? 0.3f : -0.3f);
    b.open = b.close = b.high = b.low = c;
    v.push_back(b);
  }
  // Extremes of exactly 10 and 20.
  v[0].close = 10;
  v[(std::size_t)n - 6].close = 20;
  return v;
}

// The level is the position of the latest close within the range of closes, and each engine brings
// its own limits. The samples lie between the two sets: 0.78 is high for the screen but not for
// the signals, 0.28 is low for the signals but not for the screen. Passing the wrong set would
// therefore reverse these results.
TEST(KlineContext, LevelsOfBothEnginesAndTooFewBars) {
  CalcInterface engine;
  security_record s{};
  std::memcpy(s.code, "600000", 6);
  s.market = 1;
  kline_context c;
  const auto high = Levelled(40, 17.8f);   // R = 0.78
  ASSERT_TRUE(KlineComputeContext(&engine, s, high.data(), 40, kScreenLevels, &c));
  // The tolerance allows for the zigzag and for float rounding in the constructed range.
  EXPECT_NEAR(c.level, 0.78f, 0.001f);
  EXPECT_TRUE(KlineContextHolds(c, 1, kScreenLevels));
  EXPECT_FALSE(KlineContextHolds(c, 1, kSignalLevels));
  const auto low = Levelled(40, 12.8f);    // R = 0.28
  ASSERT_TRUE(KlineComputeContext(&engine, s, low.data(), 40, kSignalLevels, &c));
  EXPECT_TRUE(KlineContextHolds(c, 2, kSignalLevels));
  EXPECT_FALSE(KlineContextHolds(c, 2, kScreenLevels));
  // Contexts 25 and 26 do not hold for this series under either set of limits.
  EXPECT_FALSE(KlineContextHolds(c, 25, kSignalLevels));
  EXPECT_FALSE(KlineContextHolds(c, 26, kScreenLevels));
  // Below 30 bars no context holds.
  EXPECT_FALSE(KlineComputeContext(&engine, s, high.data(), 29, kScreenLevels, &c));
  EXPECT_FALSE(KlineContextHolds(c, 1, kScreenLevels));
  // Equal closes: the signal engine takes the close itself as the level.
  std::vector<bar_record> flat(40);
  // With all closes equal the range is 0 and no ratio exists. The signal engine then uses 9
  // itself, far above any ratio up to 1, so the high context holds. With the screen's limits the
  // series is neither high nor low.
  for (auto& b : flat) b.open = b.close = b.high = b.low = 9.f;
  ASSERT_TRUE(KlineComputeContext(&engine, s, flat.data(), 40, kSignalLevels, &c));
  EXPECT_TRUE(KlineContextHolds(c, 1, kSignalLevels));
  ASSERT_TRUE(KlineComputeContext(&engine, s, flat.data(), 40, kScreenLevels, &c));
  EXPECT_FALSE(KlineContextHolds(c, 1, kScreenLevels));
  EXPECT_FALSE(KlineContextHolds(c, 2, kScreenLevels));
}

// A decision needs both halves: the pattern at the chosen bar and the price context belonging to
// its code. The test first confirms both, then removes one at a time by moving the index, changing
// the code or replacing the earlier prices.
TEST(KlineDecision, PatternInItsContext) {
  CalcInterface engine;
  security_record s{};
  std::memcpy(s.code, "600000", 6);
  s.market = 1;
  // A long fall, then three similar rising bars at the bottom: 低档多条并列阳线 (code 0).
  std::vector<bar_record> v;
  // The base falls from 20 to about 10.2 at bar 56, with blocks of three falling and three rising
  // bars around it. The last three bars are overwritten with bodies from 9.8 to 10.0, each 0.02
  // higher than the one before, which makes them nearly identical and places them at the bottom of
  // the range.
  for (int i = 0; i < 60; ++i) {
    bar_record b{};
    b.date = 20230101 + i;
    const float base = 20.f - 10.f * (float)i / 57.f;
    const float w = (i % 6 < 3) ? 0.15f : -0.15f;
    b.open = base + w;
    b.close = base - w;
    if (i >= 57) {
      b.open = 9.8f + 0.02f * (float)(i - 57);
      b.close = 10.0f + 0.02f * (float)(i - 57);
    }
    b.high = std::max(b.open, b.close);
    b.low = std::min(b.open, b.close);
    v.push_back(b);
  }
  EXPECT_TRUE(KlineDecidePattern(&engine, s, v.data(), 60, 59, 0));
  EXPECT_NE(CXgEngine::MatchContext(&engine, s, v.data(), 60, 59, 2), 0);   // at a low level
  EXPECT_EQ(CXgEngine::MatchContext(&engine, s, v.data(), 60, 59, 1), 0);   // not at a high one
  // With 60 bars the last valid index is 59; index 60 must be refused before any bar is read.
  EXPECT_EQ(CXgEngine::MatchContext(&engine, s, v.data(), 60, 60, 2), 0);   // beyond the bars
  // Starts at 0 so that the 4 checked below can only have come from the recogniser. Type 4 is the
  // pattern listed under code 0.
  std::int16_t type = 0;
  EXPECT_NE(CCleverXgEngine::RecognizePattern(&engine, s, v.data(), 60, 59, &type), 0);
  EXPECT_EQ(type, 4);
  // At bar 58 two of the three similar bars exist, and bar 56 before them is a falling one, so the
  // pattern is not complete yet.
  EXPECT_FALSE(KlineDecidePattern(&engine, s, v.data(), 60, 58, 0));    // not on the bar before
  EXPECT_FALSE(KlineDecidePattern(&engine, s, v.data(), 60, 59, 400));  // stock categories never hold
  EXPECT_FALSE(KlineDecidePattern(&engine, s, v.data(), 60, 59, 6));    // context 26 never holds
  // The same three bars in the upper part of the range: no bottom context.
  std::vector<bar_record> up = v;
  // The earlier closes now run from 5 to 5.56, which leaves the closes near 10 at the top of the
  // range. The three pattern bars are unchanged, so the refusal comes from the context alone.
  for (int i = 0; i < 57; ++i) {
    up[(std::size_t)i].open = 5.f + 0.01f * (float)i;
    up[(std::size_t)i].close = 5.f + 0.01f * (float)i;
  }
  EXPECT_FALSE(KlineDecidePattern(&engine, s, up.data(), 60, 59, 0));
}

}  // namespace
