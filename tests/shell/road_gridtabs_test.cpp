// The road of the quote grid's bottom tabs with menus: a concept sector
// chosen from the menu of "板块▲" shows under that tab, lit; a menu left
// without a choice leaves the lit tab as it was; a plain tab lights itself.
#include <gtest/gtest.h>

#include <string>

#include "controls/switch_ex.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "tests/support/road_fixture.h"

namespace road_gridtabs_test {

using road::RoadTest;

class RoadGridTabsTest : public RoadTest {
protected:
  CHqgridUnit* Grid() const {
    CHqgridView* v = ActiveGrid();
    return v ? v->Grid() : nullptr;
  }
  CSwitchEx* Bar() const { return Grid() ? Grid()->TabBar() : nullptr; }
  int TabIndex(const std::string& caption) const {
    CSwitchEx* bar = Bar();
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == caption) return i;
    return -1;
  }
  std::string Lit() const {
    CSwitchEx* bar = Bar();
    return bar ? bar->GetItemText(bar->GetCurSel()) : "";
  }
  // A click in the middle of the tab's label, where the user aims.
  void ClickTab(const std::string& caption) {
    Click([this] { return static_cast<QWidget*>(Bar()); },
          [this, caption] {
            RECT tab{}, label{};
            if (Bar()) Bar()->GetItemRects(TabIndex(caption), &tab, &label);
            return QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2);
          });
  }
  bool Shows(int listType, int sector) const {
    return Grid() && Grid()->listType == listType && (listType != -1 || Grid()->sectorId == sector);
  }
};

TEST_F(RoadGridTabsTest, ASectorFromTheTabsMenuShowsUnderThatTabLit) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty() && TabIndex("板块▲") > 0; }))
      << "the grid shows no list or has no 板块 tab";
  ClickTab("Ａ股");
  ASSERT_TRUE(WaitFor([&] { return Shows(6, -1) && Lit() == "Ａ股"; })) << "Ａ股 is not shown lit";

  // 板块▲: its menu's first concept sector.
  Menus().Choose(33779);
  ClickTab("板块▲");
  ASSERT_TRUE(WaitFor([&] { return Shows(-1, 600); })) << "the concept sector is not shown";
  EXPECT_TRUE(LastMenuEnabled("概念板块")) << "the 板块 tab's menu has no 概念板块";
  EXPECT_EQ("板块▲", Lit());
  EXPECT_FALSE(ActiveList().empty());

  // 分类▲ left without a choice: the sector stays, under 板块▲.
  Menus().Cancel();
  ClickTab("分类▲");
  ASSERT_TRUE(WaitFor([&] { return Menus().Pending() == 0; }));
  EXPECT_TRUE(Shows(-1, 600));
  EXPECT_EQ("板块▲", Lit());

  ClickTab("Ａ股");
  ASSERT_TRUE(WaitFor([&] { return Shows(6, -1) && Lit() == "Ａ股"; })) << "Ａ股 is not shown lit again";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace road_gridtabs_test
