// Evaluation of a compiled formula: every node is computed over the whole
// series in one pass. Inside, NaN stands for the missing value; it becomes the
// 0xF8F8F8F8 pattern only when the outputs are written.
#include "libs/zeltar/zeltar_internal.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace zeltar {

namespace {

inline bool Valid(float v) { return !std::isnan(v); }
inline bool True(float v) { return !std::isnan(v) && v != 0.0f; }

Value MakeScalar(float s) {
  Value v;
  v.kind = Value::Scalar;
  v.s = s;
  return v;
}
Value MakeSeries(const float* p) {
  Value v;
  v.kind = Value::Series;
  v.p = p;
  return v;
}

inline float At(const Value& v, int i) { return v.kind == Value::Scalar ? v.s : v.p[i]; }

// A float as a whole number without overflow (NaN gives 0).
inline long ToLong(float f) {
  if (!(f == f)) return 0;
  if (f > 1e9f) return 1000000000L;
  if (f < -1e9f) return -1000000000L;
  return (long)f;
}

// A window or count argument: a scalar, or the last present value of a series.
int IntArg(const Value& v, int n) {
  float f = v.s;
  if (v.kind != Value::Scalar) {
    f = Nan();
    for (int i = n - 1; i >= 0; --i) {
      if (Valid(v.p[i])) {
        f = v.p[i];
        break;
      }
    }
  }
  if (!Valid(f)) return 0;
  if (f > 1e9f) return 1000000000;
  if (f < -1e9f) return -1000000000;
  return (int)f;
}

// The series of a value: scalars are spread over n bars.
const float* SeriesOf(const Value& v, int n, EvalContext& ctx) {
  if (v.kind != Value::Scalar) return v.p;
  float* o = ctx.Scratch((std::size_t)n);
  std::fill(o, o + n, v.s);
  return o;
}

// A rate or step argument: a scalar as it stands, a series as its last whole value.
float FloatArg(const Value& v, int n) { return v.kind == Value::Scalar ? v.s : (float)IntArg(v, n); }

// f(x, n, window, out) over the series of x with a whole-number window.
template <class F>
Value Windowed(const Value& x, const Value& w, int n, EvalContext& ctx, F f) {
  float* o = ctx.Scratch((std::size_t)n);
  f(SeriesOf(x, n, ctx), n, IntArg(w, n), o);
  return MakeSeries(o);
}

// As Windowed, but a series window gives every bar its own length: var(x, n, w, out).
template <class Fixed, class Var>
Value WindowedOrPerBar(const Value& x, const Value& w, int n, EvalContext& ctx, Fixed fixed, Var var) {
  float* o = ctx.Scratch((std::size_t)n);
  const float* s = SeriesOf(x, n, ctx);
  if (w.kind != Value::Scalar) var(s, n, w.p, o);
  else fixed(s, n, IntArg(w, n), o);
  return MakeSeries(o);
}

template <class F>
Value Map1(const Value& a, int n, EvalContext& ctx, F f) {
  if (a.kind == Value::Scalar) return MakeScalar(f(a.s));
  float* o = ctx.Scratch((std::size_t)n);
  const float* x = a.p;
  for (int i = 0; i < n; ++i) o[i] = f(x[i]);
  return MakeSeries(o);
}

template <class F>
Value Map2(const Value& a, const Value& b, int n, EvalContext& ctx, F f) {
  if (a.kind == Value::Scalar && b.kind == Value::Scalar) return MakeScalar(f(a.s, b.s));
  float* o = ctx.Scratch((std::size_t)n);
  if (a.kind != Value::Scalar && b.kind != Value::Scalar) {
    const float* x = a.p;
    const float* y = b.p;
    for (int i = 0; i < n; ++i) o[i] = f(x[i], y[i]);
  } else if (a.kind != Value::Scalar) {
    const float* x = a.p;
    const float y = b.s;
    for (int i = 0; i < n; ++i) o[i] = f(x[i], y);
  } else {
    const float x = a.s;
    const float* y = b.p;
    for (int i = 0; i < n; ++i) o[i] = f(x, y[i]);
  }
  return MakeSeries(o);
}

inline float Cmp(bool missing, bool r) { return missing ? Nan() : (r ? 1.0f : 0.0f); }

// ---- window functions over x[0..n) ----

void Ref(const float* x, int n, int k, float* o) {
  if (k < 0) k = 0;
  for (int i = 0; i < n; ++i) o[i] = i - k >= 0 ? x[i - k] : Nan();
}

void RefSeries(const float* x, int n, const float* k, float* o) {
  for (int i = 0; i < n; ++i) {
    if (!Valid(k[i])) {
      o[i] = Nan();
      continue;
    }
    long d = k[i] < 0 ? 0 : ToLong(k[i]);
    o[i] = i - d >= 0 ? x[i - d] : Nan();
  }
}

void RefX(const float* x, int n, int k, float* o) {
  if (k < 0) k = 0;
  for (int i = 0; i < n; ++i) o[i] = (long)i + k < n ? x[i + k] : Nan();
}

// Prefix sums P[0] = 0, P[i + 1] = x[0] + .. + x[i] of a series without
// missing values, in double, into p (n + 1 values). Four segments run as
// independent add chains, then each segment is shifted by the total before it.
void PrefixSums(const float* x, int n, double* p) {
  p[0] = 0;
  const int seg = (n + 3) / 4;
  double acc[4] = {0, 0, 0, 0};
  // While all four segments have a value at j the chains run unchecked; the
  // last segment may be shorter, its missing tail done with the checks.
  const int full = n >= 16 ? n - 3 * seg : 0;
  const float* x1 = x + seg;
  const float* x2 = x + 2 * seg;
  const float* x3 = x + 3 * seg;
  double* p0 = p + 1;
  double* p1 = p + 1 + seg;
  double* p2 = p + 1 + 2 * seg;
  double* p3 = p + 1 + 3 * seg;
  for (int j = 0; j < full; ++j) {
    acc[0] += x[j];
    acc[1] += x1[j];
    acc[2] += x2[j];
    acc[3] += x3[j];
    p0[j] = acc[0];
    p1[j] = acc[1];
    p2[j] = acc[2];
    p3[j] = acc[3];
  }
  for (int j = full; j < seg; ++j) {
    for (int k = 0; k < 4; ++k) {
      int i = k * seg + j;
      if (i < n) {
        acc[k] += x[i];
        p[(std::size_t)i + 1] = acc[k];
      }
    }
  }
  double shift = 0;
  for (int k = 0; k < 4; ++k) {
    int from = k * seg, to = std::min(n, (k + 1) * seg);
    if (from >= to) break;
    if (k > 0)
      for (int i = from; i < to; ++i) p[(std::size_t)i + 1] += shift;
    shift = p[(std::size_t)to];
  }
}

bool HasMissing(const float* x, int n) {
  int bad = 0;
  for (int i = 0; i < n; ++i) bad |= std::isnan(x[i]) ? 1 : 0;
  return bad != 0;
}

// Whether double sums of x (no missing value) are exact in any order: with
// every magnitude below 2^e, n times it stays below 2^(53 + g) for
// g = e + log2(n) - 53, so sums of whole multiples of 2^g never round. Then a
// window's sum does not depend on how far back the series starts, nor on how
// the prefix sums were formed. A float of magnitude 2^k or more is a whole
// multiple of 2^(k - 23): the smallest magnitude mostly settles it in the
// pass that finds the largest; else a second pass looks at every value.
// Plain loops on the bits that run on whole vectors.
bool SumsAreExact(const float* x, int n) {
  std::int32_t topBits = 0;
  std::uint32_t lowBits = 0xFFFFFFFFu;   // the smallest non-zero magnitude's bits, less one
  for (int i = 0; i < n; ++i) {
    std::int32_t b;
    std::memcpy(&b, x + i, 4);
    const std::int32_t mag = b & 0x7FFFFFFF;
    topBits = std::max(topBits, mag);
    lowBits = std::min(lowBits, (std::uint32_t)mag - 1u);   // a zero wraps to the top
  }
  if (topBits >= 0x7F800000) return false;   // an infinity
  if (topBits == 0) return true;
  int logN = 0;
  while ((1LL << logN) < (long long)n) ++logN;
  const int e = (topBits >> 23) - 126;   // every magnitude below 2^e
  const int g = e + logN - 53;
  const int k = (int)((lowBits + 1u) >> 23) - 127;   // the smallest magnitude is 2^k or more
  if (k > -127 && g <= k - 23) return true;
  if (g <= -149) return true;   // every float is a whole multiple of 2^-149
  if (g < -126) return false;   // beyond the scale below: added up one window at a time
  // x / 2^g exactly (a power of two), below 2^53: a whole number, when below
  // 2^23, only if adding 2^23 and taking it off again leaves it as it was.
  const float unit = std::ldexp(1.0f, -g);
  const float big = 8388608.0f;
  int off = 0;
  for (int i = 0; i < n; ++i) {
    const float y = std::fabs(x[i] * unit);
    off |= ((y < big) & (((y + big) - big) != y)) | ((y == 0.0f) & (x[i] != 0.0f));   // or lost below the floats
  }
  return off == 0;
}

// Sums over windows of w bars times scale (the sum rounded to float first,
// then multiplied in float; scale 1 leaves the sum as it is); a missing value
// inside the window makes the result missing; without partial the first
// w - 1 bars are missing. A window's value depends on its own bars alone:
// from the prefix sums when they are exact (prefix: those of x from bar lead
// on, lead the run of missing values it starts with), else each window is
// added up in order from its first bar.
void WindowSums(const float* x, int n, int w, bool partial, const double* prefix, int lead, float scale, float* o) {
  if (w < 1) {
    for (int i = 0; i < n; ++i) o[i] = Nan();
    return;
  }
  const int start = partial ? 0 : std::min(n, w - 1);   // the first bar with a value
  if (prefix) {
    // Windows reaching into the leading run are missing.
    const int clear = std::min(n, std::max(start, lead > 0 ? lead + w - 1 : 0));
    int i = 0;
    for (; i < clear; ++i) o[i] = Nan();
    const double* p = prefix;   // p[k - lead]: the sum of x[lead .. k - 1]
    const int head = std::min(n, lead + w);   // windows that start at bar lead
    for (; i < head; ++i) o[i] = (float)(p[i + 1 - lead] - p[0]) * scale;
    for (; i < n; ++i) o[i] = (float)(p[i + 1 - lead] - p[i + 1 - w - lead]) * scale;
    return;
  }
  int bad = 0;   // missing values in the window of bar i
  for (int i = 0; i < n; ++i) {
    bad += Valid(x[i]) ? 0 : 1;
    if (i >= w) bad -= Valid(x[i - w]) ? 0 : 1;
    if (i < start || bad) {
      o[i] = Nan();
      continue;
    }
    double sum = 0;
    for (int k = std::max(0, i - w + 1); k <= i; ++k) sum += x[k];
    o[i] = (float)sum * scale;
  }
}

// The prefix sums of x from its first present value on, for the window
// functions: null when a value after that is missing or the sums would
// round (the windows are then added up one by one); *lead gets the length of
// the leading run of missing values (the warm-up of an average). The last
// ones made are kept for the next window over the same series in the same
// evaluation (MA(C,5) and MA(C,10) add up the closes once).
const double* PrefixFor(const float* x, int n, EvalContext* ctx, int* lead) {
  *lead = 0;
  if (n <= 0) return nullptr;
  if (ctx) {
    bool missing = false;
    if (const double* p = ctx->KnownPrefix(x, n, &missing, lead)) return p;
    if (missing) return nullptr;
  }
  int first = 0;
  while (first < n && std::isnan(x[first])) ++first;
  *lead = first;
  const float* y = x + first;
  const int m = n - first;
  static thread_local std::vector<double> own;
  double* p = ctx ? ctx->PrefixRoom(m) : (own.resize((std::size_t)m + 1), own.data());
  // A missing value at the end is seen at once; one inside carries into the
  // total, and only then is the series scanned (a +inf and a -inf give a
  // missing total without one).
  bool unusable = m == 0 || std::isnan(y[m - 1]);
  if (!unusable) {
    PrefixSums(y, m, p);
    unusable = (std::isnan(p[m]) && HasMissing(y, m)) || !SumsAreExact(y, m);
  }
  if (ctx) ctx->KeepPrefix(x, n, unusable, first);
  return unusable ? nullptr : p;
}

void MovingSum(const float* x, int n, int w, bool partial, float* o, EvalContext* ctx = nullptr) {
  int lead = 0;
  const double* p = w >= 1 ? PrefixFor(x, n, ctx, &lead) : nullptr;
  WindowSums(x, n, w, partial, p, lead, 1.0f, o);
}

void MovingAverage(const float* x, int n, int w, float* o, EvalContext* ctx) {
  if (w < 1) {
    for (int i = 0; i < n; ++i) o[i] = Nan();
    return;
  }
  int lead = 0;
  const double* p = PrefixFor(x, n, ctx, &lead);
  WindowSums(x, n, w, false, p, lead, 1.0f / (float)w, o);
}

void CumSum(const float* x, int n, float* o) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    if (Valid(x[i])) {
      sum += x[i];
      o[i] = (float)sum;
    } else {
      o[i] = Nan();
    }
  }
}

