// 多股同列 from the favourites: the cells are the favourites, the grid's
// current one selected; Enter shows the selected cell's security alone and
// Esc goes back to the cells; from the whole market the cells are the grid's
// rows around its current one, and PageDown shows the next rows.
#include <gtest/gtest.h>

#include "controls/switch_ex.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadMultistockTest : public RoadTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/blocknew/ZXG.blk", "\r\n0000002\r\n1600000\r\n0000004"); }
  int TabIndex(const std::string& text) const {
    CHqgridView* v = ActiveGrid();
    CSwitchEx* bar = v && v->Grid() ? v->Grid()->TabBar() : nullptr;
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == text) return i;
    return -1;
  }
  void ClickTab(const std::string& text) {
    ASSERT_TRUE(WaitFor([&] { return TabIndex(text) >= 0; })) << "the grid has no " << text << " tab";
    CSwitchEx* bar = ActiveGrid()->Grid()->TabBar();
    RECT tab{}, label{};
    ASSERT_TRUE(bar->GetItemRects(TabIndex(text), &tab, &label));
    Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  }
  static bool Multi(const CComView* p) {
    return p && (p->pageMode == PAGE_MULTI_INTRADAY || p->pageMode == PAGE_MULTI_ANALYSIS);
  }
  std::vector<std::string> Cells() const {
    std::vector<std::string> out;
    const CComView* p = ActiveChartPage();
    for (int i = 0; p && i < p->multiCount; ++i) out.push_back(CodeOf(p->multiStocks[i]));
    return out;
  }
  std::string Text(const std::vector<std::string>& codes) const {
    std::string s;
    for (const std::string& c : codes) s += c + " ";
    return s;
  }
};

// 多股同列 showed the securities of the whole table around the code (the
// indexes first) whatever list the grid showed, so the favourites were not
// what the cells held.
TEST_F(RoadMultistockTest, TheCellsAreTheFavouritesOfTheGrid) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  const std::vector<std::string> favourites{"000002", "600000", "000004"};
  ASSERT_TRUE(WaitFor([&] { return ActiveList() == favourites; })) << "the 自选 tab shows " << Text(ActiveList());
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600000"; })) << ActiveCode();
  PickFromMenu("报价", "多股同列");
  ASSERT_TRUE(WaitFor([&] { return Multi(ActiveChartPage()); })) << "报价/多股同列 opened " << ActiveKind();
  EXPECT_EQ(favourites, Cells()) << Text(Cells());
  CComView* page = ActiveChartPage();
  EXPECT_EQ(1, page->multiSel) << "the grid's current favourite is not the selected cell";
  // Enter: the selected cell alone; Esc: the cells again.
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveChartPage() && !Multi(ActiveChartPage()); })) << "Enter did not zoom in";
  EXPECT_EQ("600000", ActiveCode());
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return Multi(ActiveChartPage()); })) << "Esc did not go back to the cells";
  EXPECT_EQ(favourites, Cells()) << Text(Cells());
}

TEST_F(RoadMultistockTest, FromTheMarketTheCellsAreTheGridsRowsAndPageDownTheNextOnes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::vector<std::string> rows = ActiveList();
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == rows[2]; })) << ActiveCode();
  PickFromMenu("报价", "多股同列");
  ASSERT_TRUE(WaitFor([&] { return Multi(ActiveChartPage()); })) << "报价/多股同列 opened " << ActiveKind();
  const int n = ActiveChartPage()->multiCount;
  ASSERT_GT(n, 2);
  ASSERT_GT((int)rows.size(), 2 * n);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + n), Cells()) << Text(Cells());
  EXPECT_EQ(2, ActiveChartPage()->multiSel);
  Key(Qt::Key_PageDown);
  ASSERT_TRUE(WaitFor([&] { return Cells() == std::vector<std::string>(rows.begin() + n, rows.begin() + 2 * n); }))
      << "PageDown shows " << Text(Cells());
}

}  // namespace
