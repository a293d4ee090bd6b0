// The quote refresh dialog's chunks: home securities only, no repeats, no
// numbers outside the table, the whole market for an empty list.
#include "shell/refresh_hq_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/globals.h"
#include "data/stock_table.h"
#include "tests/data/stock_table_fixture.h"

namespace {

// The table holds 120 securities of market 0 and one of market 1, so the whole market in chunks of
// 50 gives 50, 50 and 21. In the second row only 1, 2 and 3 remain after the repeats and foreign
// numbers are dropped, which makes chunks of 2 and 1. A list whose numbers are all dropped gives
// no chunk and is not taken for the empty list that means the whole market. A chunk size of 0
// gives none either.
TEST(RefreshHqDlgTest, ChunksOfTheList) {
  kvtest::MarketCacheDir dir;
  std::vector<security_record> sz;
  for (int i = 0; i < 120; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 1 + i);
    sz.push_back(kvtest::MakeSecurity(0, code, "S", 10.f));
  }
  dir.WriteTnf(0, sz);
  dir.WriteTnf(1, {kvtest::MakeSecurity(1, "600000", "P", 8.f)});
  auto table = std::make_unique<CStockTable>();
  g_StockTable = table.get();
  ASSERT_EQ(1, table->Load(0));
  struct row {
    const char* name;
    std::vector<int> list;
    int chunk;
    std::vector<size_t> sizes;
  } rows[] = {
      {"whole market", {}, 50, {50, 50, 21}},
      {"repeats and strangers", {1, 1, 2, -5, 5000, 10001, 3}, 2, {2, 1}},
      {"nothing", {-1, 9999}, 50, {}},
      {"no chunk size", {1, 2}, 0, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto chunks = RefreshChunks(r.list, r.chunk);
    ASSERT_EQ(chunks.size(), r.sizes.size());
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].size(), r.sizes[i]);
  }
  // The table belongs to this test, so the global must let go of it; without a table there are no
  // chunks.
  g_StockTable = nullptr;
  EXPECT_TRUE(RefreshChunks({1, 2}, 50).empty());
}

}  // namespace
