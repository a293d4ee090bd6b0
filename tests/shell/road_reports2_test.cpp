// The roads to the hot-sector and interval reports and to the analysis
// chart's interval statistics: 分析/热门板块分析 opens the report analysis view
// on the sectors of the simulator's securities, ranked by their average
// change; a click on 涨股比 ranks them by the rising share, Enter opens the
// sector in the quote grid; its pop-up's 区间热门板块 ranks them over past
// dates from the day files. 分析/区间涨跌幅度
// (after the day data's download) ranks the A shares by their change over
// the remembered interval; a click on 收盘 sorts by the close. A right-drag
// over bars of a security's day chart offers 区间统计, whose dialog shows the
// marked bars' figures.
#include <gtest/gtest.h>

#include <QTest>

#include "common/globals.h"
#include "common/view_switch.h"
#include "grid/his_view.h"
#include "grid/period_rank_dlg.h"
#include "grid/select_period_dlg.h"
#include "pages/com_view.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/interval_stat_dlg.h"

namespace {

using road::RoadTest;

class RoadReports2Test : public RoadTest {
protected:
  CHisView* ActiveReports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  QPoint HeaderOf(CGridBase* report, int column) const {
    int w = 0;
    const int x = report->GetColumnX(column, &w);
    return QPoint(x + w / 2, report->GetRect().top + report->titleLineHeight + 3);
  }
  // The rows of the hot-sector report with figures.
  int SectorsWithData(CHotSectorReport* r) const {
    int n = 0;
    for (int i = 0; i < r->rowCount; ++i)
      if (const hot_sector_result* res = r->ResultOfRow(i); res && res->r[8] != kReportNoValue) ++n;
    return n;
  }
};

TEST_F(RoadReports2Test, TheHotSectorReportOpensFromTheMenuAndSortsByTheRisingShare) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("分析", "热门板块分析");
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 0 && v->HotSector()->BuildCount() > 0 && !v->HotSector()->Calculating();
  })) << "分析/热门板块分析 opened no hot-sector report; the active view is " << ActiveKind();
  CHisView* view = ActiveReports();
  CHotSectorReport* hot = view->HotSector();
  ASSERT_GT(hot->rowCount, 10);
  EXPECT_GT(SectorsWithData(hot), 5) << "the sectors of the simulator's securities have figures";
  EXPECT_TRUE(hot->TodayMode());
  EXPECT_NE(std::string::npos, hot->TitleText().find("热门板块分析--"));
  Click(view, HeaderOf(hot, 8));
  ASSERT_TRUE(WaitFor([&] { return hot->SortColumn() == 8 && hot->SortDescending() == 1; }))
      << "a click on 涨股比 did not sort by it";
  // Rows with figures first, the sector of the best share on top.
  const int n = SectorsWithData(hot);
  for (int i = 0; i < n; ++i) EXPECT_NE(kReportNoValue, hot->ResultOfRow(i)->r[8]) << i;
  Click(view, HeaderOf(hot, 8));
  ASSERT_TRUE(WaitFor([&] { return hot->SortDescending() == 0; })) << "a second click did not reverse it";
  EXPECT_NE(kReportNoValue, hot->ResultOfRow(0)->r[8]) << "rows without figures stay at the bottom";
  // Enter opens the sector of the current row in the quote grid.
  ASSERT_EQ(0, hot->curRow);
  const int members = (int)hot->ResultOfRow(0)->r[8];
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && (int)ActiveList().size() == members; }))
      << "Enter did not open the sector's " << members << " securities; the active view is " << ActiveKind()
      << " with " << ActiveList().size();
}

TEST_F(RoadReports2Test, TheIntervalReportOpensFromTheMenuAndSortsByTheClose) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  OnNextDialog([](CDialog&) {});   // the download of the day bars
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("分析", "区间涨跌幅度");
  const bool filled = WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 3 && v->Interval()->Filled() && !v->Interval()->Calculating() &&
           v->Interval()->rowCount > 0;
  }, 3 * road::StepLimitMs());
  openWindowLimitMs = 0;
  ASSERT_TRUE(filled) << "分析/区间涨跌幅度 opened no filled interval report; the active view is " << ActiveKind()
                      << "; messages: " << (boxes.empty() ? "none" : boxes.back());
  CHisView* view = ActiveReports();
  CIntervalReport* report = view->Interval();
  EXPECT_EQ(0, report->Kind());
  EXPECT_EQ("涨跌幅度↓", report->ColumnTitle(2));
  int withChange = 0;
  for (int i = 0; i < report->rowCount; ++i)
    if (const interval_record* r = report->Record(report->rows[i]); r && r->item[4].second != kIntervalNoValue)
      ++withChange;
  EXPECT_GT(withChange, report->rowCount / 2) << "most securities have bars in the interval";
  // 收盘 is display column 6 under 涨跌幅度 (value index 5).
  ASSERT_EQ(5, report->ValueIndex(6));
  Click(view, HeaderOf(report, 6));
  ASSERT_TRUE(WaitFor([&] { return report->SortColumn() == 6 && report->SortDescending() == 1; }))
      << "a click on 收盘 did not sort by the close";
  double prev = 1e300;
  for (int i = 0; i < report->rowCount; ++i) {
    const interval_record* r = report->Record(report->rows[i]);
    if (!r || r->item[3].value == kIntervalNoValue) continue;
    EXPECT_LE(r->item[3].value, prev) << i;
    prev = r->item[3].value;
  }
  // The tool bar's kinds: 换手率排名 re-sorts the same figures.
  view->SendMessage(UM_VIEW_COMMAND, 404, 0);
  EXPECT_EQ(1, report->Kind());
  EXPECT_EQ("换手率%↓", report->ColumnTitle(2));
}