// The first bar of bar i's window of length k (a whole window below 1).
long PerBarWindowStart(int i, double k) { return k < 1 ? 0 : (long)std::max(0.0, (double)i - std::trunc(k) + 1); }

// Per-bar window length (series argument), through prefix sums: O(n).
void SumVarWindow(const float* x, int n, const float* w, float* o) {
  std::vector<double> sum((std::size_t)n + 1, 0.0);
  std::vector<int> bad((std::size_t)n + 1, 0);
  for (int i = 0; i < n; ++i) {
    sum[(std::size_t)i + 1] = sum[(std::size_t)i] + (Valid(x[i]) ? x[i] : 0.0);
    bad[(std::size_t)i + 1] = bad[(std::size_t)i] + (Valid(x[i]) ? 0 : 1);
  }
  for (int i = 0; i < n; ++i) {
    if (!Valid(w[i])) {
      o[i] = Nan();
      continue;
    }
    const long from = PerBarWindowStart(i, w[i]);
    bool missing = bad[(std::size_t)i + 1] - bad[(std::size_t)from] > 0;
    o[i] = missing ? Nan() : (float)(sum[(std::size_t)i + 1] - sum[(std::size_t)from]);
  }
}

// out(i, j) with j the bar of the highest (lowest) present value of bar i's
// window of w bars (all bars before when w <= 0), -1 where it has none; the
// newest of equal values counts.
template <class Out>
void ExtremeWalk(const float* x, int n, int w, bool high, Out out) {
  std::deque<int> q;
  for (int i = 0; i < n; ++i) {
    if (w > 0)
      while (!q.empty() && q.front() <= i - w) q.pop_front();
    if (Valid(x[i])) {
      while (!q.empty() && (high ? x[q.back()] <= x[i] : x[q.back()] >= x[i])) q.pop_back();
      q.push_back(i);
    }
    out(i, q.empty() ? -1 : q.front());
  }
}

void Extreme(const float* x, int n, int w, bool high, float* o) {
  ExtremeWalk(x, n, w, high, [&](int i, int j) { o[i] = j < 0 ? Nan() : x[j]; });
}

