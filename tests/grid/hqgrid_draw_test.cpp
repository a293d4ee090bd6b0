// The quote grid paints straight into the context it is given: what lands
// there equals a memory picture of the data rectangle, painted from a fresh
// context and blitted into place (with the target's origin, clip and drawing
// state), and the target's state is as it was afterwards.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

constexpr int kW = 960, kH = 340;

class HqGridDraw : public ::testing::Test {
protected:
  kvtest::SampleMarket market{14};
  CHqgridUnit grid{nullptr};
  CFont bigFont;
  CPen dashPen{PS_DASH, 3, RGB(10, 240, 10)};
  CBrush hatch;
  void SetUp() override {
    for (int k = 0; k < 11; ++k) g_ColorsExt[k] = RGB(200, 200, 200);
    g_ColorsExt[0] = RGB(0, 0, 0);
    g_ColorsExt[1] = RGB(120, 0, 0);
    g_ColorsExt[5] = RGB(255, 60, 60);
    g_ColorsExt[6] = RGB(0, 230, 0);
    g_ColorsExt[7] = RGB(250, 250, 250);
    g_Colors[9] = RGB(210, 210, 210);
    g_Colors[5] = RGB(0, 0, 160);
    g_DrawKit.RebuildSchemeObjects();
    // More rows than the page holds.
    std::vector<std::string> codes = {"000001", "000568", "600000", "600839", "399001", "601398"};
    std::vector<int> markets = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 14; ++i) {
      codes.push_back(std::to_string(300000 + i));
      markets.push_back(0);
    }
    std::vector<std::int16_t> rows;
    for (int i = 0; i < (int)codes.size(); ++i) {
      security_record* s = g_StockTable->FindStock(codes[i].c_str(), markets[i]);
      ASSERT_NE(s, nullptr);
      quote_record q{};
      q.prev_close = 10 + i;
      q.last = i == 3 ? 0 : q.prev_close * (1 + (i % 5 - 2) * 0.03f);
      q.open = q.prev_close;
      q.high = q.prev_close * 1.05f;
      q.low = q.prev_close * 0.95f;
      q.volume = 1000 + 377 * i;
      q.amount = q.volume * 1234.5f;
      g_StockTable->SetQuote(markets[i], s->position, &q);
      rows.push_back((std::int16_t)market.Number(codes[i].c_str(), markets[i]));
    }
    for (int& s : g_GridStatRows) s = 0;
    g_GridStatRows[0] = g_GridStatRows[2] = 1;
    rowNumbers = rows;
    Configure(grid);
    bigFont.CreateSimple("Times New Roman", 30, FW_BOLD);
    hatch.CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
  }
  std::vector<std::int16_t> rowNumbers;
  void Configure(CHqgridUnit& g) {
    g.SwitchList(-1, 6, 0, 0, 0);
    g.rowCount = (int)rowNumbers.size();
    std::memcpy(g.rows, rowNumbers.data(), rowNumbers.size() * sizeof rowNumbers[0]);
    g.SetRows(rowNumbers.data(), (int)rowNumbers.size());
    g.curRow = 2;
    // A changed last price marks its cell.
    g.m_LastPrice.assign(rowNumbers.size(), 0);
    g.m_LastPrice[0] = 1;
    g.m_Flash = 1;
  }
  void TearDown() override { for (int& s : g_GridStatRows) s = 0; }
  // A striped ground with a drawing state of its own; kind 1 adds an
  // origin and a clip rectangle, kind 2 a clip of many rectangles (the grid
  // then paints through a memory context).
  std::unique_ptr<kvtest::MemDC> Target(int kind) {
    auto m = std::make_unique<kvtest::MemDC>(kW, kH, RGB(5, 5, 5));
    for (int x = 0; x < kW; x += 9) m->dc.FillSolidRect(x, 0, 4, kH, RGB(x % 256, 60, 130));
    m->dc.SelectObject(&bigFont);
    m->dc.SelectObject(&dashPen);
    m->dc.SelectObject(&hatch);
    m->dc.SetTextColor(RGB(1, 2, 3));
    m->dc.SetBkColor(RGB(4, 5, 6));
    m->dc.SetBkMode(TRANSPARENT);
    m->dc.SetROP2(R2_XORPEN);
    m->dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    m->dc.MoveTo(77, 66);
    if (kind >= 1) {
      m->dc.SetViewportOrg(6, 4);
      m->dc.IntersectClipRect(10, 8, kW - 40, kH - 30);
    }
    if (kind == 2) {
      m->dc.ExcludeClipRect(300, 40, 420, 120);
      m->dc.ExcludeClipRect(80, 150, 700, 160);
    }
    return m;
  }
  // Draw with the flash state it had before (each paint updates it).
  void DrawKeepingFlash(CDC* dc) {
    const std::vector<float> last = grid.m_LastPrice;
    const int flash = grid.m_Flash;
    grid.Draw(dc, 1);
    grid.m_LastPrice = last;
    grid.m_Flash = flash;
  }
};