TEST_F(RoadReports2Test, ARightDragOverTheDayChartShowsTheIntervalStatistics) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CFxtUnit* f = ActiveAnalysisChart();
    return ActiveKind() == "Com" && f && f->m_barsShown && f->BarCount() > 30 && !f->m_requestPending;
  })) << "Enter on the first row opened no analysis chart with bars";
  CFxtUnit* chart = ActiveAnalysisChart();
  QWidget* page = ActiveWidget();
  ASSERT_NE(nullptr, page);
  const int first = chart->m_firstShown + 5, last = chart->m_firstShown + 25;
  const QPoint a(chart->rect.left + chart->m_barX[(std::size_t)first],
                 chart->rect.top + chart->Window(0).plot.bottom + 6);
  const QPoint b(chart->rect.left + chart->m_barX[(std::size_t)last], a.y() + 3);
  interval_stat_texts seen;
  std::string caption;
  int seenFirst = -1, seenLast = -1;
  OnNextDialog([&](CDialog& d) {
    if (auto* s = dynamic_cast<CIntervalStatDlg*>(&d)) {
      seen = s->Texts();
      caption = s->Caption();
      seenFirst = s->First();
      seenLast = s->Last();
    }
    AwaitActive(&d);
    Key(Qt::Key_Escape);
  });
  Menus().ChoosePath("区间统计");
  QPointer<QWidget> target(page);
  Then([target, a, b] {
    if (!target) return;
    QTest::mousePress(target.data(), Qt::RightButton, Qt::NoModifier, a);
    QTest::mouseMove(target.data(), (a + b) / 2);
    QTest::mouseMove(target.data(), b);
    QTest::mouseRelease(target.data(), Qt::RightButton, Qt::NoModifier, b);
  });
  ASSERT_TRUE(WaitFor([&] { return seenFirst >= 0; }))
      << "the right-drag offered no 区间统计 or it opened no dialog; dialogs: "
      << (dialogTitles.empty() ? "none" : dialogTitles.back());
  EXPECT_EQ(first, seenFirst);
  EXPECT_EQ(last, seenLast);
  EXPECT_EQ(std::to_string(last - first + 1) + "个", seen.count);
  EXPECT_FALSE(seen.volume.empty());
  EXPECT_FALSE(seen.change.empty());
  EXPECT_NE(std::string::npos, caption.find(" 区间统计")) << caption;
  EXPECT_TRUE(WaitFor([] { return !RoadTest::OpenWindow<CIntervalStatDlg>(); })) << "Esc did not close the dialog";
}

}  // namespace

namespace {

// Space on the keyboard cursor's bar marks the first end, Space five bars to
// the left the second: the dialog counts six bars.
TEST_F(RoadReports2Test, SpaceMarksTheEndsOfTheIntervalOnTheDayChart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CFxtUnit* f = ActiveAnalysisChart();
    return ActiveKind() == "Com" && f && f->m_barsShown && f->BarCount() > 30 && !f->m_requestPending;
  })) << "Enter on the first row opened no analysis chart with bars";
  std::string count;
  OnNextDialog([&](CDialog& d) {
    if (auto* s = dynamic_cast<CIntervalStatDlg*>(&d)) count = s->Texts().count;
    AwaitActive(&d);
    Key(Qt::Key_Escape);
  });
  Key(Qt::Key_Left);   // the keyboard cursor on the last bar
  Key(Qt::Key_Space);
  for (int i = 0; i < 5; ++i) Key(Qt::Key_Left);
  Key(Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return !count.empty(); })) << "the second Space opened no interval statistics";
  EXPECT_EQ("6个", count);
}

}  // namespace

