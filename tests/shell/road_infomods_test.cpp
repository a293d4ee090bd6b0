// The road to the multi-information unit: a custom layout that places it
// beside an intraday chart (and, in the editing menu, 多信息浏览组件 among
// the unit types), the security's information titles and the market news
// in its list, a double click on a title and its text from the simulator's
// information archive in three parts, and back to the list.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTextBrowser>

#include <chrono>
#include <cstdint>
#include <string>

#include "controls/switch_ex.h"
#include "pages/com_view2.h"
#include "pages/module_unit.h"
#include "shell/mulinfo_module.h"
#include "shell/rmreport_module.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadInfomodsTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/info.sp",
              "[DEAFULTGP]\r\nName=Info\r\nCmdNum=1\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
              "[STEP1]\r\nUnitType=MULINFO_UNIT\r\n");
    WriteFile("Z0002/pad/hot.sp", "[DEAFULTGP]\r\nName=Hot\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=RMREPORT_UNIT\r\n");
  }
  CRmreportModule* Report() const {
    CComView2* page = Page();
    if (!page || page->table.unitTypes[0] != RMREPORT_UNIT) return nullptr;
    auto* unit = dynamic_cast<CModuleUnit*>(page->table.units[0]);
    return unit ? dynamic_cast<CRmreportModule*>(unit->module) : nullptr;
  }
  rmreport_state ReportState() const {
    rmreport_state s{};
    if (Report() && Report()->Panel() && RmreportLibrary()) RmreportLibrary()->RR_GetState(Report()->Panel(), &s);
    return s;
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CMulinfoModule* Module() const {
    CComView2* page = Page();
    if (!page || page->table.unitTypes[1] != MULINFO_UNIT) return nullptr;
    auto* unit = dynamic_cast<CModuleUnit*>(page->table.units[1]);
    return unit ? dynamic_cast<CMulinfoModule*>(unit->module) : nullptr;
  }
  mulinfo_state State() const {
    mulinfo_state s{};
    if (Module() && Module()->Panel() && MulinfoLibrary()) MulinfoLibrary()->MI_GetState(Module()->Panel(), &s);
    return s;
  }
  std::string ItemText(int i) const {
    char buf[256] = {};
    if (!Module() || !Module()->Panel()) return "";
    return MulinfoLibrary()->MI_GetItemText(Module()->Panel(), i, buf, sizeof buf) >= 0 ? buf : "";
  }
  QListWidget* List() const { return Page() ? Page()->findChild<QListWidget*>("mulinfo_list") : nullptr; }
  QTextBrowser* Text() const { return Page() ? Page()->findChild<QTextBrowser*>("mulinfo_text") : nullptr; }
};

TEST_F(RoadInfomodsTest, ALayoutsUnitShowsTheSecuritysTitlesAndATextFromTheServer) {
  ASSERT_NE(MulinfoLibrary(), nullptr) << "libMulinfo.so is not beside the program";
  PickFromMenu("功能", "定制版面/Info");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 2; })) << "the layout did not open; kind " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return Module() && Module()->Panel(); })) << "the layout holds no multi-information unit";
  // The layout opens on an index, which has no items of its own: the market
  // news alone. A stock typed in the keyboard spirit brings its titles.
  ASSERT_TRUE(WaitFor([&] { return State().items == 8; })) << "the news lines did not come: " << State().items;
  // (A layout takes no typed security in its first second, as a user who just opened it.)
  ASSERT_TRUE(WaitFor([&] {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return Page() && (std::uint64_t)now.count() > Page()->loadStampMs + 1100;
  }));
  Type("0");
  AwaitSpirit();
  Type("00002");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Page() && ActiveCode() == "000002"; })) << "the layout shows " << ActiveCode() << " kind " << ActiveKind();
  const std::string code = ActiveCode();
  ASSERT_TRUE(WaitFor([&] { return State().items >= 5 + 8; }))
      << "the list holds " << State().items << " items for " << code;
  EXPECT_NE(ItemText(0).find("业绩预告"), std::string::npos) << ItemText(0);
  EXPECT_NE(ItemText(0).find("15:00 - "), std::string::npos) << ItemText(0);
  bool news = false;
  for (int i = 0; i < State().items; ++i) news = news || ItemText(i).find("两市成交额回升") != std::string::npos;
  EXPECT_TRUE(news) << "the market news is not in the list";
  QListWidget* list = List();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(list->count(), State().items);

  // A double click on the third title: its text, 1,200 + 2 x 1,700 bytes, comes in three parts.
  list->setCurrentRow(2);
  const QRect line = list->visualItemRect(list->item(2));
  DoubleClick(list->viewport(), line.center());
  ASSERT_TRUE(WaitFor([&] { return State().textMode == 1 && State().loading == 0 && State().textBytes > 0; }))
      << "the text did not arrive: mode " << State().textMode << " bytes " << State().textBytes;
  EXPECT_EQ(State().textBytes, 1200 + 2 * 1700);
  QTextBrowser* text = Text();
  ASSERT_NE(text, nullptr);
  const std::string shown = text->toPlainText().toStdString();
  EXPECT_NE(shown.find("股东大会通知"), std::string::npos) << shown.substr(0, 200);
  EXPECT_NE(shown.find(code), std::string::npos);
  EXPECT_NE(shown.find("end --"), std::string::npos);
  EXPECT_NE(text->toHtml().indexOf("href=\"http://www.example.com/info/"), -1);

  // Back to the list with a double click on the text.
  DoubleClick(text->viewport(), QPoint(30, 30));
  ASSERT_TRUE(WaitFor([&] { return State().textMode == 0; }));
  EXPECT_TRUE(WaitFor([&] { return List() && List()->width() > 0; }));
}

}  // namespace

