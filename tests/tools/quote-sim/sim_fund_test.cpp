// The simulator's fund base package: whole records of the three fund types
// dated on the trading day, holdings of the market's stocks (at most ten a
// fund, one code no market knows), and an archive of both files.
#include "tools/quote-sim/sim_fund.h"

#include <gtest/gtest.h>

#include <set>

#include "common/fund_records.h"
#include "tools/quote-sim/sim_market.h"

namespace {

TEST(SimFund, TheFundsAndTheirHoldingsAreWholeRecordsOfTheMarketsStocks) {
  SimMarket market(20240105, 60, 60);
  std::string base, hold;
  SimFundRecords(market, 20240105, &base, &hold);
  ASSERT_EQ(0u, base.size() % kFundBaseSize);
  ASSERT_EQ(0u, hold.size() % kFundHoldSize);
  std::set<char> types;
  for (std::size_t at = 0; at < base.size(); at += kFundBaseSize) {
    fund_base f;
    ASSERT_TRUE(ReadFundBase(reinterpret_cast<const std::uint8_t*>(base.data() + at), kFundBaseSize, &f));
    types.insert(f.type);
    EXPECT_EQ(20240105, f.date);
    EXPECT_EQ(6u, f.code.size());
  }
  EXPECT_EQ((std::set<char>{'0', '1', '2'}), types);
  std::set<std::string> codes;
  for (int mk = 0; mk < 2; ++mk)
    for (const SimSecurity& s : market.List(mk)) codes.insert(s.code);
  int unknown = 0;
  for (std::size_t at = 0; at < hold.size(); at += kFundHoldSize) {
    fund_hold h;
    ASSERT_TRUE(ReadFundHold(reinterpret_cast<const std::uint8_t*>(hold.data() + at), kFundHoldSize, &h));
    EXPECT_GT(h.count, 0);
    EXPECT_LE(h.count, kFundHoldMost);
    for (int i = 0; i < h.count; ++i) unknown += codes.count(h.items[i].code) ? 0 : 1;
  }
  EXPECT_EQ(1, unknown);
  const std::string zip = SimFundArchive(market, 20240105);
  EXPECT_NE(std::string::npos, zip.find("jjbase.dat"));
  EXPECT_NE(std::string::npos, zip.find("jjhold.dat"));
}

}  // namespace
