// The left tool bar of the chart pages, clicked as a user clicks it: on the
// analysis page every button carries its name and does what it says (the
// periods and the window counts drop down from 分析周期 and 窗口个数, the
// quote panel hides and comes back, the page turns to the next security and
// back, the indicator and history-day windows open), and on the intraday page
// 多日分时图 drops down the days; back on the quote page its own buttons
// stand there again.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/frame_bars.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/gui/dialog.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

class RoadToolBarTest : public RoadTest {
protected:
  // The analysis page of 600000, its day chart drawn.
  void OpenAnalysisPage(CFxtUnit** chart) {
    *chart = OpenAnalysis("600000");
    ASSERT_NE(nullptr, *chart) << "600000 shows no analysis chart";
  }
};

TEST_F(RoadToolBarTest, AnalysisPageButtonsCarryTheirNamesAndAct) {
  CFxtUnit* f = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisPage(&f));
  // Every button of the page's set stands with its name (they were blank).
  const struct {
    UINT command;
    const char* text;
  } kButtons[] = {{33235, "多股同列"},   {33274, "选择指标"},     {33292, "分析周期"}, {33295, "窗口个数"},
                  {33293, "复权处理"},   {33182, "历史同步回忆"}, {4021, "显隐行情信息"}, {4104, "画线工具"},
                  {33263, "平移画面"},   {6001, "向前翻页"},      {6002, "向后翻页"}};
  ASSERT_TRUE(WaitFor([&] { return ToolButton(33292) >= 0; })) << "the analysis page's buttons are not in the bar";
  for (const auto& b : kButtons) {
    const int i = ToolButton(b.command);
    ASSERT_GE(i, 0) << b.text << " is not in the bar";
    const tool_button& t = Frame()->ToolBar().GetButtons()[(std::size_t)i];
    EXPECT_EQ(b.text, t.text) << b.command;
    EXPECT_TRUE(t.enabled) << b.text << " is greyed on the analysis page";
  }

  // 分析周期 drops down the periods (it showed the intraday chart's menu).
  ASSERT_NO_FATAL_FAILURE(PickFromTool(33292, "周线图"));
  std::vector<std::string> items;
  for (const menu_item_info& it : LastMenu()) items.push_back(it.path);
  ASSERT_EQ(12u, items.size());
  EXPECT_EQ("1分钟图", items.front());
  EXPECT_EQ("年线图", items.back());
  EXPECT_TRUE(WaitFor([&] { return f->m_period == kPeriodWeek && AnalysisChartDrawn(); }))
      << "周线图 left the period at " << f->m_period;
  // The items ticked in the last drop-down: the period or count in force when it opened.
  auto ticked = [&] {
    std::vector<std::string> on;
    for (const menu_item_info& it : LastMenu())
      if (it.flags & MF_CHECKED) on.push_back(it.path);
    return on;
  };
  ASSERT_NO_FATAL_FAILURE(PickFromTool(33292, "日线图"));
  EXPECT_EQ(std::vector<std::string>{"周线图"}, ticked());
  EXPECT_TRUE(WaitFor([&] { return f->m_period == kPeriodDay && AnalysisChartDrawn(); }))
      << "日线图 left the period at " << f->m_period << (AnalysisChartDrawn() ? "" : ", not drawn");

  // 窗口个数 drops down one to ten windows (it was empty).
  ASSERT_NO_FATAL_FAILURE(PickFromTool(33295, "两个窗口"));
  EXPECT_EQ(10u, LastMenu().size());
  EXPECT_TRUE(WaitFor([&] { return f->WindowCount() == 2; })) << "两个窗口 left " << f->WindowCount() << " windows";
  ASSERT_NO_FATAL_FAILURE(PickFromTool(33295, "四个窗口"));
  EXPECT_EQ(std::vector<std::string>{"两个窗口"}, ticked());
  EXPECT_TRUE(WaitFor([&] { return f->WindowCount() == 4; })) << "四个窗口 left " << f->WindowCount() << " windows";

  // 平移画面 switches the chart's pan mode on and off.
  CComView* page = ActiveChartPage();
  ASSERT_NE(page, nullptr);
  ClickTool(33263);
  EXPECT_TRUE(WaitFor([&] { return (f->m_ms.panMode & 1) == 1 && page->panMirror == 1; }));
  ClickTool(33263);
  EXPECT_TRUE(WaitFor([&] { return (f->m_ms.panMode & 1) == 0 && page->panMirror == 0; }));

  // 显隐行情信息 hides the quote panel, and a second click shows it again.
  ClickTool(4021);
  EXPECT_TRUE(WaitFor([&] { return page->quotePanelShown == 0; })) << "the quote panel stayed";
  ClickTool(4021);
  EXPECT_TRUE(WaitFor([&] { return page->quotePanelShown == 1; })) << "the quote panel did not come back";

  // 向后翻页 turns to the next security of the list, 向前翻页 back again.
  ClickTool(6002);
  EXPECT_TRUE(WaitFor([&] { return !ActiveCode().empty() && ActiveCode() != "600000"; }))
      << "向后翻页 stayed at " << ActiveCode();
  ClickTool(6001);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "600000" && AnalysisChartDrawn(); }))
      << "向前翻页 stayed at " << ActiveCode();
  f = ActiveAnalysisChart();
  ASSERT_NE(f, nullptr);

  // 选择指标 opens the indicator choice.
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Key(Qt::Key_Escape);
  });
  ClickTool(33274);
  EXPECT_TRUE(WaitFor([&] { return !title.empty() && !QApplication::activeModalWidget(); }));
  EXPECT_EQ("请选择指标", title);

  // 历史同步回忆 opens the window of a past day of the day chart.
  title.clear();
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Key(Qt::Key_Escape);
  });
  ClickTool(33182);
  EXPECT_TRUE(WaitFor([&] { return !title.empty() && !QApplication::activeModalWidget(); }))
      << "历史同步回忆 opened nothing" << (boxes.empty() ? "" : ": " + boxes.back());
  EXPECT_NE(std::string::npos, title.find("浦发银行(600000)")) << title;
  EXPECT_NE(std::string::npos, title.find("前后日")) << title;
}

