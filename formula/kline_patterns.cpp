// Candlestick classes, formations, price contexts and the pattern catalogue.
#include "formula/kline_patterns.h"

#include "formula/select_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/format.h"
#include "formula/calc_data_io.h"
#include "libs/zeltar/calc_interface.h"

namespace {

// Classifies price bars by colour, body and shadow, recognises two-bar and three-bar formations
// from those classes, and builds named patterns from the formations. A pattern code is family *
// 100 + row in the tables; the row holds the type that selects the shape test and the context the
// shape must appear in. KlineDecidePattern looks up the row, asks CXgEngine::MatchContext about
// the context and then runs KlinePatternTest on the decision bar. KlineComputeContext measures
// trend and price level from an engine formula, and KlineContextHolds compares such measurements
// with a context number. The catalogue is constant, and apart from the engine passed in no state
// is kept between calls.
const kline_pattern_entry kFamily0[] = {
    {"低档多条并列阳线", 4, 2, 0},
    {"低档多条并列阴线", 5, 2, 0},
    {"低档横盘中剑形线", 6, 10, 0},
    {"低档横盘中弓形线", 7, 10, 0},
    {"低档横盘下跳大阳线", 8, 10, 0},
    {"低档横盘上跳大阴线", 9, 10, 0},
    {"低档横盘末期弓形线", 10, 26, 0},
    {"低档横盘该期剑形线", 11, 26, 0},
    {"低档横盘末大阳突破", 12, 26, 0},
    {"小幅盘落后大阳向上", 13, 34, 0},
    {"低档横盘末期红三兵", 14, 10, 0},
    {"低档急跌三大阴", 16, 32, 0},
    {"三空阴线", 17, 32, 0},
    {"低档急跌下跳十字星", 18, 32, 0},
    {"低档急跌下跳剑形线", 19, 32, 0},
    {"低档急跌下跳弓形线", 20, 32, 0},
    {"低档急跌后尽头阴线", 21, 32, 0},
    {"低档急跌后独阳线", 22, 32, 0},
    {"低档急跌后独阴线", 23, 32, 0},
    {"低档急跌后阳包阴", 24, 32, 0},
    {"低档急跌后包容阴线", 25, 32, 0},
    {"低档急跌后阴孕阳", 26, 32, 0},
    {"低档急跌后阴孕阴", 27, 32, 0},
    {"低档急跌阴孕十字星", 28, 32, 0},
    {"低档急跌阴孕弓形线", 29, 32, 0},
    {"低档急跌阴孕剑形线", 30, 32, 0},
    {"低档急跌后切入线", 31, 32, 0},
    {"低档急跌后阴夹阳", 32, 32, 0},
    {"低档急跌后上拉线", 33, 32, 0},
    {"低档急跌连拉剑形线", 34, 32, 0},
    {"低档二次狙击性阳线", 35, 2, 0},
    {"", 0, 0, 0}};
// Row positions are part of the pattern codes: row 2 here is code 102, with type 40 and context 1.
// Inserting or removing a row would change the code of every row after it.
const kline_pattern_entry kFamily1[] = {
    {"上档盘整后大阳突破", 38, 1, 0},
    {"跳高一字线后不补缺", 39, 1, 0},
    {"二次高开阳线", 40, 1, 0},
    {"跳空攀援线", 41, 1, 0},
    {"渐大三连阳", 42, 5, 0},
    {"上升中跳高十字星", 43, 5, 0},
    {"上升中跳高剑形线", 44, 5, 0},
    {"上升中跳高弓形线", 45, 5, 0},
    {"上升中小压迫线", 46, 5, 0},
    {"上升中伪阴线", 47, 5, 0},
    {"上升中阳包阴", 48, 5, 0},
    {"上升中归顺线", 49, 5, 0},
    {"上升中上拉线", 50, 5, 0},
    {"上升中阳孕阴", 51, 5, 0},
    {"上升中切入线", 53, 5, 0},
    {"上升中阳孕阳", 54, 5, 0},
    {"上升中并阳线", 55, 5, 0},
    {"上升中滑行线", 56, 5, 0},
    {"上升三连击", 57, 5, 0},
    {"上升三法", 58, 5, 0},
    {"上升跳空三法", 59, 5, 0},
    {"超越覆盖压迫线", 60, 5, 0},
    {"上升中途受阻红三兵", 61, 5, 0},
    {"上升中途思考红三兵", 62, 5, 0},
    {"上升中途阴夹阳", 63, 5, 0},
    {"上升中途阳包阳", 64, 5, 0},
    {"上升中途伪阳线", 65, 5, 0},
    {"", 0, 0, 0}};
// Types have gaps (76 and 83 do not occur here), so a type cannot be worked out from a row or
// code; it has to be read from the table.
const kline_pattern_entry kFamily2[] = {
    {"高档多条并列阳线", 68, 1, 0},
    {"高档多根并列阴线", 69, 1, 0},
    {"反击滑行线", 70, 1, 0},
    {"高档横盘上跳大阴线", 71, 1, 0},
    {"高档横盘中弓形线", 72, 1, 0},
    {"高档横盘中剑形线", 73, 1, 0},
    {"滑行线接滑行线", 74, 1, 0},
    {"见顶三鸦", 75, 1, 0},
    {"高档盘整末剑形线", 77, 25, 0},
    {"高档盘整末大阴", 78, 25, 0},
    {"高档盘整末黑三兵", 79, 25, 0},
    {"小幅盘升后大阴", 80, 1, 0},
    {"暴跌三鸦", 81, 1, 0},
    {"炮楼顶", 82, 1, 0},
    {"高档急升三大阳", 84, 27, 0},
    {"三空阳线", 85, 27, 0},
    {"高档弃十字星", 86, 1, 0},
    {"高档弃弓形线", 87, 1, 0},
    {"高档弃吊劲线", 88, 27, 0},
    {"高档尽头阳线", 89, 1, 0},
    {"绝顶独阴线", 90, 1, 0},
    {"绝顶独阳线", 91, 1, 0},
    {"高档跳空滑行线", 92, 1, 0},
    {"高档阴包阳", 93, 1, 0},
    {"高档最后包容阳线", 94, 1, 0},
    {"高档阴包阴", 95, 1, 0},
    {"高档阴包剑形线", 96, 1, 0},
    {"高档阳孕阴", 97, 1, 0},
    {"高档阳孕阳", 98, 1, 0},
    {"高档阳孕十字星", 99, 1, 0},
    {"高档阳孕吊颈线", 100, 1, 0},
    {"高档覆盖线", 101, 1, 0},
    {"高档阳夹阴", 102, 1, 0},
    {"高档下拖线", 103, 1, 0},
    {"高档二次狙击阴线", 104, 1, 0},
    {"", 0, 0, 0}};
const kline_pattern_entry kFamily3[] = {
    {"下档盘整大阴突破", 108, 10, 0},
    {"跳水一字线后不补缺", 109, 10, 0},
    {"二次跳空阴线", 110, 6, 0},
    {"跳空滑行线", 111, 6, 0},
    {"渐大三连阴", 112, 6, 0},
    {"下跌中跳水十字星", 113, 6, 0},
    {"下跌中跳水弓形线", 114, 6, 0},
    {"下跌中跳水剑形线", 115, 6, 0},
    {"下跌中小奉承线", 116, 6, 0},
    {"下跌中伪阳线", 117, 6, 0},
    {"下跌中阴包阳", 118, 6, 0},
    {"下跌中反叛线", 119, 6, 0},
    {"下跌中下拖线", 120, 6, 0},
    {"下跌中阴孕阳", 121, 6, 0},
    {"下跌中覆盖线", 122, 6, 0},
    {"下跌中阴孕阴", 123, 6, 0},
    {"下跌中并阳线", 124, 6, 0},
    {"下跌中并阴线", 125, 6, 0},
    {"下跌中攀援线", 126, 6, 0},
    {"下降三连击", 127, 6, 0},
    {"下降三法", 128, 6, 0},
    {"下降跳空三法", 129, 6, 0},
    {"超越切入奉承线", 130, 6, 0},
    {"下跌中受阻黑三兵", 131, 6, 0},
    {"下跌中思考黑三兵", 132, 6, 0},
    {"下跌中阳夹阴", 133, 6, 0},
    {"下跌中阴包阴", 134, 6, 0},
    {"下跌中伪阴线", 135, 6, 0},
    {"", 0, 0, 0}};
// These rows have context 0 and types for which KlinePatternTest has no case. KlineDecidePattern
// turns their codes, 400 and up, away before any test.
const kline_pattern_entry kFamily4[] = {
    {"小盘次新股", 201, 0, 0},
    {"中盘次新股", 202, 0, 0},
    {"大盘次新股", 203, 0, 0},
    {"小盘绩优股", 204, 0, 0},
    {"小盘绩平股", 205, 0, 0},
    {"小盘绩差股", 206, 0, 0},
    {"中盘绩优股", 207, 0, 0},
    {"中盘绩平股", 208, 0, 0},
    {"中盘绩差股", 209, 0, 0},
    {"大盘绩优股", 210, 0, 0},
    {"大盘绩平股", 211, 0, 0},
    {"大盘绩差股", 212, 0, 0},
    {"亏损股", 213, 0, 0},
    {"具股本扩张能力股", 214, 0, 0},
    {"具高送配能力股", 215, 0, 0},
    {"具丰厚滚存利润股", 216, 0, 0},
    {"", 0, 0, 0}};

// The order fixes the hundreds of every code and must match kFamilyNames.
const kline_pattern_entry* const kFamilies[kKlineFamilies] = {kFamily0, kFamily1, kFamily2, kFamily3, kFamily4};
const char* const kFamilyNames[kKlineFamilies] = {"低进定式", "高进定式", "高出定式", "低出定式", ""};

// The shadow ratios are taken against the body; a level bar's body is below
// this, so its ratios are taken against it instead (they compare its shadow
// lengths with each other and never divide by zero).
constexpr float kBodyFloor = 0.00001f;

float Top(const bar_record& b) { return std::max(b.open, b.close); }
float Bottom(const bar_record& b) { return std::min(b.open, b.close); }
// Signed: positive for a rising bar and negative for a falling one. Tests on falling bars negate
// it to compare sizes.
float Body(const bar_record& b) { return b.close - b.open; }

// These three split the outcomes of one CompareFloat call, so !Below means above or equal, which
// some formations rely on.
bool Above(float a, float b) { return CompareFloat(a, b) > 0; }
bool Below(float a, float b) { return CompareFloat(a, b) < 0; }
bool At(float a, float b) { return CompareFloat(a, b) == 0; }

}  // namespace

