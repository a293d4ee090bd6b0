// The fundamental columns of the quote grid as the user reads them and as
// 数据导出 writes them: 每股收益 is the last report's net profit over the
// total shares (the base table's employee shares are a column of their own).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) {
    const std::size_t a = cell.find_first_not_of(" \r"), e = cell.find_last_not_of(" \r");
    cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, e - a + 1));
  }
  return cells;
}

class RoadGridFiguresTest : public RoadTest {};

TEST_F(RoadGridFiguresTest, TheEarningsPerShareAreTheNetProfitOverTheTotalSharesOnScreenAndInTheExport) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const security_record* s = g_StockTable->FindStock("000001", 0);
  ASSERT_NE(nullptr, s);
  // The packed record's fields, copied out.
  const float total = s->finance[0], employees = s->finance[6], profit = s->finance[26];
  ASSERT_GT(total, 1.f) << "the base table gave 平安银行 no total shares";
  ASSERT_GT(std::fabs(employees), 0.0001f) << "the base table gave 平安银行 no employee shares";
  const double eps = profit / total;
  // The cell the grid draws.
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  grid_cell_style style{};
  float value = 0;
  std::string text;
  CHqgridModel::FormatCell(83, s, &q, nullptr, nullptr, &style, &value, &text, nullptr);
  EXPECT_NEAR(eps, value, 0.0005) << text;
  EXPECT_EQ(0u, text.find(std::to_string(eps).substr(0, 4))) << text << " against " << eps;
  // 数据导出 of the grid: the same figure in the file.
  CHqgridView* view = ActiveGrid();
  ASSERT_NE(nullptr, view);
  const std::string path = root + "grid.txt";
  boxAnswers.push_back(IDCANCEL);   // 导出成功,是否打开此文件? no
  int written = 0;
  Then([&] { written = view->Grid()->Export(path); });
  ASSERT_TRUE(WaitFor([&] { return written != 0; })) << "the export wrote nothing";
  std::istringstream file(GbkToUtf8(ReadFile("grid.txt")));
  std::string line;
  int column = -1;
  bool found = false;
  while (std::getline(file, line)) {
    const std::vector<std::string> cells = Split(line);
    for (int c = 0; column < 0 && c < (int)cells.size(); ++c)
      if (cells[c] == "每股收益") column = c;
    if (column >= 0 && !cells.empty() && cells[0].find("000001") != std::string::npos && column < (int)cells.size()) {
      found = true;
      EXPECT_NEAR(eps, std::stod(cells[column]), 0.0005) << line;
    }
  }
  EXPECT_GE(column, 0) << "the export has no column 每股收益";
  EXPECT_TRUE(found) << "the export has no row of 000001";
}

}  // namespace
