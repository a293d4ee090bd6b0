// Full repaints of the table units at 1920x1080 (the trade list, the
// price-volume table, the per-minute trades, the daily-bar report and the
// detailed bid/ask table, each in its full-page form with every row filled),
// against a bare QPainter drawing the same number of texts of the same length
// in the same grid of rows (the baselines in this binary).
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/support/sample_market.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fjb_unit.h"
#include "units/zst/fsb_unit.h"
#include "units/zst/klist_unit.h"
#include "units/zst/mmp_unit.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Sets up what the units need to paint without a display: a Qt application, the drawing objects, a
// sample market and a quote for one stock. The market member is built before the constructor body
// runs, which the stock lookup below relies on.
struct Fixture {
  kvtest::SampleMarket market{0};
  int stock = -1;
  Fixture() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so these are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "table_units_bench";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin when the application is constructed, so this has to come first.
    // A platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    g_DrawKit.CreateSchemeObjects();
    // The same 240 appears in the column arithmetic of the trade list and bid/ask baselines;
    // change them together, or the grids no longer correspond.
    g_FixedWidth = 240;
    g_Online = 0;
    stock = market.Number("600000", 1);
    security_record* s = g_StockTable->GetStockByIndex(stock);
    quote_record q{};
    q.prev_close = 8.f;
    q.last = 8.1f;
    q.volume = 100000;
    // SetQuote is addressed by market and position within it, while stock is a number for the
    // whole table, hence the detour through the security record.
    g_StockTable->SetQuote(1, s->position, &q);
  }
};
Fixture& F() {
  static Fixture f;
  return f;
}

// Creates a unit and drives it by direct messages, first the full-page size and then the stock.
// The callers fill in the rows after this returns, so nothing these two messages do to the data
// can overwrite them.
template <class Unit>
std::unique_ptr<Unit> Make(int type, int style) {
  unit_create_info info{};
  info.unitType = type;
  info.style = style;
  auto u = std::make_unique<Unit>(&info);
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(kW, kH));
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)F().stock, 0);
  return u;
}

// Paints the unit into one memory bitmap of the page size again and again. The device context and
// the bitmap are made once, so their cost is not in the figures.
template <class Unit>
void Repaint(benchmark::State& state, Unit& u) {
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(kW, kH);
  mem.SelectObject(&bmp);
  for (auto _ : state) {
    // WM_PAINT carries no device context here; the scope supplies mem for the length of one pass.
    CUnitPaintScope scope(&mem);
    u.ProcessMsg(WM_PAINT, 0, 0);
    benchmark::DoNotOptimize(mem.GetPixel(600, 400));
  }
  // The number of rows from the last repaint, to be compared with the rows counter of the matching
  // baseline before the times are.
  state.counters["rows"] = (double)u.drawnRows.size();
}

