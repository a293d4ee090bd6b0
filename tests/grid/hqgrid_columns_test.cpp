// Cell texts, values and colours of the quote grid's column catalogue over
// fixture quotes: 2-, 3- and 4-decimal securities, suspended stocks, new
// listings, indexes and the statistics columns.
#include <gtest/gtest.h>
#include <cstring>
#include "grid/hqgrid_model.h"
#include "common/state/look_settings.h"

namespace {

// Builds securities and quotes by hand, passes them through the grid model's static cell formatter
// and compares the text, raw text, sort value and colour that come back. No grid or stock table is
// needed, because everything a cell depends on is handed in or lies in the colour and day-count
// globals. Stock and Quote supply plain defaults that each test alters for its case, and Format
// wraps the call and gathers its results. The last test formats each cell twice, with and without
// a raw text, and expects the same outcome.
security_record Stock(const char* code, int market = 0) {
  security_record s{};
  std::strncpy(s.code, code, 8);
  std::memcpy(s.name, "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", 8);   // 平安银行
  s.market = (std::int8_t)market;
  s.category = 1;
  s.volume_unit = 100;
  s.float_shares = 10000;
  s.report_months = 6;
  // The finance array begins at F[52], so F[n] is finance[n - 52]: F[67] is index 15 and F[78] is
  // index 26.
  s.finance[0] = 20000;    // F[52] total shares
  s.finance[15] = 40000;   // F[67] net assets
  s.finance[26] = 3000;    // F[78] net profit
  return s;
}
// A last price of 0 stands for a security that hasn't traded: volume, amount, ask price and trade
// count become 0 too. Otherwise high and low just span the two prices, so 10.00 and 9.50 give a
// high of 10.00 and a low of 9.50.
quote_record Quote(float prev, float last) {
  quote_record q{};
  q.prev_close = prev;
  q.last = last;
  q.open = prev;
  q.high = last > prev ? last : prev;
  // Without the test for a positive price, a suspended security would get a low of 0 instead of
  // its previous close.
  q.low = last < prev && last > 0 ? last : prev;
  q.volume = last > 0 ? 123456 : 0;
  q.amount = last > 0 ? 1.5e8f : 0;
  q.bid_price[0] = last;
  // One cent above the bid, so an ordinary quote never looks like an auction with the same price
  // on both sides.
  q.ask_price[0] = last > 0 ? last + 0.01f : 0;
  q.bid_volume[0] = 300;
  q.ask_volume[0] = 100;
  q.outer_volume = 60000;
  q.trade_count = last > 0 ? 1000 : 0;
  return q;
}

struct Cell {
  std::string text, raw;
  float value;
  COLORREF colour;
  int halign;
};
// The style goes in with a marker colour and the decimals and comes back with the cell's own
// colour and alignment. A colour still equal to kCaller means the formatter left the choice to its
// caller.
Cell Format(int id, const security_record* s, const quote_record* q, int decimals = 2,
            const stock_stat_record* st = nullptr) {
  grid_cell_style style;
  style.colour = 0x123456;
  style.decimals = decimals;
  Cell c;
  CHqgridModel::FormatCell(id, s, q, nullptr, st, &style, &c.value, &c.text, &c.raw);
  c.colour = style.colour;
  c.halign = style.halign;
  return c;
}

class GridColumns : public ::testing::Test {
protected:
  void SetUp() override {
    // Each slot gets a value of its own, so a wrong colour shows which slot it came from: 0x105 is
    // slot 5, the one for rises.
    for (int k = 0; k < 11; ++k) g_ColorsExt[k] = 0x100 + k;
    g_Colors[9] = 0x999;
  }
};

constexpr COLORREF kRise = 0x105, kFall = 0x106, kCode = 0x108, kVolume = 0x109,
                   kAmount = 0x10A, kCaller = 0x123456;

TEST_F(GridColumns, CatalogueIsComplete) {
  for (int i = 0; i < kGridBuiltinColumns; ++i) ASSERT_NE(g_ColumnCaptions[i], nullptr) << i;
  EXPECT_STREQ(g_ColumnCaptions[0], "代码   ");
  // The table itself holds the percent sign doubled, while GridColumnCaption returns finished text
  // with a single one.
  EXPECT_STREQ(g_ColumnCaptions[141], "资金流入率%%");
  EXPECT_EQ(GridColumnCaption(14), "涨幅%");
  // The two numbers are the short and the long day count: column 113 takes the first, 122 the
  // second.
  EXPECT_EQ(GridColumnCaption(113, 10, 60), "10日DDX");
  EXPECT_EQ(GridColumnCaption(122, 10, 60), "60日净流入");
}

// The DDX/DDY and inflow captions carry the day counts of user.ini [DDESUP].
TEST_F(GridColumns, DdeCaptionsTakeTheUsersDayCounts) {
  const int shortDays = g_GridShortPeriod, longDays = g_GridLongPeriod;
  struct row {
    int id;
    const char* tenSixty;
    const char* fiveTwenty;
  };
  // Columns 113, 114, 121 and 124 follow the short count, 115, 116, 122 and 125 the long one.
  // Column 112 is for the current day and must not change with either.
  const row rows[] = {{113, "10日DDX", "5日DDX"},     {114, "10日DDY", "5日DDY"},       {115, "60日DDX", "20日DDX"},
                      {116, "60日DDY", "20日DDY"},     {121, "10日净流入", "5日净流入"}, {122, "60日净流入", "20日净流入"},
                      {124, "10日活跃%", "5日活跃%"}, {125, "60日活跃%", "20日活跃%"},  {112, "当日DDZ", "当日DDZ"}};
  for (const row& r : rows) {
    g_GridShortPeriod = 10;
    g_GridLongPeriod = 60;
    EXPECT_EQ(GridColumnCaption(r.id), r.tenSixty) << r.id;
    g_GridShortPeriod = 5;
    g_GridLongPeriod = 20;
    EXPECT_EQ(GridColumnCaption(r.id), r.fiveTwenty) << r.id;
  }
  g_GridShortPeriod = shortDays;
  g_GridLongPeriod = longDays;
}

TEST_F(GridColumns, TableOfCells) {
  security_record s = Stock("000001");
  quote_record up = Quote(10.00f, 10.50f), down = Quote(10.00f, 9.50f);
  // Some expected texts worked out: column 19 is 123456 - 60000 = 63456, column 18 is (300 - 100)
  // / (300 + 100) = 50 percent, and column 15 is the day's range over the previous close, (10.00 -
  // 9.50) / 10.00 = 5 percent. Column 81 is 3000 / 40000 = 7.5 percent and column 83 is 3000 /
  // 20000 = 0.150.
  struct Case {
    int id;
    const quote_record* q;
    int decimals;
    const char* text;
    COLORREF colour;
  } cases[] = {
      {0, &up, 2, "000001", kCode},
      {1, &up, 2, "平安银行", kCode},
      {2, &up, 2, "10.00", kCaller},
      {6, &up, 2, "10.50", kRise},
      {6, &down, 2, "9.50", kFall},
      {6, &up, 3, "10.500", kRise},
      {9, &up, 2, "12.3万", kVolume},
      {10, &up, 2, "1.50亿", kAmount},
      {12, &up, 2, "0.50", kRise},
      {14, &up, 2, "5.00", kRise},
      {14, &down, 2, "-5.00", kFall},
      {15, &down, 2, "5.00", 0x999},
      {18, &up, 2, "50.00", kRise},
      {19, &up, 2, "63456", kFall},
      {20, &up, 2, "60000", kRise},
      {23, &up, 2, "300", kVolume},
      {25, &up, 4, "10.5000", kRise},
      {81, &up, 2, "7.50㈡", kCaller},
      {83, &up, 2, "0.150㈡", kCaller},
      {84, &up, 2, "0.00", kCaller},
      {87, &up, 2, "--- ", kCaller},
  };
  for (const Case& c : cases) {
    Cell cell = Format(c.id, &s, c.q, c.decimals);
    EXPECT_EQ(cell.text, c.text) << "id " << c.id;
    EXPECT_EQ(cell.colour, c.colour) << "id " << c.id;
  }
}

TEST_F(GridColumns, MissingSecurityAndConfiguredIds) {
  quote_record q = Quote(10, 10.5f);
  security_record s = Stock("000001");
  // An id beyond the catalogue and a missing security end alike: a dash text, an empty raw text
  // and a value of 0.
  for (Cell c : {Format(142, &s, &q), Format(5, nullptr, &q)}) {
    EXPECT_EQ(c.text, "--- ");
    EXPECT_EQ(c.raw, "");
    EXPECT_EQ(c.value, 0);
  }
}

TEST_F(GridColumns, IndexShowsNoFinancialBlock) {
  // Differs from the share fixture in its code alone; the category is the same 1, so the code is
  // what makes it an index here.
  security_record idx = Stock("399001");
  quote_record q = Quote(9000, 9100);
  for (int id : {50, 52, 67, 80}) {
    Cell c = Format(id, &idx, &q);
    EXPECT_EQ(c.text, "--- ") << id;
    // Here the raw text carries the dashes as well, unlike the cell without a security, whose raw
    // text is empty.
    EXPECT_EQ(c.raw, "--- ") << id;
  }
  EXPECT_EQ(Format(7, &idx, &q).text, "--- ");   // 买入价 is not shown for an index
  EXPECT_EQ(Format(6, &idx, &q).text, "9100.00");
}

TEST_F(GridColumns, SuspendedStockAndSingleAuctionPrice) {
  security_record s = Stock("600000", 1);
  quote_record susp = Quote(8.00f, 0);
  Cell last = Format(6, &s, &susp);
  EXPECT_EQ(last.text, "0.00");
  // A last price of 0 is not taken for a fall, although it lies below the previous close.
  EXPECT_EQ(last.colour, kCaller);
  EXPECT_EQ(Format(3, &s, &susp).text, "8.00");
  EXPECT_EQ(Format(12, &s, &susp).text, "--- ");
  EXPECT_EQ(Format(14, &s, &susp).text, "--- ");
  // Before the first trade: one matched auction price on both sides.
  quote_record auction = susp;
  // The last price stays 0, so the change has to come from the matched price: 8.40 - 8.00 = 0.40,
  // and 0.40 / 8.00 = 5 percent.
  auction.bid_price[0] = 8.40f;
  auction.ask_price[0] = 8.40f;
  EXPECT_EQ(Format(12, &s, &auction).text, "0.40");
  EXPECT_EQ(Format(14, &s, &auction).text, "5.00");
}

TEST_F(GridColumns, NewListingWithoutPreviousClose) {
  security_record s = Stock("301999");
  quote_record q = Quote(0, 25.3f);
  // The percentage would divide by a previous close of 0, so the cell shows dashes, while the last
  // price is still shown.
  EXPECT_EQ(Format(14, &s, &q).text, "--- ");
  EXPECT_EQ(Format(6, &s, &q).text, "25.30");
}

TEST_F(GridColumns, EdgeRowsOfTheCatalogue) {
  security_record s = Stock("000001");
  quote_record q = Quote(10, 10.5f);
  q.last_volume = 5000;
  EXPECT_EQ(Format(11, &s, &q).value, 0);   // 现量 keeps no value
  security_record nobook = s;
  nobook.finance[15] = 0;    // F[67]
  nobook.finance[28] = 0;    // F[80]
  // With both figures at 0 the column still shows a number, not the dashes of a missing value.
  EXPECT_EQ(Format(70, &nobook, &q).text, "0.00");
  // 每股收益 is net profit over total shares, whatever F[58] (the base
  // table's employee shares, column 职工股) holds; in the sort as well.
  for (float employees : {0.f, 236.66f, -1.f}) {
    security_record eps = s;
    eps.finance[6] = employees;   // F[58]
    EXPECT_EQ(Format(83, &eps, &q).text, "0.150㈡") << employees;
    EXPECT_NEAR(Format(83, &eps, &q).value, 0.15f, 1e-6) << employees;
  }
  security_record five = s;
  five.report_months = 5;
  // The quarter sign seen with report_months at 6 is left out at 5; the figure itself stays the
  // same.
  EXPECT_EQ(Format(81, &five, &q).text, "7.50");
  // These columns read the statistics record, so without one they show dashes; column 110 then
  // takes values[0].
  for (int id : {110, 117, 129, 139, 141}) EXPECT_EQ(Format(id, &s, &q).text, "--- ") << id;
  stock_stat_record st{};
  st.values[0] = 1.25f;
  EXPECT_EQ(Format(110, &s, &q, 2, &st).text, "1.25");
  EXPECT_EQ(Format(110, &s, &q, 2, &st).colour, kRise);
}

TEST_F(GridColumns, CodeTable) {
  CHqgridModel m;
  char cap[64];
  int id = 0;
  m.LookupColumnCode("$ZQDM", cap, &id);
  EXPECT_EQ(id, 0);
  m.LookupColumnCode("$ZAF", cap, &id);
  EXPECT_EQ(id, 14);
  m.LookupColumnCode("$zaf", cap, &id);   // case matters
  // An unknown code gives -1, and the caption buffer receives the code itself, so the caller still
  // has something to show.
  EXPECT_EQ(id, -1);
  EXPECT_STREQ(cap, "$zaf");
}

}  // namespace