TEST_F(HqGridDraw, ARepaintThroughMemoryShowsNothingOfTheLastPicture) {
  // A target of many rectangles twice (the grid's bitmap serves again): the
  // second picture, another row chosen, is the one a fresh context gives.
  const RECT placed{25, 14, 25 + 900, 14 + 300};
  grid.SetRect(placed, 0);
  auto first = Target(2);
  DrawKeepingFlash(&first->dc);
  grid.curRow = 0;
  grid.SetRect(RECT{0, 0, 900, 300}, 0);
  const RECT d = grid.GetDataRect();
  kvtest::MemDC picture(d.right - d.left, d.bottom - d.top);
  DrawKeepingFlash(&picture.dc);
  auto expected = Target(2);
  expected->dc.BitBlt(placed.left, placed.top, d.right - d.left, d.bottom - d.top, &picture.dc, 0, 0, SRCCOPY);
  grid.SetRect(placed, 0);
  auto drawn = Target(2);
  DrawKeepingFlash(&drawn->dc);
  int diff = 0;
  POINT at{};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (drawn->at(x, y) != expected->at(x, y) && diff++ == 0) at = POINT{x, y};
  EXPECT_EQ(diff, 0) << "first at " << at.x << "," << at.y;
}

TEST_F(HqGridDraw, TargetGetsTheMemoryPictureBlittedInPlace) {
  const RECT placed{25, 14, 25 + 900, 14 + 300};
  for (int kind = 0; kind < 3; ++kind) {
    // The picture: the data rectangle painted alone into a fresh context.
    grid.SetRect(RECT{0, 0, 900, 300}, 0);
    const RECT d = grid.GetDataRect();
    kvtest::MemDC picture(d.right - d.left, d.bottom - d.top);
    DrawKeepingFlash(&picture.dc);
    auto expected = Target(kind);
    expected->dc.BitBlt(placed.left, placed.top, d.right - d.left, d.bottom - d.top, &picture.dc, 0, 0, SRCCOPY);

    grid.SetRect(placed, 0);
    auto drawn = Target(kind);
    DrawKeepingFlash(&drawn->dc);
    int diff = 0;
    POINT first{};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (drawn->at(x, y) != expected->at(x, y) && diff++ == 0) first = POINT{x, y};
    EXPECT_EQ(diff, 0) << "kind " << kind << ", first at " << first.x << "," << first.y;
    // Something of the grid landed: the marked cell's fill and the header line.
    EXPECT_GT(drawn->Not(RGB(5, 5, 5)).size(), 1000u);
    EXPECT_GT(grid.headerHeight + grid.rowCount * grid.rowHeight, d.bottom - d.top);

    // The target's state is as it was.
    CDC& dc = drawn->dc;
    EXPECT_EQ(dc.GetCurrentFont(), &bigFont);
    EXPECT_EQ(dc.GetCurrentPen(), &dashPen);
    EXPECT_EQ(dc.GetCurrentBrush(), &hatch);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(dc.GetBkColor(), RGB(4, 5, 6));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
    EXPECT_EQ(dc.GetTextAlign(), (UINT)(TA_RIGHT | TA_BASELINE));
    EXPECT_EQ(dc.GetCurrentPosition().x, 77);
    EXPECT_EQ(dc.GetCurrentPosition().y, 66);
    EXPECT_EQ(dc.GetViewportOrg().x, kind >= 1 ? 6 : 0);
    RECT box{};
    dc.GetClipBox(&box);
    EXPECT_EQ(box.left, kind >= 1 ? 10 : 0);
  }
}

}  // namespace

