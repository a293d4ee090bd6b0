// The road of the main window's keys: the accelerators of the security menu
// pressed over the quote grid and over a chart page open what the menu items
// open (the favourites, the sectors of the security, the text mark, the
// choice of a sector), and a page's own Alt+digit keeps its meaning.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/select_block_dlg.h"
#include "controls/stock_user_blocks_dlg.h"
#include "common/state/view_registry.h"
#include "data/block.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/mark_text_dlg.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadAccelTest : public RoadTest {
protected:
  // Whether the favourites (自选股) hold the security of stock number n.
  static bool InFavourites(int n) {
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int count = ReadBlockFile(0, stocks.data());
    return count > 0 && std::find(stocks.begin(), stocks.begin() + count, (std::int16_t)n) != stocks.begin() + count;
  }
  // The stock number of the grid's current row once the grid shows its list.
  int GridRow() {
    if (!WaitFor([&] { return !ActiveList().empty() && ActiveView() && ActiveView()->GetCurrentStock() >= 0; }))
      return -1;
    return ActiveView()->GetCurrentStock();
  }
};

TEST_F(RoadAccelTest, AltZOverTheGridPutsTheRowIntoTheFavourites) {
  const int row = GridRow();
  ASSERT_GE(row, 0) << "the grid shows no current row";
  ASSERT_FALSE(InFavourites(row));
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return InFavourites(row); })) << "Alt+Z put " << CodeOf(row) << " into no favourites";
  EXPECT_EQ("Grid", ActiveKind());
  EXPECT_EQ(0, DialogsSeen());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(RoadAccelTest, AltDOverTheGridShowsTheSectorsOfTheRow) {
  const int row = GridRow();
  ASSERT_GE(row, 0);
  // The row is in no sector of the user's: the dialog says so and closes.
  Key(Qt::Key_D, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty() && !OpenWindow<CStockUserBlocksDlg>(); }))
      << "Alt+D showed nothing";
  EXPECT_EQ("该股票不属于任何自定义板块", boxes.back());
  EXPECT_EQ("Grid", ActiveKind());
}

TEST_F(RoadAccelTest, CtrlQOverTheGridWritesTheTextMarkOfTheRow) {
  const int row = GridRow();
  ASSERT_GE(row, 0);
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Type("ROAD");
    ClickMiddle(d.GetDlgItem(IDOK));
  });
  Key(Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CMarkTextDlg>(); }))
      << "Ctrl+Q opened " << DialogsSeen() << " dialogs";
  EXPECT_EQ("标记文字", title);
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(row) : nullptr;
  ASSERT_NE(s, nullptr);
  std::string text;
  ASSERT_TRUE(GetStockMarkText(&text, s, 0)) << "no text mark on " << CodeOf(row);
  EXPECT_NE(std::string::npos, text.find("ROAD")) << text;
}

TEST_F(RoadAccelTest, OverAChartPageTheKeysActOnItsSecurity) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  const int stock = ActiveView()->GetCurrentStock();
  ASSERT_EQ("600000", CodeOf(stock));
  // Alt+Z: into the favourites, the page stays.
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(WaitFor([&] { return InFavourites(stock); })) << "Alt+Z on the chart page put nothing into the favourites";
  EXPECT_EQ("Com", ActiveKind());
  // The intraday chart's own Alt+3: the last three days (Alt+digit is the
  // page's key, no accelerator of the frame).
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); }))
      << "F5 opened no intraday chart";
  const int multiDay = g_MultiDayOn, days = g_MultiDayCount;
  Key(Qt::Key_3, Qt::AltModifier);
  const bool shown = WaitFor([&] { return g_MultiDayOn == 1 && g_MultiDayCount == 2; });   // two days before today
  EXPECT_EQ("600000", ActiveCode());
  g_MultiDayOn = multiDay;   // the chart's setting for the tests after this one
  g_MultiDayCount = days;
  EXPECT_TRUE(shown) << "Alt+3 showed no three days";
  // Ctrl+Z: the choice of a sector for it.
  std::string chooser;
  OnNextDialog([&](CDialog& d) {
    chooser = d.windowTitle().toStdString();
    Key(Qt::Key_Escape);
  });
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CSelectBlockDlg>(); }))
      << "Ctrl+Z opened " << DialogsSeen() << " dialogs";
  EXPECT_EQ("加入到自选股/板块", chooser);
  EXPECT_EQ("600000", ActiveCode());
}

// After a modal dialog the keyboard is the page's again: Escape closes the
// sector chooser of Ctrl+Z, and Alt+3 at once shows the last three days.
// (Without a window manager nothing made the main window active again, and
// the keys went nowhere in about half of the runs.)
TEST_F(RoadAccelTest, AfterADialogTheKeysAreThePagesAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenPageOf("600000"));
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY && ActiveIntradayChart(); }))
      << "F5 opened no intraday chart";
  QWidget* page = FocusWidget();
  OnNextDialog([&](CDialog&) { Key(Qt::Key_Escape); });
  Key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CSelectBlockDlg>(); }))
      << "Ctrl+Z opened " << DialogsSeen() << " dialogs";
  ASSERT_TRUE(Idle());
  EXPECT_EQ(page, FocusWidget()) << "the keyboard did not come back to the page";
  const int multiDay = g_MultiDayOn, days = g_MultiDayCount;
  Key(Qt::Key_3, Qt::AltModifier);
  const bool shown = WaitFor([&] { return g_MultiDayOn == 1 && g_MultiDayCount == 2; });
  g_MultiDayOn = multiDay;
  g_MultiDayCount = days;
  EXPECT_TRUE(shown) << "Alt+3 after the dialog showed no three days";
}

}  // namespace
