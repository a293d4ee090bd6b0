// The Hong Kong list of the extended markets (the demo with --ds): the
// grid's 涨速% and 量比 of each row are the security's own, from the extended
// quote the second server sends (its rise speed and its five-day average
// volume per minute), not one figure in every row.
#include <gtest/gtest.h>

#include <QPoint>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "controls/switch_ex.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "net/services/server_state.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using road::RoadTest;

class RoadDsGridTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions&) override {
    SimOptions d;
    d.serves = 'D';
    d.seed = 1;
    d.clockMinute = 15 * 60;   // Hong Kong trades until 16:00
    ds = std::make_unique<CQuoteSim>(d);
    ASSERT_TRUE(ds->Start()) << "the extended-market simulator cannot listen";
    WriteFile("dsmarket.dat", "[OEM]\r\nHasHKMarket=1\r\n");
    WriteFile("Z0002/syscomm.ini", "[Other]\r\nUseDS=1\r\n");
    OnNextDialog([](CDialog&) {});   // the connect window connects by itself
  }
  std::string ConnectOtherLines() const override {
    return "HasDS=1\r\n[DSHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=ds\r\nIPAddress01=127.0.0.1\r\nPort01=" +
           std::to_string(ds->Port()) + "\r\n";
  }
  void TearDown() override {
    RoadTest::TearDown();
    if (ds) ds->Stop();
    ds.reset();
    g_DsOnline = 0;
    g_DsConnected = 0;
  }
  CSwitchEx* Tabs() const {
    CHqgridView* v = ActiveGrid();
    return v && v->Grid() ? v->Grid()->TabBar() : nullptr;
  }
  int TabIndex(const std::string& caption) const {
    CSwitchEx* bar = Tabs();
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == caption) return i;
    return -1;
  }
  // The text the grid shows in column id for the stock.
  static std::string Cell(int id, int stock, float* value) {
    security_record* s = g_StockTable->GetStockByIndex(stock);
    quote_record q{};
    ds_quote_record ext{};
    if (!s || !g_StockTable->GetDsQuote(s, &q, &ext)) return "";
    grid_cell_style style{};
    std::string text;
    CHqgridModel::FormatCell(id, s, &q, &ext, nullptr, &style, value, &text, nullptr);
    return text;
  }
  std::unique_ptr<CQuoteSim> ds;
};

TEST_F(RoadDsGridTest, TheHongKongRowsHaveTheirOwnRiseSpeedAndVolumeRatio) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && TabIndex("香港主板") > 0 && !ActiveList().empty(); }))
      << "the extended markets did not come online with their tabs";
  RECT tab{}, label{};
  ASSERT_TRUE(Tabs()->GetItemRects(TabIndex("香港主板"), &tab, &label));
  Click(Tabs(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  CHqgridUnit* grid = nullptr;
  // The rows on screen with their quotes in.
  const auto quoted = [&] {
    grid = ActiveGrid() ? ActiveGrid()->Grid() : nullptr;
    if (!grid || grid->rowCount < 10) return false;
    security_record* s = g_StockTable->GetStockByIndex(grid->rows[0]);
    if (!s || std::string(s->code, 5) != "00001") return false;
    int n = 0;
    for (int r = 0; r < 10; ++r) {
      float v = 0;
      if (Cell(6, grid->rows[r], &v) != "" && v > 0) ++n;
    }
    return n == 10;
  };
  ASSERT_TRUE(WaitFor(quoted)) << "the 香港主板 rows have no quotes";
  std::set<std::string> speeds, ratios;
  int nonZeroSpeed = 0;
  for (int r = 0; r < 10; ++r) {
    float speed = 0, ratio = 0;
    speeds.insert(Cell(46, grid->rows[r], &speed));
    ratios.insert(Cell(35, grid->rows[r], &ratio));
    if (std::fabs(speed) > 0.0001f) ++nonZeroSpeed;
    EXPECT_GT(ratio, 0.2f) << "row " << r;
    EXPECT_LT(ratio, 5.f) << "row " << r;
  }
  EXPECT_GE(nonZeroSpeed, 5) << "涨速% of the rows: " << ::testing::PrintToString(speeds);
  EXPECT_GE(speeds.size(), 4u) << ::testing::PrintToString(speeds);
  EXPECT_GE(ratios.size(), 4u) << "量比 of the rows: " << ::testing::PrintToString(ratios);
}

}  // namespace