TEST_F(RoadToolBarTest, IntradayPageDropsDownTheDays) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded && ToolButton(5069) >= 0;
  })) << "600000 shows no intraday chart";
  const struct {
    UINT command;
    const char* text;
  } kButtons[] = {{33186, "切换走势模式"}, {5069, "多日分时图"}, {33234, "涨跌停坐标"}, {4021, "显隐行情信息"},
                  {6001, "向前翻页"},     {6002, "向后翻页"}};
  for (const auto& b : kButtons) {
    const int i = ToolButton(b.command);
    ASSERT_GE(i, 0) << b.text << " is not in the bar";
    EXPECT_EQ(b.text, Frame()->ToolBar().GetButtons()[(std::size_t)i].text) << b.command;
  }
  // 多日分时图 drops down today and the last 2 .. 10 days (it was empty).
  ASSERT_NO_FATAL_FAILURE(PickFromTool(5069, "最近3日"));
  EXPECT_EQ(10u, LastMenu().size());
  // Three days: the two before today and today.
  EXPECT_TRUE(WaitFor([&] { return g_MultiDayOn == 1 && g_MultiDayCount == 2; }))
      << "最近3日 left " << g_MultiDayCount << " days before today";
  ASSERT_NO_FATAL_FAILURE(PickFromTool(5069, "当日分时图"));
  EXPECT_TRUE(WaitFor([&] { return g_MultiDayOn == 0; }));
  EXPECT_TRUE(LastMenuEnabled("最近2日"));
}

// The quote page's buttons: there at the start, and back after a chart page
// (the chart's buttons stayed on the grid, greyed or acting on nothing).
TEST_F(RoadToolBarTest, QuotePageBringsBackItsOwnButtons) {
  const struct {
    UINT command;
    const char* text;
  } kButtons[] = {{31701, "分类股票"}, {31702, "股票排名"}, {31703, "综合排名"}, {32795, "加入到板块股"}};
  auto quoteButtons = [&] {
    for (const auto& b : kButtons) {
      const int i = ToolButton(b.command);
      if (i < 0) return false;
      const tool_button& t = Frame()->ToolBar().GetButtons()[(std::size_t)i];
      if (t.text != b.text || !t.enabled) return false;
    }
    return ToolButton(33292) < 0;
  };
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && quoteButtons(); }))
      << "the quote page at the start has not its own named buttons";
  CFxtUnit* f = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAnalysisPage(&f));
  ASSERT_TRUE(WaitFor([&] { return ToolButton(33292) >= 0; }));
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && quoteButtons(); }))
      << "back on the quote page the chart's buttons stayed";
  // 股票排名 drops down the rankings (its menu was empty): 量比 sorts the grid.
  ASSERT_NO_FATAL_FAILURE(PickFromTool(31702, "量比"));
  EXPECT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->Grid()->SortColumnId() == 35; }))
      << "量比 did not sort the grid";
  EXPECT_EQ(26u, LastMenu().size());
  // 综合排名 drops down the lists of the ranking window (empty too).
  ASSERT_NO_FATAL_FAILURE(PickFromTool(31703, "上证Ａ股"));
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CCompRankDlg>() != nullptr; })) << "综合排名 opened no ranking window";
  EXPECT_EQ(12u, LastMenu().size());
}

}  // namespace
