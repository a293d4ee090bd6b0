// Helpers for the formula engine tests: bar series and one-shot formula runs.
#pragma once
#include "libs/zeltar/calc_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ztest {

inline float M() { return std::numeric_limits<float>::quiet_NaN(); }   // "missing" in expectations

inline calc_bar_record Bar(int date, float o, float h, float l, float c, float v, float amount = 0) {
  calc_bar_record b;
  std::memset(&b, 0, sizeof b);
  b.year = (std::int16_t)(date / 10000);
  b.month = (std::uint8_t)(date / 100 % 100);
  b.day = (std::uint8_t)(date % 100);
  b.open = o;
  b.high = h;
  b.low = l;
  b.close = c;
  b.volume = v;
  b.amount = amount;
  return b;
}

// Bars with the given closes: open = close, high = close + 1, low = close - 1,
// volume = 10 x close, one day apart from 2024-01-01 on (dates are not checked).
inline std::vector<calc_bar_record> BarsFromCloses(const std::vector<float>& closes) {
  std::vector<calc_bar_record> bars;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    float c = closes[i];
    bars.push_back(Bar(20240101 + (int)i, c, c + 1, c - 1, c, 10 * c, 100 * c));
  }
  return bars;
}

// A deterministic random walk of n bars (prices around 10, volumes 1e5..1e6).
inline std::vector<calc_bar_record> RandomWalk(int n, unsigned seed = 12345) {
  std::vector<calc_bar_record> bars;
  unsigned s = seed;
  auto rnd = [&]() {
    s = s * 1103515245u + 12345u;
    return (double)((s >> 8) & 0xFFFF) / 65535.0;
  };
  double c = 10;
  for (int i = 0; i < n; ++i) {
    double o = c * (1 + (rnd() - 0.5) * 0.02);
    double cl = o * (1 + (rnd() - 0.5) * 0.06);
    double h = std::max(o, cl) * (1 + rnd() * 0.02);
    double l = std::min(o, cl) * (1 - rnd() * 0.02);
    double v = 1e5 + rnd() * 9e5;
    bars.push_back(Bar(20200101, (float)o, (float)h, (float)l, (float)cl, (float)v, (float)(v * cl)));
    c = cl;
  }
  return bars;
}

struct RunResult {
  bool ok = false;
  std::string error;
  std::vector<std::vector<float>> out;   // per output line, NaN where missing
  std::vector<std::vector<float>> raw;   // the whole buffers (6 x n + 1 values)
};

// Compiles text as a new formula of the group with the given parameters
// (name, value) and computes it over the bars as day bars.
inline RunResult Run(CalcInterface& e, const std::string& text, const std::vector<calc_bar_record>& bars,
                     const std::vector<std::pair<std::string, float>>& params = {}, int group = 0) {
  RunResult r;
  ZeltarFormula f;
  f.group = group;
  f.name = std::string("TEST") + std::to_string(e.GetIndexNum(group));
  f.text = text;
  for (auto& p : params) {
    ZeltarParam zp;
    zp.name = p.first;
    zp.minValue = -1e6f;
    zp.maxValue = 1e6f;
    zp.defValue = p.second;
    f.params.push_back(zp);
  }
  std::string err;
  long no = e.SetFormula(group, -1, f, &err);
  if (no < 0 || !err.empty()) {
    r.error = err;
    return r;
  }
  short n = (short)bars.size();
  e.InputData("600000", 1, 4, bars.data(), n, 0, 0);
  tag_INDEXINFO* info = e.GetIndexInfo(group, no);
  int lines = info->lineCount;
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < lines; ++k) outs[(std::size_t)k] = e.Allocfloat(n);
  short rc = e.Calc(group, no, outs.data());
  r.ok = rc == 0;
  for (int k = 0; k < lines; ++k) {
    std::vector<float> line, raw;
    for (int i = 0; i < 6 * n + 1; ++i) raw.push_back(outs[(std::size_t)k][i]);
    for (int i = 0; i < n; ++i) {
      float v = outs[(std::size_t)k][i];
      line.push_back(IsZeltarMissing(v) ? M() : v);
    }
    r.out.push_back(line);
    r.raw.push_back(raw);
    e.Freefloat(outs[(std::size_t)k]);
  }
  return r;
}

inline void ExpectSeries(const std::vector<float>& got, const std::vector<float>& want, const std::string& what,
                         float tol = 1e-4f) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " bar " << i << " should be missing, is " << got[i];
    } else {
      EXPECT_NEAR(got[i], want[i], tol * std::max(1.0f, std::fabs(want[i]))) << what << " bar " << i;
    }
  }
}

}  // namespace ztest
