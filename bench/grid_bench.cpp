// A full repaint of a grid of 40 rows and 25 columns into a memory drawing
// context (titles, 1,000 cells, the highlight), beside a baseline: the same
// 1,000 texts drawn with plain TextOut calls at fixed places.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "tests/grid/grid_test_grid.h"

namespace {

constexpr int kRows = 40, kColumns = 25;

void EnsureApp() { EnsureSchemedApp("grid_bench"); }

struct Surface : BenchSurface {
  Surface(int w, int h) : BenchSurface(w, h) { dc.SetBkMode(TRANSPARENT); }
};

void BM_GridFullRepaint(benchmark::State& state) {
  EnsureApp();
  kvtest::TestGrid grid(kColumns, 2);
  const int width = 36 + 2 * 60 + (kColumns - 2) * 50 + 4;
  const int height = 22 + kRows * 20 + 17 + 1;
  grid.rowCount = 1000;
  for (int i = 0; i < 1000; ++i) grid.rows[i] = (std::int16_t)i;
  grid.SetRect(RECT{0, 0, width, height}, 0);
  Surface s(width, height);
  CFont* old = g_DrawKit.SelectFont(&s.dc, 1);
  grid.dc = &s.dc;
  for (auto _ : state) {
    s.dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
    grid.ProcessMsg(WM_PAINT, 0, 0);
  }
  g_DrawKit.RestoreFont(&s.dc, old);
  state.counters["cells"] = (double)grid.rowsToDraw * (grid.frozenColumns + grid.columnsToDraw);
}
BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond);

// Baseline: the same number of texts with plain TextOut.
void BM_PlainTextOutBaseline(benchmark::State& state) {
  EnsureApp();
  const int width = 36 + 2 * 60 + (kColumns - 2) * 50 + 4, height = 22 + kRows * 20 + 18;
  Surface s(width, height);
  CFont* old = g_DrawKit.SelectFont(&s.dc, 1);
  std::vector<std::string> texts;
  char buf[32];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      std::snprintf(buf, sizeof buf, "%.2f", 10.5 + r + c);
      texts.push_back(buf);
    }
  for (auto _ : state) {
    s.dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) s.dc.TextOut(36 + c * 50, 22 + r * 20, texts[(std::size_t)(r * kColumns + c)]);
  }
  g_DrawKit.RestoreFont(&s.dc, old);
}
BENCHMARK(BM_PlainTextOutBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