namespace {

TEST_F(HqGridDraw, BandByBandWithoutUnseenCellsEqualsTheWholePictureInOneGo) {
  grid.SetRect(RECT{25, 14, 25 + 900, 14 + 300}, 0);
  for (int kind = 0; kind < 3; ++kind) {
    auto banded = Target(kind), oneGo = Target(kind);
    DrawKeepingFlash(&banded->dc);
    CGridBase::SetShortPaint(false);
    DrawKeepingFlash(&oneGo->dc);
    CGridBase::SetShortPaint(true);
    int diff = 0;
    POINT first{};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (banded->at(x, y) != oneGo->at(x, y) && diff++ == 0) first = POINT{x, y};
    EXPECT_EQ(diff, 0) << "kind " << kind << ", first at " << first.x << "," << first.y;
  }
}

}  // namespace

namespace {

TEST_F(HqGridDraw, EveryColumnKeepsBothEdgeLinesDownToTheLastRow) {
  // Neighbouring columns share an edge line (drawn once): each column's left
  // and right lines are there in the line colour through every row's band.
  grid.SetRect(RECT{0, 0, 900, 300}, 0);
  const RECT d = grid.GetDataRect();
  const int width = d.right - d.left;
  kvtest::MemDC m(width, d.bottom - d.top, RGB(5, 5, 5));
  DrawKeepingFlash(&m.dc);
  const int shown = std::min(grid.rowsToDraw, grid.rowCount - grid.topRow);
  ASSERT_GT(shown, 3);
  int edges = 0;
  for (int c = 0; c < (int)grid.m_Columns.size(); ++c) {
    int w = 0;
    const int x = grid.GetColumnX(c, &w);
    if (w <= 0 || x >= width) continue;
    for (int j = 0; j < shown; ++j) {
      const int y = grid.headerHeight + j * grid.rowHeight + grid.rowHeight / 2;
      if (y >= m.h()) break;
      EXPECT_EQ(m.at(x - 1, y), g_ColorsExt[1]) << "column " << c << " left, row " << j;
      if (x + w <= width) {
        EXPECT_EQ(m.at(x + w - 1, y), g_ColorsExt[1]) << "column " << c << " right, row " << j;
      }
    }
    ++edges;
  }
  EXPECT_GT(edges, 5);
}

}  // namespace

namespace {

// The grid keeps its picture between paints and draws again only the cells
// whose texts, colours or marks changed; while most rows change it paints
// straight into the target. After every kind of change, into a target of
// one clip rectangle or of many, what it shows is what a grid painting
// everything anew gives.
TEST_F(HqGridDraw, AKeptPictureRepaintsAsEverythingDrawnAnew) {
  CHqgridUnit fresh{nullptr};
  Configure(fresh);
  auto setQuote = [&](int row, auto change) {
    security_record* s = g_StockTable->GetStockByIndex(rowNumbers[(std::size_t)row]);
    ASSERT_NE(s, nullptr);
    quote_record q{};
    g_StockTable->GetQuote(s, &q);
    change(q);
    g_StockTable->SetQuote(s->market, s->position, &q);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int bands = -1, cells = -1;   // what the kept picture draws again (-1: not checked)
  };
  const RECT placed{0, 0, 900, 300};
  const std::vector<Step> steps = {
      {"the first paint", [] {}},
      {"the first row's mark goes", [] {}},
      {"the same quotes again", [] {}, 0, 0},
      {"a new last price (marked)", [&] { setQuote(1, [](quote_record& q) { q.last += 0.07f; }); }},
      {"the mark goes", [] {}, 0, 1},
      {"volumes of three rows", [&] {
         for (int r : {0, 4, 7}) setQuote(r, [](quote_record& q) { q.volume += 1234; });
       }, 0, 3},
      {"every row's volume", [&] {
         for (int r = 0; r < (int)rowNumbers.size(); ++r) setQuote(r, [](quote_record& q) { q.volume += 10; });
       }},
      {"one row's after it", [&] { setQuote(6, [](quote_record& q) { q.volume += 10; }); }},
      {"one row's again", [&] { setQuote(6, [](quote_record& q) { q.volume += 10; }); }, 0, 1},
      {"a price gone", [&] { setQuote(5, [](quote_record& q) { q.last = 0; }); }},
      {"a longer text in a narrow cell", [&] { setQuote(2, [](quote_record& q) { q.volume *= 1000; }); }},
      {"a row down", [&] { grid.topRow = fresh.topRow = 1; }},
      {"a wider column", [&] { grid.m_Widths[6] = fresh.m_Widths[6] = grid.m_Widths[6] + 3; }},
      {"the ground's colour", [&] { g_ColorsExt[0] = RGB(0, 0, 40); }},
      {"the lines' colour", [&] { g_ColorsExt[1] = RGB(0, 90, 90); }},
      {"a text colour", [&] { g_ColorsExt[5] = RGB(255, 200, 0); }},
      {"the statistics rows", [&] { g_GridStatRows[2] = 0; }},
      {"a smaller window", [&] {
         grid.SetRect(RECT{0, 0, 700, 250}, 0);
         fresh.SetRect(RECT{0, 0, 700, 250}, 0);
       }},
      {"another last price after it", [&] { setQuote(3, [](quote_record& q) { q.last = q.prev_close * 1.02f; }); }},
  };
  for (int kind : {0, 2}) {
    for (const Step& step : steps) {
      if (&step == &steps.front()) {
        grid.SetRect(placed, 0);
        fresh.SetRect(placed, 0);
      }
      step.change();
      auto kept = Target(kind), anew = Target(kind);
      grid.Draw(&kept->dc, 1);
      fresh.ForgetPicture();
      fresh.Draw(&anew->dc, 1);
      int diff = 0;
      POINT first{};
      if (!(kept->bmp.GetImage() == anew->bmp.GetImage()))
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (kept->at(x, y) != anew->at(x, y) && diff++ == 0) first = POINT{x, y};
      EXPECT_EQ(diff, 0) << "kind " << kind << ", " << step.what << ": first at " << first.x << "," << first.y;
      if (kind == 0 && step.bands >= 0) {
        EXPECT_EQ(grid.m_PictureBandsDrawn, step.bands) << step.what;
        EXPECT_EQ(grid.m_PictureCellsDrawn, step.cells) << step.what;
      }
    }
  }
  // A change of prices draws some cells of a band again, or the band.
  EXPECT_GT(fresh.m_PictureBandsDrawn, grid.m_PictureBandsDrawn);
}

}  // namespace