const char* KlinePatternFamilyName(int family) {
  return family >= 0 && family < kKlineFamilies ? kFamilyNames[family] : "";
}

// Counts rows up to the one whose name is empty; each table must keep such a row at its end or the
// count would run past it.
int KlinePatternFamilySize(int family) {
  if (family < 0 || family >= kKlineFamilies) return 0;
  int n = 0;
  while (kFamilies[family][n].name[0]) ++n;
  return n;
}

// Code 205 is family 2, row 5, which holds type 73. An unknown family has size 0, so the row check
// also rejects codes of 500 and up, and it keeps the end row from being returned.
const kline_pattern_entry* KlinePatternEntry(int code) {
  if (code < 0) return nullptr;
  const int family = code / 100, pos = code % 100;
  if (pos >= KlinePatternFamilySize(family)) return nullptr;
  return &kFamilies[family][pos];
}

const kline_pattern_entry* KlinePatternByType(int type) {
  // Only the first four families are searched, so types of the fifth give null.
  for (int f = 0; f < 4; ++f)
    for (const kline_pattern_entry* e = kFamilies[f]; e->name[0]; ++e)
      if (e->type == type) return e;
  return nullptr;
}

int KlineBarColour(const bar_record* bars, int i) {
  const bar_record& b = bars[i];
  if (std::fabs(b.close - b.open) < 0.00001f) return KLINE_LEVEL;
  return b.close > b.open ? KLINE_RISING : KLINE_FALLING;
}