void ExtremeVar(const float* x, int n, const float* w, bool high, float* o) {
  for (int i = 0; i < n; ++i) {
    if (!Valid(w[i])) {
      o[i] = Nan();
      continue;
    }
    long k = ToLong(w[i]);
    long from = k <= 0 ? 0 : std::max(0L, (long)i - k + 1);
    float best = Nan();
    for (long j = from; j <= i; ++j) {
      if (!Valid(x[j])) continue;
      if (!Valid(best) || (high ? x[j] > best : x[j] < best)) best = x[j];
    }
    o[i] = best;
  }
}

// Bars since the highest (lowest) value of the window; the newest of equal values counts.
void ExtremeBars(const float* x, int n, int w, bool high, float* o) {
  ExtremeWalk(x, n, w, high, [&](int i, int j) { o[i] = j < 0 ? Nan() : (float)(i - j); });
}

void CountTrue(const float* x, int n, int w, float* o) {
  int c = 0;
  for (int i = 0; i < n; ++i) {
    if (True(x[i])) ++c;
    if (w > 0 && i >= w && True(x[i - w])) --c;
    o[i] = (float)c;
  }
}

void CountTrueVar(const float* x, int n, const float* w, float* o) {
  std::vector<int> pre((std::size_t)n + 1, 0);
  for (int i = 0; i < n; ++i) pre[(std::size_t)i + 1] = pre[(std::size_t)i] + (True(x[i]) ? 1 : 0);
  for (int i = 0; i < n; ++i) {
    if (!Valid(w[i])) {
      o[i] = Nan();
      continue;
    }
    const long from = PerBarWindowStart(i, w[i]);
    o[i] = (float)(pre[(std::size_t)i + 1] - pre[(std::size_t)from]);
  }
}

// Variance over full windows: sample (n - 1) or population (n).
void Variance(const float* x, int n, int w, bool sample, bool root, float* o) {
  double s = 0, q = 0;
  int bad = 0;
  for (int i = 0; i < n; ++i) {
    if (Valid(x[i])) {
      s += x[i];
      q += (double)x[i] * x[i];
    } else {
      ++bad;
    }
    if (i >= w) {
      float old = x[i - w];
      if (Valid(old)) {
        s -= old;
        q -= (double)old * old;
      } else {
        --bad;
      }
    }
    if (i < w - 1 || bad || w < (sample ? 2 : 1)) {
      o[i] = Nan();
      continue;
    }
    // Recompute the window exactly now and then so rounding does not drift.
    if ((i % 256) == 255) {
      s = q = 0;
      for (int j = i - w + 1; j <= i; ++j) {
        s += x[j];
        q += (double)x[j] * x[j];
      }
    }
    double var = (q - s * s / w) / (sample ? w - 1 : w);
    if (var < 0) var = 0;
    o[i] = (float)(root ? std::sqrt(var) : var);
  }
}

void AveDev(const float* x, int n, int w, float* o) {
  for (int i = 0; i < n; ++i) {
    if (w < 1 || i < w - 1) {
      o[i] = Nan();
      continue;
    }
    double s = 0;
    bool bad = false;
    for (int j = i - w + 1; j <= i; ++j) {
      if (!Valid(x[j])) bad = true; else s += x[j];
    }
    if (bad) {
      o[i] = Nan();
      continue;
    }
    double m = s / w, d = 0;
    for (int j = i - w + 1; j <= i; ++j) d += std::fabs(x[j] - m);
    o[i] = (float)(d / w);
  }
}

void Slope(const float* x, int n, int w, float* o) {
  for (int i = 0; i < n; ++i) {
    if (w < 2 || i < w - 1) {
      o[i] = Nan();
      continue;
    }
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    bool bad = false;
    for (int k = 0; k < w; ++k) {
      float y = x[i - w + 1 + k];
      if (!Valid(y)) {
        bad = true;
        break;
      }
      sx += k;
      sy += y;
      sxy += (double)k * y;
      sxx += (double)k * k;
    }
    double den = w * sxx - sx * sx;
    o[i] = (bad || den == 0) ? Nan() : (float)((w * sxy - sx * sy) / den);
  }
}

void Wma(const float* x, int n, int w, float* o) {
  double weights = (double)w * (w + 1) / 2;
  for (int i = 0; i < n; ++i) {
    if (w < 1 || i < w - 1) {
      o[i] = Nan();
      continue;
    }
    double s = 0;
    bool bad = false;
    for (int k = 0; k < w; ++k) {
      float v = x[i - k];
      if (!Valid(v)) {
        bad = true;
        break;
      }
      s += (double)(w - k) * v;
    }
    o[i] = bad ? Nan() : (float)(s / weights);
  }
}

// One series of Recursive with a fixed present rate: the rate held to 0..1
// once, the same sums per bar.
struct RecursiveLane {
  const float* x;
  float* o;
  double rate, keep;   // a and 1 - a
  double y = 0;
  bool started = false;
  RecursiveLane(const float* in, float a, float* out) : x(in), o(out) {
    if (a < 0) a = 0;
    if (a > 1) a = 1;
    rate = a;
    keep = 1.0 - a;
  }
  // Bars from..to with no missing value, the lane started: the sums alone.
  void Run(int from, int to) {
    double v = y;
    for (int i = from; i < to; ++i) {
      v = rate * (double)x[i] + keep * v;
      o[i] = (float)v;
    }
    y = v;
  }
  void Step(int i) {
    const float v = x[i];
    if (!Valid(v)) {
      o[i] = Nan();
      return;
    }
    if (!started) {
      y = v;
      started = true;
    } else {
      y = rate * (double)v + keep * y;
    }
    o[i] = (float)y;
  }
};

// Y = a*X + (1-a)*Y', starting at the first present X.
void Recursive(const float* x, int n, const Value& a, float* o) {
  if (a.kind == Value::Scalar && Valid(a.s)) {
    RecursiveLane lane(x, a.s, o);
    if (n > 0 && !HasMissing(x, n)) {
      lane.Step(0);
      lane.Run(1, n);
      return;
    }
    for (int i = 0; i < n; ++i) lane.Step(i);
    return;
  }
  bool started = false;
  double y = 0;
  for (int i = 0; i < n; ++i) {
    float w = At(a, i);
    if (!Valid(x[i]) || !Valid(w)) {
      o[i] = Nan();
      continue;
    }
    if (w < 0) w = 0;
    if (w > 1) w = 1;
    if (!started) {
      y = x[i];
      started = true;
    } else {
      y = w * (double)x[i] + (1.0 - w) * y;
    }
    o[i] = (float)y;
  }
}

void Sar(const float* hi, const float* lo, int n, int w, float step, float limit, float* o) {
  for (int i = 0; i < n; ++i) o[i] = Nan();
  if (w < 1) w = 1;
  if (n < w || n < 2) return;
  double af0 = step / 100.0, afMax = limit / 100.0;
  int start = w - 1;
  // The first trend: rising when the window's close-in-range ends higher than it began.
  bool up = hi[start] + lo[start] >= hi[0] + lo[0];
  double ep, sar;
  double hh = hi[0], ll = lo[0];
  for (int j = 0; j <= start; ++j) {
    hh = std::max(hh, (double)hi[j]);
    ll = std::min(ll, (double)lo[j]);
  }
  sar = up ? ll : hh;
  ep = up ? hh : ll;
  double af = af0;
  o[start] = (float)sar;
  for (int i = start + 1; i < n; ++i) {
    double next = sar + af * (ep - sar);
    if (up) {
      next = std::min(next, (double)lo[i - 1]);
      if (i >= 2) next = std::min(next, (double)lo[i - 2]);
      if (lo[i] < next) {   // reversal
        up = false;
        next = ep;
        ep = lo[i];
        af = af0;
      } else if (hi[i] > ep) {
        ep = hi[i];
        af = std::min(af + af0, afMax);
      }
    } else {
      next = std::max(next, (double)hi[i - 1]);
      if (i >= 2) next = std::max(next, (double)hi[i - 2]);
      if (hi[i] > next) {
        up = true;
        next = ep;
        ep = hi[i];
        af = af0;
      } else if (lo[i] < ep) {
        ep = lo[i];
        af = std::min(af + af0, afMax);
      }
    }
    sar = next;
    o[i] = (float)sar;
  }
}

