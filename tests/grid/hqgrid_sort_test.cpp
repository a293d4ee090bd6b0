// The local sort of the quote grid: each column kind, ties, directions and
// missing values last.
#include <gtest/gtest.h>
#include <cstring>
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "tests/support/sample_market.h"

namespace {

class GridSort : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  CHqgridModel m;
  std::vector<std::int16_t> rows;
  void SetQuote(const char* code, int mk, float prev, float last, std::uint32_t vol) {
    security_record* s = g_StockTable->FindStock(code, mk);
    ASSERT_NE(s, nullptr);
    quote_record q{};
    q.prev_close = prev;
    q.last = last;
    q.volume = vol;
    q.amount = vol * 1000.f;
    g_StockTable->SetQuote(mk, s->position, &q);
    rows.push_back((std::int16_t)g_StockTable->FindIndex(code, mk));
  }
  void SetUp() override {
    SetQuote("000001", 0, 10, 11, 500);    // +10%
    SetQuote("000568", 0, 0, 0, 0);        // no previous close
    SetQuote("000839", 0, 5, 5.25f, 900);  // +5%
    SetQuote("600000", 1, 20, 21, 700);    // +5%
    SetQuote("600839", 1, 4, 3.8f, 100);   // -5%
    m.SetRows(rows.data(), (int)rows.size());
    m.m_Columns = {0, 1, 6, 14, 9, 10, 87};
  }
  std::vector<std::int16_t> SortBy(int index, int desc) {
    m.m_SortIndex = index;
    m.m_SortDesc = desc;
    m.SortLocal();
    return m.m_Rows;
  }
  std::int16_t N(const char* code, int mk) { return (std::int16_t)market.Number(code, mk); }
};

TEST_F(GridSort, ChangeBothWaysMissingLast) {
  auto d = SortBy(3, 1);
  EXPECT_EQ(d, (std::vector<std::int16_t>{N("000001", 0), N("600000", 1), N("000839", 0), N("600839", 1),
                                          N("000568", 0)}));
  auto a = SortBy(3, 0);
  // Ascending: equal values by stock number ascending; missing still last.
  EXPECT_EQ(a, (std::vector<std::int16_t>{N("600839", 1), N("000839", 0), N("600000", 1), N("000001", 0),
                                          N("000568", 0)}));
  // The unsorted positions follow the rows.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(m.m_Unsorted[m.m_UnsortedPos[i]], a[i]);
}

TEST_F(GridSort, HugeValuesStillEndWithMissing) {
  // 总金额 in yuan exceeds the marker; a stock without a price has none.
  auto d = SortBy(5, 1);
  EXPECT_EQ(d.front(), N("000839", 0));
  auto a = SortBy(5, 0);
  EXPECT_EQ(a.front(), N("000568", 0));   // amount 0 is a value, not missing
}

TEST_F(GridSort, NamesAsBytesAndUnsortedByNumber) {
  auto a = SortBy(1, 0);
  ASSERT_EQ(a.size(), 5u);
  for (std::size_t i = 1; i < a.size(); ++i) {
    const char* x = g_StockTable->GetStockName(a[i - 1]);
    const char* y = g_StockTable->GetStockName(a[i]);
    EXPECT_LE(std::strcmp(x, y), 0);
  }
  auto u = SortBy(0, 0);
  EXPECT_TRUE(std::is_sorted(u.begin(), u.end()));
  auto never = SortBy(6, 1);   // column 87 has no value: order by stock number
  EXPECT_TRUE(std::is_sorted(never.rbegin(), never.rend()));
}

TEST_F(GridSort, ConfiguredPageColumns) {
  std::string page = "#$#\n名&N&C&4|值&V&F&4\nb|2\na|3\nc|x\n";
  CHqgridModel p;
  p.m_ListType = 100;
  p.LoadServerPageText(page.data(), page.size());
  p.m_SortIndex = 1;
  p.m_SortDesc = 1;
  p.SortLocal();
  EXPECT_EQ(p.m_Rows, (std::vector<std::int16_t>{-2, -1, -3}));   // 3, 2, then atof("x") = 0
  p.m_SortIndex = 0;
  p.m_Columns = {142, 143};
  p.m_SortIndex = 1;
  p.m_Columns = {143, 142};
  p.SortLocal();
  EXPECT_EQ(p.m_Rows, (std::vector<std::int16_t>{-3, -1, -2}));   // text descending: c, b, a
}

TEST_F(GridSort, EmptyColumnSetDoesNothing) {
  m.m_Columns.clear();
  auto before = m.m_Rows;
  m.SortLocal();
  EXPECT_EQ(m.m_Rows, before);
}

}  // namespace