// The body is measured against the close: open 10 and close 10.5 give 0.5 / 10.5 = 0.048, which is
// medium. Ratios of exactly 0.02 or 0.08 are medium too. Level bars are small and are settled
// before the division.
int KlineBarBody(const bar_record* bars, int i) {
  const bar_record& b = bars[i];
  const float body = std::fabs(b.close - b.open);
  if (body < 0.00001f) return KLINE_SMALL;
  if (!(b.close > 0.00001f)) return KLINE_LARGE;   // a body on a zero close: no ratio to take
  const float x = body / b.close;
  if (x > 0.08f) return KLINE_LARGE;
  if (x < 0.02f) return KLINE_SMALL;
  return KLINE_MEDIUM;
}

// Classes: 1 no shadows, 2 only a lower one, 3 only an upper one, 8 equal, 4 a dominant upper, 5 a
// dominant lower, 6 a longer upper beside a lower above 0.1, 7 the rest. Open 10, close 10.2, high
// 10.3 and low 9.2 give u = 0.5 and l = 4, so the class is 5. The order of the tests matters,
// because later ones assume the earlier ones failed.
int KlineBarShadow(const bar_record* bars, int i) {
  const bar_record& b = bars[i];
  const float body = std::max(std::fabs(b.close - b.open), kBodyFloor);
  // A high below the body's top would give a negative length; it is taken as no shadow.
  const float u = std::max(b.high - Top(b), 0.0f) / body;
  const float l = std::max(Bottom(b) - b.low, 0.0f) / body;
  if (u < 0.0001f && l < 0.0001f) return 1;
  if (u < 0.0001f && l > 0.0001f) return 2;
  if (u > 0.0001f && l < 0.0001f) return 3;
  if (std::fabs(u - l) < 0.0001f) return 8;
  // From here both shadows are there (above 0.0001), so both quotients are finite.
  if (u > 3 && l > 0 && u / l > 3) return 4;
  if (l > 3 && u > 0 && l / u > 3) return 5;
  if (l > 0 && u / l > 1 && l > 0.1f) return 6;
  return 7;
}

namespace {

bool Rising(const bar_record* b, int i) { return KlineBarColour(b, i) == KLINE_RISING; }
bool Falling(const bar_record* b, int i) { return KlineBarColour(b, i) == KLINE_FALLING; }
bool Level(const bar_record* b, int i) { return KlineBarColour(b, i) == KLINE_LEVEL; }
bool Small(const bar_record* b, int i) { return KlineBarBody(b, i) == KLINE_SMALL; }
bool Large(const bar_record* b, int i) { return KlineBarBody(b, i) == KLINE_LARGE; }
int Shadow(const bar_record* b, int i) { return KlineBarShadow(b, i); }
// True when at least one side has no shadow. Callers mostly negate it to demand a level bar with
// shadows on both sides.
bool PlainShadow(const bar_record* b, int i) {
  const int s = Shadow(b, i);
  return s == 1 || s == 2 || s == 3;
}

// Compares bodies only, and both ends must stick out by at least 0.0001. A body from 10 to 12
// engulfs one from 10.5 to 11.5, but not one from 10 to 11.
bool Engulfs(const bar_record& outer, const bar_record& inner) {
  return Top(outer) - Top(inner) >= 0.0001f && Bottom(inner) - Bottom(outer) >= 0.0001f;
}

bool Similar(const bar_record& p, const bar_record& c) {
  const float bp = std::fabs(Body(p)), bc = std::fabs(Body(c));
  if (!(bc > 0)) return false;
  // The allowed offset scales with the smaller body. Bars 10 to 10.5 and 10.1 to 10.55 allow 0.27;
  // their opens differ by 0.1, their closes by 0.05, and the body ratio is 1.11, so they are
  // similar.
  const float m = 0.6f * std::min(bp, bc);
  const float r = bp / bc;
  return std::fabs(p.open - c.open) < m && std::fabs(p.close - c.close) < m && r > 0.7f && r < 1.3f;
}

}  // namespace

