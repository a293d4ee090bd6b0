// The simulator's base figures: every stock lies in one of the terminal's 32
// regions and 52 industries (so the region and industry sectors hold it),
// the indexes have no figures, and the draw is the same for the same seed.
#include <gtest/gtest.h>

#include <string>

#include "tools/quote-sim/sim_market.h"

namespace {

TEST(SimBaseTest, EveryStockIsInARegionAndAnIndustryOfTheTerminal) {
  for (std::uint32_t seed : {1u, 7u}) {
    SCOPED_TRACE(seed);
    const SimMarket market(seed, 400, 400);
    const auto table = MakeFinanceTable(market, seed);
    int stocks = 0;
    for (int m = 0; m < 2; ++m)
      for (const SimSecurity& s : market.List(m)) {
        const auto it = table.find(std::to_string(m) + s.code);
        if (s.isIndex) {
          EXPECT_EQ(table.end(), it) << s.code;
          continue;
        }
        ASSERT_NE(table.end(), it) << s.code;
        ++stocks;
        EXPECT_GE(it->second.region, 1) << s.code;
        EXPECT_LE(it->second.region, 32) << s.code;
        EXPECT_GE(it->second.industry, 1) << s.code;
        EXPECT_LE(it->second.industry, 52) << s.code;
      }
    EXPECT_GT(stocks, 700);
    const auto again = MakeFinanceTable(market, seed);
    for (const auto& [key, f] : table) {
      EXPECT_EQ(f.region, again.at(key).region) << key;
      EXPECT_EQ(f.industry, again.at(key).industry) << key;
    }
  }
}

}  // namespace
