// The road of custom layouts whose files go bad while the terminal runs: a
// layout whose file can no longer be read is not opened, neither from its
// tab in the layout bar nor by its shortcut; the user is told which file
// it is, the page keeps the layout it shows and the file stays untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/switch_ex.h"
#include "pages/com_view2.h"
#include "pages/page_services.h"
#include "units/fxt/fxt_unit.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

const char kRoad5Good[] =
    "[DEAFULTGP]\r\nName=Good\r\nCmdNum=1\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nUnitType=HQ_UNIT\r\n";
const char kRoad5Bad[] = "[DEAFULTGP]\r\nName=Bad\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=HQ_UNIT\r\n";

class RoadLayout5UnreadableTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/good.sp", kRoad5Good);
    WriteFile("Z0002/pad/bad.sp", kRoad5Bad);
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CSwitchEx* Bar() const { return Page() ? Page()->findChild<CSwitchEx*>() : nullptr; }
  // The file of "Bad" can no longer be read: something else took its place
  // (a folder: a file without read rights would do the same, but the tests
  // may run with rights to read anything).
  void SpoilBadFile() {
    namespace fs = std::filesystem;
    fs::remove(root + "Z0002/pad/bad.sp");
    fs::create_directories(root + "Z0002/pad/bad.sp");
    WriteFile("Z0002/pad/bad.sp/kept.txt", "the user's own");
  }
  int BoxesNaming(const std::string& what) const {
    int n = 0;
    for (const std::string& b : boxes)
      if (b.find(what) != std::string::npos) ++n;
    return n;
  }
  // What must hold after every refused open: Good still shown as it was,
  // nothing new in the layout folder, the folder in bad.sp's place untouched.
  void ExpectGoodKept(CComView2* page) {
    EXPECT_EQ(Page(), page) << "the page was left";
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->layoutName, "Good");
    EXPECT_EQ(Page()->fileName, "good");
    EXPECT_EQ(Page()->editing, 0);
    EXPECT_EQ(Page()->table.unitCount, 2);
    EXPECT_EQ(Page()->table.unitTypes[0], ZST_UNIT);
    EXPECT_EQ(Page()->Caption(), "定制版面-Good");
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->GetCurSel(), 1) << "the bar marks a layout that is not shown";
    EXPECT_FALSE(std::filesystem::exists(root + "Z0002/pad/tmp.spo")) << "a blank layout was started";
    EXPECT_TRUE(std::filesystem::is_directory(root + "Z0002/pad/bad.sp"));
    EXPECT_EQ(ReadFile("Z0002/pad/bad.sp/kept.txt"), "the user's own");
  }
};

TEST_F(RoadLayout5UnreadableTest, ALayoutWhoseFileCannotBeReadIsNotOpenedAndTheUserIsTold) {
  PickFromMenu("功能", "定制版面/Good");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Good" && Page()->table.unitCount == 2; }))
      << "Good did not open; kind " << ActiveKind();
  CComView2* page = Page();
  ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->GetItemCount() == 3; }));   // 定制版面, Good, Bad
  EXPECT_EQ(Bar()->GetItemText(2), "Bad");
  SpoilBadFile();
  const std::size_t before = boxes.size();

  // A click on Bad's tab.
  RECT tab{}, label{};
  ASSERT_TRUE(Bar()->GetItemRects(2, &tab, &label));
  Click(Bar(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; })) << "the click on Bad's tab said nothing";
  ASSERT_TRUE(Idle());
  ASSERT_EQ(boxes.size(), before + 1) << boxes.back();
  const std::string told = boxes.back();
  EXPECT_NE(told.find("pad\\bad.sp"), std::string::npos) << told;
  EXPECT_NE(told.find("无法读取"), std::string::npos) << told;
  EXPECT_NE(told.find("[Bad]"), std::string::npos) << told;
  ExpectGoodKept(page);

  // The layout's shortcut typed in the keyboard spirit: the same.
  Type(".002");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return BoxesNaming("pad\\bad.sp") == 2; })) << "the shortcut .002 said nothing";
  ASSERT_TRUE(Idle());
  EXPECT_EQ(boxes.size(), before + 2) << boxes.back();
  ExpectGoodKept(page);

  // Good itself still works: leaving it (a new layout) saves it as it was.
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->fileName == "tmp" && Page()->table.unitCount == 1; }))
      << "no new layout";
  EXPECT_NE(ReadFile("Z0002/pad/good.sp").find("UnitType=HQ_UNIT"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(root + "Z0002/pad/bad.sp"));
}