void PolyLine(const float* cond, const float* price, int n, float* o) {
  int last = -1;
  for (int i = 0; i < n; ++i) {
    o[i] = Nan();
    if (!True(cond[i]) || !Valid(price[i])) continue;
    if (last >= 0) {
      double a = price[last], b = price[i];
      for (int j = last; j <= i; ++j) o[j] = (float)(a + (b - a) * (j - last) / (i - last));
    } else {
      o[i] = price[i];
    }
    last = i;
  }
}

void DrawLine(const float* c1, const float* p1, const float* c2, const float* p2, int n, bool expand, float* o) {
  for (int i = 0; i < n; ++i) o[i] = Nan();
  for (int i = 0; i < n; ++i) {
    if (!True(c1[i]) || !Valid(p1[i])) continue;
    int j = i + 1;
    while (j < n && !(True(c2[j]) && Valid(p2[j])) && !True(c1[j])) ++j;
    if (j >= n || !True(c2[j]) || !Valid(p2[j])) continue;
    double slope = ((double)p2[j] - p1[i]) / (j - i);
    int end = j;
    if (expand) {
      end = j + 1;
      while (end < n && !True(c1[end])) ++end;
      --end;
    }
    for (int k = i; k <= end; ++k) o[k] = (float)(p1[i] + slope * (k - i));
    i = j - 1;
  }
}

float* Planes(EvalContext& ctx, int n) { return ctx.Scratch((std::size_t)n * 5); }

void FillPlane(float* plane, const Value& v, int n, bool asCondition) {
  for (int i = 0; i < n; ++i) {
    float x = At(v, i);
    plane[i] = asCondition ? (True(x) ? 1.0f : 0.0f) : x;
  }
}

}  // namespace

void SeriesMA(const float* x, int n, int w, float* out) { MovingAverage(x, n, w, out, nullptr); }

void SeriesSum(const float* x, int n, int w, float* out) {
  if (w <= 0) CumSum(x, n, out);
  else MovingSum(x, n, w, true, out);
}

void SeriesEMA(const float* x, int n, double w, float* out) {
  if (w < 1) {
    for (int i = 0; i < n; ++i) out[i] = Nan();
    return;
  }
  Value a = MakeScalar((float)(2.0 / (w + 1.0)));
  Recursive(x, n, a, out);
}

