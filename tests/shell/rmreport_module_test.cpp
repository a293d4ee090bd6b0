// The hot-sector report's figures as the host hands them to the module: the
// report analysis computation of a region's members (average change, amount,
// risers of all members, the leader), a security without a usable quote
// counted as a member but not in the averages, sectors without data last;
// the refresh conditions; the menu commands of the report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "grid/report_hot_sector.h"
#include "platform/core/gbk.h"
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
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 10000; ++i)
    if (security_record* s = g_StockTable->GetStockByIndex(i)) s->region = 0;
  for (security_record* s : {a, b, c}) s->region = 3;   // the third region: sector 402
  HotSectorQuote(a, 10.f, 11.f, 1000.f);   // +10%
  HotSectorQuote(b, 10.f, 9.f, 500.f);     // -10%
  HotSectorQuote(c, 0.f, 5.f, 700.f);      // no previous close: no figures
  std::vector<rmreport_row> rows(RR_MAX_ROWS);
  const int n = CollectHotSectorRows(2, rows.data(), RR_MAX_ROWS);
  ASSERT_EQ(n, 32);
  const rmreport_row* found = nullptr;
  for (int i = 0; i < n; ++i)
    if (rows[(std::size_t)i].sectorId == 402) found = &rows[(std::size_t)i];
  ASSERT_NE(found, nullptr);
  const rmreport_row& r = *found;
  EXPECT_EQ(&r, &rows[0]) << "the only sector with data comes first";
  EXPECT_FALSE(std::string(r.name).empty());
  EXPECT_EQ(r.members, 3);
  EXPECT_EQ(r.rising, 1);
  EXPECT_EQ(r.noAverage, 0);
  EXPECT_NEAR(r.averageChange, 0.f, 1e-4);
  EXPECT_NEAR(r.amount, 1500.0, 1e-3);
  EXPECT_NEAR(r.marketShare, 100.f, 1e-3);
  EXPECT_EQ(std::string(r.leader), GbkToUtf8(std::string(a->name, strnlen(a->name, sizeof a->name))));
  EXPECT_NEAR(r.leaderChange, 10.f, 1e-3);
  for (int i = 1; i < n; ++i) EXPECT_EQ(rows[(std::size_t)i].members, 0) << rows[(std::size_t)i].sectorId;
  // Room for fewer rows than the kind has: only that many are written.
  EXPECT_EQ(CollectHotSectorRows(2, rows.data(), 5), 5);
  EXPECT_EQ(CollectHotSectorRows(2, nullptr, 5), 0);
}

TEST(RmreportModuleTest, TheRebuildEveryHalfMinuteNeedsEveryCondition) {
  struct refresh_case {
    bool online, downloading, layout, session, today, allowed;
  };
  const refresh_case cases[] = {
      {true, false, true, true, true, true},    {false, false, true, true, true, false},
      {true, true, true, true, true, false},    {true, false, false, true, true, false},
      {true, false, true, false, true, false},  {true, false, true, true, false, false},
  };
  for (const refresh_case& c : cases)
    EXPECT_EQ(HotSectorRefreshAllowed(c.online, c.downloading, c.layout, c.session, c.today), c.allowed)
        << c.online << c.downloading << c.layout << c.session << c.today;
}

TEST(RmreportModuleTest, TheMenusKindAndTodayCommandsDriveTheReport) {
  kvtest::SampleMarket market(20);
  unit_create_info info{};
  CRmreportModule module(&info);
  ASSERT_NE(module.Report(), nullptr);
  // The embedded report has no premium columns.
  EXPECT_EQ(module.Report()->ColumnCount(), 9);
  struct kind_case {
    unsigned id;
    int kind;
  };
  for (const kind_case& c : {kind_case{33170, 3}, kind_case{33173, 6}, kind_case{33167, 0}, kind_case{33169, 2}}) {
    EXPECT_EQ(module.OnMenuCommand(c.id, -10000), 1);
    EXPECT_EQ(module.Report()->Kind(), c.kind) << c.id;
  }
  EXPECT_EQ(module.Report()->RowCountOfKind(), 32);
  EXPECT_EQ(module.OnMenuCommand(33074, -10000), 1);
  EXPECT_TRUE(module.Report()->TodayMode());
  EXPECT_NE(module.Report()->TitleText().find("今日"), std::string::npos);
  // Opening without a page and with no sector: nothing happens.
  EXPECT_EQ(module.OnMenuCommand(33079, -10000), 1);
  EXPECT_EQ(module.OnMenuCommand(33079, 402), 1);
  EXPECT_EQ(module.OnMenuCommand(33999, 402), 0);
}

TEST(RmreportModuleTest, TheRowsHandedOverStayInsideTheRoom) {
  kvtest::SampleMarket market(20);
  unit_create_info info{};
  CHotSectorReport report(&info);
  report.SetEmbedded(1);
  report.SetKind(3);
  std::vector<rmreport_row> rows(RR_MAX_ROWS);
  EXPECT_EQ(HotSectorRowsOf(report, rows.data(), RR_MAX_ROWS), 52);
  EXPECT_EQ(HotSectorRowsOf(report, rows.data(), 7), 7);
  EXPECT_EQ(HotSectorRowsOf(report, rows.data(), 0), 0);
  EXPECT_EQ(HotSectorRowsOf(report, nullptr, 7), 0);
  for (int i = 0; i < 7; ++i) {
    EXPECT_LT(strnlen(rows[(std::size_t)i].name, sizeof rows[0].name), sizeof rows[0].name);
    EXPECT_LE(rows[(std::size_t)i].rising, rows[(std::size_t)i].members);
  }
}

}  // namespace
