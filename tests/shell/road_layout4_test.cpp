// The road of the last pieces of the custom layouts and of the quote page's
// share in them: a double click on the Hong Kong share column of a layout's
// A+H grid shows that share in the charts of the grid's group (with the
// extended markets online, the pairs of relation.dat and the system sector
// "含H股"); and a security added to the favourites on a chart page shows in
// the quote page's favourites list when the user comes back to it.
#include <gtest/gtest.h>

#include <QPointer>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/block.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "net/services/server_state.h"
#include "pages/com_view2.h"
#include "platform/gui/dialog.h"
#include "tests/support/relation_file.h"
#include "tests/support/key_file_builder.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

// A+H: the layout "Ah" holds an A+H grid (the group-control unit of user
// group 1) beside an intraday chart of the same group.
class RoadLayout4AhTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    // The server's files: its block.dat (the system sectors) and nothing else.
    WriteFile("served/block.dat", SystemSectors());
    o.filesDir = root + "served";
    SimOptions d;
    d.serves = 'D';
    d.seed = 1;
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
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/ah.sp",
              "[DEAFULTGP]\r\nName=Ah\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=19\r\nIsContrallUnit=1\r\n"
              "ShowGpNo=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=ZST_UNIT\r\nShowGpNo=1\r\n");
    WriteFile("Z0002/hq_cache/relation.dat", Relations());
  }
  // The A shares with an H share: the server's system sector "含H股".
  static std::string SystemSectors() {
    block_dat_record rec{};
    const char name[] = "\xBA\xAC" "H\xB9\xC9";   // 含H股
    std::memcpy(rec.name, name, sizeof name - 1);
    rec.count = 2;
    std::memcpy(rec.members[0].code, "600000", 6);
    std::memcpy(rec.members[1].code, "000001", 6);
    kvtest::TreeBuilder t;
    const std::int16_t count = 1;
    const int key = t.Add("Block", 4, std::string((const char*)&count, 2), 0);
    t.Add("Val", 65, std::string((const char*)&rec, sizeof rec), key);
    return t.Build();
  }
  // 600000's Hong Kong share is 00700; 000001 has none.
  static std::string Relations() { return kvtest::AhRelationFile(); }
  void TearDown() override {
    RoadTest::TearDown();
    if (ds) ds->Stop();
    ds.reset();
    g_DsOnline = 0;
    g_DsConnected = 0;
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CHqgridUnit* Grid() const { return Page() ? dynamic_cast<CHqgridUnit*>(Page()->table.units[0]) : nullptr; }
  int ChartStock() const { return Page() && Page()->table.units[1] ? Page()->table.units[1]->stockNo : -1; }
  // The middle of row n of the grid in the given column (page coordinates).
  QPoint CellAt(int row, int column) const {
    CHqgridUnit* g = Grid();
    int w = 0;
    const int x = g->GetColumnX(column, &w) + g->GetRect().left;
    return QPoint(x + w / 2, g->GetRect().top + g->FirstDataRowY() + g->rowHeight * row + g->rowHeight / 2);
  }
  int FirstHColumn() const {
    CHqgridUnit* g = Grid();
    for (int c = g->frozenColumns; c < g->ColumnCount(); ++c) {
      int w = 0;
      g->GetColumnX(c, &w);
      if (w > 0 && g->ColumnIdAt(c) > 129) return c;
    }
    return -1;
  }
  int RowOf(const char* code) const {
    CHqgridUnit* g = Grid();
    for (int i = 0; g && i < g->rowCount; ++i)
      if (CodeOf(g->rows[i]) == code) return i;
    return -1;
  }

  std::unique_ptr<CQuoteSim> ds;
};