namespace {

// Two EMAs in one pass: each bar's two sums wait on the previous bar's, so
// side by side they take the time of one. The values are SeriesEMA's.
void SeriesEMA2(const float* x1, int w1, float* o1, const float* x2, int w2, float* o2, int n) {
  if (w1 < 1 || w2 < 1) {
    SeriesEMA(x1, n, w1, o1);
    SeriesEMA(x2, n, w2, o2);
    return;
  }
  RecursiveLane a(x1, (float)(2.0 / ((double)w1 + 1.0)), o1), b(x2, (float)(2.0 / ((double)w2 + 1.0)), o2);
  if (n > 0 && !HasMissing(x1, n) && (x2 == x1 || !HasMissing(x2, n))) {
    // No missing value: both start at the first bar, and the loop holds the
    // sums alone (few instructions a bar, so that it keeps its speed when
    // another thread shares the core).
    a.Step(0);
    b.Step(0);
    double y1 = a.y, y2 = b.y;
    for (int i = 1; i < n; ++i) {
      y1 = a.rate * (double)x1[i] + a.keep * y1;
      y2 = b.rate * (double)x2[i] + b.keep * y2;
      o1[i] = (float)y1;
      o2[i] = (float)y2;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    a.Step(i);
    b.Step(i);
  }
}

bool IsLeaf(const Node& nd) { return nd.op == Op::Const || nd.op == Op::Param || nd.op == Op::Data; }

// A later EMA node that can be worked out together with node idx: its
// arguments are already known or are plain leaves. -1 when there is none
// among the next few nodes.
int EmaPartner(const Program& prog, std::size_t idx, const std::vector<std::uint8_t>& early) {
  const std::size_t last = std::min(prog.nodes.size(), idx + 16);
  for (std::size_t j = idx + 1; j < last; ++j) {
    const Node& nd = prog.nodes[j];
    if (nd.op != Op::Func || nd.index != F_EMA || nd.argCount != 2 || early[j]) continue;
    bool ready = true;
    for (int k = 0; k < 2 && ready; ++k) {
      const int a = nd.args[k];
      ready = a >= 0 && ((std::size_t)a < idx || ((std::size_t)a > idx && IsLeaf(prog.nodes[(std::size_t)a])));
    }
    if (ready) return (int)j;
  }
  return -1;
}

}  // namespace

namespace {
// The value of a leaf node (a number, a parameter, a data word).
Value LeafValue(const Node& nd, const float* params, int paramCount, int n, EvalContext& ctx) {
  switch (nd.op) {
    case Op::Const: return MakeScalar(nd.value);
    case Op::Param: return MakeScalar(nd.index < paramCount ? params[nd.index] : Nan());
    default:
      if (nd.index == DW_PERIOD) return MakeScalar((float)ctx.Period());
      if (nd.index == DW_TOTALBARSCOUNT) return MakeScalar((float)n);
      return MakeSeries(ctx.Column(nd.index));
  }
}
}  // namespace

int LastBarLookBack(const Program& prog, int node, const float* params, int paramCount) {
  constexpr int kAll = -1;
  constexpr long kMost = 1 << 24;
  const std::size_t count = prog.nodes.size();
  if (prog.usesFuture || node < 0 || (std::size_t)node >= count) return kAll;
  std::vector<int> back(count, 0);
  // The scalar value of a node made of numbers and parameters alone (a window).
  std::vector<float> value(count, 0.0f);
  std::vector<std::uint8_t> known(count, 0);
  auto plus = [](int a, long k) { return (a < 0 || k < 0 || (long)a + k > kMost) ? kAll : (int)(a + k); };
  for (std::size_t idx = 0; idx < count; ++idx) {
    const Node& nd = prog.nodes[idx];
    int widest = 0;
    bool args = true, allKnown = true;
    for (int k = 0; k < nd.argCount && k < 6; ++k) {
      const int a = nd.args[k];
      if (a < 0 || (std::size_t)a >= idx) {
        args = false;
        break;
      }
      widest = back[(std::size_t)a] < 0 || widest < 0 ? kAll : std::max(widest, back[(std::size_t)a]);
      allKnown = allKnown && known[(std::size_t)a];
    }
    if (!args) return kAll;
    // The window of argument k as IntArg takes a scalar; -2 when not a plain number.
    auto window = [&](int k) -> long {
      if (k >= nd.argCount || !known[(std::size_t)nd.args[k]]) return -2;
      const float f = value[(std::size_t)nd.args[k]];
      if (!Valid(f)) return 0;
      if (f > 1e9f) return 1000000000;
      if (f < -1e9f) return -1000000000;
      return (long)f;
    };
    int b = kAll;
    switch (nd.op) {
      case Op::Const:
        b = 0;
        known[idx] = 1;
        value[idx] = nd.value;
        break;
      case Op::Param:
        b = 0;
        known[idx] = 1;
        value[idx] = nd.index < paramCount ? params[nd.index] : Nan();
        break;
      case Op::Data:
        b = (nd.index == DW_BARPOS || nd.index == DW_CURRBARSCOUNT || nd.index == DW_TOTALBARSCOUNT) ? kAll : 0;
        break;
      case Op::Neg:
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
        b = widest;
        if (allKnown) {
          const float x = value[(std::size_t)nd.args[0]];
          const float y = nd.argCount > 1 ? value[(std::size_t)nd.args[1]] : 0.0f;
          known[idx] = 1;
          value[idx] = nd.op == Op::Neg ? -x
                       : nd.op == Op::Add ? x + y
                       : nd.op == Op::Sub ? x - y
                       : nd.op == Op::Mul ? x * y
                       : (y == 0.0f ? Nan() : x / y);
        }
        break;
      case Op::Not:
      case Op::Gt:
      case Op::Ge:
      case Op::Lt:
      case Op::Le:
      case Op::Eq:
      case Op::Ne:
      case Op::And:
      case Op::Or: b = widest; break;
      case Op::Func:
        switch ((FuncId)nd.index) {
          case F_REF: {
            const long w = window(1);
            b = w < -1 ? kAll : plus(back[(std::size_t)nd.args[0]], std::max(0L, w));
            break;
          }
          case F_MA: {
            const long w = window(1);
            b = w < -1 ? kAll : (w < 1 ? 0 : plus(back[(std::size_t)nd.args[0]], w - 1));
            break;
          }
          case F_SUM:
          case F_HHV:
          case F_LLV:
          case F_HHVBARS:
          case F_LLVBARS:
          case F_COUNT:
          case F_EVERY:
          case F_EXIST: {
            const long w = window(1);
            b = w < 1 ? kAll : plus(back[(std::size_t)nd.args[0]], w - 1);
            break;
          }
          case F_CROSS: b = plus(widest, 1); break;
          case F_LONGCROSS: {
            const long w = window(2);
            b = w < -1 ? kAll : plus(widest, std::max(1L, w));
            break;
          }
          case F_IF:
          case F_ABS:
          case F_MAX:
          case F_MIN:
          case F_NOT:
          case F_SQRT:
          case F_POW:
          case F_LN:
          case F_LOG:
          case F_EXP:
          case F_INTPART:
          case F_SIGN:
          case F_MOD:
          case F_BETWEEN:
          case F_RANGE:
          case F_CONST: b = widest; break;
          case F_DYNAINFO:
          case F_FINANCE: b = 0; break;
          default: b = kAll; break;
        }
        break;
    }
    back[idx] = b;
  }
  return back[(std::size_t)node];
}

void Evaluate(const Program& prog, const float* params, int paramCount, EvalContext& ctx, std::vector<Value>* values) {
  const int n = ctx.Count();
  std::vector<Value>& v = *values;
  v.assign(prog.nodes.size(), Value());
  // Nodes already worked out ahead of their turn (the second of two EMAs).
  std::vector<std::uint8_t>& early = ctx.EarlyMarks(prog.nodes.size());
  ctx.ForgetPrefix();
  for (std::size_t idx = 0; idx < prog.nodes.size(); ++idx) {
    if (early[idx]) continue;
    const Node& nd = prog.nodes[idx];
    auto A = [&](int k) -> const Value& { return v[nd.args[k]]; };
    Value r;
    switch (nd.op) {
      case Op::Const:
      case Op::Param:
      case Op::Data: r = LeafValue(nd, params, paramCount, n, ctx); break;
      case Op::Neg: r = Map1(A(0), n, ctx, [](float x) { return -x; }); break;
      case Op::Not: r = Map1(A(0), n, ctx, [](float x) { return std::isnan(x) ? x : (x == 0.0f ? 1.0f : 0.0f); }); break;
      case Op::Add: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return x + y; }); break;
      case Op::Sub: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return x - y; }); break;
      case Op::Mul: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return x * y; }); break;
      case Op::Div: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return y == 0.0f ? Nan() : x / y; }); break;
      case Op::Gt: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x > y); }); break;
      case Op::Ge: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x >= y); }); break;
      case Op::Lt: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x < y); }); break;
      case Op::Le: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x <= y); }); break;
      case Op::Eq: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x == y); }); break;
      case Op::Ne: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x != y); }); break;
      case Op::And:
        r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x != 0.0f && y != 0.0f); });
        break;
      case Op::Or:
        r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return Cmp(std::isnan(x) || std::isnan(y), x != 0.0f || y != 0.0f); });
        break;
      case Op::Func: {
        const FuncId f = (FuncId)nd.index;
        const int argc = nd.argCount;
        // Functions whose first argument is a series: a scalar first argument
        // with a scalar window gives the scalar answer where that is plain.
        switch (f) {
          case F_REF:
          case F_REFX: {
            const Value& x = A(0);
            if (x.kind == Value::Scalar) {
              r = x;
              break;
            }
            float* o = ctx.Scratch(n);
            if (f == F_REF && A(1).kind != Value::Scalar) RefSeries(x.p, n, A(1).p, o);
            else if (f == F_REF) Ref(x.p, n, IntArg(A(1), n), o);
            else RefX(x.p, n, IntArg(A(1), n), o);
            r = MakeSeries(o);
            break;
          }
          case F_MA:
            r = Windowed(A(0), A(1), n, ctx,
                         [&ctx](const float* x, int m, int w, float* o) { MovingAverage(x, m, w, o, &ctx); });
            break;
          case F_EMA: {
            const int j = argc == 2 ? EmaPartner(prog, idx, early) : -1;
            if (j < 0) {
              r = Windowed(A(0), A(1), n, ctx, SeriesEMA);
              break;
            }
            const Node& other = prog.nodes[(std::size_t)j];
            for (int k = 0; k < 2; ++k) {
              const std::size_t a = (std::size_t)other.args[k];
              if (a > idx) v[a] = LeafValue(prog.nodes[a], params, paramCount, n, ctx);
            }
            const Value& x2 = v[(std::size_t)other.args[0]];
            const Value& w2 = v[(std::size_t)other.args[1]];
            float* o1 = ctx.Scratch((std::size_t)n);
            const float* s1 = SeriesOf(A(0), n, ctx);
            const int n1 = IntArg(A(1), n);
            float* o2 = ctx.Scratch((std::size_t)n);
            const float* s2 = SeriesOf(x2, n, ctx);
            SeriesEMA2(s1, n1, o1, s2, IntArg(w2, n), o2, n);
            r = MakeSeries(o1);
            v[(std::size_t)j] = MakeSeries(o2);
            early[(std::size_t)j] = 1;
            break;
          }
          case F_SMA: {
            float* o = ctx.Scratch(n);
            int w = IntArg(A(1), n);
            float m = FloatArg(A(2), n);
            if (w < 1 || !Valid(m)) {
              std::fill(o, o + n, Nan());
            } else {
              Recursive(SeriesOf(A(0), n, ctx), n, MakeScalar(m / (float)w), o);
            }
            r = MakeSeries(o);
            break;
          }
          case F_WMA: r = Windowed(A(0), A(1), n, ctx, Wma); break;
          case F_DMA: {
            float* o = ctx.Scratch(n);
            Recursive(SeriesOf(A(0), n, ctx), n, A(1), o);
            r = MakeSeries(o);
            break;
          }
          case F_HHV:
          case F_LLV: {
            const bool high = f == F_HHV;
            r = WindowedOrPerBar(
                A(0), A(1), n, ctx, [high](const float* x, int m, int w, float* o) { Extreme(x, m, w, high, o); },
                [high](const float* x, int m, const float* w, float* o) { ExtremeVar(x, m, w, high, o); });
            break;
          }
          case F_HHVBARS:
          case F_LLVBARS: {
            const bool high = f == F_HHVBARS;
            r = Windowed(A(0), A(1), n, ctx, [high](const float* x, int m, int w, float* o) { ExtremeBars(x, m, w, high, o); });
            break;
          }
          case F_SUM:
            r = WindowedOrPerBar(
                A(0), A(1), n, ctx,
                [&ctx](const float* x, int m, int w, float* o) {
                  if (w <= 0) CumSum(x, m, o); else MovingSum(x, m, w, true, o, &ctx);
                },
                SumVarWindow);
            break;
          case F_COUNT: r = WindowedOrPerBar(A(0), A(1), n, ctx, CountTrue, CountTrueVar); break;
          case F_CROSS: {
            const float* a = SeriesOf(A(0), n, ctx);
            const float* b = SeriesOf(A(1), n, ctx);
            float* o = ctx.Scratch(n);
            if (n > 0) o[0] = (Valid(a[0]) && Valid(b[0])) ? 0.0f : Nan();
            // Without branches, so that the loop runs on whole vectors.
            const float nan = Nan();
            for (int i = 1; i < n; ++i) {
              const float x = a[i], y = b[i], px = a[i - 1], py = b[i - 1];
              const bool missing = (x != x) | (y != y);
              const float v = ((x > y) & (px <= py)) ? 1.0f : 0.0f;   // NaN before: the test fails, 0
              o[i] = missing ? nan : v;
            }
            r = MakeSeries(o);
            break;
          }
          case F_LONGCROSS: {
            const float* a = SeriesOf(A(0), n, ctx);
            const float* b = SeriesOf(A(1), n, ctx);
            int w = std::max(1, IntArg(A(2), n));
            float* o = ctx.Scratch(n);
            int below = 0;   // consecutive bars with a < b, up to the bar before
            for (int i = 0; i < n; ++i) {
              if (std::isnan(a[i]) || std::isnan(b[i])) {
                o[i] = Nan();
                below = 0;
                continue;
              }
              o[i] = (a[i] > b[i] && below >= w) ? 1.0f : 0.0f;
              below = a[i] < b[i] ? below + 1 : 0;
            }
            r = MakeSeries(o);
            break;
          }
          case F_IF: {
            const Value& c = A(0);
            const Value& x = A(1);
            const Value& y = A(2);
            if (c.kind == Value::Scalar) {
              r = std::isnan(c.s) ? MakeScalar(Nan()) : (c.s != 0.0f ? x : y);
              break;
            }
            float* o = ctx.Scratch(n);
            for (int i = 0; i < n; ++i) {
              float cv = c.p[i];
              o[i] = std::isnan(cv) ? Nan() : (cv != 0.0f ? At(x, i) : At(y, i));
            }
            r = MakeSeries(o);
            break;
          }
          case F_ABS: r = Map1(A(0), n, ctx, [](float x) { return std::fabs(x); }); break;
          case F_MAX:
            r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return (std::isnan(x) || std::isnan(y)) ? Nan() : std::max(x, y); });
            break;
          case F_MIN:
            r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return (std::isnan(x) || std::isnan(y)) ? Nan() : std::min(x, y); });
            break;
          case F_STD:
          case F_STDP:
          case F_VAR:
          case F_VARP: {
            const bool sample = f == F_STD || f == F_VAR, root = f == F_STD || f == F_STDP;
            r = Windowed(A(0), A(1), n, ctx,
                         [sample, root](const float* x, int m, int w, float* o) { Variance(x, m, w, sample, root, o); });
            break;
          }
          case F_AVEDEV: r = Windowed(A(0), A(1), n, ctx, AveDev); break;
          case F_SLOPE: r = Windowed(A(0), A(1), n, ctx, Slope); break;
          case F_BARSLAST: {
            const float* x = SeriesOf(A(0), n, ctx);
            float* o = ctx.Scratch(n);
            int last = -1;
            for (int i = 0; i < n; ++i) {
              if (True(x[i])) last = i;
              o[i] = last < 0 ? Nan() : (float)(i - last);
            }
            r = MakeSeries(o);
            break;
          }
          case F_BARSCOUNT: {
            const float* x = SeriesOf(A(0), n, ctx);
            float* o = ctx.Scratch(n);
            int first = -1;
            for (int i = 0; i < n; ++i) {
              if (first < 0 && Valid(x[i])) first = i;
              o[i] = first < 0 ? Nan() : (float)(i - first + 1);
            }
            r = MakeSeries(o);
            break;
          }
          case F_EVERY:
          case F_EXIST: {
            const float* x = SeriesOf(A(0), n, ctx);
            int w = IntArg(A(1), n);
            float* o = ctx.Scratch(n);
            int c = 0;
            for (int i = 0; i < n; ++i) {
              if (True(x[i])) ++c;
              if (w > 0 && i >= w && True(x[i - w])) --c;
              int span = w > 0 ? std::min(w, i + 1) : i + 1;
              if (f == F_EVERY) o[i] = (w > 0 && i < w - 1) ? Nan() : (c == span ? 1.0f : 0.0f);
              else o[i] = c > 0 ? 1.0f : 0.0f;
            }
            r = MakeSeries(o);
            break;
          }
          case F_FILTER: {
            const float* x = SeriesOf(A(0), n, ctx);
            int w = IntArg(A(1), n);
            float* o = ctx.Scratch(n);
            long last = -1000000000L;
            for (int i = 0; i < n; ++i) {
              if (std::isnan(x[i])) {
                o[i] = Nan();
              } else if (x[i] != 0.0f && (long)i > last + w) {
                o[i] = 1.0f;
                last = i;
              } else {
                o[i] = 0.0f;
              }
            }
            r = MakeSeries(o);
            break;
          }
          case F_SAR: {
            float* o = ctx.Scratch(n);
            float step = FloatArg(A(1), n);
            float limit = FloatArg(A(2), n);
            if (!Valid(step) || !Valid(limit)) std::fill(o, o + n, Nan());
            else Sar(ctx.Column(DW_HIGH), ctx.Column(DW_LOW), n, IntArg(A(0), n), step, limit, o);
            r = MakeSeries(o);
            break;
          }
          case F_BACKSET: {
            const float* x = SeriesOf(A(0), n, ctx);
            int w = IntArg(A(1), n);
            float* o = ctx.Scratch(n);
            // From the newest bar backwards: a true bar marks itself and the w - 1 bars before it.
            long left = 0;
            for (int i = n - 1; i >= 0; --i) {
              if (True(x[i]) && w > 0) left = std::max(left, (long)w);
              o[i] = left > 0 ? 1.0f : 0.0f;
              if (left > 0) --left;
            }
            r = MakeSeries(o);
            break;
          }
          case F_NOT: r = Map1(A(0), n, ctx, [](float x) { return std::isnan(x) ? x : (x == 0.0f ? 1.0f : 0.0f); }); break;
          case F_SQRT: r = Map1(A(0), n, ctx, [](float x) { return x < 0 ? Nan() : std::sqrt(x); }); break;
          case F_POW: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return std::pow(x, y); }); break;
          case F_LN: r = Map1(A(0), n, ctx, [](float x) { return x > 0 ? std::log(x) : Nan(); }); break;
          case F_LOG: r = Map1(A(0), n, ctx, [](float x) { return x > 0 ? std::log10(x) : Nan(); }); break;
          case F_EXP: r = Map1(A(0), n, ctx, [](float x) { return std::exp(x); }); break;
          case F_INTPART: r = Map1(A(0), n, ctx, [](float x) { return std::trunc(x); }); break;
          case F_SIGN:
            r = Map1(A(0), n, ctx, [](float x) { return std::isnan(x) ? x : (x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f)); });
            break;
          case F_MOD: r = Map2(A(0), A(1), n, ctx, [](float x, float y) { return y == 0.0f ? Nan() : std::fmod(x, y); }); break;
          case F_BETWEEN:
          case F_RANGE: {
            const Value& a = A(0);
            const Value& b = A(1);
            const Value& c = A(2);
            auto test = [f](float x, float lo, float hi) {
              if (std::isnan(x) || std::isnan(lo) || std::isnan(hi)) return Nan();
              if (f == F_RANGE) return (x > lo && x < hi) ? 1.0f : 0.0f;
              if (lo > hi) std::swap(lo, hi);
              return (x >= lo && x <= hi) ? 1.0f : 0.0f;
            };
            if (a.kind == Value::Scalar && b.kind == Value::Scalar && c.kind == Value::Scalar) {
              r = MakeScalar(test(a.s, b.s, c.s));
              break;
            }
            float* o = ctx.Scratch(n);
            for (int i = 0; i < n; ++i) o[i] = test(At(a, i), At(b, i), At(c, i));
            r = MakeSeries(o);
            break;
          }
          case F_CONST: {
            const Value& a = A(0);
            r = a.kind == Value::Scalar ? a : MakeScalar(n > 0 ? a.p[n - 1] : Nan());
            break;
          }
          case F_DYNAINFO: r = MakeScalar(ctx.QuoteValue((int)ToLong(prog.nodes[nd.args[0]].value))); break;
          case F_FINANCE: r = MakeScalar(ctx.FinanceValue((int)ToLong(prog.nodes[nd.args[0]].value))); break;
          case F_STICKLINE:
          case F_DRAWICON:
          case F_DRAWTEXT: {
            float* p = Planes(ctx, n);
            for (int k = 0; k < 5; ++k) {
              if (k < argc) FillPlane(p + (std::size_t)k * n, A(k), n, k == 0);
              else std::fill(p + (std::size_t)k * n, p + (std::size_t)(k + 1) * n, Nan());
            }
            r.kind = Value::Planes;
            r.p = p;
            r.drawCode = FuncById(f).drawCode;
            break;
          }
          case F_DRAWKLINE:
          case F_DRAWBAND: {
            float* p = Planes(ctx, n);
            for (int k = 0; k < 4; ++k) FillPlane(p + (std::size_t)k * n, A(k), n, false);
            std::fill(p + (std::size_t)4 * n, p + (std::size_t)5 * n, Nan());
            r.kind = Value::Planes;
            r.p = p;
            r.drawCode = FuncById(f).drawCode;
            break;
          }
          case F_POLYLINE: {
            float* o = ctx.Scratch(n);
            PolyLine(SeriesOf(A(0), n, ctx), SeriesOf(A(1), n, ctx), n, o);
            r = MakeSeries(o);
            break;
          }
          case F_DRAWLINE: {
            float* o = ctx.Scratch(n);
            DrawLine(SeriesOf(A(0), n, ctx), SeriesOf(A(1), n, ctx), SeriesOf(A(2), n, ctx), SeriesOf(A(3), n, ctx), n,
                     True(At(A(4), n > 0 ? n - 1 : 0)), o);
            r = MakeSeries(o);
            break;
          }
          case F_COUNT_OF_FUNCS:
            r = MakeScalar(Nan());
            break;
        }
        break;
      }
    }
    v[idx] = r;
  }
}

