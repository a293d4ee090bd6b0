// The order of a list: a step with its neighbour (turning round at the ends)
// and a move before another security; the file is rewritten in the new order.
#include <gtest/gtest.h>

#include <vector>

#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "tests/support/sample_market.h"

namespace {

std::vector<int> List(int n) {
  std::vector<std::int16_t> out(kMaxListStocks);
  const int k = ReadBlockFile(n, out.data());
  return std::vector<int>(out.begin(), out.begin() + k);
}
void Write(int n, const std::vector<int>& v) {
  std::vector<std::int16_t> s(v.begin(), v.end());
  ASSERT_EQ(1, WriteBlockFile(n, s.data(), (int)s.size()));
}

TEST(BlockOrder, StepsAndMoves) {
  kvtest::SampleMarket market;
  const int a = market.Number("600000", 1), b = market.Number("600839", 1), c = market.Number("000001", 0),
            d = market.Number("000568", 0);
  Write(0, {a, b, c, d});
  EXPECT_EQ(1, SwapStockWithNeighbour(0, b, c));
  EXPECT_EQ((std::vector<int>{a, c, b, d}), List(0));
  EXPECT_EQ(1, SwapStockWithNeighbour(0, a, d));   // the first up: to the bottom, the others up
  EXPECT_EQ((std::vector<int>{c, b, d, a}), List(0));
  EXPECT_EQ(1, SwapStockWithNeighbour(0, a, c));   // the last down: to the top
  EXPECT_EQ((std::vector<int>{a, c, b, d}), List(0));
  EXPECT_EQ(1, MoveStockBefore(0, d, c));
  EXPECT_EQ((std::vector<int>{a, d, c, b}), List(0));
  EXPECT_EQ(1, MoveStockBefore(0, a, b));
  EXPECT_EQ((std::vector<int>{d, c, a, b}), List(0));
  // Nothing for the same security, one that is not listed, or a list without a file.
  EXPECT_EQ(0, MoveStockBefore(0, a, a));
  EXPECT_EQ(0, SwapStockWithNeighbour(0, a, market.Number("601398", 1)));
  EXPECT_EQ((std::vector<int>{d, c, a, b}), List(0));
  EXPECT_EQ(0, SwapStockWithNeighbour(1, a, b));
}

}  // namespace

namespace {

// A user sector never takes the favourites' or the condition stocks' file,
// whatever the case of its short name.
TEST(BlockShortNames, TheFavouritesAndConditionStocksNamesAreTakenInAnyCase) {
  kvtest::SampleMarket market;
  const int a = market.Number("600000", 1);
  Write(0, {a});
  g_UserBlockCount = 0;
  for (const char* shortName : {"zxg", "ZxG", "tjg"}) {
    EXPECT_EQ(-1, CreateUserBlock("NEW", shortName, 1)) << shortName;
    EXPECT_EQ(-1, CreateUserBlock("NEW", shortName, 0)) << shortName;
  }
  EXPECT_EQ(0, g_UserBlockCount);
  EXPECT_EQ((std::vector<int>{a}), List(0));   // the favourites as they were
  ASSERT_EQ(0, CreateUserBlock("NEW", "NEW", 1));
  EXPECT_EQ(0, RenameUserBlock(0, "NEW", "zxg"));
  EXPECT_EQ((std::vector<int>{a}), List(0));
  g_UserBlockCount = 0;
}

}  // namespace