// The editing menu of a layout offers the unit to every user.
TEST_F(RoadInfomodsTest, TheEditingMenuOffersTheMultiInformationUnit) {
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->editing == 1; })) << "kind " << ActiveKind();
  Menus().ChoosePath("设置单元类型/多信息浏览组件");
  Click([this] { return static_cast<QWidget*>(Page()); },
        [this] {
          const RECT r = Page()->table.unitRects[0];
          return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        },
        Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitTypes[0] == MULINFO_UNIT; })) << "the unit type was not offered";
}

// The hot-sector report in a layout: the sectors of all kinds ranked, a
// click selects a row, Down the next, and the editing menu offers the unit.
TEST_F(RoadInfomodsTest, ALayoutsHotSectorReportRanksTheSectors) {
  ASSERT_NE(RmreportLibrary(), nullptr) << "libRmreport.so is not beside the program";
  PickFromMenu("功能", "定制版面/Hot");
  ASSERT_TRUE(WaitFor([&] { return Report() && Report()->Panel(); })) << "the layout holds no hot-sector report";
  ASSERT_TRUE(WaitFor([&] { return ReportState().rows >= 32 + 52; })) << "rows " << ReportState().rows;
  auto* w = Page()->findChild<QWidget*>("hidef10wnd");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitFor([&] { return w->isVisible() && w->height() > 100; }));
  Click(w, QPoint(60, 20 + 20 + 3));
  ASSERT_TRUE(WaitFor([&] { return ReportState().selected == 0; })) << "selected " << ReportState().selected;
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ReportState().selected == 1; })) << "selected " << ReportState().selected;
  rmreport_row first{}, second{};
  ASSERT_TRUE(RmreportLibrary()->RR_GetRow(Report()->Panel(), 0, &first));
  ASSERT_TRUE(RmreportLibrary()->RR_GetRow(Report()->Panel(), 1, &second));
  if (first.members > 0 && second.members > 0) {
    EXPECT_GE(first.averageChange, second.averageChange);
  }
  // Another kind is the user's setting CurBlockFlag from then on.
  RmreportLibrary()->RR_SetKind(Report()->Panel(), 3);
  EXPECT_EQ(g_UserSettings.CurBlockFlag, 3);
  EXPECT_EQ(ReportState().rows, 52);
}

TEST_F(RoadInfomodsTest, TheEditingMenuOffersTheHotSectorReport) {
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->editing == 1; })) << "kind " << ActiveKind();
  Menus().ChoosePath("设置单元类型/热门板块分析");
  Click([this] { return static_cast<QWidget*>(Page()); },
        [this] {
          const RECT r = Page()->table.unitRects[0];
          return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        },
        Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return Page()->table.unitTypes[0] == RMREPORT_UNIT && Report() && Report()->Panel(); }))
      << "the unit type was not offered";
}
