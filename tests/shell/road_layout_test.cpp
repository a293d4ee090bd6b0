// The road of a custom layout: a new blank layout from the main menu, split
// and retyped with the page's editing menu (right button), named in the
// save dialog when the editing ends, then the terminal started again on the
// same per-user folder, where the layout menu opens it as it was saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QAbstractItemModel>
#include <QTableView>

#include "controls/switch_ex.h"
#include "pages/com_view2.h"
#include "pages/layout_dlgs.h"
#include "platform/core/win_types.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadLayoutTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    if (!carried.empty()) WriteFile("Z0002/pad/" + carriedName + ".sp", carried);
    for (const auto& [name, text] : files) WriteFile("Z0002/pad/" + name, text);
  }
  std::vector<std::pair<std::string, std::string>> files;
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  // A right click in the middle of the slot's unit, answered with the menu item of path.
  void EditMenu(int slot, const std::string& path) {
    Menus().ChoosePath(path);
    Click([this] { return static_cast<QWidget*>(Page()); },
          [this, slot] {
            const RECT r = Page() ? Page()->table.unitRects[slot] : RECT{};
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          },
          Qt::RightButton);
  }
  std::string carried, carriedName;
};

TEST_F(RoadLayoutTest, ALayoutBuiltWithTheEditingMenuComesBackAfterARestart) {
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 1 && Page()->editing == 1; }))
      << "the new layout did not open; kind " << ActiveKind();
  EXPECT_EQ("tmp", Page()->fileName);
  {
    // The layout bar shows its first tab.
    auto* bar = Page()->findChild<CSwitchEx*>();
    ASSERT_NE(bar, nullptr);
    RECT tab{}, label{};
    ASSERT_TRUE(bar->GetItemRects(0, &tab, &label));
    EXPECT_GT(RectWidth(tab), 20);
    EXPECT_EQ(bar->GetItemCount(), 1);
  }

  // Split the blank unit: a new one on the right, then one under it.
  EditMenu(0, "右插入");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitCount == 2; })) << "右插入 made no unit";
  EXPECT_EQ(1, Page()->activeUnit);
  EditMenu(1, "下插入");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitCount == 3; })) << "下插入 made no unit";
  // The first unit becomes an intraday chart, the new ones a quote panel and a trade list.
  EditMenu(0, "设置单元类型/普通分时走势图");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitTypes[0] == ZST_UNIT; }));
  EditMenu(1, "设置单元类型/行情信息");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitTypes[1] == HQ_UNIT; }));
  EditMenu(2, "设置单元类型/单列分时成交明细");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitTypes[2] == TICK_UNIT && Page()->table.unitStyles[2] == 301; }));
  const RECT chart = Page()->table.unitRects[0];
  const RECT panel = Page()->table.unitRects[1];
  EXPECT_LT(chart.right, panel.right);
  EXPECT_GT(RectHeight(chart), RectHeight(panel));

  // Ending the editing asks for the names.
  OnNextDialog([this](CDialog& d) {
    AwaitActive(&d);
    Type("Pad1");
    Key(Qt::Key_Return);
  });
  EditMenu(0, "退出设置版面");
  ASSERT_TRUE(WaitFor([&] { return Page()->editing == 0 && Page()->fileName != "tmp"; }))
      << "the save dialog did not name the layout; dialogs " << DialogsSeen();
  EXPECT_EQ("Pad1", Page()->layoutName);
  carriedName = Page()->fileName;
  EXPECT_FALSE(carriedName.empty());   // the name's initials
  carried = ReadFile("Z0002/pad/" + carriedName + ".sp");
  ASSERT_NE(std::string::npos, carried.find("UnitNum=3\r\n")) << carried;
  EXPECT_NE(std::string::npos, carried.find("[STEP2]\r\n")) << carried;
  EXPECT_NE(std::string::npos, carried.find("UnitType=ZST_UNIT\r\n")) << carried;
  EXPECT_NE(std::string::npos, carried.find("CmdNum=1\r\n")) << carried;

  // The terminal again, on the same layout file.
  TearDown();
  boxes.clear();
  SetUp();
  PickFromMenu("功能", "定制版面/Pad1");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 3; }))
      << "the saved layout did not open after the restart; kind " << ActiveKind();
  CComView2* p = Page();
  EXPECT_EQ(0, p->editing);
  EXPECT_EQ("Pad1", p->layoutName);
  EXPECT_EQ(ZST_UNIT, p->table.unitTypes[0]);
  EXPECT_EQ(HQ_UNIT, p->table.unitTypes[1]);
  EXPECT_EQ(TICK_UNIT, p->table.unitTypes[2]);
  EXPECT_EQ(301, p->table.unitStyles[2]);
  EXPECT_NE(nullptr, p->table.units[0]);
  EXPECT_LT(p->table.unitRects[0].right, p->table.unitRects[1].right);
  EXPECT_EQ(p->table.unitRects[1].left, p->table.unitRects[2].left);
  EXPECT_LT(p->table.unitRects[1].bottom, p->table.unitRects[2].bottom);
  EXPECT_EQ("定制版面-Pad1", p->Caption());
}