// Tests whether a formation of the given kind ends at index and returns the kind itself, or 0.
// Most kinds use this bar and the one before; 35 and 36 use one more. Kinds 14, 17, 20, 27 and 34
// are groups that hold when one of their members holds. The caller must keep index within the
// array, as only its lower end is checked.
int KlineIsFormation(const bar_record* bars, int index, int kind) {
  if (!bars || index < 1) return 0;
  const int pi = index - 1, ci = index;
  const bar_record& P = bars[pi];
  const bar_record& C = bars[ci];
  bool ok = false;
  switch (kind) {
    case 1: ok = Rising(bars, pi) && Rising(bars, ci) && Below(C.open, P.close) && Above(C.open, P.open) &&
                 Above(C.close, P.close); break;
    case 2: ok = Falling(bars, pi) && Falling(bars, ci) && Above(C.open, P.close) && Below(C.open, P.open) &&
                 Below(C.close, P.close); break;
    // The gap is measured from the previous close to this open, not between high and low. Level
    // bars are accepted on either side.
    case 3: ok = !Falling(bars, pi) && !Falling(bars, ci) && Above(C.open, P.close); break;
    case 4: ok = !Rising(bars, pi) && !Rising(bars, ci) && Below(C.open, P.close); break;
    case 5: ok = Rising(bars, pi) && Falling(bars, ci) && Above(C.open, P.open); break;
    case 6: ok = Falling(bars, pi) && Large(bars, pi) && Rising(bars, ci) && Below(C.close, P.close); break;
    case 7: {
      const int cp = KlineBarColour(bars, pi), cc = KlineBarColour(bars, ci);
      ok = cp == cc && Small(bars, ci) &&
           ((cc == KLINE_RISING && Above(C.open, P.close)) || (cc == KLINE_FALLING && Below(C.open, P.close)));
      break;
    }
    // The second bar opens above the first close and closes back inside the first body, for
    // example 10 to 11 followed by 11.2 to 10.5. Kind 9 is the mirror image.
    case 8: ok = Rising(bars, pi) && Large(bars, pi) && Falling(bars, ci) && Above(C.open, P.close) &&
                 Above(C.close, P.open) && Below(C.close, P.close); break;
    case 9: ok = Falling(bars, pi) && Large(bars, pi) && Rising(bars, ci) && Above(C.close, P.close) &&
                 Below(C.close, P.open) && Below(C.open, P.close); break;
    case 10: ok = Falling(bars, pi) && Rising(bars, ci) && Above(C.close, P.open) && Above(C.open, P.close) &&
                  Below(C.open, P.open); break;
    case 11: ok = Rising(bars, pi) && Falling(bars, ci) && Above(C.open, P.open) && Below(C.open, P.close); break;
    case 12: ok = Falling(bars, pi) && Rising(bars, ci) && At(C.open, P.open); break;
    case 13: ok = Rising(bars, pi) && Falling(bars, ci) && At(C.open, P.open); break;
    case 14: ok = KlineIsFormation(bars, index, 15) || KlineIsFormation(bars, index, 16); break;
    case 15: ok = Rising(bars, pi) && Rising(bars, ci) && Below(C.close, P.close) && Below(C.open, P.open); break;
    case 16: ok = Falling(bars, pi) && Falling(bars, ci) && Above(C.close, P.close) && Above(C.open, P.open); break;
    case 17: ok = KlineIsFormation(bars, index, 18) || KlineIsFormation(bars, index, 19); break;
    case 18: ok = Rising(bars, pi) && Rising(bars, ci) && Similar(P, C); break;
    case 19: ok = Falling(bars, pi) && Falling(bars, ci) && Similar(P, C); break;
    case 20:
      for (int k = 21; k <= 26 && !ok; ++k) ok = KlineIsFormation(bars, index, k) != 0;
      break;
    case 21: case 22: case 23: case 24: case 25: case 26: {
      const bool cOk = kind <= 23 ? Rising(bars, ci) : Falling(bars, ci);
      // Kinds 21 to 23 have a rising outer bar and 24 to 26 a falling one; the remainder selects
      // the inner bar as rising, falling or level with both shadows. Kind 25 gives remainder 1: a
      // falling bar engulfing a falling one.
      const int pk = (kind - 21) % 3;
      const bool pOk = pk == 0 ? Rising(bars, pi) : pk == 1 ? Falling(bars, pi) : (Level(bars, pi) && !PlainShadow(bars, pi));
      ok = cOk && pOk && Engulfs(C, P);
      break;
    }
    case 27:
      for (int k = 28; k <= 33 && !ok; ++k) ok = KlineIsFormation(bars, index, k) != 0;
      break;
    case 28: case 29: case 30: case 31: case 32: case 33: {
      const bool pOk = kind <= 30 ? Rising(bars, pi) : Falling(bars, pi);
      // The same scheme with the roles exchanged: the earlier bar is the outer one. Kind 31 is a
      // rising bar inside a falling one.
      const int ck = (kind - 28) % 3;
      const bool cOk = ck == 0 ? Rising(bars, ci) : ck == 1 ? Falling(bars, ci) : (Level(bars, ci) && !PlainShadow(bars, ci));
      ok = pOk && cOk && Engulfs(P, C);
      break;
    }
    case 34: ok = KlineIsFormation(bars, index, 35) || KlineIsFormation(bars, index, 36); break;
    case 35: case 36: {
      if (index < 2) return 0;
      const int ei = index - 2;
      const bar_record& E = bars[ei];
      // Kind 35 is falling, rising, falling: the middle bar opens below the first close and ends
      // at or above it. Kind 36 is the opposite. The third bar only needs the right colour and a
      // body that is not small.
      if (kind == 35)
        ok = Falling(bars, ei) && !Small(bars, ei) && Rising(bars, pi) && !Small(bars, pi) && Falling(bars, ci) &&
             !Small(bars, ci) && !Below(P.close, E.close) && Above(E.close, P.open);
      else
        ok = Rising(bars, ei) && !Small(bars, ei) && Falling(bars, pi) && !Small(bars, pi) && Rising(bars, ci) &&
             !Small(bars, ci) && !Above(E.close, P.open) && Below(P.close, E.close);
      break;
    }
    // Kind 9 without the demand that the first bar be large.
    case 38: ok = Falling(bars, pi) && Rising(bars, ci) && Above(C.close, P.close) && Below(C.close, P.open) &&
                  Below(C.open, P.close); break;
    default: ok = false;
  }
  return ok ? kind : 0;
}

