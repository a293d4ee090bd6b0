// The road to the hot-sector report unit of a custom layout: the layout
// opens on the saved kind; the right button selects the row under it and
// shows the report's menu (打开板块, the seven kinds, 今日热门板块,
// 区间热门板块); a kind from it ranks that kind's sectors; 区间热门板块 asks
// for the first and last days (选择区间) and the report then shows the
// interval, or says that the local day files are missing; 今日热门板块 goes
// back to today.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/report_hot_sector.h"
#include "grid/select_period_dlg.h"
#include "pages/com_view2.h"
#include "pages/module_unit.h"
#include "shell/rmreport_module.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadRmreportTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/hot.sp", "[DEAFULTGP]\r\nName=Hot\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=RMREPORT_UNIT\r\n");
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CRmreportModule* Module() const {
    CComView2* page = Page();
    if (!page || page->table.unitTypes[0] != RMREPORT_UNIT) return nullptr;
    auto* unit = dynamic_cast<CModuleUnit*>(page->table.units[0]);
    return unit ? dynamic_cast<CRmreportModule*>(unit->module) : nullptr;
  }
  rmreport_state State() const {
    rmreport_state s{};
    if (Module() && Module()->Panel() && RmreportLibrary()) RmreportLibrary()->RR_GetState(Module()->Panel(), &s);
    return s;
  }
  // Opens the layout and waits for its report window.
  QWidget* OpenLayout() {
    PickFromMenu("功能", "定制版面/Hot");
    if (!WaitFor([&] { return Module() && Module()->Panel() && State().rows > 0; })) return nullptr;
    QWidget* w = Page()->findChild<QWidget*>("hidef10wnd");
    if (!w || !WaitFor([&] { return w->isVisible() && w->height() > 100; })) return nullptr;
    return w;
  }
  // The day files of the market, as the history quotes report downloads
  // them; the trading days they hold into calendar.
  bool DownloadDayFiles(std::vector<int>* calendar) {
    OnNextDialog([](CDialog&) {});
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", "历史行情报表");
    const bool filled = WaitFor([&] {
      auto* v = dynamic_cast<CHisView*>(ActiveView());
      return v && v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    if (auto* v = dynamic_cast<CHisView*>(ActiveView()); filled && v) *calendar = v->History()->Calendar();
    return filled;
  }
  // The first row's place: under the title and the column heads.
  static QPoint FirstRow() { return QPoint(60, 20 + 20 + 3); }
};

TEST_F(RoadRmreportTest, TheRightButtonShowsTheReportsMenuAndAKindFromItRanksThatKind) {
  ASSERT_NE(RmreportLibrary(), nullptr) << "libRmreport.so is not beside the program";
  QWidget* w = OpenLayout();
  ASSERT_NE(w, nullptr) << "the layout holds no hot-sector report";
  // Cancelled, the menu still selected the row under the pointer.
  Menus().Cancel();
  Click(w, FirstRow(), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return State().selected == 0 && !LastMenu().empty(); }))
      << "the right button did not select the row under it";
  Menus().ChoosePath("行业板块");
  Click(w, FirstRow(), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return State().kind == 3 && State().rows == 52; }))
      << "kind " << State().kind << " rows " << State().rows;
  EXPECT_TRUE(LastMenuEnabled("打开板块"));
  EXPECT_TRUE(LastMenuEnabled("区间热门板块"));
  EXPECT_TRUE(LastMenuEnabled("今日热门板块"));
  EXPECT_TRUE(LastMenuEnabled("证监会行业板块"));
  EXPECT_EQ(g_UserSettings.CurBlockFlag, 3) << "the kind is the user's setting from then on";
  EXPECT_EQ(Module()->Report()->Kind(), 3);
  EXPECT_EQ(State().columns, RR_COLUMNS);
  // Back to the regions through the same menu.
  Menus().ChoosePath("地区板块");
  Click(w, FirstRow(), Qt::RightButton);
  EXPECT_TRUE(WaitFor([&] { return State().kind == 2 && State().rows == 32; })) << "rows " << State().rows;
}

TEST_F(RoadRmreportTest, TheIntervalChoiceAsksForTwoDaysAndTodayComesBack) {
  ASSERT_NE(RmreportLibrary(), nullptr) << "libRmreport.so is not beside the program";
  std::vector<int> cal;
  ASSERT_TRUE(DownloadDayFiles(&cal)) << "no day files; messages: " << (boxes.empty() ? "none" : boxes.back());
  QWidget* w = OpenLayout();
  ASSERT_NE(w, nullptr) << "the layout holds no hot-sector report";
  CHotSectorReport* report = Module()->Report();
  ASSERT_TRUE(report->TodayMode());
  ASSERT_GE(cal.size(), 6u);
  const int first = cal[cal.size() - 6], last = cal[cal.size() - 3];
  ASSERT_LT(last, g_ListDate);
  std::string title;
  int presetFirst = 0;
  OnNextDialog([&, first, last](CDialog& d) {
    AwaitActive(&d);
    Then([&d, &title, &presetFirst, first, last] {
      auto& dlg = dynamic_cast<CSelectPeriodDlg&>(d);
      title = d.windowTitle().toStdString();
      presetFirst = (int)dlg.First().GetDate();
      dlg.First().SetDate(first);
      dlg.Last().SetDate(last);
    });
    Key(Qt::Key_Return);
  });
  const int buildsBefore = report->BuildCount();
  Menus().ChoosePath("区间热门板块");
  Click(w, FirstRow(), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !report->TodayMode() && !report->Calculating(); }, 3 * road::StepLimitMs()))
      << "区间热门板块 changed nothing; dialog " << title << ", dates " << report->StartDate() << "-"
      << report->EndDate() << "; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ(title, "选择区间");
  EXPECT_EQ(presetFirst, g_ListDate) << "the chooser starts on the report's first day";
  EXPECT_GE(report->StartDate(), first);
  EXPECT_LE(report->StartDate(), last);
  EXPECT_EQ(report->EndDate(), last);
  EXPECT_GT(report->BuildCount(), buildsBefore);
  EXPECT_NE(std::string::npos, report->TitleText().find("区间")) << report->TitleText();
  // The module shows the report's rows with figures over the interval.
  ASSERT_TRUE(WaitFor([&] { return State().rows == report->rowCount && State().rows > 0; }));
  rmreport_row top{};
  ASSERT_TRUE(RmreportLibrary()->RR_GetRow(Module()->Panel(), 0, &top));
  EXPECT_GT(top.members, 0) << top.name;
  EXPECT_GT(top.amount, 0.0) << top.name;
  // 今日热门板块: today again, with today's figures.
  Menus().ChoosePath("今日热门板块");
  Click(w, FirstRow(), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return report->TodayMode() && !report->Calculating(); }));
  EXPECT_NE(std::string::npos, report->TitleText().find("今日")) << report->TitleText();
  EXPECT_EQ(State().rows, report->rowCount);
}

}  // namespace