namespace {

TEST_F(GridColumns, WithoutARawTextTheCellIsTheSame) {
  // A repaint asks for no raw text: every other result of every column is
  // the one it gets with it, over stocks, an index, a suspended stock, a new
  // listing and statistics.
  security_record stock = Stock("000001"), sh = Stock("600000", 1), idx = Stock("399001"), fresh = Stock("301999");
  const quote_record up = Quote(10.00f, 10.50f), down = Quote(10.00f, 9.50f), susp = Quote(8.00f, 0),
                     big = Quote(9000, 9100), listing = Quote(0, 25.3f);
  quote_record heavy = up;
  heavy.volume = 987654321;
  heavy.last_volume = 120000;
  heavy.amount = 3.5e12f;
  stock_stat_record st{};
  // Covers both signs: the values run from 1.25 - 3 = -1.75 up to 10 - 3 = 7.
  for (int k = 0; k < 8; ++k) st.values[k] = 1.25f * (float)(k + 1) - 3;
  const struct {
    const security_record* s;
    const quote_record* q;
    const stock_stat_record* st;
  } rows[] = {{&stock, &up, nullptr}, {&stock, &down, &st}, {&sh, &susp, nullptr},
              {&idx, &big, nullptr},  {&fresh, &listing, &st}, {&sh, &heavy, &st}};
  int compared = 0;
  for (const auto& r : rows) {
    for (int decimals : {2, 3}) {
      // Goes one id below and one past the catalogue, so the ways out for unknown ids are compared
      // too.
      for (int id = -1; id <= kGridBuiltinColumns; ++id) {
        grid_cell_style a, b;
        a.colour = b.colour = 0x123456;
        a.decimals = b.decimals = decimals;
        // The two sides start out different on purpose: a value or text that the formatter leaves
        // unwritten then shows up as a mismatch.
        float va = -1, vb = -2;
        std::string ta = "x", tb = "y", raw = "z";
        CHqgridModel::FormatCell(id, r.s, r.q, nullptr, r.st, &a, &va, &ta, &raw);
        CHqgridModel::FormatCell(id, r.s, r.q, nullptr, r.st, &b, &vb, &tb, nullptr);
        EXPECT_EQ(ta, tb) << "id " << id;
        EXPECT_EQ(va, vb) << "id " << id;
        EXPECT_EQ(a.colour, b.colour) << "id " << id;
        EXPECT_EQ(a.halign, b.halign) << "id " << id;
        EXPECT_EQ(a.valign, b.valign) << "id " << id;
        EXPECT_EQ(a.decimals, b.decimals) << "id " << id;
        ++compared;
      }
    }
  }
  // Guards against loops that compare next to nothing: 6 rows at 2 decimal settings give 12
  // rounds, so at least 84 ids are needed to pass 1000.
  EXPECT_GT(compared, 1000);
}

}  // namespace
