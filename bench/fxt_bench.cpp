// The analysis chart over 5,000 day bars: load them from the day file,
// compute VOL and MACD with the formula engine and paint the chart at
// 1920 x 1080, beside a baseline of the same work by hand: the file read
// into an array, the moving averages and the MACD in plain loops, the candles,
// volume sticks and lines drawn with a plain QPainter.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fstream>
#include <memory>
#include <vector>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "pages/unit.h"
#include "platform/core/path.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Times the chart unit as a whole and in two halves, and then the same kind of picture made by
// hand. The chart benchmarks create a CFxtUnit, give it a size and a stock through messages, and
// call LoadBars, send WM_PAINT or do both inside the timed loop. The market is made once by Market
// and shared; it must exist before a stock is looked up or the home path is used.
constexpr int kBars = 5000, kW = 1920, kH = 1080;

void EnsureApp() { EnsureSchemedApp("fxt_bench"); }

// The market is made on first use and never deleted, so no destructor of it runs at exit.
kvtest::ChartMarket& Market() {
  static kvtest::ChartMarket* m = new kvtest::ChartMarket(kBars);
  return *m;
}

void BM_ChartLoadComputePaint(benchmark::State& state) {
  EnsureApp();
  kvtest::ChartMarket& market = Market();
  g_Online = 0;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, kW, kH);
  dc.SelectObject(&bmp);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit chart(&info);
  // Size and stock are set before the loop, so only loading, computing and painting are timed.
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(kW, kH));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  for (auto _ : state) {
    chart.LoadBars(1);
    // The scope has to be alive while WM_PAINT is handled, since the message itself carries no
    // drawing context.
    CUnitPaintScope scope(&dc);
    chart.ProcessMsg(WM_PAINT, 0, 0);
    benchmark::DoNotOptimize(chart.BarCount());
  }
}
BENCHMARK(BM_ChartLoadComputePaint)->Unit(benchmark::kMillisecond);

// The two halves apart: the load with the indicators, and the paint alone.
void BM_ChartLoadCompute(benchmark::State& state) {
  EnsureApp();
  kvtest::ChartMarket& market = Market();
  g_Online = 0;
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(kW, kH));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  for (auto _ : state) benchmark::DoNotOptimize(chart.LoadBars(1));
}
BENCHMARK(BM_ChartLoadCompute)->Unit(benchmark::kMillisecond);

void BM_ChartPaint(benchmark::State& state) {
  EnsureApp();
  kvtest::ChartMarket& market = Market();
  g_Online = 0;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, kW, kH);
  dc.SelectObject(&bmp);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(kW, kH));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  chart.LoadBars(1);
  for (auto _ : state) {
    // Marks the ranges as out of date before each paint, so that the work of finding them belongs
    // to every pass and not just to the first.
    chart.m_rangesDirty = 1;
    CUnitPaintScope scope(&dc);
    chart.ProcessMsg(WM_PAINT, 0, 0);
  }
}
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMillisecond);

// Exponential average seeded with the first input, which makes out[0] equal to in[0]. Each step
// gives the new value the weight 2 / (n + 1): with n = 9, a former average of 10 and an input of
// 15 the result is (30 + 80) / 10 = 11. An empty input gives an empty output.
void Ema(const std::vector<float>& in, int n, std::vector<float>& out) {
  out.resize(in.size());
  float e = in.empty() ? 0 : in[0];
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = e = (2 * in[i] + (n - 1) * e) / (n + 1);
}

void BM_HandLoopAndQPainter(benchmark::State& state) {
  EnsureApp();
  // Called for its effect: the day file must be written before the path below is built from
  // g_HomePath and opened.
  Market();
  const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh600000.day");
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    std::ifstream f(path, std::ios::binary);
    std::vector<day_file_record> days(kBars);
    f.read(reinterpret_cast<char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    std::vector<float> close(kBars), vol(kBars), ma5(kBars), ma10(kBars), e12, e26, dif(kBars), dea, macd(kBars);
    for (int i = 0; i < kBars; ++i) {
      close[i] = days[i].close * 0.01f;
      vol[i] = (float)days[i].volume;
    }
    double s5 = 0, s10 = 0;
    for (int i = 0; i < kBars; ++i) {
      s5 += vol[i];
      s10 += vol[i];
      // Drops the bar that leaves the window: at i = 5 the sum holds bars 1 to 5. The first four
      // values divide a shorter sum by 5, but they are not among the 130 bars drawn.
      if (i >= 5) s5 -= vol[i - 5];
      if (i >= 10) s10 -= vol[i - 10];
      ma5[i] = (float)(s5 / 5);
      ma10[i] = (float)(s10 / 10);
    }
    // The order matters: dif needs both averages of the close, dea is the average of dif, and macd
    // needs dif and dea.
    Ema(close, 12, e12);
    Ema(close, 26, e26);
    for (int i = 0; i < kBars; ++i) dif[i] = e12[i] - e26[i];
    Ema(dif, 9, dea);
    for (int i = 0; i < kBars; ++i) macd[i] = 2 * (dif[i] - dea[i]);
    img.fill(Qt::black);
    QPainter p(&img);
    const int shown = 130, first = kBars - shown;
    // About 14.1 pixels a bar: bar 0 is centred at x = 7 and bar 129 at x = 1825.
    const double c = (kW - 45.0) / 133;
    for (int k = 0; k < shown; ++k) {
      const day_file_record& d = days[first + k];
      const int x = (int)(c * k + c / 2);
      // Sixty pixels for one unit of price, growing upwards: 8 lands on 600 and 10 on 480.
      auto y = [](double v) { return (int)(600 - (v - 8) * 60); };
      p.setPen(d.close >= d.open ? Qt::red : Qt::green);
      p.drawLine(x, y(d.high * 0.01), x, y(d.low * 0.01));
      p.drawRect(x - 2, y(std::max(d.open, d.close) * 0.01), 4, std::abs(y(d.open * 0.01) - y(d.close * 0.01)));
      p.drawLine(x, 860, x, 860 - (int)(vol[first + k] / 500));
      p.drawLine(x, 1000, x, 1000 - (int)(macd[first + k] * 100));
      // A line piece joins a bar to the one before it, so the first bar shown has none. The yellow
      // pen set here is replaced at the start of the next bar.
      if (k > 0) {
        p.setPen(Qt::yellow);
        p.drawLine(x - (int)c, 860 - (int)(ma5[first + k - 1] / 500), x, 860 - (int)(ma5[first + k] / 500));
        p.drawLine(x - (int)c, 1000 - (int)(dif[first + k - 1] * 100), x, 1000 - (int)(dif[first + k] * 100));
      }
    }
    p.end();
    benchmark::DoNotOptimize(img.bits());
  }
}
BENCHMARK(BM_HandLoopAndQPainter)->Unit(benchmark::kMillisecond);

}  // namespace
