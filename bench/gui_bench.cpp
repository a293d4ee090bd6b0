// Full repaint of a 1920x1080 chart through the drawing context, against the
// same picture drawn with a bare QPainter (the baseline in this binary):
// a background, a dotted grid, ~2000 line segments of four price lines and
// 100 number texts.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <vector>
#include "platform/gui/dc.h"

namespace {

// Draws one made-up chart in two ways, through CDC and through a bare QPainter, and does the same
// for copying a whole bitmap. Chart supplies both repaint benchmarks with the same points and
// labels, and kLine with the same line colours. Pens, fonts and surfaces are made before the timed
// loops, which leaves the drawing calls to be measured. Reading a pixel at the end of a pass keeps
// the result in use.
constexpr int kW = 1920, kH = 1080;
constexpr int kSeries = 4, kPoints = 501;   // 4 x 500 segments

// Creates the Qt application once and keeps it to the end of the process. The platform is set to
// offscreen only if the environment names none. The argument variables are static because
// QGuiApplication keeps referring to argc and argv as long as it lives.
void EnsureApp() {
  static QGuiApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

struct Chart {
  std::vector<POINT> pts[kSeries];
  std::vector<std::string> labels;
  Chart() {
    for (int s = 0; s < kSeries; ++s)
      for (int i = 0; i < kPoints; ++i) {
        double y = kH / 2 + std::sin(i * 0.05 + s) * (kH / 3) + std::cos(i * 0.31 + s * 2) * 40;
        // Multiplying before dividing keeps the integer steps even: x runs from 50 at point 0
        // through 960 at point 250 to 1870 at point 500.
        pts[s].push_back({i * (kW - 100) / (kPoints - 1) + 50, (LONG)y});
      }
    char buf[32];
    for (int i = 0; i < 100; ++i) {
      std::snprintf(buf, sizeof buf, "%.2f", 1000 + i * 3.17);
      labels.push_back(buf);
    }
  }
};

const COLORREF kLine[kSeries] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 0)};

void BM_DcFullRepaint(benchmark::State& state) {
  EnsureApp();
  Chart chart;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, kW, kH);
  dc.SelectObject(&bmp);
  CPen grid(PS_DOT, 1, RGB(128, 0, 0));
  CPen lines[kSeries];
  for (int s = 0; s < kSeries; ++s) lines[s].CreatePen(PS_SOLID, 1, kLine[s]);
  CFont font;
  font.CreateSimple("Arial", 15);
  for (auto _ : state) {
    dc.FillSolidRect(0, 0, kW, kH, RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    CPen* old = dc.SelectObject(&grid);
    // Gives 18 lines, from y = 40 to y = 1060.
    for (int y = 40; y < kH; y += 60) {
      dc.MoveTo(0, y);
      dc.LineTo(kW, y);
    }
    for (int s = 0; s < kSeries; ++s) {
      dc.SelectObject(&lines[s]);
      dc.MoveTo(chart.pts[s][0]);
      for (int i = 1; i < kPoints; ++i) dc.LineTo(chart.pts[s][i]);
    }
    // Puts back the pen that was selected before the grid pen, so the next pass finds the same
    // state and none of the local pens stays in the context.
    dc.SelectObject(old);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetTextColor(RGB(192, 192, 192));
    // Ten labels to a row: label 37 goes to x = 4 + 7 * 190 = 1334 and y = 20 + 3 * 100 = 320.
    for (int i = 0; i < 100; ++i) dc.TextOut(4 + (i % 10) * 190, 20 + (i / 10) * 100, chart.labels[i]);
    dc.SelectObject(oldFont);
    benchmark::DoNotOptimize(dc.GetPixel(kW / 2, kH / 2));
  }
}
BENCHMARK(BM_DcFullRepaint)->Unit(benchmark::kMillisecond);

void BM_QPainterFullRepaint(benchmark::State& state) {
  EnsureApp();
  Chart chart;
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  QPen grid(QColor(0, 0, 128));
  grid.setDashPattern({3, 3});
  std::vector<QPointF> qpts[kSeries];
  // Points and labels are turned into Qt types here, ahead of the loop, so the baseline's time
  // holds no conversion.
  for (int s = 0; s < kSeries; ++s)
    for (const POINT& p : chart.pts[s]) qpts[s].emplace_back(p.x, p.y);
  std::vector<QString> labels;
  for (const auto& l : chart.labels) labels.push_back(QString::fromStdString(l));
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 0, kW, kH, Qt::black);
    p.setPen(grid);
    for (int y = 40; y < kH; y += 60) p.drawLine(0, y, kW, y);
    for (int s = 0; s < kSeries; ++s) {
      // A COLORREF has red in its lowest byte and a QRgb has blue there, so the colour must be
      // converted.
      p.setPen(QColor::fromRgb(ColorToPixel(kLine[s])));
      p.drawPolyline(qpts[s].data(), (int)qpts[s].size());
    }
    p.setFont(font);
    p.setPen(QColor(192, 192, 192));
    // drawText takes the baseline of the text where TextOut takes its top, hence the 12 pixels
    // added to y.
    for (int i = 0; i < 100; ++i) p.drawText(4 + (i % 10) * 190, 20 + (i / 10) * 100 + 12, labels[i]);
    p.end();
    benchmark::DoNotOptimize(img.pixel(kW / 2, kH / 2));
  }
}
BENCHMARK(BM_QPainterFullRepaint)->Unit(benchmark::kMillisecond);

// Copying a finished unit bitmap into its view: the other half of every paint.
void BM_DcBitBlt(benchmark::State& state) {
  EnsureApp();
  CDC src, dst;
  CBitmap a, b;
  src.CreateCompatibleDC(nullptr);
  dst.CreateCompatibleDC(nullptr);
  a.CreateCompatibleBitmap(nullptr, kW, kH);
  b.CreateCompatibleBitmap(nullptr, kW, kH);
  src.SelectObject(&a);
  dst.SelectObject(&b);
  for (auto _ : state) {
    dst.BitBlt(0, 0, kW, kH, &src, 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(dst.GetPixel(1, 1));
  }
}
BENCHMARK(BM_DcBitBlt)->Unit(benchmark::kMillisecond);

void BM_QPainterDrawImage(benchmark::State& state) {
  EnsureApp();
  QImage a(kW, kH, QImage::Format_ARGB32_Premultiplied), b(kW, kH, QImage::Format_ARGB32_Premultiplied);
  a.fill(Qt::black);
  for (auto _ : state) {
    QPainter p(&b);
    // Source mode overwrites the target pixels without blending, which is what SRCCOPY does in the
    // benchmark above.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, a);
    p.end();
    benchmark::DoNotOptimize(b.pixel(1, 1));
  }
}
BENCHMARK(BM_QPainterDrawImage)->Unit(benchmark::kMillisecond);

}  // namespace