namespace {

template <class Match>
int FindRun(int window, int last, int count, int consecutive, Match match) {
  if (window < 0 || last < 0) return -1;
  // The scan covers the window bars ending at last, but never bar 0, which has no predecessor for
  // a formation.
  const int stop = std::max(last - window, 0);
  int n = 0, newest = -1;
  for (int i = last; i > stop; --i) {
    if (match(i)) {
      // The newest bar of the run is remembered, so the result tells where the run ends. When
      // consecutive is set, a miss restarts the count and the next match replaces this value;
      // otherwise the very first match stays.
      if (++n == 1) newest = i;
      if (n >= count) return newest;
    } else if (consecutive) {
      n = 0;
    }
  }
  return -1;
}

}  // namespace

// A colour, body or shadow of 0 accepts every bar in that respect.
int KlineFindClassRun(const bar_record* bars, int window, int last, int colour, int body, int shadow, int count,
                      int consecutive) {
  if (!bars) return -1;
  return FindRun(window, last, count, consecutive, [&](int i) {
    return (!colour || KlineBarColour(bars, i) == colour) && (!body || KlineBarBody(bars, i) == body) &&
           (!shadow || KlineBarShadow(bars, i) == shadow);
  });
}

// Count refers to formations, not bars: two consecutive two-bar formations cover three bars.
int KlineFindFormationRun(const bar_record* bars, int window, int last, int kind, int count, int consecutive) {
  if (!bars) return -1;
  return FindRun(window, last, count, consecutive, [&](int i) { return KlineIsFormation(bars, i, kind) != 0; });
}

namespace {

// Types decided by a run of count consecutive formations of one kind ending
// at the decision bar.
int RunKindOf(int type, int* count) {
  // Several types share one test, for example 24, 48 and 94 all use kind 22 once. Their table rows
  // differ in context (32, 5 and 1), and that is what separates them.
  static const struct { int kind, count, type; } kRuns[] = {
      {2, 1, 56}, {2, 2, 79}, {2, 2, 81}, {3, 2, 40}, {3, 3, 85}, {4, 2, 110}, {6, 1, 116}, {8, 1, 101},
      {8, 1, 122}, {9, 1, 31}, {9, 1, 53}, {10, 1, 50}, {11, 1, 103}, {11, 1, 120}, {12, 1, 49}, {13, 1, 119},
      {15, 1, 65}, {15, 1, 117}, {16, 1, 47}, {16, 1, 135}, {18, 1, 55}, {18, 1, 124}, {18, 2, 4}, {18, 2, 68},
      {19, 1, 125}, {19, 2, 5}, {19, 2, 69}, {21, 1, 64}, {22, 1, 24}, {22, 1, 48}, {22, 1, 94}, {24, 1, 25},
      {24, 1, 93}, {24, 1, 118}, {25, 1, 95}, {25, 1, 134}, {28, 1, 54}, {28, 1, 98}, {29, 1, 51}, {29, 1, 97},
      {30, 1, 99}, {31, 1, 26}, {31, 1, 121}, {32, 1, 27}, {32, 1, 123}, {33, 1, 28}, {35, 1, 32}, {35, 1, 63},
      {35, 1, 102}, {36, 1, 133}};
  for (const auto& r : kRuns)
    if (r.type == type) {
      *count = r.count;
      return r.kind;
    }
  // Zero means the type is not decided by a run; count is then left unchanged.
  return 0;
}

}  // namespace

