// The small accessors: sort-state test, 601398, the index pair and
// recentsearch.dat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/list_helpers.h"
#include "data/stock_table.h"
#include "common/state/sort_state.h"
#include "tests/support/sample_market.h"

namespace {

// Pins the return values of four small accessors, first on bare structs and then against a sample
// market with its own folder.
TEST(ListHelpers, SortStateOutside50To86) {
  struct Case {
    int listType, column, order, result;
  };
  // Column 10 gives 1 on list type 6 with order 1, but 0 once the order is 0 or the list type is
  // 15.
  const Case cases[] = {{6, 10, 1, 1}, {6, 60, 1, 0}, {6, 10, 0, 0}, {15, 10, 1, 0}, {-1, 90, 2, 0}, {6, 0x10000 + 90, 2, 1}};
  for (const Case& c : cases) {
    sort_state s;
    s.list_type = c.listType;
    s.sort_column = c.column;
    s.sort_order = c.order;
    EXPECT_EQ(IsItemOutside50To86(&s), c.result) << c.listType << " " << c.column;
  }
  EXPECT_EQ(IsItemOutside50To86(nullptr), 0);
}

TEST(ListHelpers, TableAccessorsAndRecentSearches) {
  EXPECT_EQ(FindCode601398(), -1);
  kvtest::SampleMarket market;
  EXPECT_EQ(FindCode601398(), market.Number("601398", 1));
  security_record r{};
  EXPECT_EQ(InitIndexPair(&r), &r);
  EXPECT_EQ(r.region, -1);
  EXPECT_EQ(r.industry, -1);
  std::vector<char> out(2970, 0);
  EXPECT_EQ(RecentSearchFile(out.data()), 0);
  market.Dir().Write("recentsearch.dat", std::string(600, 'x'));
  // 600 bytes give 2 and 4000 give 10, which fits whole records of 297 bytes: 600 / 297 is 2, and
  // ten of them fill the 2970-byte buffer.
  EXPECT_EQ(RecentSearchFile(out.data()), 2);
  market.Dir().Write("recentsearch.dat", std::string(4000, 'y'));
  EXPECT_EQ(RecentSearchFile(out.data()), 10);
}

}  // namespace
