// The road to the table units from the grid: the chart page's trade list under
// the quote panel ends with the quote's last trade; F1 opens the full trade
// list, whose Page Up goes back a page; F2 opens the price-volume table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "tests/support/road_fixture.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fjb_unit.h"

namespace {

using road::RoadTest;

std::vector<std::vector<std::string>> g_launched;
long Launch(const std::vector<std::string>& argv, const std::string&) {
  g_launched.push_back(argv);
  return 4242;
}

class RoadTablesTest : public RoadTest {
protected:
  // The page's unit of the type, or null.
  void OpenChart() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
        << "Enter on the first row opened no chart page";
  }
  // F5 to the intraday chart: F1 there is the full trade list (on the analysis chart the day bars).
  void ToIntraday() {
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 opened no intraday chart";
  }
};

TEST_F(RoadTablesTest, TheTradeListsAndThePriceVolumeTableOfTheChartedSecurity) {
  OpenChart();
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && t->totalCount > 0 && !t->drawnRows.empty();
  })) << "the trade list under the quote panel shows no trades";
  CTickUnit* small = UnitOf<CTickUnit>(TICK_UNIT);
  EXPECT_EQ(TICK_SMALL, small->style);
  EXPECT_EQ(small->totalCount - 1, small->drawnRows.back().index);   // the newest trade at the bottom
  quote_record q{};
  g_StockTable->GetQuote(small->Current(), &q);
  EXPECT_NEAR(q.last, small->buffer.back().price / 1000.0, 0.0005);

  ToIntraday();
  Key(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = ActivePageMode() == PAGE_TICKS ? UnitOf<CTickUnit>(TICK_UNIT) : nullptr;
    return t && t->style == TICK_BIG && !t->drawnRows.empty();
  })) << "F1 opened no full trade list; page mode " << std::hex << ActivePageMode();
  CTickUnit* big = UnitOf<CTickUnit>(TICK_UNIT);
  const int totalBefore = big->totalCount;
  Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
    return t && !t->pending && !t->drawnRows.empty() &&
           (t->drawnRows.back().index < t->totalCount - 1 || t->totalCount > totalBefore);
  })) << "Page Up did not go back a page";

  Key(Qt::Key_F2);
  ASSERT_TRUE(WaitFor([&] {
    CFjbUnit* f = ActivePageMode() == PAGE_PRICE_VOLUME ? UnitOf<CFjbUnit>(FJB_UNIT) : nullptr;
    return f && !f->levels.empty() && !f->drawnRows.empty();
  })) << "F2 opened no price-volume table; page mode " << std::hex << ActivePageMode();
  CFjbUnit* table = UnitOf<CFjbUnit>(FJB_UNIT);
  g_StockTable->GetQuote(table->Current(), &q);
  EXPECT_NEAR(q.high, CFjbUnit::PriceOfKey(table->levels.front().key), 0.0005);   // the day's high traded first
}

// 导出 on the full trade list: the list pages back to 09:00 first, the file
// is written whole, then comes the question, and OK opens the file with the
// desktop's opener, the path as one argument.
TEST_F(RoadTablesTest, TheFullTradeListExportsTheDayAndAsksOnlyOnceWritten) {
  OpenChart();
  ToIntraday();
  Key(Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] {
    CTickUnit* t = ActivePageMode() == PAGE_TICKS ? UnitOf<CTickUnit>(TICK_UNIT) : nullptr;
    return t && !t->drawnRows.empty() && !t->pending;
  }));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("road_ticks_" + std::to_string(::getpid()) + ".txt")).string();
  std::filesystem::remove(path);
  PageServices().runExportDialog = [path](const std::string&, int* kind, std::string* p) {
    *kind = 0;
    *p = path;
    return IDOK;
  };
  g_launched.clear();
  SetProcessLauncher(&Launch);
  const size_t before = boxes.size();
  bool wholeAtQuestion = false;
  ActiveChartPage()->SendMessage(WM_COMMAND, 33233, 0);
  const bool asked = WaitFor([&] {
    if (boxes.size() > before && !wholeAtQuestion) wholeAtQuestion = std::filesystem::exists(path);
    return boxes.size() > before;
  });
  SetProcessLauncher(nullptr);
  PageServices().runExportDialog = nullptr;
  ASSERT_TRUE(asked) << "the export asked nothing";
  EXPECT_EQ("导出成功,是否打开此文件?", boxes[before]);
  EXPECT_EQ(before + 1, boxes.size());   // the page does not ask a second time
  EXPECT_TRUE(wholeAtQuestion);
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = GbkToUtf8(ss.str());
  EXPECT_NE(std::string::npos, text.find("\r\n09:30\t")) << "the list did not page back to the opening";
  CTickUnit* t = UnitOf<CTickUnit>(TICK_UNIT);
  EXPECT_EQ(t->totalCount + 3, (int)std::count(text.begin(), text.end(), '\n'));
  ASSERT_EQ(1u, g_launched.size());
  EXPECT_EQ(path, g_launched[0].back());
  std::filesystem::remove(path);
}

}  // namespace
