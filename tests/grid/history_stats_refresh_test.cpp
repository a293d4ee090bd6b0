// The refresh of the large-order statistics the grid's columns show: today's
// DDX from the premium records, the history pass run again when the day
// counts of the settings change.
#include "grid/history_stats_refresh.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/history_stats.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "tests/support/sample_market.h"

namespace {

TEST(HistoryStatsRefresh, TheGridsStatisticsComeFromThePremiumRecords) {
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
  kvtest::SampleMarket market;
  const int keptSz = g_L2PermSz, keptSh = g_L2PermSh, keptShort = g_GridShortPeriod, keptLong = g_GridLongPeriod;
  g_L2PermSz = 0;
  g_L2PermSh = 'A';
  security_record* s = g_StockTable->FindStock("600000", 1);
  ASSERT_NE(s, nullptr);
  s->float_shares = 200.f;
  extra_brief_record brief{};
  extra_stat_record stat{};
  const float buyBig = 500.f, sellBig = 100.f;
  std::memcpy(stat.data + 30, &buyBig, 4);
  std::memcpy(stat.data + 34, &sellBig, 4);
  ASSERT_EQ(1, g_StockTable->SetExtraRecords(1, s->position, &brief, &stat));
  g_GridShortPeriod = 5;
  g_GridLongPeriod = 20;
  g_StatsDirty = 1;
  EXPECT_EQ(1, RefreshHistoryStats());
  EXPECT_EQ(0, g_StatsDirty);
  const stock_stat_record* st = g_StockTable->GetStatRecord(1, s->position);
  ASSERT_NE(st, nullptr);
  EXPECT_FLOAT_EQ(2.f, st->values[0]);   // 当日DDX: (500 - 100) / 200
  EXPECT_FLOAT_EQ(2.f, st->values[5]);   // no stored days: the period DDX is today's
  // The same counts again: no history pass; other counts ask for one.
  RefreshHistoryStats();
  EXPECT_EQ(0, g_StatsDirty);
  g_GridLongPeriod = 30;
  g_StatsDirty = 0;
  RefreshHistoryStats();
  EXPECT_EQ(0, g_StatsDirty);   // it ran (and finished)
  g_L2PermSz = keptSz;
  g_L2PermSh = keptSh;
  g_GridShortPeriod = keptShort;
  g_GridLongPeriod = keptLong;
  g_StatsDirty = 1;
  SetMessageBoxBackend(nullptr);
}

}  // namespace