namespace {

// 分析/阶段排行: a start after the end is refused with the warning and the
// dialog stays; with the dates put right and 换手率排名 chosen, OK opens the
// interval report ranked by the turnover over those dates.
TEST_F(RoadReports2Test, ThePeriodRankingOpensTheIntervalReportOnItsDatesAndKind) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const int end = g_ListDate, start = AddCalendarDays(g_ListDate, -20);
  std::size_t warned = 0;
  OnNextDialog([&](CDialog& d) {
    auto* rank = dynamic_cast<CPeriodRankDlg*>(&d);
    if (!rank) return;
    AwaitActive(&d);
    Then([rank, end] {
      rank->Start().SetDate(end);
      rank->End().SetDate(AddCalendarDays(end, -3));
    });
    Key(Qt::Key_Return);
    Await([&] { return boxes.size() > warned; }, "the warning about the dates");
    Then([rank, start, end] {
      rank->Start().SetDate(start);
      rank->End().SetDate(end);
      rank->KindButton(1).Click();
    });
    Key(Qt::Key_Return);
  });
  warned = boxes.size();
  PickFromMenu("分析", "阶段排行");
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 3 && v->Interval()->Filled() && !v->Interval()->Calculating();
  }, 3 * road::StepLimitMs())) << "阶段排行 opened no interval report; the active view is " << ActiveKind();
  ASSERT_GT(boxes.size(), warned);
  EXPECT_NE(std::string::npos, boxes[warned].find("日期输入不合理")) << boxes[warned];
  CIntervalReport* report = ActiveReports()->Interval();
  EXPECT_EQ(1, report->Kind());
  EXPECT_EQ("换手率%↓", report->ColumnTitle(2));
  EXPECT_EQ(end, report->EndDate());
  EXPECT_GE(report->StartDate(), start);
  EXPECT_NE(std::string::npos, report->TitleText().find("市场:深沪Ａ股"));
}

// The hot-sector report's pop-up: 区间热门板块 asks for the dates and ranks
// the sectors by their members' day files over them (after the day data's
// download); 今日热门板块 goes back to today's quotes.
TEST_F(RoadReports2Test, TheHotSectorsOverAPastIntervalComeFromTheDayFiles) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("分析", "热门板块分析");
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 0 && v->HotSector()->BuildCount() > 0 && !v->HotSector()->Calculating();
  })) << "分析/热门板块分析 opened no hot-sector report; the active view is " << ActiveKind();
  CHisView* view = ActiveReports();
  CHotSectorReport* hot = view->HotSector();
  const int builds = hot->BuildCount();
  // From before the first local bar (it snaps to that bar) to a week ago.
  const int start = 20000103, end = AddCalendarDays(g_ListDate, -6);
  bool asked = false;
  OnNextDialog([&](CDialog& d) {
    auto* period = dynamic_cast<CSelectPeriodDlg*>(&d);
    if (!period) return;
    asked = true;
    AwaitActive(&d);
    Then([=] {
      period->First().SetDate(start);
      period->Last().SetDate(end);
    });
    Key(Qt::Key_Return);
  });
  OnNextDialog([](CDialog&) {});   // the download of the day bars
  openWindowLimitMs = 3 * road::StepLimitMs();
  Menus().ChoosePath("区间热门板块");
  const RECT r = hot->GetRect();
  Click(view, QPoint(r.left + 40, r.top + hot->headerHeight + hot->rowHeight * 3 / 2), Qt::RightButton);
  const bool done = WaitFor([&] {
    return !hot->TodayMode() && hot->BuildCount() > builds && !hot->Calculating() && SectorsWithData(hot) > 5;
  }, 3 * road::StepLimitMs());
  openWindowLimitMs = 0;
  ASSERT_TRUE(asked) << "区间热门板块 asked for no dates";
  ASSERT_TRUE(done) << "the sectors were not ranked over the interval; messages: "
                    << (boxes.empty() ? "none" : boxes.back());
  const std::vector<int> calendar = ReadShanghaiCalendar();
  ASSERT_FALSE(calendar.empty());
  EXPECT_EQ(calendar.front(), hot->StartDate()) << "a start before the first trading day snaps to it";
  EXPECT_EQ(end, hot->EndDate());
  EXPECT_NE(std::string::npos, hot->TitleText().find(" 至 ")) << hot->TitleText();
  int traded = 0;
  for (int i = 0; i < hot->rowCount; ++i)
    if (const hot_sector_result* res = hot->ResultOfRow(i); res && res->r[8] != kReportNoValue && res->r[3] > 0) ++traded;
  EXPECT_GT(traded, 5) << "the members' day files hold the amounts of the interval";
  // Back to today.
  Menus().ChoosePath("今日热门板块");
  Click(view, QPoint(r.left + 40, r.top + hot->headerHeight + hot->rowHeight * 3 / 2), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return hot->TodayMode() && !hot->Calculating(); })) << "今日热门板块 did not go back";
  EXPECT_NE(std::string::npos, hot->TitleText().find("今日:"));
}

// The keyboard spirit's .400 opens the hot sectors.
TEST_F(RoadReports2Test, TheSpiritsCodeOpensTheHotSectors) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type(".");
  AwaitSpirit();
  Type("400");
  std::vector<std::string> lines;
  Then([&] { lines = SpiritLines(); });
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = ActiveReports();
    return v && v->Mode() == 0 && v->HotSector()->BuildCount() > 0 && !v->HotSector()->Calculating();
  })) << ".400 opened no hot-sector report; the spirit showed " << (lines.empty() ? "nothing" : lines[0])
      << "; the active view is " << ActiveKind();
}

}  // namespace
