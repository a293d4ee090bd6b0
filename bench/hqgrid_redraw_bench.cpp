// A page of quotes as the grid receives it (the answer of a full screen of
// rows at 1920x1080: each item the full quote with five levels and the
// grid's own fields), decoded into the securities table, then the quote grid
// repainted into a 1920x1080 memory context: the same page again, a page in
// which a quarter of the rows' prices change from one answer to the next,
// and one in which every row's do. Baselines in the same run: the same
// answer decoded and one finished 1920x1080 frame copied (what a grid
// painted through a memory bitmap of its own adds at least), and the same
// answer decoded and the frame filled with one colour (the ground a full
// repaint lays).
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"

#include <QGuiApplication>

#include <cmath>
#include <vector>

#include "common/draw_kit.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "net/quote_decoders.h"
#include "common/state/look_settings.h"
#include "tests/support/sample_market.h"
#include "tools/quote-sim/sim_market.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void EnsureApp() { EnsureSchemedApp("hqgrid_redraw_bench"); }

using Surface = BenchSurface;

struct Fixture {
  kvtest::SampleMarket market{400};
  std::unique_ptr<CHqgridUnit> grid;
  // The answer, and two more whose prices differ from it in every fourth
  // row (quarter) or in every row (all).
  std::vector<unsigned char> body, quarter, all;
  int items = 0;
  Fixture() {
    EnsureApp();
    unit_create_info info;
    info.owner = nullptr;
    grid = std::make_unique<CHqgridUnit>(&info);
    grid->SetRect(RECT{0, 0, kWidth, kHeight}, 0);
    grid->SwitchList(-1, 6, 0, 0, 0);
    // One answer for the rows of a screen (at most 80 per page).
    body = Answer(-1);
    quarter = Answer(4);
    all = Answer(1);
  }
  // The page's answer; every step-th row's prices a tick higher (none for -1).
  std::vector<unsigned char> Answer(int step) {
    SimMarket sim(7, 0, 0);
    std::vector<unsigned char> out(4, 0);
    items = 0;
    for (int i = 0; i < grid->rowCount && items < kGridPageRowsMax; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(grid->rows[i]);
      if (!s) continue;
      SimSecurity q;
      q.market = s->market;
      q.code.assign(s->code, 6);
      q.prevClose = 10 + i % 7;
      q.last = q.prevClose * (1 + ((i % 21) - 10) / 100.0) + (step > 0 && i % step == 0 ? 0.01 : 0);
      q.open = q.prevClose;
      q.high = std::max(q.last, q.open) * 1.01;
      q.low = std::min(q.last, q.open) * 0.99;
      q.volume = 10000 + 37 * i;
      q.amount = q.volume * q.last * 100;
      q.inner = q.volume / 2;
      q.outer = q.volume - q.inner;
      q.lastVolume = 5 + i % 9;
      for (int k = 0; k < 5; ++k) {
        q.bid[k] = q.last - 0.01 * (k + 1);
        q.ask[k] = q.last + 0.01 * (k + 1);
        q.bidVol[k] = q.askVol[k] = 100 + k;
      }
      sim.AppendQuoteItem(out, q, true, false);
      PutU8(out, 1);
      for (int k = 0; k < 3; ++k) PutPacked(out, 1);
      PutU16(out, 12);
      PutU16(out, 3);
      ++items;
    }
    return out;
  }
  // What the grid's answer handling does for a page: decode, then store.
  int Decode() { return Decode(body); }
  int Decode(const std::vector<unsigned char>& answer) {
    short pos = 4;
    int stored = 0;
    for (int i = 0; i < items; ++i) {
      grid_quote_entry e{};
      if (!DecodeGridQuoteEntry(answer.data(), (int)answer.size(), &e, &pos, 1)) break;
      security_record* s = g_StockTable->FindStock(std::string(e.code, 6).c_str(), e.market);
      if (s) stored += g_StockTable->SetQuote(s->market, s->position, &e.quote) ? 1 : 0;
    }
    return stored;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_GridPageDecodeAndRedraw1080p(benchmark::State& state) {
  Fixture& f = F();
  Surface s(kWidth, kHeight);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Decode());
    f.grid->Draw(&s.dc, 1);
  }
  state.counters["rows"] = (double)f.items;
}
BENCHMARK(BM_GridPageDecodeAndRedraw1080p)->Unit(benchmark::kMillisecond);

// Answers that alternate with the page: a quarter of the rows (or every
// row) show a new price, marked, at each repaint.
void ChangingPages(benchmark::State& state, const std::vector<unsigned char>& other) {
  Fixture& f = F();
  Surface s(kWidth, kHeight);
  bool odd = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Decode((odd = !odd) ? other : f.body));
    f.grid->Draw(&s.dc, 1);
  }
  f.Decode();
}
void BM_GridPageDecodeAndRedraw1080pQuarterChanging(benchmark::State& state) { ChangingPages(state, F().quarter); }
BENCHMARK(BM_GridPageDecodeAndRedraw1080pQuarterChanging)->Unit(benchmark::kMillisecond);
void BM_GridPageDecodeAndRedraw1080pAllChanging(benchmark::State& state) { ChangingPages(state, F().all); }
BENCHMARK(BM_GridPageDecodeAndRedraw1080pAllChanging)->Unit(benchmark::kMillisecond);

// The same into a context clipped to more than one rectangle (a window's
// update region of two parts): the grid paints through a memory bitmap.
void BM_GridPageDecodeAndRedraw1080pTwoPartClip(benchmark::State& state) {
  Fixture& f = F();
  Surface s(kWidth, kHeight);
  s.dc.ExcludeClipRect(0, 500, 40, 520);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Decode());
    f.grid->Draw(&s.dc, 1);
  }
}
BENCHMARK(BM_GridPageDecodeAndRedraw1080pTwoPartClip)->Unit(benchmark::kMillisecond);

void BM_BaselineDecodeAndFrameCopy(benchmark::State& state) {
  Fixture& f = F();
  Surface frame(kWidth, kHeight), s(kWidth, kHeight);
  f.grid->Draw(&frame.dc, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Decode());
    s.dc.BitBlt(0, 0, kWidth, kHeight, &frame.dc, 0, 0, SRCCOPY);
  }
}
BENCHMARK(BM_BaselineDecodeAndFrameCopy)->Unit(benchmark::kMillisecond);

void BM_BaselineDecodeAndFrameFill(benchmark::State& state) {
  Fixture& f = F();
  Surface s(kWidth, kHeight);
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Decode());
    s.dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, ++k & 1));
  }
}
BENCHMARK(BM_BaselineDecodeAndFrameFill)->Unit(benchmark::kMillisecond);

}  // namespace