// ---- the evaluation context ----

void EvalContext::SetInput(const calc_bar_record* bars, int n, int period, const std::string& code, int market) {
  m_bars = bars;
  m_n = bars ? std::max(0, n) : 0;
  m_period = period;
  m_code = code;
  m_market = market;
  for (bool& h : m_have) h = false;
  m_quoteTried = m_financeTried = false;
  m_quote.clear();
  m_finance.clear();
  ForgetPrefix();
}

namespace {
int Weekday(int y, int m, int d) {   // 0 Sunday .. 6 Saturday
  if (y <= 0 || m < 1 || m > 12 || d < 1 || d > 31) return -1;
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}
tag_NTime Unset() {
  tag_NTime t;
  std::memset(&t, 0, sizeof t);
  return t;
}
// The stock code as the host callback takes it: at most 15 characters, NUL-ended.
struct CodeField {
  explicit CodeField(const std::string& code) { std::memcpy(text, code.data(), std::min<std::size_t>(code.size(), 15)); }
  char text[16] = {};
};
}  // namespace

float* EvalContext::ColumnRoom(int word) {
  if (word < 0 || word >= DW_COLUMN_COUNT) word = DW_CLOSE;
  std::vector<float>& c = m_cols[word];
  if (c.size() < (std::size_t)std::max(m_n, 1)) c.resize((std::size_t)std::max(m_n, 1));
  m_have[word] = true;
  return c.data();
}