// Decides whether the shape completes exactly on bar w; bars after w are not read. The minimum of
// 14 covers the fixed look-backs, and the longer ones are clamped in anyIn. The context is not
// considered here, so the caller has to check it as well.
bool KlinePatternTest(const bar_record* b, int w, int type) {
  if (!b || w < 14) return false;
  int runCount = 0;
  // A run that ended before w must not count, hence the comparison with w. Type 85 needs kind 3 at
  // w, w - 1 and w - 2, which spans four bars.
  if (const int kind = RunKindOf(type, &runCount)) return KlineFindFormationRun(b, 5, w, kind, runCount, 1) == w;
  auto F = [&](int i, int kind) { return i >= 1 && KlineIsFormation(b, i, kind) != 0; };
  auto pairEndsAt = [&](int j, int kind) { return F(j, kind) && F(j - 1, kind); };
  auto anyIn = [&](int from, int to, auto test) {
    // The lower end is clamped to 1, because ranges such as w - 17 fall below zero when w is
    // small.
    for (int j = std::max(from, 1); j <= to; ++j)
      if (test(j)) return true;
    return false;
  };
  auto smallWith = [&](int i, int shadow) { return Small(b, i) && Shadow(b, i) == shadow; };
  switch (type) {
    case 6: case 11: case 73: case 77: return smallWith(w, 5);
    case 7: case 10: case 72: return smallWith(w, 4);
    case 12: return Rising(b, w) && Large(b, w);
    case 13: {
      if (!(Rising(b, w) && Large(b, w) && F(w - 1, 2))) return false;
      int n = 0;
      // At least three of the four bars before w must complete a kind-2 formation, so one
      // interruption is allowed; the check above already fixes the one at w - 1.
      for (int j = w - 4; j <= w - 1; ++j) n += F(j, 2) ? 1 : 0;
      return n >= 3;
    }
    case 14: return Rising(b, w) && Rising(b, w - 1) && Rising(b, w - 2) && Small(b, w) && Small(b, w - 1) &&
                    Small(b, w - 2);
    case 16: return F(w, 2) && F(w - 1, 2) && F(w - 2, 2) && !Small(b, w) && !Small(b, w - 1) && !Small(b, w - 2);
    case 17: return F(w, 4) && F(w - 1, 4) && Large(b, w) && Large(b, w - 1) && Large(b, w - 2);
    case 18: return F(w, 4) && Level(b, w) && !PlainShadow(b, w);
    case 19: return F(w, 4) && smallWith(w, 5);
    case 20: return F(w, 4) && smallWith(w, 4);
    case 21: return F(w, 4) && Above(b[w].close, b[w - 1].low);
    case 22: return F(w, 38) && Large(b, w);
    case 23: return F(w, 2) && Large(b, w);
    case 29: return F(w, 31) && smallWith(w, 4);
    case 30: return F(w, 31) && smallWith(w, 5);
    case 33: return F(w, 10) && Large(b, w - 1);
    case 34: return Falling(b, w) && Falling(b, w - 1) && smallWith(w, 5) && smallWith(w - 1, 5);
    // Three rising bars from w - 4 to w - 2 are followed by two falling ones, and a kind-2
    // formation must also have ended between w - 17 and w - 5.
    case 35: return KlineFindFormationRun(b, 15, w, 1, 2, 1) == w - 2 && F(w, 2) &&
                    anyIn(w - 17, w - 5, [&](int j) { return F(j, 2); });
    case 38: return F(w, 3) && Large(b, w);
    case 39: return F(w, 3) && Level(b, w) && smallWith(w, 1);
    // Each body must beat the one before by more than 0.0001: bodies of 0.1, 0.2 and 0.35 pass.
    case 42: return Rising(b, w) && Rising(b, w - 1) && Rising(b, w - 2) && Body(b[w]) - Body(b[w - 1]) > 0.0001f &&
                    Body(b[w - 1]) - Body(b[w - 2]) > 0.0001f;
    case 43: return F(w, 3) && Level(b, w) && !PlainShadow(b, w);
    case 44: return F(w, 3) && smallWith(w, 5);
    case 45: return F(w, 3) && smallWith(w, 4);
    case 46: return F(w, 5) && Small(b, w);
    // The two formations cover three rising bars from w - 3 to w - 1; the falling bar w then
    // closes below the open of the first, undoing all three.
    case 57: return F(w - 2, 1) && F(w - 1, 1) && Falling(b, w) && Above(b[w - 3].open, b[w].close);
    // A five-bar shape: a rising bar, three falling ones, and a rising bar that closes above the
    // open of the first falling one.
    case 58: return F(w - 2, 2) && F(w - 1, 2) && Rising(b, w - 4) && Rising(b, w) && Below(b[w - 3].open, b[w].close);
    case 59: return F(w - 2, 1) && F(w - 1, 1) && F(w, 11);
    // Three falling bars from w - 4 to w - 2, then two rising ones, the last closing above the
    // open from which the fall began.
    case 60: return F(w, 1) && KlineFindFormationRun(b, 5, w - 1, 2, 2, 1) == w - 2 && Above(b[w].close, b[w - 4].open);
    case 61: return Rising(b, w) && Rising(b, w - 1) && Rising(b, w - 2) && Body(b[w]) < Body(b[w - 1]) &&
                    Body(b[w - 1]) < Body(b[w - 2]);
    case 62: return Rising(b, w) && Rising(b, w - 1) && Rising(b, w - 2) && Small(b, w - 2) && Large(b, w - 1) &&
                    Small(b, w);
    case 74: return F(w, 2) && KlineFindFormationRun(b, 5, w - 2, 2, 1, 1) == w - 3 && Rising(b, w - 2);
    // Three black crows at the top: a kind-16 formation followed by a kind-2
    // formation that completes on the decision bar (the bar after it is not
    // there on the newest bar).
    case 75: return F(w - 1, 16) && F(w, 2);
    case 78: return Falling(b, w) && Large(b, w);
    case 80: return Falling(b, w) && Large(b, w) && Below(b[w].close, Bottom(b[w - 6]));
    // A top: three falling bars end at w, and shortly before them three rising bars must have
    // ended.
    case 82: return F(w, 2) && F(w - 1, 2) && anyIn(w - 4, w - 1, [&](int j) { return pairEndsAt(j, 1); });
    case 84: return F(w, 1) && F(w - 1, 1) && F(w - 2, 1) && !Small(b, w) && !Small(b, w - 1) && !Small(b, w - 2);
    case 89: return Rising(b, w - 1) && !Small(b, w - 1) && Rising(b, w) && Above(b[w].open, b[w - 1].close) &&
                    Below(b[w].close, b[w - 1].high);
    // The large falling bar has to hold most of the earlier gain. After a bar from 10 to 11 it
    // must close above 11 - 0.2 * 1 = 10.8, and bar w must then close below it.
    case 90: return Rising(b, w - 2) && Falling(b, w - 1) && Large(b, w - 1) && Above(b[w - 1].open, b[w - 2].close) &&
                    Above(b[w - 1].close, b[w - 2].close - 0.2f * Body(b[w - 2])) && Rising(b, w) &&
                    Below(b[w].close, b[w - 1].close);
    case 91: return Rising(b, w - 2) && Rising(b, w - 1) && Large(b, w - 1) && Above(b[w - 1].open, Top(b[w - 2])) &&
                    Below(Top(b[w]), b[w - 1].open);
    case 92: return F(w, 2) && Above(b[w - 1].close, Top(b[w - 2]));
    case 96: {
      // The newest kind-25 formation of the window decides when a small
      // shadow-5 bar precedes it (the pattern completes there); without one,
      // kind 24 at w with such a bar before it.
      int j = -1;
      for (int i = w; i >= std::max(w - 4, 1) && j < 0; --i)
        if (F(i, 25)) j = i;
      // A qualifying formation on an older bar gives false at once, even if the kind-24 test below
      // would hold. Without a small shadow-5 bar before it, that test decides.
      if (j >= 0 && smallWith(j - 1, 5)) return j == w;
      return F(w, 24) && smallWith(w - 1, 5);
    }
    case 100: return F(w, 29) && Shadow(b, w) == 5;
    // Type 35 with kinds 1 and 2 exchanged.
    case 104: return KlineFindFormationRun(b, 15, w, 2, 2, 1) == w - 2 && F(w, 1) &&
                     anyIn(w - 17, w - 5, [&](int j) { return F(j, 1); });
    case 108: return F(w, 4) && !(Falling(b, w) && Large(b, w)) && !(Falling(b, w - 1) && Large(b, w - 1));
    case 109: return F(w, 4) && Level(b, w) && Shadow(b, w) == 1;
    // Two pairs separated by an opening gap down. In each pair the second bar opens inside the
    // first body and closes below it.
    case 111: return F(w - 1, 4) && Below(b[w - 2].open, b[w - 3].open) && Above(b[w - 2].open, b[w - 3].close) &&
                     Below(b[w - 2].close, b[w - 3].close) && Below(b[w].open, b[w - 1].open) &&
                     Above(b[w].open, b[w - 1].close) && Below(b[w].close, b[w - 1].close);
    case 112: return Falling(b, w) && Falling(b, w - 1) && Falling(b, w - 2) && -Body(b[w]) > -Body(b[w - 1]) &&
                     -Body(b[w - 1]) > -Body(b[w - 2]);
    case 113: return Above(Bottom(b[w - 2]), Top(b[w - 1])) && Above(Bottom(b[w - 1]), Top(b[w])) && Small(b, w) &&
                     Small(b, w - 1) && !PlainShadow(b, w) && !PlainShadow(b, w - 1);
    case 114: return F(w, 4) && Shadow(b, w) == 6;
    case 115: return F(w, 4) && Shadow(b, w) == 5;
    case 126: return F(w, 1);
    case 127: return F(w - 2, 2) && F(w - 1, 2) && Rising(b, w) && Below(b[w - 3].open, b[w].close);
    case 128: return F(w - 2, 1) && F(w - 1, 1) && Falling(b, w - 4) && Falling(b, w) && Above(b[w - 3].open, b[w].close);
    // Kind 6 is only a substitute: it counts at w when no kind 9 occurred in the last five bars.
    case 130: return F(w, 9) || (!anyIn(w - 4, w, [&](int j) { return F(j, 9); }) && F(w, 6));
    case 131: return Falling(b, w) && Falling(b, w - 1) && Falling(b, w - 2) && -Body(b[w]) < -Body(b[w - 1]) &&
                     -Body(b[w - 1]) < -Body(b[w - 2]);
    case 132: return Falling(b, w) && Falling(b, w - 1) && Falling(b, w - 2) && Small(b, w - 2) && Large(b, w - 1) &&
                     Small(b, w);
    default: return false;   // 8, 9, 41, 70, 71, 86, 87, 88, 129 and unknown types
  }
}

