// The road of a custom layout's grid: the 报价 menu's lists, chosen while
// the layout is in front, change the layout's grid (not the quote page) and
// the menu marks the list the grid shows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/globals.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "pages/com_view2.h"
#include "platform/core/menu.h"
#include "platform/core/win_types.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return (std::uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class RoadLayout3Test : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/lst.sp",
              "[DEAFULTGP]\r\nName=Lst\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=0\r\nIsContrallUnit=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=ZST_UNIT\r\n");
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CHqgridUnit* Grid() const { return Page() ? dynamic_cast<CHqgridUnit*>(Page()->table.units[0]) : nullptr; }
  void OpenLayout() {
    PickFromMenu("功能", "定制版面/Lst");
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 2; }))
        << "the layout did not open; kind " << ActiveKind();
    ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  }
  // The flags of the item of the last menu that opened (0 when absent).
  UINT ItemFlags(const std::string& path) const {
    for (const menu_item_info& it : LastMenu())
      if (it.path == path) return it.flags;
    return 0;
  }
};

TEST_F(RoadLayout3Test, TheQuoteMenusListsChangeTheLayoutsGridAndAreMarked) {
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0; })) << "the grid got no answer";
  EXPECT_EQ(Grid()->listType, 0);
  CComView2* page = Page();
  Click([this] { return static_cast<QWidget*>(Page()); }, [this] {
    const RECT r = Page() ? Page()->table.unitRects[0] : RECT{};
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->activeUnit == 0; }));
  // 报价 -> 深证Ａ股: the layout's grid takes the list; the layout stays in front.
  PickFromMenu("报价", "深证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 2; }))
      << "the layout's grid shows list " << (Grid() ? Grid()->listType : -9) << "; active " << ActiveKind();
  EXPECT_EQ(Page(), page) << "the quote page opened instead";
  ASSERT_TRUE(WaitFor([&] { return Grid()->rowCount > 0 && Grid()->m_AnswersTaken > 0; }));
  for (int i = 0; i < Grid()->rowCount && i < 5; ++i)
    EXPECT_EQ(g_StockTable->GetStockByIndex(Grid()->rows[i])->market, 0) << "a Shenzhen list";
  // The menu now marks 深证Ａ股, not 上证Ａ股.
  PickFromMenu("报价", "深证Ｂ股");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 3; }));
  EXPECT_TRUE(ItemFlags("深证Ａ股") & MF_CHECKED) << "the menu was drawn with the list before the pick";
  EXPECT_FALSE(ItemFlags("上证Ａ股") & MF_CHECKED);
  EXPECT_EQ(Page(), page);
}

}  // namespace