namespace {

// The user's mark follows the name in its colour; clearing it draws that
// one cell again, and the kept picture equals a fresh one either way.
TEST_F(HqGridDraw, AMarkFollowsTheNameAndGoesWithIt) {
  const COLORREF markColour = RGB(255, 0, 255);
  g_ColorsExt[10] = markColour;   // the mark colour of the numbered marks 1 and 4
  g_DrawKit.RebuildSchemeObjects();
  grid.m_Flash = 0;
  const RECT placed{0, 0, 900, 300};
  grid.SetRect(placed, 0);
  security_record* pf = g_StockTable->GetStockByIndex(rowNumbers[2]);
  ASSERT_NE(pf, nullptr);
  {
    auto first = Target(0);   // the header takes its height with the statistics rows
    grid.Draw(&first->dc, 1);
  }
  int w = 0;
  const int x = grid.GetColumnX(1, &w);
  const int top = grid.FirstDataRowY() + grid.rowHeight * (2 - grid.topRow);
  auto markPixels = [&](kvtest::MemDC& m, int rowTop) {
    int n = 0;
    for (int y = rowTop; y < rowTop + grid.rowHeight; ++y)
      for (int xx = x; xx < x + w; ++xx) n += m.at(xx, y) == markColour;
    return n;
  };
  struct mark_step {
    std::uint8_t kind;
    bool drawn;
  };
  for (const mark_step& step : {mark_step{1, true}, mark_step{0, false}, mark_step{4, true}}) {
    SCOPED_TRACE((int)step.kind);
    pf->mark = step.kind;
    auto kept = Target(0);
    grid.Draw(&kept->dc, 1);
    CHqgridUnit fresh{nullptr};
    Configure(fresh);
    fresh.m_Flash = 0;
    fresh.SetRect(placed, 0);
    auto anew = Target(0);
    fresh.Draw(&anew->dc, 1);
    EXPECT_EQ(step.drawn, markPixels(*kept, top) > 4);
    EXPECT_EQ(0, markPixels(*kept, top + grid.rowHeight)) << "the next row drew a mark";
    EXPECT_TRUE(kept->bmp.GetImage() == anew->bmp.GetImage()) << "the kept picture differs from a fresh one";
    if (step.kind != 1) {   // after the first paint only the name cell changed
      EXPECT_EQ(0, grid.m_PictureBandsDrawn);
      EXPECT_EQ(1, grid.m_PictureCellsDrawn);
    }
  }
  pf->mark = 0;
}

}  // namespace
