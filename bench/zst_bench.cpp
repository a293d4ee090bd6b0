// Full repaint of the intraday chart at 1920x1080 with the volume pane and
// one indicator pane (MACD over a whole day), against the same polylines and
// bars drawn with a bare QPainter (the baseline in this binary), placed as
// the chart places them at that size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/trading_time.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/zst/zst_unit.h"

namespace {

constexpr int kW = 1920, kH = 1080, kMinutes = 240;

void EnsureApp() {
  static QGuiApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zst_bench";
    static char* argv[] = {name, nullptr};
    auto* a = new QGuiApplication(argc, argv);
    g_DrawKit.CreateSchemeObjects();
    CreateCalcEngine();
    return a;
  }();
  (void)app;
}

double PriceAt(int i) { return 10.0 + std::sin(i * 0.05) * 0.3 + std::cos(i * 0.31) * 0.05; }

// A whole day of minutes on a chart with the indicator pane.
struct Fixture {
  security_record sec{};
  std::unique_ptr<CZstUnit> unit;
  Fixture() {
    std::strcpy(sec.code, "600000");
    sec.market = 1;
    sec.price_decimals = 2;
    sec.volume_unit = 100;
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.style = 1;
    info.inLayout = 1;   // no tab bar: the whole rectangle is the chart
    unit = std::make_unique<CZstUnit>(&info);
    unit->ClearOverlays();
    unit->security = &sec;
    unit->stockNo = 0;
    unit->decimals = 2;
    GetDefaultSessions(1, &unit->sessions);
    unit->ProcessMsg(WM_SIZE, 0, MAKELPARAM(kW, kH));
    unit->m_quote.prev_close = 10.0f;
    unit->m_quote.open = 10.0f;
    for (int i = 0; i < kMinutes; ++i) {
      minute_record& r = unit->m_today[(size_t)i];
      r.minute = (std::int16_t)BarEndMinute(i, 1, unit->sessions);
      r.price = (float)PriceAt(i);
      r.average = (float)(10.0 + std::sin(i * 0.05) * 0.1);
      r.volume = 200 + (i * 37) % 500;
    }
    unit->m_minuteCount = unit->m_shownCount = kMinutes;
    unit->m_quote.high = 10.4f;
    unit->m_quote.low = 9.6f;
    unit->m_quote.last = unit->m_today[kMinutes - 1].price;
    unit->UpdateAxisMiddle();
    unit->BuildCalcRecords();
    unit->m_indLayer.SetData(unit->m_calcRecords.data(), unit->m_calcCount, &sec);
    unit->RecalcRanges();
  }
};

void BM_ZstFullRepaint(benchmark::State& state) {
  EnsureApp();
  Fixture f;
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(kW, kH);
  mem.SelectObject(&bmp);
  for (auto _ : state) {
    CUnitPaintScope scope(&mem);
    f.unit->ProcessMsg(WM_PAINT, 0, 0);
    benchmark::DoNotOptimize(mem.GetPixel(600, 400));
  }
  state.counters["computed"] = f.unit->m_indLayer.Computed();
}
BENCHMARK(BM_ZstFullRepaint)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The baseline: the same background, grid, two price polylines, 240 volume
// bars, three indicator polylines and 240 sticks with a bare QPainter.
void BM_QPainterSamePicture(benchmark::State& state) {
  EnsureApp();
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  std::vector<QPoint> price, avg, ind[3];
  std::vector<QLine> bars, sticks;
  // The panes of the picture at 1280x800, stretched to the size drawn.
  auto Y = [](int y800) { return y800 * kH / 800; };
  for (int i = 0; i < kMinutes; ++i) {
    const int x = 55 + (i + 1) * (kW - 105) / kMinutes;
    price.emplace_back(x, Y(20 + (int)((10.4 - PriceAt(i)) * 190 / 0.4)));
    avg.emplace_back(x, Y(20 + (int)((0.4 - std::sin(i * 0.05) * 0.1) * 190 / 0.4)));
    for (int k = 0; k < 3; ++k) ind[k].emplace_back(x, Y(640 + (int)(std::sin(i * 0.03 + k) * 60)));
    bars.emplace_back(x, Y(590 - (200 + (i * 37) % 500) * 190 / 770), x, Y(590));
    sticks.emplace_back(x, Y(700), x, Y(700 - (int)(std::sin(i * 0.03) * 50)));
  }
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, kW, kH, Qt::black);
    p.setPen(QColor(128, 0, 0));
    for (int y = 20; y < kH - 18; y += 32) p.drawLine(55, y, kW - 50, y);
    for (int x = 55; x < kW - 50; x += 146) p.drawLine(x, 20, x, kH - 18);
    p.setPen(Qt::white);
    p.drawPolyline(price.data(), (int)price.size());
    p.setPen(Qt::yellow);
    p.drawPolyline(avg.data(), (int)avg.size());
    p.setPen(QColor(200, 200, 0));
    p.drawLines(bars.data(), (int)bars.size());
    for (int k = 0; k < 3; ++k) {
      p.setPen(QColor(255, 255 - 60 * k, 60 * k));
      p.drawPolyline(ind[k].data(), (int)ind[k].size());
    }
    p.setPen(Qt::red);
    p.drawLines(sticks.data(), (int)sticks.size());
    p.end();
    benchmark::DoNotOptimize(img.pixel(600, 400));
  }
}
BENCHMARK(BM_QPainterSamePicture)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