// Two layouts installed; the manager hides the second one's tab and the
// layout bar follows; 设置初始版面 makes the first the start layout, which
// 初始版面 then opens and the page refuses to delete.
class RoadLayoutManagerTest : public RoadLayoutTest {
protected:
  void SetUp() override {
    files = {{"one.sp", "[DEAFULTGP]\r\nName=One\r\nCmdNum=1\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
                        "[STEP1]\r\nUnitType=HQ_UNIT\r\n"},
             {"two.sp", "[DEAFULTGP]\r\nName=Two\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=HQ_UNIT\r\n"}};
    RoadLayoutTest::SetUp();
  }
  int BarTabs() const {
    auto* bar = Page() ? Page()->findChild<CSwitchEx*>() : nullptr;
    return bar ? bar->GetItemCount() : -1;
  }
};

TEST_F(RoadLayoutManagerTest, TheManagersTabSwitchAndTheStartLayout) {
  PickFromMenu("功能", "定制版面/Two");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Two"; })) << "kind " << ActiveKind();
  EXPECT_EQ(Page()->table.unitCount, 1);
  EXPECT_EQ(BarTabs(), 3);   // 定制版面, One, Two
  OnNextDialog([this](CDialog& d) {
    auto& m = dynamic_cast<CLayoutManagerDlg&>(d);
    AwaitActive(&d);
    // The second row, where the list shows it.
    Click([&m] { return m.List().GetView()->viewport(); },
          [&m] { return m.List().GetView()->visualRect(m.List().GetView()->model()->index(1, 0)).center(); });
    Then([&m] { EXPECT_EQ(m.SelectedRow(), 1); });
    Click([&m] { return static_cast<QWidget*>(m.GetDlgItem(CLayoutManagerDlg::IDC_TOGGLE)); }, [] { return QPoint(20, 10); });
    Click([&m] { return static_cast<QWidget*>(m.GetDlgItem(IDCANCEL)); }, [] { return QPoint(20, 10); });
  });
  PickFromMenu("功能", "定制版面/版面管理器");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && BarTabs() == 2; })) << "tabs " << BarTabs();
  EXPECT_NE(ReadFile("Z0002/pad/two.sp").find("ShowShortCut=0"), std::string::npos);

  OnNextDialog([this](CDialog& d) {
    auto& s = dynamic_cast<CInitLayoutDlg&>(d);
    AwaitActive(&d);
    Then([&s] { s.List().SetCurSel(1); });   // One
    Key(Qt::Key_Return);
  });
  PickFromMenu("功能", "定制版面/设置初始版面");
  ASSERT_TRUE(WaitFor([&] { return g_InitialLayoutName == "One"; }));
  PickFromMenu("功能", "定制版面/初始版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "One"; }));
  EXPECT_EQ(Page()->table.unitCount, 2);
  PickFromMenu("功能", "定制版面/删除当前版面");
  Idle();
  EXPECT_FALSE(LastMenuEnabled("定制版面/删除当前版面"));
  EXPECT_TRUE(std::filesystem::exists(root + "Z0002/pad/one.sp"));
}

}  // namespace