const float* EvalContext::Column(int word) {
  if (word < 0 || word >= DW_COLUMN_COUNT) word = DW_CLOSE;
  std::vector<float>& c = m_cols[word];
  if (m_have[word] && (int)c.size() >= m_n) return c.data();
  c.resize((std::size_t)std::max(m_n, 1));
  m_have[word] = true;
  if (word == DW_CAPITAL || word == DW_TOTALCAPITAL) {
    LoadCapital();
    return m_cols[word].data();
  }
  const calc_bar_record* b = m_bars;
  float* o = c.data();
  // The records are packed (35 bytes): read every field through memcpy.
  auto F = [&](int i, std::size_t off) {
    float f;
    std::memcpy(&f, reinterpret_cast<const char*>(b + i) + off, 4);
    return f;
  };
  auto I16 = [&](int i, std::size_t off) {
    std::int16_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(b + i) + off, 2);
    return v;
  };
  auto U8 = [&](int i, std::size_t off) { return reinterpret_cast<const unsigned char*>(b + i)[off]; };
  // The price and volume fields: one plain strided copy.
  std::size_t fieldOff = 0;
  switch (word) {
    case DW_OPEN: fieldOff = offsetof(calc_bar_record, open); break;
    case DW_HIGH: fieldOff = offsetof(calc_bar_record, high); break;
    case DW_LOW: fieldOff = offsetof(calc_bar_record, low); break;
    case DW_CLOSE: fieldOff = offsetof(calc_bar_record, close); break;
    case DW_VOL: fieldOff = offsetof(calc_bar_record, volume); break;
    case DW_AMOUNT: fieldOff = offsetof(calc_bar_record, amount); break;
    default: break;
  }
  if (word == DW_CLOSE) {
    TakeCloses(b, m_n, o);
    return o;
  }
  if (fieldOff) {
    const char* src = reinterpret_cast<const char*>(b) + fieldOff;
    const int n = m_n;
    for (int i = 0; i < n; ++i, src += sizeof(calc_bar_record)) {
      float x;
      std::memcpy(&x, src, 4);
      o[i] = std::isfinite(x) ? x : Nan();
    }
    return o;
  }
  for (int i = 0; i < m_n; ++i) {
    float x = 0;
    switch (word) {
      case DW_OPEN: x = F(i, offsetof(calc_bar_record, open)); break;
      case DW_HIGH: x = F(i, offsetof(calc_bar_record, high)); break;
      case DW_LOW: x = F(i, offsetof(calc_bar_record, low)); break;
      case DW_CLOSE: x = F(i, offsetof(calc_bar_record, close)); break;
      case DW_VOL: x = F(i, offsetof(calc_bar_record, volume)); break;
      case DW_AMOUNT: x = F(i, offsetof(calc_bar_record, amount)); break;
      case DW_ADVANCE: x = I16(i, offsetof(calc_bar_record, advance)); break;
      case DW_DECLINE: x = I16(i, offsetof(calc_bar_record, decline)); break;
      case DW_DATE: {
        int y = I16(i, 0), m = U8(i, 2), d = U8(i, 3);
        x = (float)(y > 0 ? (y - 1900) * 10000 + m * 100 + d : m * 100 + d);
        break;
      }
      case DW_TIME: x = (float)(U8(i, 4) * 10000 + U8(i, 5) * 100 + U8(i, 6)); break;
      case DW_YEAR: x = I16(i, 0); break;
      case DW_MONTH: x = U8(i, 2); break;
      case DW_DAY: x = U8(i, 3); break;
      case DW_HOUR: x = U8(i, 4); break;
      case DW_MINUTE: x = U8(i, 5); break;
      case DW_WEEKDAY: {
        int w = Weekday(I16(i, 0), U8(i, 2), U8(i, 3));
        x = w < 0 ? Nan() : (float)w;
        break;
      }
      case DW_BARPOS: x = (float)(i + 1); break;
      case DW_CURRBARSCOUNT: x = (float)(m_n - i); break;
      case DW_ISLASTBAR: x = i == m_n - 1 ? 1.0f : 0.0f; break;
      default: break;
    }
    if (!std::isfinite(x)) x = Nan();
    o[i] = x;
  }
  return o;
}

