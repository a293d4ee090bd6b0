// Every function of the formula language against small series computed by
// hand, one table per family. Bars: close 1 2 3 4 5 4 3 2 1 2, high = close + 1,
// low = close - 1, volume = 10 x close.
#include "tests/libs/zeltar/zeltar_test_util.h"

using ztest::M;

namespace {

// One row of a table: text is the bare expression without an output name or closing semicolon, and
// want holds one value per bar, with M() where the result must be missing.
struct Case {
  const char* text;
  std::vector<float> want;
};

// The closes rise to a peak of 5 on the fifth bar, fall back to 1 on the ninth and turn up on the
// last, so a short window meets a rise, a top, a fall and a turn. The expected rows below were
// worked out from these ten values; changing one means reworking them.
const std::vector<float> kCloses = {1, 2, 3, 4, 5, 4, 3, 2, 1, 2};

// Runs the rows one after another on a single engine, so a later row is computed by an engine that
// has already handled the earlier ones. The ASSERT leaves this function at the first formula that
// fails to run, and the rest of that table is then not checked.
void RunTable(const std::vector<Case>& cases) {
  CalcInterface e;
  auto bars = ztest::BarsFromCloses(kCloses);
  for (const Case& c : cases) {
    // "REF(C,1)" is run as "X:REF(C,1);", a formula with one output, which is why only out[0] is
    // compared.
    ztest::RunResult r = ztest::Run(e, std::string("X:") + c.text + ";", bars);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    ztest::ExpectSeries(r.out[0], c.want, c.text);
  }
}

// MA and WMA are missing until the window is full, while SUM, HHV, LLV and COUNT start with the
// bars they have: SUM(C,3) begins 1, 3, 6. A window of 0 reaches back to the first bar. HHVBARS
// gives the distance back to the high, the nearest one on a tie: the last window is 2 1 2, and the
// answer is 0, not 2.
TEST(ZeltarFunctions, ReferencesAndWindows) {
  RunTable({
      {"REF(C,1)", {M(), 1, 2, 3, 4, 5, 4, 3, 2, 1}},
      {"REF(C,0)", {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}},
      {"REF(C,BARPOS-1)", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},   // a per-bar distance
      {"REFX(C,2)", {3, 4, 5, 4, 3, 2, 1, 2, M(), M()}},
      {"MA(C,3)", {M(), M(), 2, 3, 4, 4.333333f, 4, 3, 2, 1.666667f}},
      {"MA(C,20)", {M(), M(), M(), M(), M(), M(), M(), M(), M(), M()}},   // fewer bars than the window
      {"SUM(C,3)", {1, 3, 6, 9, 12, 13, 12, 9, 6, 5}},
      {"SUM(C,0)", {1, 3, 6, 10, 15, 19, 22, 24, 25, 27}},
      {"HHV(C,3)", {1, 2, 3, 4, 5, 5, 5, 4, 3, 2}},
      {"LLV(C,3)", {1, 1, 1, 2, 3, 4, 3, 2, 1, 1}},
      {"HHV(C,0)", {1, 2, 3, 4, 5, 5, 5, 5, 5, 5}},
      {"HHVBARS(C,3)", {0, 0, 0, 0, 0, 1, 2, 2, 2, 0}},
      {"LLVBARS(C,3)", {0, 1, 2, 2, 2, 0, 0, 0, 0, 1}},
      {"COUNT(C>2,3)", {0, 0, 1, 2, 3, 3, 3, 2, 1, 0}},
      {"COUNT(C>2,0)", {0, 0, 1, 2, 3, 4, 5, 5, 5, 5}},
      {"WMA(C,3)", {M(), M(), 2.333333f, 3.333333f, 4.333333f, 4.333333f, 3.666667f, 2.666667f, 1.666667f, 1.666667f}},
  });
}

// EMA(C,3) weighs the new value with 2 / (3 + 1) = 0.5, hence the same row as DMA(C,0.5).
// SMA(C,3,1) gives the new value 1 part in 3: on the second bar (2 x 1 + 1 x 2) / 3 = 1.333333.
// Both are seeded with the first close, so there is no run of missing values at the start.
TEST(ZeltarFunctions, Smoothing) {
  RunTable({
      {"EMA(C,3)", {1, 1.5f, 2.25f, 3.125f, 4.0625f, 4.03125f, 3.515625f, 2.757812f, 1.878906f, 1.939453f}},
      {"EXPMA(C,3)", {1, 1.5f, 2.25f, 3.125f, 4.0625f, 4.03125f, 3.515625f, 2.757812f, 1.878906f, 1.939453f}},
      {"SMA(C,3,1)", {1, 1.333333f, 1.888889f, 2.592593f, 3.395062f, 3.596708f, 3.397805f, 2.93187f, 2.287913f, 2.191942f}},
      {"DMA(C,0.5)", {1, 1.5f, 2.25f, 3.125f, 4.0625f, 4.03125f, 3.515625f, 2.757812f, 1.878906f, 1.939453f}},
      {"DMA(C,1)", {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}},
      {"EMA(REF(C,2),1)", {M(), M(), 1, 2, 3, 4, 5, 4, 3, 2}},   // starts at the first present value
  });
}

// STD and VAR divide by one less than the window, STDP and VARP by the window itself. For the
// closes 1 2 3 the squared deviations add up to 2, so VAR is 2 / 2 = 1 and VARP is 2 / 3 =
// 0.666667. The top 4 5 4 is symmetrical, so its SLOPE is 0.
TEST(ZeltarFunctions, Statistics) {
  RunTable({
      {"STD(C,3)", {M(), M(), 1, 1, 1, 0.57735f, 1, 1, 1, 0.57735f}},
      {"STDP(C,3)", {M(), M(), 0.816497f, 0.816497f, 0.816497f, 0.471405f, 0.816497f, 0.816497f, 0.816497f, 0.471405f}},
      {"VAR(C,3)", {M(), M(), 1, 1, 1, 0.333333f, 1, 1, 1, 0.333333f}},
      {"VARP(C,3)", {M(), M(), 0.666667f, 0.666667f, 0.666667f, 0.222222f, 0.666667f, 0.666667f, 0.666667f, 0.222222f}},
      {"AVEDEV(C,3)", {M(), M(), 0.666667f, 0.666667f, 0.666667f, 0.444444f, 0.666667f, 0.666667f, 0.666667f, 0.444444f}},
      {"SLOPE(C,3)", {M(), M(), 1, 1, 1, 0, -1, -1, -1, 0}},
  });
}

// CROSS fires only on the bar that moves above: 3 is not above 3, so CROSS(C,3) waits for the 4.
// FILTER mutes the two bars after a hit, so bars 3 and 6 fire and bars 4, 5, 7 and 8 do not.
// BACKSET writes backwards, marking the bar before the 5 as well. BETWEEN includes its bounds and
// takes them in either order; RANGE excludes them. EVERY is missing until its window is full,
// EXIST is not.
TEST(ZeltarFunctions, Logic) {
  RunTable({
      {"CROSS(C,3)", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"CROSS(3,C)", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {"LONGCROSS(C,2.5,2)", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"IF(C>2,C,-C)", {-1, -2, 3, 4, 5, 4, 3, -2, -1, -2}},
      {"IFF(C>2,1,0)", {0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},
      {"BARSLAST(C=5)", {M(), M(), M(), M(), 0, 1, 2, 3, 4, 5}},
      {"BARSCOUNT(C)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"BARSCOUNT(REF(C,2))", {M(), M(), 1, 2, 3, 4, 5, 6, 7, 8}},
      {"EVERY(C>1,3)", {M(), M(), 0, 1, 1, 1, 1, 1, 0, 0}},
      {"EXIST(C=5,3)", {0, 0, 0, 0, 1, 1, 1, 0, 0, 0}},
      {"FILTER(C>2,2)", {0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"BACKSET(C=5,2)", {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
      {"NOT(C>2)", {1, 1, 0, 0, 0, 0, 0, 1, 1, 1}},
      {"BETWEEN(C,4,2)", {0, 1, 1, 1, 0, 1, 1, 1, 0, 1}},
      {"RANGE(C,2,4)", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      {"C>2 AND C<5", {0, 0, 1, 1, 0, 1, 1, 0, 0, 0}},
      {"C=1 OR C=5", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
      {"C>=4 && C<>5", {0, 0, 0, 1, 0, 1, 0, 0, 0, 0}},
      {"C<=2 || C!=C", {1, 1, 0, 0, 0, 0, 0, 1, 1, 1}},
  });
}

// Results outside a function's domain are missing rather than infinite or zero: the root of -1,
// the logarithm of 0, a remainder by 0. LN is the natural logarithm and LOG the decimal one. CONST
// spreads the value of the last bar, 2, over all bars.
TEST(ZeltarFunctions, Arithmetic) {
  RunTable({
      {"C/(C-2)", {-1, M(), 3, 2, 1.666667f, 2, 3, M(), -1, M()}},   // division by zero is missing
      {"1+2*3-C", {6, 5, 4, 3, 2, 3, 4, 5, 6, 5}},
      {"-(C-3)", {2, 1, 0, -1, -2, -1, 0, 1, 2, 1}},
      {"ABS(C-3)", {2, 1, 0, 1, 2, 1, 0, 1, 2, 1}},
      {"MAX(C,3)", {3, 3, 3, 4, 5, 4, 3, 3, 3, 3}},
      {"MIN(C,3)", {1, 2, 3, 3, 3, 3, 3, 2, 1, 2}},
      {"SQRT(C-2)", {M(), 0, 1, 1.414214f, 1.732051f, 1.414214f, 1, 0, M(), 0}},
      {"POW(C,2)", {1, 4, 9, 16, 25, 16, 9, 4, 1, 4}},
      {"LN(C-1)", {M(), 0, 0.693147f, 1.098612f, 1.386294f, 1.098612f, 0.693147f, 0, M(), 0}},
      {"LOG(C*10)", {1, 1.30103f, 1.477121f, 1.60206f, 1.69897f, 1.60206f, 1.477121f, 1.30103f, 1, 1.30103f}},
      {"EXP(C-C)", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"MOD(C,2)", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      {"MOD(C,0)", {M(), M(), M(), M(), M(), M(), M(), M(), M(), M()}},
      {"SIGN(C-3)", {-1, -1, 0, 1, 1, 1, 0, -1, -1, -1}},
      {"INTPART(C/2)", {0, 1, 1, 2, 2, 2, 1, 1, 0, 1}},
      {"CONST(C)", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
  });
}

// DATE counts years from 1900: 2024-01-01 is (2024 - 1900) x 10000 + 101 = 1240101, so the
// subtraction leaves the day of the month. WEEKDAY is 0 on Sunday, reached on the seventh bar.
// BARPOS counts from 1, and CURRBARSCOUNT counts down to 1 on the last bar.
TEST(ZeltarFunctions, DataWords) {
  RunTable({
      {"OPEN", {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}},
      {"H-L", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
      {"VOL/10", {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}},
      {"AMOUNT/VOLUME", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"DATE-1240100", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"YEAR", {2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024, 2024}},
      {"WEEKDAY", {1, 2, 3, 4, 5, 6, 0, 1, 2, 3}},   // 2024-01-01 was a Monday
      {"BARPOS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"CURRBARSCOUNT", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"ISLASTBAR", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"TOTALBARSCOUNT", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"PERIOD", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"COLORRED", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"CAPITAL", {M(), M(), M(), M(), M(), M(), M(), M(), M(), M()}},   // no data callback
      {"DYNAINFO(7)", {M(), M(), M(), M(), M(), M(), M(), M(), M(), M()}},
  });
}

// Bar 2 starts at the lowest low so far, 0. On bar 5 the stop moves by 20 % of the way to the
// previous high: 0.8 + 0.2 x (5 - 0.8) = 1.64. The low of 2 on bar 7 breaks the stop, which jumps
// to the highest high, 6, and the step restarts at 10 %: 6 + 0.1 x (2 - 6) = 5.6.
TEST(ZeltarFunctions, StopAndReverse) {
  // Wilder's parabolic SAR, step 10 % up to 20 %, first trend over 2 bars.
  RunTable({{"SAR(2,10,20)", {M(), 0, 0, 0.8f, 1.64f, 2.512f, 6, 5.6f, 4.68f, 3.744f}}});
}

// A missing input gives a missing result, not a 0, even in comparisons, NOT and MAX(...,0). A
// window that still covers a missing value is missing too: SUM(REF(C,1),2) has nothing on bar 2,
// although SUM over plain closes accepts a short window at the start.
TEST(ZeltarFunctions, MissingValuesPropagate) {
  RunTable({
      {"REF(C,2)+1", {M(), M(), 2, 3, 4, 5, 6, 5, 4, 3}},
      {"MA(REF(C,1),3)", {M(), M(), M(), 2, 3, 4, 4.333333f, 4, 3, 2}},
      {"SUM(REF(C,1),2)", {M(), M(), 3, 5, 7, 9, 9, 7, 5, 3}},
      {"REF(C,1)>2", {M(), 0, 0, 1, 1, 1, 1, 1, 0, 0}},
      {"IF(REF(C,1)>2,1,0)", {M(), 0, 0, 1, 1, 1, 1, 1, 0, 0}},
      {"MAX(REF(C,1),0)", {M(), 1, 2, 3, 4, 5, 4, 3, 2, 1}},
      {"CROSS(REF(C,1),2.5)", {M(), 0, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"STD(REF(C,1),2)", {M(), M(), 0.707107f, 0.707107f, 0.707107f, 0.707107f, 0.707107f, 0.707107f, 0.707107f, 0.707107f}},
      {"NOT(REF(C,1))", {M(), 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  });
}

// Each raw output is a run of planes of n floats. The planes from 0 on hold the arguments in call
// order, conditions as 0 or 1 and colours as numbers, and the first float of plane 6 holds the
// drawing code.
TEST(ZeltarFunctions, DrawingFunctionsFillPlanes) {
  CalcInterface e;
  auto bars = ztest::BarsFromCloses(kCloses);
  const int n = (int)bars.size();
  struct DrawCase {
    const char* text;
    int code;
    std::vector<std::vector<float>> planes;   // planes 0.. as given
  };
  std::vector<DrawCase> cases = {
      {"STICKLINE(C>3,H,L,2,-1);", ZELTAR_DRAW_STICKLINE,
       {{0, 0, 0, 1, 1, 1, 0, 0, 0, 0}, {2, 3, 4, 5, 6, 5, 4, 3, 2, 3}, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}}},
      {"DRAWICON(C=5,H,7);", ZELTAR_DRAW_ICON,
       {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {2, 3, 4, 5, 6, 5, 4, 3, 2, 3}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}},
      {"DRAWTEXT(C=1,L,3);", ZELTAR_DRAW_TEXT,
       {{1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}}},
      {"DRAWKLINE(H,O,L,C);", ZELTAR_DRAW_KLINE,
       {{2, 3, 4, 5, 6, 5, 4, 3, 2, 3}, {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1},
        {1, 2, 3, 4, 5, 4, 3, 2, 1, 2}}},
      {"DRAWBAND(H,COLORRED,L,COLORGREEN);", ZELTAR_DRAW_BAND,
       {{2, 3, 4, 5, 6, 5, 4, 3, 2, 3}, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        {0, 1, 2, 3, 4, 3, 2, 1, 0, 1}, {65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280}}},
  };
  for (const DrawCase& c : cases) {
    ztest::RunResult r = ztest::Run(e, c.text, bars);
    ASSERT_TRUE(r.ok) << c.text << r.error;
    const std::vector<float>& raw = r.raw[0];
    // With ten bars this is raw[60], the start of plane 6.
    EXPECT_FLOAT_EQ(raw[(std::size_t)(6 * n)], (float)c.code) << c.text;
    for (std::size_t p = 0; p < c.planes.size(); ++p) {
      // Plane p covers raw[p x n] up to but not including raw[(p + 1) x n]; plane 1 of ten bars is
      // floats 10 to 19.
      std::vector<float> plane(raw.begin() + (long)p * n, raw.begin() + (long)(p + 1) * n);
      ztest::ExpectSeries(plane, c.planes[p], std::string(c.text) + " plane " + std::to_string(p));
    }
  }
  // A plain line carries drawing code 0.
  ztest::RunResult plain = ztest::Run(e, "X:C;", bars);
  EXPECT_FLOAT_EQ(plain.raw[0][(std::size_t)(6 * n)], 0.0f);
}

// POLYLINE joins the closes at bars 1, 5 and 9, and nothing follows the last point. DRAWLINE runs
// from the low 0 on bar 1 to the high 6 on bar 5, a step of 1.5 per bar. The close of 1 on bar 9
// has no later 5 to connect to, so it starts no line.
TEST(ZeltarFunctions, LineDrawingsAreSeries) {
  RunTable({
      {"POLYLINE(C=1 OR C=5,C)", {1, 2, 3, 4, 5, 4, 3, 2, 1, M()}},
      {"DRAWLINE(C=1,L,C=5,H,0)", {0, 1.5f, 3, 4.5f, 6, M(), M(), M(), M(), M()}},
  });
}

}  // namespace

namespace {

// The bits of a line: equal values, equal missing marks.
std::vector<std::uint32_t> Bits(const std::vector<float>& line) {
  std::vector<std::uint32_t> b(line.size());
  // Missing values are NaN, which never equals itself, so lines are compared as integers. An empty
  // vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!line.empty()) std::memcpy(b.data(), line.data(), line.size() * sizeof(float));
  return b;
}

// EMA(x, w) as one plain recursion in doubles from the first present value.
std::vector<float> PlainEma(const std::vector<float>& x, int w) {
  // The weight is rounded to float before the double arithmetic starts. For a window of 12, 2 / 13
  // has no exact float, and a weight kept in double could change the last bits that the test
  // compares.
  const float a = (float)(2.0 / (w + 1.0));
  std::vector<float> o(x.size(), M());
  bool started = false;
  double y = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A gap leaves its own bar missing and y untouched, so the average resumes from the value
    // before the gap instead of starting again.
    if (std::isnan(x[i])) continue;
    y = started ? a * (double)x[i] + (1.0 - a) * y : x[i];
    started = true;
    // Only the stored copy is rounded to float; the recursion goes on from the double.
    o[i] = (float)y;
  }
  return o;
}

}  // namespace

// Two EMAs of one formula are worked out side by side: every line keeps the
// bits it has when its EMA stands alone, whatever the arguments are (closes
// with missing and infinite values, a series computed before, a window
// below 1, a scalar).
TEST(ZeltarFunctions, EmasSideBySideKeepTheirValues) {
  const std::vector<calc_bar_record> plain = ztest::RandomWalk(700, 99);
  std::vector<calc_bar_record> bars = plain;
  const float inf = std::numeric_limits<float>::infinity();
  // Overwrites the close, at byte 19 of the record; memcpy is used because that offset is not
  // aligned for a float. Bars 0 to 2 delay the start of the averages, and bar 350 puts a gap in a
  // running one.
  for (int i : {0, 1, 2, 350}) std::memcpy(reinterpret_cast<char*>(&bars[(std::size_t)i]) + 19, &inf, 4);
  struct Pair {
    const char* first;
    // The last pair also has a window that changes from bar to bar, BARPOS, next to a fixed one.
    const char* second;
  } pairs[] = {
      {"EMA(C,12)", "EMA(C,26)"},
      {"EMA(REF(C,3),5)", "EMA(H,2)"},
      {"EMA(C,0)", "EMA(L,9)"},
      {"EMA(7,3)", "EMA(C,4)"},
      {"EMA(C,1)", "EMA(C,BARPOS)"},
  };
  CalcInterface e;
  const std::vector<calc_bar_record>* inputs[] = {&plain, &bars};
  for (const std::vector<calc_bar_record>* input : inputs) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(std::string(p.first) + " " + p.second + (input == &plain ? "" : " with missing closes"));
      ztest::RunResult both = ztest::Run(e, std::string("A:") + p.first + ";B:" + p.second + ";", *input);
      ztest::RunResult first = ztest::Run(e, std::string("A:") + p.first + ";", *input);
      ztest::RunResult second = ztest::Run(e, std::string("B:") + p.second + ";", *input);
      ASSERT_TRUE(both.ok && first.ok && second.ok);
      // The raw buffers are compared, so the planes beyond the plotted line must agree as well. B
      // is the second output of the joint formula but the first of its own.
      EXPECT_EQ(Bits(both.raw[0]), Bits(first.raw[0]));
      EXPECT_EQ(Bits(both.raw[1]), Bits(second.raw[0]));
    }
    // And the values are those of the plain recursion over the closes.
    ztest::RunResult closes = ztest::Run(e, "X:C;", *input);
    // Three averages of the same closes, an odd number, so one is left over when two are paired.
    ztest::RunResult macd = ztest::Run(e, "A:EMA(C,12);B:EMA(C,26);C9:EMA(C,9);", *input);
    ASSERT_TRUE(closes.ok && macd.ok);
    EXPECT_EQ(Bits(macd.out[0]), Bits(PlainEma(closes.out[0], 12)));
    EXPECT_EQ(Bits(macd.out[1]), Bits(PlainEma(closes.out[0], 26)));
    EXPECT_EQ(Bits(macd.out[2]), Bits(PlainEma(closes.out[0], 9)));
  }
  ztest::RunResult closes = ztest::Run(e, "X:C;", bars);
  EXPECT_TRUE(std::isnan(closes.out[0][0]) && std::isnan(closes.out[0][350]));   // infinite: missing
}

// The closes taken while the bars are copied in are those of the bars kept,
// from one input to the next of another length.
TEST(ZeltarFunctions, ClosesFollowEachInput) {
  // One engine takes all three inputs, long, short, then longer again, so values left over from
  // the previous input would show up.
  CalcInterface e;
  for (int n : {600, 5, 300}) {
    SCOPED_TRACE(n);
    std::vector<calc_bar_record> bars = ztest::RandomWalk(n, (unsigned)n);
    ztest::RunResult r = ztest::Run(e, "X:C;Y:H;", bars);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(e.GetDataCount(), n);
    ASSERT_EQ(std::memcmp(e.GetData(), bars.data(), bars.size() * sizeof(calc_bar_record)), 0);
    for (int i = 0; i < n; ++i) {
      float c, h;
      // High and close sit at bytes 11 and 19 of the record. The comparison below is exact, since
      // the words H and C must hand the stored floats through unchanged.
      std::memcpy(&c, reinterpret_cast<const char*>(&bars[(std::size_t)i]) + 19, 4);
      std::memcpy(&h, reinterpret_cast<const char*>(&bars[(std::size_t)i]) + 11, 4);
      ASSERT_EQ(r.out[0][(std::size_t)i], c) << i;
      ASSERT_EQ(r.out[1][(std::size_t)i], h) << i;
    }
  }
}