TEST_F(RoadLayout4AhTest, ADoubleClickOnTheHongKongColumnShowsTheLinkedShare) {
  ASSERT_TRUE(WaitFor([] { return g_DsOnline.load() == 1; })) << "the extended markets did not come online";
  PickFromMenu("功能", "定制版面/Ah");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 2 && Grid(); }))
      << "the layout did not open; kind " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  ASSERT_TRUE(WaitFor([&] { return Grid()->m_AhMode == 1 && RowOf("600000") >= 0 && RowOf("000001") >= 0; }))
      << "the A+H grid shows " << Grid()->rowCount << " rows of list " << Grid()->listType << " (A+H mode "
      << Grid()->m_AhMode << ", " << g_SystemBlockCount << " system sectors)";
  const int hColumn = FirstHColumn();
  ASSERT_GE(hColumn, 0) << "no Hong Kong share column is shown";
  const int h = StockNo("00700", 31);
  ASSERT_GE(h, 0) << "00700 is not in the securities table";
  CComView2* page = Page();

  // The user picks a row, then double clicks one of its cells.
  auto openCell = [&](const char* code, int column) {
    Click(page, CellAt(RowOf(code), column));
    DoubleClick(page, CellAt(RowOf(code), column));
  };
  // On the name column: the row's own security goes to the chart.
  openCell("000001", 1);
  ASSERT_TRUE(WaitFor([&] { return CodeOf(ChartStock()) == "000001"; })) << "the chart shows " << CodeOf(ChartStock());
  // On the Hong Kong column of 600000's row: 00700.
  openCell("600000", hColumn);
  ASSERT_TRUE(WaitFor([&] { return ChartStock() == h; })) << "the chart shows " << CodeOf(ChartStock());
  EXPECT_EQ(page->groupStock[0], h);
  EXPECT_EQ(Page(), page) << "the page was left";
  // On the Hong Kong column of a row without one: nothing new is shown.
  openCell("000001", hColumn);
  ASSERT_TRUE(WaitFor([&] { return CodeOf(Grid()->GetCurStock()) == "000001"; }))
      << "the grid's row is " << CodeOf(Grid()->GetCurStock());
  ASSERT_TRUE(Idle());
  EXPECT_EQ(ChartStock(), h);
  EXPECT_EQ(Page(), page);
}

// The favourites on the quote page, one more added from a chart page's menu.
class RoadLayout4ListsTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/blocknew/ZXG.blk", "\r\n0000002\r\n1600000\r\n0000001\r\n1600005");
  }
  bool GridHolds(const std::string& code) const {
    for (const std::string& c : ActiveList())
      if (c == code) return true;
    return false;
  }
};

TEST_F(RoadLayout4ListsTest, AFavouriteAddedOnAChartPageShowsOnTheQuotePage) {
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty(); }));
  PickFromMenu("报价", "自选股");
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->Grid()->listType == 15 && ActiveList().size() == 4; }))
      << "the favourites show " << ActiveList().size() << " rows";
  ASSERT_FALSE(GridHolds("600036"));
  OpenPageOf("600036");
  ASSERT_EQ("600036", ActiveCode());
  Key(Qt::Key_F5);   // the intraday chart
  ASSERT_TRUE(WaitFor([&] { return ActiveIntradayChart() != nullptr; })) << "F5 showed page mode " << ActivePageMode();
  // The chart's menu (right button): 加入到自选股.
  Menus().ChoosePath("加入到自选股");
  Click([this] { return ActiveWidget(); }, [this] {
    QWidget* w = ActiveWidget();
    return w ? QPoint(w->width() / 3, w->height() / 3) : QPoint();
  }, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] {
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int n = ReadBlockFile(0, stocks.data());
    return n == 5 && CodeOf(stocks[4]) == "600036";
  })) << "the chart's menu did not add the favourite; on " << ActiveKind() << ", " << boxes.size() << " boxes, "
         << DialogsSeen() << " dialogs, a menu of " << LastMenu().size() << " items";
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc went to " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return GridHolds("600036"); }))
      << "the quote page's favourites show " << ActiveList().size() << " rows without 600036";
  EXPECT_EQ(ActiveList().size(), 5u);
  EXPECT_EQ(ActiveList().back(), "600036");
}

}  // namespace