void EvalContext::LoadCapital() {
  std::vector<float>& cap = m_cols[DW_CAPITAL];
  std::vector<float>& tot = m_cols[DW_TOTALCAPITAL];
  cap.assign((std::size_t)std::max(m_n, 1), Nan());
  tot.assign((std::size_t)std::max(m_n, 1), Nan());
  m_have[DW_CAPITAL] = m_have[DW_TOTALCAPITAL] = true;
  if (!m_io || m_n <= 0 || m_code.empty()) return;
  CodeField code(m_code);
  bool dated = true;
  for (int i = 0; i < m_n && dated; ++i) {
    std::int16_t y;
    std::memcpy(&y, &m_bars[i], 2);
    if (y <= 0) dated = false;
  }
  if (dated) {
    // One (total, float) pair per bar date, the dates passed by address.
    std::vector<std::int32_t> dates((std::size_t)m_n);
    for (int i = 0; i < m_n; ++i) {
      const unsigned char* r = reinterpret_cast<const unsigned char*>(m_bars + i);
      std::int16_t y;
      std::memcpy(&y, r, 2);
      dates[(std::size_t)i] = y * 10000 + r[2] * 100 + r[3];
    }
    std::vector<float> buf((std::size_t)m_n * 2, 0.0f);
    if (m_io(code.text, (std::int16_t)m_market, 103, buf.data(), (std::int16_t)m_n, Unset(), Unset(), 0,
             reinterpret_cast<std::uintptr_t>(dates.data())) > 0) {
      for (int i = 0; i < m_n; ++i) {
        tot[(std::size_t)i] = buf[(std::size_t)i * 2] > 0 ? buf[(std::size_t)i * 2] : Nan();
        cap[(std::size_t)i] = buf[(std::size_t)i * 2 + 1] > 0 ? buf[(std::size_t)i * 2 + 1] : Nan();
      }
    }
    return;
  }
  float pair[2] = {0, 0};
  if (m_io(code.text, (std::int16_t)m_market, 103, pair, 1, Unset(), Unset(), 0, 0) > 0) {
    std::fill(tot.begin(), tot.end(), pair[0] > 0 ? pair[0] : Nan());
    std::fill(cap.begin(), cap.end(), pair[1] > 0 ? pair[1] : Nan());
  }
}

namespace {
float ReadF(const std::vector<std::uint8_t>& b, std::size_t off) {
  if (off + 4 > b.size()) return Nan();
  float f;
  std::memcpy(&f, b.data() + off, 4);
  return std::isfinite(f) ? f : Nan();
}
float ReadI32(const std::vector<std::uint8_t>& b, std::size_t off) {
  if (off + 4 > b.size()) return Nan();
  std::int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return (float)v;
}
float ReadI16(const std::vector<std::uint8_t>& b, std::size_t off) {
  if (off + 2 > b.size()) return Nan();
  std::int16_t v;
  std::memcpy(&v, b.data() + off, 2);
  return (float)v;
}
}  // namespace

// DYNAINFO(k), from the host's quote record (data type 102):
//  1 trades  3 previous close  4 open  5 high  6 low  7 last  8 total volume
//  9 volume of the last trade  10 amount  11 inner volume  12 outer volume
//  13 price change of the last trade  14..18 bid prices 1..5  19..23 bid volumes
//  24..28 ask prices 1..5  29..33 ask volumes  34 opened positions
//  35 change  36 change in percent
const std::vector<std::uint8_t>& EvalContext::HostRecord(int dataType, std::size_t size, bool& tried,
                                                         std::vector<std::uint8_t>& rec) {
  if (!tried) {
    tried = true;
    if (m_io && !m_code.empty()) {
      CodeField code(m_code);
      std::vector<std::uint8_t> buf(size, 0);
      if (m_io(code.text, (std::int16_t)m_market, (std::int16_t)dataType, buf.data(), 1, Unset(), Unset(), 0, 0) > 0)
        rec = std::move(buf);
    }
  }
  return rec;
}

float EvalContext::QuoteValue(int item) {
  const auto& q = HostRecord(102, 141, m_quoteTried, m_quote);
  if (q.empty()) return Nan();
  switch (item) {
    case 1: return ReadI32(q, 0);
    case 3: return ReadF(q, 4);
    case 4: return ReadF(q, 8);
    case 5: return ReadF(q, 12);
    case 6: return ReadF(q, 16);
    case 7: return ReadF(q, 20);
    case 8: return ReadI32(q, 28);
    case 9: return ReadI32(q, 32);
    case 10: return ReadF(q, 36);
    case 11: return ReadI32(q, 40);
    case 12: return ReadI32(q, 44);
    case 13: return ReadF(q, 48);
    case 34: return ReadI32(q, 24);
    case 35: {
      float p = ReadF(q, 4), l = ReadF(q, 20);
      return (p > 0 && l > 0) ? l - p : Nan();
    }
    case 36: {
      float p = ReadF(q, 4), l = ReadF(q, 20);
      return (p > 0 && l > 0) ? (l - p) * 100.0f / p : Nan();
    }
    default: break;
  }
  if (item >= 14 && item <= 18) return ReadF(q, 61 + 4 * (std::size_t)(item - 14));
  if (item >= 19 && item <= 23) return ReadI32(q, 81 + 4 * (std::size_t)(item - 19));
  if (item >= 24 && item <= 28) return ReadF(q, 101 + 4 * (std::size_t)(item - 24));
  if (item >= 29 && item <= 33) return ReadI32(q, 121 + 4 * (std::size_t)(item - 29));
  return Nan();
}

// FINANCE(k), from the host's finance record (data type 105):
//  1 total shares  2 float shares  3 listing date  4 region  5 industry
//  6 B shares  7 H shares  8..28 the 21 balance-sheet and income values in
//  order (total assets .. undistributed profit)  29 net assets per share as
//  delivered  30 return on net assets %  31 undistributed profit per share
//  32 annualised earnings per share  33 capital reserve per share
//  34 net assets per share  35 equity ratio  36 shares per volume unit
float EvalContext::FinanceValue(int item) {
  const auto& b = HostRecord(105, 201, m_financeTried, m_finance);
  if (b.empty()) return Nan();
  switch (item) {
    case 1: return ReadF(b, 61);
    case 2: return ReadF(b, 49);
    case 3: return ReadI32(b, 53);
    case 4: return ReadI16(b, 57);
    case 5: return ReadI16(b, 59);
    case 6: return ReadF(b, 77);
    case 7: return ReadF(b, 81);
    case 29: return ReadF(b, 173);
    case 30: return ReadF(b, 177);
    case 31: return ReadF(b, 181);
    case 32: return ReadF(b, 185);
    case 33: return ReadF(b, 189);
    case 34: return ReadF(b, 193);
    case 35: return ReadF(b, 197);
    case 36: return ReadI16(b, 9);
    default: break;
  }
  if (item >= 8 && item <= 28) return ReadF(b, 89 + 4 * (std::size_t)(item - 8));
  return Nan();
}

float* EvalContext::Scratch(std::size_t floats) {
  if (floats == 0) floats = 1;
  if (m_used >= m_blocks.size()) m_blocks.emplace_back();
  std::vector<float>& b = m_blocks[m_used++];
  if (b.size() < floats) b.resize(floats);
  return b.data();
}

}  // namespace zeltar
