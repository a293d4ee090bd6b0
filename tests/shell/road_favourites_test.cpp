// The favourites of a trader who keeps them sorted: the 自选 tab sorted by a
// column title, a favourite taken out with Del, one added with Alt+Z on a
// security's chart; back on the grid with Esc the sorted list shows it, in
// its place by the sort, with the file in step.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadFavouritesTest : public RoadTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/blocknew/ZXG.blk", "\r\n0000002\r\n0000003\r\n0000004"); }
  CHqgridUnit* Grid() const {
    CHqgridView* v = ActiveGrid();
    return v ? v->Grid() : nullptr;
  }
  int TabIndex(const std::string& text) const {
    CSwitchEx* bar = Grid() ? Grid()->TabBar() : nullptr;
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == text) return i;
    return -1;
  }
  void ClickTab(const std::string& text) {
    ASSERT_TRUE(WaitFor([&] { return TabIndex(text) >= 0; })) << "the grid has no " << text << " tab";
    RECT tab{}, label{};
    ASSERT_TRUE(Grid()->TabBar()->GetItemRects(TabIndex(text), &tab, &label));
    Click(Grid()->TabBar(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  }
  // The middle of a column's title (view coordinates).
  QPoint TitleOf(int column) const {
    CHqgridUnit* g = Grid();
    int w = 0;
    const int x = g->GetColumnX(column, &w) + g->GetRect().left;
    return QPoint(x + w / 2, g->GetRect().top + 5);
  }
  std::string Shown() const {
    std::string s;
    for (const std::string& c : ActiveList()) s += c + " ";
    return s;
  }
  // The last prices of the rows, in row order.
  std::vector<float> Prices() const {
    std::vector<float> out;
    CHqgridUnit* g = Grid();
    for (int i = 0; g && i < g->rowCount; ++i) {
      quote_record q{};
      g_StockTable->GetQuote(g_StockTable->GetStockByIndex(g->rows[i]), &q);
      out.push_back(q.last);
    }
    return out;
  }
};

// A favourite added from a chart while the favourites were sorted did not
// show when the user came back: the sorted list was never read again, so
// the add looked lost until the tab was clicked anew.
TEST_F(RoadFavouritesTest, AFavouriteAddedFromAChartShowsInTheSortedList) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  ASSERT_TRUE(WaitFor([&] { return ActiveList().size() == 3; })) << "the 自选 tab shows " << Shown();
  // A click on the title of 现价 sorts by it, highest first.
  int price = -1;
  for (int c = 0; c < Grid()->ColumnCount() && price < 0; ++c)
    if (Grid()->ColumnIdAt(c) == 6) price = c;
  ASSERT_GT(price, 1) << "the grid shows no 现价";
  Click(ActiveGrid(), TitleOf(price));
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<float> p = Prices();
    return Grid()->m_SortIndex == price && p.size() == 3 && std::is_sorted(p.rbegin(), p.rend());
  })) << "a click on 现价 did not sort the favourites: " << Shown();
  // Del takes out the security of the current row, the top one by price
  // (as the grid stands when the key comes: a quote between the sort and the
  // key may reorder the rows).
  std::string top;
  bool topIsCurrent = false;
  Then([&] {
    top = ActiveList().front();
    topIsCurrent = ActiveCode() == top;
  });
  Key(Qt::Key_Delete);
  ASSERT_TRUE(WaitFor([&] { return ActiveList().size() == 2; })) << "Del left " << Shown();
  EXPECT_TRUE(topIsCurrent) << "the current row is not the top one: " << top;
  EXPECT_EQ(std::string::npos, Shown().find(top)) << Shown();
  EXPECT_EQ(std::string::npos, ReadFile("Z0002/blocknew/ZXG.blk").find(top));

  // Alt+Z on the chart of 600000, then back to the grid.
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return ReadFile("Z0002/blocknew/ZXG.blk").find("1600000") != std::string::npos; }))
      << "Alt+Z on the chart did not add 600000: " << ReadFile("Z0002/blocknew/ZXG.blk");
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc went to " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return ActiveList().size() == 3; })) << "the sorted favourites show " << Shown();
  EXPECT_NE(std::string::npos, Shown().find("600000")) << Shown();
  EXPECT_EQ(price, Grid()->m_SortIndex) << "the favourites lost their sort";
  const std::vector<float> p = Prices();
  EXPECT_TRUE(std::is_sorted(p.rbegin(), p.rend())) << "not in the order of the prices: " << Shown();
}

}  // namespace
