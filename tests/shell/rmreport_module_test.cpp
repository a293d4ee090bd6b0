// The hot-sector report's figures as the host computes them from the quotes:
// a region's members with their average change, amount, risers and leader;
// indexes and securities without a usable quote left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "shell/rmreport_module.h"
#include "tests/support/sample_market.h"

namespace {

void HotSectorQuote(security_record* s, float prevClose, float last, float amount) {
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  q.prev_close = prevClose;
  q.last = last;
  q.amount = amount;
  ASSERT_EQ(g_StockTable->SetQuote(s->market, s->position, &q), 1);
}

TEST(RmreportModuleTest, ARegionsFiguresComeFromItsMembersQuotes) {
  kvtest::SampleMarket market(20);
  security_record* a = g_StockTable->GetStockByIndex(market.Number("300001", 0));
  security_record* b = g_StockTable->GetStockByIndex(market.Number("300002", 0));
  security_record* c = g_StockTable->GetStockByIndex(market.Number("300003", 0));
  security_record* index = g_StockTable->FindStock("399001", 0);
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 10000; ++i)
    if (security_record* s = g_StockTable->GetStockByIndex(i)) s->region = 0;
  for (security_record* s : {a, b, c}) s->region = 3;   // the third region: sector 402
  HotSectorQuote(a, 10.f, 11.f, 1000.f);   // +10%
  HotSectorQuote(b, 10.f, 9.f, 500.f);     // -10%
  HotSectorQuote(c, 0.f, 5.f, 700.f);      // no previous close: left out
  if (index) {
    index->region = 3;
    HotSectorQuote(index, 100.f, 150.f, 9e9f);   // an index is no member
  }
  std::vector<rmreport_row> rows(RR_MAX_ROWS);
  const int n = CollectHotSectorRows(2, rows.data(), RR_MAX_ROWS);
  ASSERT_EQ(n, 32);
  const rmreport_row& r = rows[2];
  EXPECT_EQ(r.sectorId, 402);
  EXPECT_FALSE(std::string(r.name).empty());
  EXPECT_EQ(r.members, 2);
  EXPECT_EQ(r.rising, 1);
  EXPECT_NEAR(r.averageChange, 0.f, 1e-4);
  EXPECT_NEAR(r.amount, 1500.0, 1e-6);
  EXPECT_NEAR(r.leaderChange, 10.f, 1e-4);
  EXPECT_EQ(rows[0].members, 0);
  // Room for fewer rows than the kind has: only that many are written.
  EXPECT_EQ(CollectHotSectorRows(2, rows.data(), 5), 5);
  EXPECT_EQ(CollectHotSectorRows(2, nullptr, 5), 0);
}

}  // namespace