// A layout walked through as a user keeps it: the analysis chart's period
// changed with F8 is in the file once the page leaves the layout, and the
// chart comes back with it (the file kept the period it had when opened), as
// does the security typed on the page; its windows show the file's indicators; 修改版面名称 gives the layout a new name and file (the old
// file goes); 删除当前版面 removes it, and the page shows the other layout.
class RoadLayout5WalkTest : public RoadLayout5UnreadableTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/walk.sp",
              "[DEAFULTGP]\r\nName=Walk\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=FXT_UNIT\r\nUnitStyle=FXT_BIG\r\nFXPeriod=5\r\nWndNum=3\r\nFormula01=BOLL\r\nFormula02=RSI\r\n"
              "Formula03=WR\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nUnitType=HQ_UNIT\r\n");
    WriteFile("Z0002/pad/other.sp", "[DEAFULTGP]\r\nName=Other\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=HQ_UNIT\r\n");
  }
  CFxtUnit* Chart() const { return Page() ? dynamic_cast<CFxtUnit*>(Page()->table.units[0]) : nullptr; }
  // The indicators of the chart's windows (the first the main chart's).
  std::vector<std::string> ChartIndicators() const {
    int windows = 0;
    std::vector<std::string> names;
    if (!Chart() || !PageServices().getChartTemplate || !PageServices().getChartTemplate(Chart(), &windows, &names))
      return {};
    return names;
  }
  void ClickTab(int index) {
    RECT tab{}, label{};
    ASSERT_TRUE(Bar() && Bar()->GetItemRects(index, &tab, &label));
    Click(Bar(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  }
};

TEST_F(RoadLayout5WalkTest, PeriodRenameAndDeleteOfALayout) {
  PickFromMenu("功能", "定制版面/Walk");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Walk" && Chart(); })) << "kind " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return Chart() && Chart()->BarCount() > 0; })) << "the chart shows no bars";
  // The chart shows the file's indicators in its three windows.
  EXPECT_EQ(ChartIndicators(), (std::vector<std::string>{"BOLL", "RSI", "WR"}));
  const int period = Chart()->ChartPeriod();
  // The chart made active with a click, then F8: the next period.
  Click(Page(), QPoint((Page()->table.unitRects[0].left + Page()->table.unitRects[0].right) / 2,
                       (Page()->table.unitRects[0].top + Page()->table.unitRects[0].bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 0; }));
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitFor([&] { return Chart() && Chart()->ChartPeriod() != period; })) << "F8 left the period " << period;
  const int changed = Chart()->ChartPeriod();
  // A security typed on the page: the group's units show it.
  ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  Type("600036");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Chart() && CodeOf(Chart()->stockNo) == "600036"; }))
      << "the chart shows " << (Chart() ? CodeOf(Chart()->stockNo) : "nothing");
  EXPECT_EQ(CodeOf(Page()->table.units[1]->stockNo), "600036");
  // Away to Other and back: the file has the period and the security, the chart shows them again.
  ClickTab(2);
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Other"; }));
  EXPECT_NE(ReadFile("Z0002/pad/walk.sp").find("GPSetCode_Code1=1_600036\r\n"), std::string::npos)
      << ReadFile("Z0002/pad/walk.sp");
  EXPECT_NE(ReadFile("Z0002/pad/walk.sp").find("FXPeriod=" + std::to_string(changed + 1) + "\r\n"), std::string::npos)
      << ReadFile("Z0002/pad/walk.sp");
  ClickTab(1);
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Walk" && Chart(); }));
  EXPECT_EQ(Chart()->ChartPeriod(), changed);
  EXPECT_EQ(CodeOf(Chart()->stockNo), "600036");
  EXPECT_EQ(ChartIndicators(), (std::vector<std::string>{"BOLL", "RSI", "WR"}));

  // 修改版面名称: a new name and file name typed over the old ones.
  OnNextDialog([this](CDialog& d) {
    AwaitActive(&d);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("Walk2");
    Key(Qt::Key_Tab);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("walk2");
    Key(Qt::Key_Return);
  });
  PickFromMenu("功能", "定制版面/修改版面名称");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Walk2"; }))
      << "the rename did not take; dialogs " << DialogsSeen() << ", boxes " << boxes.size();
  EXPECT_EQ(Page()->fileName, "walk2");
  EXPECT_FALSE(std::filesystem::exists(root + "Z0002/pad/walk.sp"));
  const std::string renamed = ReadFile("Z0002/pad/walk2.sp");
  EXPECT_NE(renamed.find("Name=Walk2\r\n"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("FXPeriod=" + std::to_string(changed + 1) + "\r\n"), std::string::npos) << renamed;
  EXPECT_EQ(Page()->Caption(), "定制版面-Walk2");
  ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->GetItemCount() == 3; }));

  // 删除当前版面, confirmed: the file goes, the page shows Other.
  const std::size_t before = boxes.size();
  boxAnswers.push_back(IDOK);
  PickFromMenu("功能", "定制版面/删除当前版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->layoutName == "Other"; })) << "the layout was not deleted";
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_NE(boxes[before].find("[Walk2]"), std::string::npos) << boxes[before];
  EXPECT_FALSE(std::filesystem::exists(root + "Z0002/pad/walk2.sp"));
  EXPECT_TRUE(std::filesystem::exists(root + "Z0002/pad/other.sp"));
  ASSERT_TRUE(WaitFor([&] { return Bar() && Bar()->GetItemCount() == 2; }));
}