// Loads the bars into the engine, runs its ZXNH formula and reduces the result to trend and level
// figures. On failure it returns false with valid unset, so such a context matches nothing. It
// needs at least 30 bars, and the engine's input data is replaced by the call.
bool KlineComputeContext(CalcInterface* engine, const security_record& s, const bar_record* bars, int a,
                         const kline_levels& levels, kline_context* out) {
  *out = kline_context{};
  out->bars = a;
  if (!engine || !bars || a < 30) return false;
  const long zxnh = engine->GetIndexNo(0, "ZXNH");
  if (zxnh < 0) return false;
  std::vector<calc_bar_record> recs((std::size_t)a);
  // The engine takes the count as a short, so longer histories are limited to their first 32767
  // bars; a follows n below so that the line is not read past its end.
  const short n = (short)std::min(a, 32767);
  ConvertToCalcRecords(s.code, s.market, 4, bars, recs.data(), n);
  if (engine->InputData(s.code, s.market, 4, recs.data(), n, 0, 0) < 1) return false;
  const tag_INDEXINFO* info = engine->GetIndexInfo(0, zxnh);
  const int count = info ? std::max<int>(1, info->lineCount) : 1;
  float* lines[50] = {};
  for (int k = 0; k < count && k < 50; ++k) lines[k] = engine->Allocfloat(n);   // the formula's own lines
  const bool ok = engine->Calc(0, zxnh, lines) == 0;
  // The first line is copied because the buffers are freed next. Freeing comes before the check of
  // ok, so a failed calculation releases them too.
  std::vector<float> z(lines[0], lines[0] + n);
  for (float* p : lines) engine->Freefloat(p);
  if (!ok) return false;
  a = n;
  // Turning points from the newest back; bar 0 always ends the scan.
  std::vector<int> turns;
  int prev = a;
  for (int i = a - 2; i >= 0; --i) {
    const bool big = !IsZeltarMissing(z[(std::size_t)i]) && std::fabs(z[(std::size_t)i]) >= 0.05f;
    // Accepted turns are at least two bars apart. With 100 bars and large values at 98, 97 and 90
    // the turns are 98, 90 and 0. Bar 0 is always added, so the list is never empty and front() is
    // valid.
    if (i == 0 || (big && i <= prev - 2)) {
      turns.push_back(i);
      prev = i;
    }
  }
  // The newest turn starts the current leg, which runs to the last bar.
  const int s0 = turns.front(), e = a - 1;
  auto close = [&](int i) { return bars[i].close; };
  out->length = e - s0 + 1;
  out->slope = 0;
  // Average relative change per bar of the leg: from 10 to 11 over five bars gives 1 / (5 * 10) =
  // 0.02.
  if ((float)out->length * close(s0) > 0.0001f) out->slope = (close(e) - close(s0)) / ((float)out->length * close(s0));
  out->drift = 0;
  if (close(e) > 0.0001f)
    for (int i = s0; i <= e; ++i) out->drift += (close(i) - close(s0)) / close(e);
  out->segments = (int)turns.size();
  float lo = close(0), hi = close(0), sum5 = 0;
  for (int i = 0; i < a; ++i) {
    lo = std::min(lo, close(i));
    hi = std::max(hi, close(i));
  }
  for (int i = a - 5; i < a; ++i) sum5 += close(i);
  const float mean5 = sum5 / 5;
  out->flat = hi - lo <= 0.0001f;
  // Position of the five-bar mean within the range of all closes: low 8, high 12 and mean 11 give
  // 0.75. For a flat range it may instead be the mean price itself, which is not a fraction.
  out->level = out->flat ? (levels.flatTakesMean ? mean5 : 0.0f) : (mean5 - lo) / (hi - lo);
  out->valid = true;
  return true;
}

