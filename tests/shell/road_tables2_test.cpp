// The road to the daily-bar report and the detailed bid/ask table: F1 on the
// analysis chart opens the day bars of the security, paged by the arrows;
// "MMP" typed on a chart page opens the full bid/ask table, whose Up at the
// top brings the older trades; the history-day window's 详盘 tab shows the
// trades of that day with their book.
#include <gtest/gtest.h>


#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/his_day_wnd.h"
#include "units/zst/klist_unit.h"
#include "units/zst/mmp_unit.h"

namespace {

using road::RoadTest;

class RoadTables2Test : public RoadTest {
protected:
  void OpenChart() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
        << "Enter on the first row opened no chart page";
  }
};

TEST_F(RoadTables2Test, F1OnTheAnalysisChartOpensTheDayBarsPagedByTheArrows) {
  OpenChart();
  const std::string code = ActiveCode();
  Key(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] {
    CKlistUnit* k = ActivePageMode() == PAGE_TICKS ? UnitOf<CKlistUnit>(KLIST_UNIT) : nullptr;
    return k && k->rowCount > 0 && !k->drawnRows.empty();
  })) << "F1 on the analysis chart opened no daily-bar report; page mode " << std::hex << ActivePageMode();
  CKlistUnit* k = UnitOf<CKlistUnit>(KLIST_UNIT);
  EXPECT_EQ(code, ActiveCode());
  EXPECT_EQ(k->rowCount - 1, k->drawnRows.back().index);   // the newest day at the end
  EXPECT_EQ(CKlistUnit::PageSize(), k->rowCount);
  for (int i = 1; i < k->rowCount; ++i) ASSERT_LT(k->bars[(size_t)i - 1].date, k->bars[(size_t)i].date);
  const int lastBefore = k->last;
  Key(Qt::Key_Up);
  ASSERT_TRUE(WaitFor([&] {
    CKlistUnit* u = UnitOf<CKlistUnit>(KLIST_UNIT);
    return u && u->last < lastBefore && !u->drawnRows.empty() && u->drawnRows.back().index == u->last;
  })) << "Up did not page the report";
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] {
    CKlistUnit* u = UnitOf<CKlistUnit>(KLIST_UNIT);
    return u && u->last == lastBefore;
  })) << "Down did not page back";
  // The one-shot request is spent: F1 again from the intraday chart is the trade list.
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() != PAGE_TICKS; })) << "Esc did not leave the report";
  EXPECT_EQ(0, g_KlistRequest);
}

TEST_F(RoadTables2Test, MmpOpensTheFullBidAskTableAndUpBringsTheOlderTrades) {
  OpenChart();
  Type("MMP");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    CMmpUnit* m = ActivePageMode() == PAGE_BIDASK ? UnitOf<CMmpUnit>(MMP_UNIT) : nullptr;
    return m && m->answered && m->Count() > 0 && !m->drawnRows.empty();
  })) << "MMP opened no bid/ask table; page mode " << std::hex << ActivePageMode();
  CMmpUnit* m = UnitOf<CMmpUnit>(MMP_UNIT);
  EXPECT_EQ(MMP_BIG, m->style);
  EXPECT_EQ(kMmpPage, m->Count());
  // The newest trade between its best bid and best ask, coloured against the previous close.
  const float bid = m->records.back().bid_price[0], ask = m->records.back().ask_price[0],
              price = m->records.back().price;
  EXPECT_LT(bid, ask);
  EXPECT_LE(bid, price + 0.0005f);
  EXPECT_GE(ask, price - 0.0005f);
  EXPECT_GT(m->quote.prev_close, 0.f);
  // The full page holds the twenty trades: Up at the top asks for the twenty before.
  ASSERT_EQ(0, m->first);
  Key(Qt::Key_Up);
  ASSERT_TRUE(WaitFor([&] {
    CMmpUnit* u = UnitOf<CMmpUnit>(MMP_UNIT);
    return u && !u->pending && u->Count() == 2 * kMmpPage;
  })) << "Up at the top brought no older trades: " << UnitOf<CMmpUnit>(MMP_UNIT)->Count() << " rows, requests "
      << UnitOf<CMmpUnit>(MMP_UNIT)->requestsSent;
  m = UnitOf<CMmpUnit>(MMP_UNIT);
  EXPECT_LE(+m->records[0].time, +m->records[kMmpPage].time);
}

TEST_F(RoadTables2Test, TheHistoryDayWindowsBidAskTabShowsThatDaysTrades) {
  OpenChart();
  ASSERT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the analysis chart drew no bars";
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Left);
  int opened = 0, type = -1, missing = -1, date = 0, rows = 0;
  float prevClose = -1;
  CHistoryDayDlg* w = nullptr;
  auto table = [&]() -> CMmpUnit* { return w ? dynamic_cast<CMmpUnit*>(w->UnitAt(1)) : nullptr; };
  OnNextDialog([&](CDialog& d) {
    w = dynamic_cast<CHistoryDayDlg*>(&d);
    if (!w) return;
    ++opened;
    date = w->date;
    // A click on the window's 详盘 tab.
    Click([&]() -> QWidget* { return w ? dynamic_cast<QWidget*>(w->TabBar()) : nullptr; },
          [&] {
            RECT tab{}, label{};
            if (w && w->TabBar()) w->TabBar()->GetItemRects(2, &tab, &label);
            return QPoint((int)(tab.left + tab.right) / 2, (int)(tab.top + tab.bottom) / 2);
          });
    Await([&] {
      if (table()) w->UpdateWindow();
      return table() && table()->answered && table()->Count() > 0 && !table()->drawnRows.empty();
    }, "the 详盘 tab shows the day's trades");
    Then([&] {
      type = w->UnitTypeAt(1);
      missing = w->TableMissing();
      if (CMmpUnit* u = table()) {
        rows = u->Count();
        prevClose = u->quote.prev_close;
      }
    });
    Key(Qt::Key_Escape);
  });
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return opened == 1 && type != -1 && ActiveKind() == "Com"; }))
      << "Enter on a day bar opened no window; dialogs seen " << DialogsSeen();
  EXPECT_GT(date, 0);
  EXPECT_EQ(MMP_UNIT, type);
  EXPECT_EQ(0, missing);
  EXPECT_EQ(kMmpPage, rows);
  EXPECT_GT(prevClose, 0.f);
}

}  // namespace
