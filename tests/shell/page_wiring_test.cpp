// The pages' sector commands reach the sector dialogs and the favourites
// once the start-up wired them (the grids' and charts' 32795 to 32797).
#include "shell/page_wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/select_block_dlg.h"
#include "controls/stock_user_blocks_dlg.h"
#include "data/stock_marks.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/mark_text_dlg.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "units/panels/zhsort_unit.h"
#include "platform/core/msgbox.h"
#include "platform/gui/ui_dispatcher.h"
#include "shell/user_settings.h"
#include "tests/support/sample_market.h"

#include "grid/hqgrid_model.h"

namespace {

// Reads block 0, the favourites, back from its file. The buffer has the full list size because the
// count is known only after reading; the result is cut to that count.
std::vector<std::int16_t> Favourites() {
  std::vector<std::int16_t> out(kMaxListStocks);
  const int n = ReadBlockFile(0, out.data());
  return std::vector<std::int16_t>(out.begin(), out.begin() + n);
}

TEST(PageWiring, SectorCommandsReachTheSectorDialogs) {
  InstallQtDispatcher();
  kvtest::SampleMarket market;
  g_UserBlockCount = 0;
  g_BlockListsChanged = 0;
  // Has to be set before the wiring is installed, which copies it to g_AddBlockPrompt.
  g_UserSettings.AddBlockPrompt = 1;
  InstallPageWiring();
  EXPECT_EQ(1, g_AddBlockPrompt);
  page_services& ps = PageServices();
  ASSERT_TRUE(ps.showSelectBlockDlg && ps.showStockBlocksDlg && ps.addToFavourites);
  const std::int16_t pf = (std::int16_t)market.Number("600000", 1), pa = (std::int16_t)market.Number("000001", 0);
  std::vector<UINT> dialogs;
  // Takes the user's place in each modal dialog. The sector choice is confirmed on row 0, which
  // with no user sectors is the favourites; any other dialog is cancelled so that the call
  // returns.
  CModalDialogHook hook([&](CDialog& d) {
    dialogs.push_back(d.GetTemplateId());
    if (d.GetTemplateId() == CSelectBlockDlg::IDD) {
      static_cast<CSelectBlockDlg&>(d).SelectRow(0);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    } else {
      d.EndDialog(IDCANCEL);
    }
  });
  ps.showSelectBlockDlg(pf, 1);
  EXPECT_EQ((std::vector<std::int16_t>{pf}), Favourites());
  EXPECT_EQ(1, g_BlockListsChanged);
  ps.addToFavourites(pa, 1);
  // After the first two additions the list is {pf, pa}. Adding pf again does not store it twice
  // but gives {pa, pf}.
  ps.addToFavourites(pf, 1);   // moves to the end
  EXPECT_EQ((std::vector<std::int16_t>{pa, pf}), Favourites());
  ps.showStockBlocksDlg(pf, 1);
  // Only the two dialog commands appear here, so addToFavourites wrote to the list without opening
  // one.
  EXPECT_EQ((std::vector<UINT>{CSelectBlockDlg::IDD, CStockUserBlocksDlg::IDD}), dialogs);
  // The services are global; emptying them keeps this wiring from reaching the next test.
  PageServices() = page_services{};
  g_AddBlockPrompt = 0;
  g_UserSettings.AddBlockPrompt = 0;
}

// The chart pages' mark items: a number is set as it is (0 clears), 标记文字
// asks for the note and keeps the mark as it was when the user cancels.
TEST(PageWiring, TheChartPagesMarksReachTheMarkStore) {
  InstallQtDispatcher();
  kvtest::SampleMarket market;
  InstallPageWiring();
  page_services& ps = PageServices();
  ASSERT_TRUE(ps.setStockMark && ps.showMarkManager);
  security_record* pf = g_StockTable->GetStockByIndex(market.Number("600000", 1));
  ASSERT_NE(nullptr, pf);
  // The hook holds this by reference, so changing it decides how the next note dialog is closed.
  int answer = IDOK;
  CModalDialogHook hook([&](CDialog& d) {
    auto& text = static_cast<CMarkTextDlg&>(d);
    text.Edit().SetWindowText("watch");
    d.SendMessage(WM_COMMAND, (WPARAM)answer, 0);
  });
  // Mark 3 is stored directly. Mark 7 goes through the note dialog first, and the mark is written
  // only after IDOK.
  ps.setStockMark(pf, 3);
  EXPECT_EQ(3, pf->mark);
  answer = IDCANCEL;
  ps.setStockMark(pf, 7);
  EXPECT_EQ(3, pf->mark) << "a cancelled note changed the mark";
  answer = IDOK;
  ps.setStockMark(pf, 7);
  EXPECT_EQ(7, pf->mark);
  std::string note;
  ASSERT_EQ(1, GetStockMarkText(&note, pf, 0));
  EXPECT_EQ("watch", note);
  ps.setStockMark(pf, 0);
  EXPECT_EQ(0, pf->mark);
  // Both calls with mark 7 opened the dialog, the cancelled one included; marks 3 and 0 did not.
  EXPECT_EQ(2, hook.Count());
  ps.setStockMark(nullptr, 2);   // no security: nothing
  PageServices() = page_services{};
}

// The grid's DDX/DDY captions follow user.ini [DDESUP] ShortPeriod and LongPeriod.
TEST(PageWiring, TheGridTakesTheDdeDayCounts) {
  g_UserSettings.ShortPeriod = 5;
  g_UserSettings.LongPeriod = 30;
  // The day counts reach the captions when the wiring is installed, so the test installs it again
  // after changing them. Column 113 shows the short period and column 125 the long one.
  InstallPageWiring();
  EXPECT_EQ(GridColumnCaption(113), "5日DDX");
  EXPECT_EQ(GridColumnCaption(125), "30日活跃%");
  g_UserSettings.ShortPeriod = 10;
  g_UserSettings.LongPeriod = 60;
  InstallPageWiring();
  EXPECT_EQ(GridColumnCaption(113), "10日DDX");
  PageServices() = page_services{};
}

// The grid starts on the list it showed when the program last closed.
TEST(PageWiring, TheGridStartsOnTheListOfTheLastRun) {
  g_UserSettings.FirstGPType = 12;
  g_UserSettings.FirstBlockFlag = 4;
  InstallPageWiring();
  EXPECT_EQ(12, g_GridLastListType);
  EXPECT_EQ(4, g_GridLastSector);
  // Default settings stand for a run with nothing saved: the grid then starts on list type 6.
  g_UserSettings = user_settings();
  InstallPageWiring();
  EXPECT_EQ(6, g_GridLastListType);
  PageServices() = page_services{};
}

// A layout's ranking unit takes its rows, item order and list, and gives them back for the file.
TEST(PageWiring, ALayoutsRankingUnitKeepsItsRowsOrderAndList) {
  kvtest::SampleMarket market;
  InstallPageWiring();
  ASSERT_TRUE(PageServices().applyRankLayout);
  ASSERT_TRUE(PageServices().getRankLayout);
  // The order is nine characters that name each of the digits 0 to 8 once. The first two cases are
  // such orders and come back unchanged. "01234567X" has a foreign character and "0123" is too
  // short, so both are written back as the plain order 012345678, while their rows and list type
  // are still taken.
  const struct {
    int sortNum;
    const char* order;
    int listType;
    int rows;
    const char* written;
  } cases[] = {{3, "876543210", 12, 3, "876543210"}, {2, "102345678", 0, 2, "102345678"},
               {3, "01234567X", 6, 3, "012345678"}, {2, "0123", 6, 2, "012345678"}};
  for (const auto& c : cases) {
    unit_create_info info;
    info.unitType = ZHSORT_UNIT;
    std::unique_ptr<CUnit> u(CreateUnitOfType(ZHSORT_UNIT, &info));
    ASSERT_TRUE(u);
    PageServices().applyRankLayout(u.get(), c.sortNum, c.order, c.listType);
    // The service works on a plain CUnit pointer; the cast lets the test look at the fields of the
    // ranking unit itself.
    auto* rank = dynamic_cast<CZhsortUnit*>(u.get());
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->rows, c.rows) << c.order;
    EXPECT_EQ(rank->listType, c.listType) << c.order;
    int rows = 0, type = -1;
    std::string order;
    ASSERT_TRUE(PageServices().getRankLayout(u.get(), &rows, &order, &type));
    EXPECT_EQ(rows, c.rows) << c.order;
    EXPECT_EQ(order, c.written) << c.order;
    EXPECT_EQ(type, c.listType) << c.order;
  }
  // Any other unit is left alone.
  unit_create_info info;
  info.unitType = HQ_UNIT;
  std::unique_ptr<CUnit> other(CreateUnitOfType(HQ_UNIT, &info));
  int rows = 0, type = 0;
  std::string order;
  // A unit of another type gets false back, so the caller knows there is no ranking layout to
  // write.
  EXPECT_FALSE(other && PageServices().getRankLayout(other.get(), &rows, &order, &type));
  PageServices() = page_services{};
}

}  // namespace