bool KlineContextHolds(const kline_context& c, int context, const kline_levels& lv) {
  if (!c.valid) return false;
  // A flat range has no level unless the engine takes the mean close for it.
  const bool haveLevel = !c.flat || lv.flatTakesMean;
  const float R = c.level;
  // Top, bottom and middle all include their limits, so a level exactly on a limit is in two
  // zones. Contexts 1 and 2 use strict comparisons instead.
  const bool top = haveLevel && R >= lv.high, bottom = haveLevel && R <= lv.low;
  const bool middle = haveLevel && R >= lv.low && R <= lv.high;
  // Many turns mean no direction: with 100 bars, 16 segments are enough and 15 are not.
  const bool sideways = c.segments > 0.15f * c.bars || std::fabs(c.drift) < 0.0001f;
  const bool longEnough = c.length > 4.5f || c.segments < 0.15f * c.bars;
  // Slope or drift alone is enough, so rising and falling can both be true when the two disagree
  // in sign.
  const bool rising = c.slope > 0.0001f || c.drift > 0.0001f;
  const bool falling = c.slope < -0.0001f || c.drift < -0.0001f;
  const bool mildUp = (c.slope > 0.0001f && c.slope < 0.025f) || (c.drift > 0.0001f && c.drift < 0.025f);
  const bool mildDown = (c.slope > -0.025f && c.slope < -0.0001f) || (c.drift > -0.025f && c.drift < -0.0001f);
  switch (context) {
    case 1: return haveLevel && R > lv.high;
    case 2: return haveLevel && R < lv.low;
    case 3: case 4: return sideways;
    case 5: return middle && rising && longEnough;
    case 6: return middle && falling && longEnough;
    case 7: case 9: return top && sideways;
    case 8: case 10: return bottom && sideways;
    case 11: return c.slope > 0.03f;
    case 12: return c.slope < -0.03f;
    // Rising, but not steep in both measures: slope 0.03 with drift 0.01 holds, while 0.03 with
    // 0.04 does not.
    case 13: return !(c.slope > 0.025f && c.drift > 0.025f) && rising;
    case 14: return !(c.slope < -0.025f && c.drift < -0.025f) && falling;
    case 27: return top && c.slope > 0.03f;
    case 28: return top && c.slope < -0.03f;
    case 29: return top && mildUp;
    case 30: return top && mildDown;
    case 31: return bottom && c.slope > 0.03f;
    case 32: return bottom && c.slope < -0.03f;
    case 33: return bottom && mildUp;
    case 34: return bottom && mildDown;
    default: return false;   // 25, 26 and codes without a test
  }
}

// Needs at least 15 bars and w between 14 and n - 1; codes outside the first four families are
// refused. Both the context and the shape must hold, and the shape is tested only once the context
// matches. Code 205, for instance, asks for context 1 and then for a small bar with shadow class 5
// at w.
bool KlineDecidePattern(CalcInterface* engine, const security_record& s, const bar_record* bars, int n, int w,
                        int code) {
  if (!bars || n < 15 || w < 14 || w >= n) return false;
  if (code < 0 || code / 100 > 3) return false;
  const kline_pattern_entry* e = KlinePatternEntry(code);
  if (!e) return false;
  if (!CXgEngine::MatchContext(engine, s, bars, n, w, e->context)) return false;
  return KlinePatternTest(bars, w, e->type);
}