void BM_TickListFullPage(benchmark::State& state) {
  auto u = Make<CTickUnit>(TICK_UNIT, TICK_BIG);
  // 2,000 ticks are far more than the 399 rows of the trade list baseline. Prices run over 8000 to
  // 8199 and volumes over 100 to 999, so the texts differ from row to row.
  for (int i = 0; i < 2000; ++i)
    u->buffer.push_back(tick_record{(std::int16_t)(570 + i / 10), 8000 + (i * 7) % 200, 100 + i % 900, 1 + i % 5,
                                    (std::int16_t)(i % 2)});
  u->totalCount = u->visibleCount = (int)u->buffer.size();
  // The index of the newest tick, so the page shown ends at the end of the buffer.
  u->lastShown = u->totalCount - 1;
  Repaint(state, *u);
}
BENCHMARK(BM_TickListFullPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_PriceVolumeFullPage(benchmark::State& state) {
  auto u = Make<CFjbUnit>(FJB_UNIT, FJB_BIG);
  std::vector<price_level> in;
  // Prices rise by 2 from 7500 to 8498 without a repeat, and volumes lie between 100 and 3099.
  for (int i = 0; i < 500; ++i) in.push_back(price_level{7500 + i * 2, 100 + (i * 37) % 3000, {50, 50}});
  u->TakeLevels(in.data(), (int)in.size());
  u->quote.prev_close = 8.f;
  u->quote.last = 8.1f;
  Repaint(state, *u);
}
BENCHMARK(BM_PriceVolumeFullPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_MinuteTradesFullPage(benchmark::State& state) {
  auto u = Make<CFsbUnit>(FSB_UNIT, FSB_BIG);
  for (int i = 0; i < 240; ++i) {
    minute_record& r = u->minutes[(size_t)i];
    // Two stretches of 120 minutes with a break: i = 119 gives 690 and i = 120 gives 781, the last
    // being 900.
    r.minute = (std::int16_t)(i < 120 ? 571 + i : 661 + i);
    r.price = 8.f + (float)(i % 20) * 0.01f;
    r.average = 8.05f;
    r.volume = 100 + i * 13;
  }
  u->quote.prev_close = 8.f;
  // The records were written in place, so the counts have to be set by hand to the 240 filled
  // entries.
  u->minuteCount = u->rowCount = 240;
  u->last = 239;
  Repaint(state, *u);
}
BENCHMARK(BM_MinuteTradesFullPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_DayBarsFullPage(benchmark::State& state) {
  auto u = Make<CKlistUnit>(KLIST_UNIT, 0);
  for (int i = 0; i < kKlistMaxBars; ++i) {
    bar_record& b = u->bars[(size_t)i];
    // Counts days 1 to 28, then months, then years, so each date is valid even in February. For i
    // = 400 the parts are 8, 200 and 10000, which gives 20210309.
    b.date = 20200101 + i % 28 + i / 28 % 12 * 100 + i / 336 * 10000;
    b.open = 8.f + (float)(i % 30) * 0.01f;
    b.close = b.open + (float)(i % 7 - 3) * 0.01f;
    // High and low are taken from the larger and smaller of open and close, so each bar stays
    // consistent whether it rises or falls.
    b.high = std::max(b.open, b.close) + 0.05f;
    b.low = std::min(b.open, b.close) - 0.04f;
    b.volume = 100000 + i * 37;
    b.amount = (float)b.volume * 8.f;
  }
  u->rowCount = kKlistMaxBars;
  u->last = kKlistMaxBars - 1;
  Repaint(state, *u);
}
BENCHMARK(BM_DayBarsFullPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_BidAskFullPage(benchmark::State& state) {
  auto u = Make<CMmpUnit>(MMP_UNIT, MMP_BIG);
  for (int i = 0; i < 200; ++i) {
    book_snapshot r{};
    r.time = (std::int16_t)(570 + i / 3);
    r.price = 8.f + (float)(i % 20) * 0.01f;
    r.volume = 100 + i * 131;
    for (int k = 0; k < 5; ++k) {
      // The five levels step away from the price by 0.01 each: at 8.00 the bids are 7.99 down to
      // 7.95 and the asks 8.01 up to 8.05.
      r.bid_price[k] = r.price - 0.01f * (float)(k + 1);
      r.ask_price[k] = r.price + 0.01f * (float)(k + 1);
      r.bid_volume[k] = 300 + 17 * k + i;
      // Ask volumes have five digits and bid volumes three, so the table has to format both sizes.
      r.ask_volume[k] = 12000 + 97 * k + i;
    }
    r.value = (std::int16_t)(i % 3);
    u->records.push_back(r);
  }
  u->quote.prev_close = 8.f;
  // Has to follow the loop, since Count() is taken once the 200 records are in.
  u->last = u->Count() - 1;
  Repaint(state, *u);
}
BENCHMARK(BM_BidAskFullPage)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The baseline: the background, the frame lines and, per row of 18 pixels in
// the column groups of the trade list, its five texts, with a bare QPainter.
void BM_QPainterSameTexts(benchmark::State& state) {
  // Called for its side effect: the Qt application must exist before fonts and text are used.
  F();
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QFont font;
  font.setPixelSize(14);
  // Works out to 7 groups of 274 pixels with 57 rows each, that is 399 rows and 1,995 texts in a
  // pass.
  const int groups = kW / (240 + 9), gw = (kW - 1) / groups, perGroup = (kH - 52) / 18;
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    // Covers the whole image, so each pass pays for a full repaint and does not draw over the
    // texts of the last one.
    p.fillRect(0, 0, kW, kH, Qt::black);
    p.setPen(QColor(128, 0, 0));
    p.drawLine(0, 26, kW, 26);
    p.drawLine(0, 48, kW, 48);
    for (int g = 0; g < groups; ++g) {
      const int x = g * gw;
      p.drawLine(x + gw, 26, x + gw, kH);
      for (int r = 0; r < perGroup; ++r) {
        const int y = 52 + r * 18;
        p.setPen(QColor(192, 192, 192));
        // This overload takes the text's baseline, hence y + 14; the rectangle overload below
        // takes the top of the row.
        p.drawText(x + 3, y + 14, QStringLiteral("10:25"));
        p.setPen(Qt::red);
        p.drawText(QRect(x + 50, y, 80, 18), Qt::AlignRight, QStringLiteral("8.12"));
        p.setPen(Qt::yellow);
        p.drawText(QRect(x + 110, y, 85, 18), Qt::AlignRight, QStringLiteral("236"));
        p.setPen(Qt::red);
        p.drawText(QRect(x + 190, y, 26, 18), Qt::AlignRight, QStringLiteral("B"));
        p.setPen(Qt::gray);
        p.drawText(QRect(x + 210, y, 26, 18), Qt::AlignRight, QStringLiteral("3"));
      }
    }
    // Ends painting before the image is read, so the pixel below comes from the finished picture.
    p.end();
    benchmark::DoNotOptimize(img.pixel(600, 400));
  }
  state.counters["rows"] = (double)(groups * perGroup);
}
BENCHMARK(BM_QPainterSameTexts)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The baseline of the daily-bar report: per row of 21 pixels in the blocks of
// 700 its eleven texts and the row's line, with a bare QPainter.
void BM_QPainterDayBarTexts(benchmark::State& state) {
  F();
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QFont font;
  font.setPixelSize(14);
  // Gives 2 blocks of 49 rows, 98 in all, and columns of 58 pixels. The date takes two columns and
  // the ten figures one each, so a block uses 696 of its 700 pixels.
  const int blocks = (kW - 4) / 700, perBlock = (kH - 51) / 21, col = 700 / 12;
  // Static, so the strings are made once and the passes measure only the drawing.
  static const QString kTexts[11] = {QStringLiteral("2024-01-05,五"), QStringLiteral("8.12"), QStringLiteral("8.20"),
                                     QStringLiteral("8.05"), QStringLiteral("8.15"), QStringLiteral("0.03"),
                                     QStringLiteral("0.37"), QStringLiteral("1.85"), QStringLiteral("1234万"),
                                     QStringLiteral("1.0亿"), QStringLiteral("1.25")};
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.fillRect(0, 0, kW, kH, Qt::black);
    p.setPen(QColor(128, 0, 0));
    p.drawLine(0, 25, kW, 25);
    p.drawLine(0, 47, kW, 47);
    for (int b = 0; b < blocks; ++b) {
      const int X = b * 700;
      p.fillRect(X, 26, 2 * col, kH - 26, QColor(50, 50, 50));
      for (int k = 0; k < 10; ++k) p.drawLine(X + 2 * col + k * col, 25, X + 2 * col + k * col, kH);
      for (int r = 0; r < perBlock; ++r) {
        const int y = 51 + r * 21;
        p.setPen(QColor(192, 192, 192));
        p.drawText(X + 6, y + 14, kTexts[0]);
        for (int k = 1; k < 11; ++k) {
          p.setPen(k % 3 ? Qt::red : Qt::green);
          // The cell starts 4 pixels inside its column and is 8 narrower, which leaves a gap
          // between neighbours: k = 1 begins at X + 120 and is 50 wide.
          p.drawText(QRect(X + 2 * col + 4 + (k - 1) * col, y, col - 8, 18), Qt::AlignRight, kTexts[k]);
        }
        p.setPen(QColor(128, 0, 0));
        p.drawLine(0, y + 20, X + 700, y + 20);
      }
    }
    p.end();
    benchmark::DoNotOptimize(img.pixel(600, 400));
  }
  state.counters["rows"] = (double)(blocks * perBlock);
}
BENCHMARK(BM_QPainterDayBarTexts)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The baseline of the bid/ask table: per row of 34 pixels the time, eleven
// prices, eleven volumes, the side and the row's line, with a bare QPainter.
void BM_QPainterBidAskTexts(benchmark::State& state) {
  F();
  QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
  QFont font;
  font.setPixelSize(14);
  // q is the column width, 60, and G the right edge of the table, 742; 30 rows of 34 pixels fit
  // below the heading.
  const int q = 240 / 4, G = 3 * 240 + 22, rows = (kH - 50) / 34;
  for (auto _ : state) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.fillRect(0, 0, kW, kH, Qt::black);
    p.setPen(QColor(128, 0, 0));
    p.drawLine(0, 26, G, 26);
    p.drawLine(0, 48, G, 48);
    for (int r = 0; r < rows; ++r) {
      const int y = 50 + r * 34;
      p.setPen(QColor(192, 192, 192));
      p.drawText(4, y + 22, QStringLiteral("10:25"));
      for (int k = 0; k < 11; ++k) {
        // The extra offset sets the middle column apart from the five on either side: x is 64 for
        // k = 0, 370 for k = 5 and 676 for k = 10, whose cell ends at 736, still inside G.
        const int x = (k + 1) * q + (k < 5 ? 4 : k == 5 ? 10 : 16);
        p.setPen(k < 5 ? Qt::red : Qt::green);
        p.drawText(QRect(x, y, q, 16), Qt::AlignRight, QStringLiteral("8.12"));
        p.setPen(Qt::yellow);
        // The volume sits 15 pixels below its price in the same column, so each row holds two
        // lines of text.
        p.drawText(QRect(x - 1, y + 15, q, 16), Qt::AlignRight, QStringLiteral("1.2W"));
      }
      p.setPen(Qt::red);
      p.drawText(7 * q + 9, y + 29, QStringLiteral("B"));
      p.setPen(QColor(128, 0, 0));
      p.drawLine(0, y + 33, G, y + 33);
      p.drawLine(G, 25, G, y + 33);
    }
    p.end();
    benchmark::DoNotOptimize(img.pixel(600, 400));
  }
  state.counters["rows"] = (double)rows;
}
BENCHMARK(BM_QPainterBidAskTexts)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