// Every kind the editing menu offers makes its unit: a new blank layout's
// unit retyped to each enabled item of 设置单元类型 in turn holds a unit of
// a kind (an enabled item that left a blank or empty slot would do nothing).
class RoadLayout5KindsTest : public RoadLayout5UnreadableTest {
protected:
  void PrepareInstallation() override {}
  void EditMenu(const std::string& path) {
    Menus().ChoosePath(path);
    Click([this] { return static_cast<QWidget*>(Page()); },
          [this] {
            const RECT r = Page() ? Page()->table.unitRects[0] : RECT{};
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          },
          Qt::RightButton);
  }
};

TEST_F(RoadLayout5KindsTest, EveryKindOfTheEditingMenuMakesItsUnit) {
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 1 && Page()->editing == 1; }))
      << "no new layout; kind " << ActiveKind();
  // The menu as it opens on the blank unit: its enabled retype items.
  EditMenu("左插入");
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitCount == 2; })) << "左插入 made no unit";
  std::vector<std::string> kinds;
  for (const menu_item_info& m : LastMenu())
    if (m.path.rfind("设置单元类型/", 0) == 0 && m.id != 0 && m.id != (UINT)-1 && !(m.flags & (MF_GRAYED | MF_DISABLED)))
      kinds.push_back(m.path);
  ASSERT_GT(kinds.size(), 20u) << "the menu offers " << kinds.size() << " kinds";
  std::string blank;
  for (const std::string& path : kinds) {
    const int before = Page()->table.unitTypes[0] * 1000 + Page()->table.unitStyles[0];
    EditMenu(path);
    ASSERT_TRUE(Idle());
    ASSERT_NE(Page(), nullptr) << path << " left the page";
    const int type = Page()->table.unitTypes[0];
    if (type < 0 || !Page()->table.units[0]) blank += path + " (type " + std::to_string(type) + "); ";
    else if (type * 1000 + Page()->table.unitStyles[0] == before && path != kinds.front())
      blank += path + " (unchanged); ";
  }
  EXPECT_TRUE(blank.empty()) << "enabled items that made no unit: " << blank;
  EXPECT_EQ(Page()->table.unitCount, 2);
}

}  // namespace
