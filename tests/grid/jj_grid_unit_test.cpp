// The fund grid over a fixture market: the lists by fund type, the held
// stocks' totals (unknown codes left out, no share of a company without its
// total shares), the chief stock, sorting with no-value rows last, Tab
// through the kinds, and the holdings dialog's lines and pie.
#include "grid/jj_grid_unit.h"

#include <gtest/gtest.h>

#include <numeric>

#include "common/draw_kit.h"
#include "data/fund_holdings.h"
#include "data/stock_table.h"
#include "formula/history_report_calc.h"
#include "grid/jj_hold_dlg.h"
#include "platform/core/win_types.h"
#include "platform/gui/dc.h"
#include "tests/support/sample_market.h"

namespace {

using kvtest::SampleMarket;

// Builds one fund with a fixed date and net value. The type is the character the lists select by:
// '0' open-end, '1' closed-end, '2' money-market. totalNet is what the tests vary, since it drives
// the sort on column 7 and the percentages of the holdings dialog.
fund_base Fund(const char* code, const char* name, char type, float totalNet) {
  fund_base f;
  f.code = code;
  f.name = name;
  f.type = type;
  f.date = 20240105;
  f.net = 1.1f;
  f.totalNet = totalNet;
  f.prevTotalNet = totalNet / 2;
  return f;
}

// Builds one fund's holdings record. Each holding's previous shares are half its present ones, so
// a stock's quarter change always comes out as half its held total. count doubles as the write
// index, so the list passed in must fit the record's items array.
fund_hold Hold(const char* fund, std::vector<std::pair<const char*, float>> items) {
  fund_hold h;
  h.code = fund;
  for (const auto& [code, shares] : items) {
    fund_holding& x = h.items[h.count++];
    x.code = code;
    x.shares = shares;
    x.prevShares = shares / 2;
  }
  return h;
}

// The fund tables are globals, refilled for each test, while prices and total shares come from the
// fixture market. The market is declared before the grid, so it is still there when the grid is
// destroyed.
class JjGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two open-end funds, one closed-end and one money-market. Only the first two have holdings
    // records, which leaves the others for the "no holdings record" case. 999990 is deliberately
    // first in its record: the chief stock search starts from it.
    SetFunds({Fund("160105", "OpenA", '0', 1e8f), Fund("161005", "OpenB", '0', 2e8f), Fund("510050", "Closed", '1', 1e8f),
              Fund("482002", "Money", '2', 5e8f)},
             {Hold("160105", {{"999990", 1e6f}, {"000001", 1e6f}, {"600000", 2e6f}}),
              Hold("161005", {{"000001", 3e6f}})});
    // 平安银行 10,000 万 total shares and a rising quote; 浦发银行 without total shares.
    Quote("000001", 0, 10.f, 11.f);
    // A flat quote, so this stock's gain is 0 and it can never overtake another chief stock.
    Quote("600000", 1, 8.f, 8.f);
    // finance[0] counts in units of 10,000 shares: 10000 here means 1e8 shares, so the 4e6 shares
    // held by both funds are 4 percent of the company.
    g_StockTable->GetStockByIndex(market.Number("000001", 0))->finance[0] = 10000.f;
    g_StockTable->GetStockByIndex(market.Number("600000", 1))->finance[0] = 0.f;
    grid = std::make_unique<CJjGridUnit>(&info);
  }
  void TearDown() override { FreeFundHoldings(); }
  // Writes the records as the packed bytes the fund files hold, so the grid reads them through its
  // usual path. The tables are freed first because the records are appended to them.
  static void SetFunds(const std::vector<fund_base>& funds, const std::vector<fund_hold>& holds) {
    FreeFundHoldings();
    for (const fund_base& f : funds) {
      const std::string b = PackFundBase(f);
      g_Funds.insert(g_Funds.end(), b.begin(), b.end());
    }
    for (const fund_hold& h : holds) {
      const std::string b = PackFundHold(h);
      g_FundHoldings.insert(g_FundHoldings.end(), b.begin(), b.end());
    }
    // The counts are kept apart from the bytes and must match the number of records packed above.
    g_FundCount = (int)funds.size();
    g_FundHoldingCount = (int)holds.size();
  }
  // Replaces the whole quote of a security. Fields other than the previous close and the last
  // price become 0.
  void Quote(const char* code, int mk, float prevClose, float last) {
    const security_record* s = g_StockTable->GetStockByIndex(market.Number(code, mk));
    quote_record q{};
    q.prev_close = prevClose;
    q.last = last;
    g_StockTable->SetQuote(s->market, s->position, &q);
  }
  // Finds a stock in the held-stock totals, or gives null when it was left out. The pointer leads
  // into the grid's own list, so fetch it again after SetKind has rebuilt that list.
  const fund_stock_total* Total(const char* code) const {
    for (const fund_stock_total& t : grid->Totals())
      if (t.code == code) return &t;
    return nullptr;
  }
  SampleMarket market;
  unit_create_info info;
  std::unique_ptr<CJjGridUnit> grid;
};

TEST_F(JjGridTest, EachKindListsItsFundsAndTabCyclesThroughTheKinds) {
  grid->SetKind(0);
  EXPECT_EQ(2, grid->rowCount);
  EXPECT_EQ("OpenA", grid->CellText(0, 1));
  const int expected[] = {1, 1, 2};   // closed-end, money-market, held stocks (000001 and 600000)
  for (int k = 1; k <= 3; ++k) {
    grid->ProcessMsg(WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(k, grid->Kind());
    EXPECT_EQ(expected[k - 1], grid->rowCount) << "kind " << k;
  }
  // The fourth Tab wraps from kind 3 back to 0.
  grid->ProcessMsg(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(0, grid->Kind());
  grid->SetKind(7);
  EXPECT_EQ(0, grid->Kind()) << "a kind above 3 is the open-end list";
  // Kind 1 is set first so that keeping the kind can be told from falling back to 0.
  grid->SetKind(1);
  grid->SetKind(-1);
  EXPECT_EQ(1, grid->Kind()) << "-1 keeps the kind";
}

// The totals gather each stock over all the holdings records: 000001 is held by both funds, 600000
// by one, and 999990 is dropped because the market does not know it.
TEST_F(JjGridTest, HeldStockTotalsLeaveOutUnknownCodesAndHaveNoShareWithoutTotalShares) {
  grid->SetKind(3);
  ASSERT_EQ(2u, grid->Totals().size()) << "999990 is no security";
  const fund_stock_total* pa = Total("000001");
  ASSERT_TRUE(pa);
  EXPECT_EQ(2, pa->fundCount);
  // 1e6 from 160105 and 3e6 from 161005.
  EXPECT_FLOAT_EQ(4e6f, pa->totalShares);
  // The previous shares were 0.5e6 and 1.5e6, so the change is 4e6 - 2e6.
  EXPECT_FLOAT_EQ(2e6f, pa->quarterChange);
  // 4e6 x 100 / 1e8 gives 4, a percentage and not a fraction.
  EXPECT_NEAR(4e6 * 100.0 / (10000.0 * 10000.0), pa->companyShare, 1e-6);
  EXPECT_FLOAT_EQ(11.f * 4e6f, pa->marketValue);
  const fund_stock_total* pf = Total("600000");
  ASSERT_TRUE(pf);
  EXPECT_EQ(kReportNoValue, pf->companyShare) << "total shares of 0: no value, not a division by zero";
  // The figure changes after the totals were built, so kind 3 is set again to have them worked out
  // from the new one.
  g_StockTable->GetStockByIndex(market.Number("600000", 1))->finance[0] = -5.f;
  grid->SetKind(3);
  EXPECT_EQ(kReportNoValue, Total("600000")->companyShare) << "negative total shares: no value";
  // Sorted by the share, the row without one comes last either way.
  for (int pass = 0; pass < 2; ++pass) {
    // Sorting by the same column again turns the direction round, so the two passes cover
    // descending and ascending.
    grid->SortByColumn(5);
    EXPECT_EQ("600000", grid->CellText(grid->rowCount - 1, 0));
    EXPECT_EQ("--- ", grid->CellText(grid->rowCount - 1, 5));
  }
  // The name column has no sort value: the list keeps its order.
  grid->SortByColumn(1);
  EXPECT_EQ("000001", grid->CellText(0, 0));
  EXPECT_EQ("600000", grid->CellText(1, 0));
}

// The first holding starts as chief with a gain of 0, and a later one replaces it only with a
// strictly greater gain. The gain is the price change since the previous close times the shares
// held.
TEST_F(JjGridTest, AnUnknownFirstHoldingStaysChiefUntilAnotherGainsMore) {
  grid->SetKind(0);
  // The reference points into the grid's fund list, so it is used only before the next SetKind.
  const fund_base& a = grid->Funds()[0];
  fund_chief_stock c = grid->GetChiefStock(a);
  EXPECT_EQ("000001", c.code) << "000001 gains (11 - 10) x 1e6";
  EXPECT_FLOAT_EQ(1e6f, c.gain);
  // 000001 now gains (9 - 10) x 1e6, which is below 0, and 600000 gains exactly 0. Neither beats
  // the starting 0, so the unknown code stays.
  Quote("000001", 0, 10.f, 9.f);   // now it loses; 浦发银行 is flat
  c = grid->GetChiefStock(a);
  EXPECT_EQ("999990", c.code) << "no later holding gains more than 0";
  EXPECT_FLOAT_EQ(0.f, c.gain);
  // Funds() holds the funds of all kinds in file order: entry 3 is the money-market fund, although
  // kind 0 lists only two rows.
  EXPECT_EQ("", grid->GetChiefStock(grid->Funds()[3]).code) << "no holdings record";
  grid->SetKind(2);
  EXPECT_EQ("", grid->CellText(0, 10).substr(0, 0));
}

TEST_F(JjGridTest, SortingByACaptionDescendsThenReversesAndCodeRestoresFileOrder) {
  grid->SetKind(0);
  // The first sort on a column descends, so the fund of 2e8 comes before the one of 1e8.
  grid->SortByColumn(7);   // 净值总额(万)
  EXPECT_TRUE(grid->Descending());
  EXPECT_EQ("OpenB", grid->CellText(0, 1));
  grid->SortByColumn(7);
  EXPECT_FALSE(grid->Descending());
  EXPECT_EQ("OpenA", grid->CellText(0, 1));
  // A new column starts descending again, whatever direction the last one had, which puts OpenB
  // before OpenA as text.
  grid->SortByColumn(1);   // text column
  EXPECT_EQ("OpenB", grid->CellText(0, 1));
  // Column 0 is not sorted by its text but puts the rows back in the order of the fund file.
  grid->SortByColumn(0);
  EXPECT_EQ(0, grid->SortColumn());
  EXPECT_EQ("OpenA", grid->CellText(0, 1));
}

// The commands are checked by what they pass on: the mode (0 for a fund's holdings, 3 for a
// stock's holders), the code, the net value and the caption.
TEST_F(JjGridTest, TheDialogCommandsReachTheHoldingsOfTheCurrentRow) {
  std::vector<std::string> seen;
  // Each call leaves one line of text to compare. The net value is cut to a whole number, so 1e8
  // reads 100000000.
  grid->holdingsHook = [&](int mode, const std::string& code, float net, const std::string& caption) {
    seen.push_back(std::to_string(mode) + " " + code + " " + std::to_string((int)net) + " " + caption);
  };
  grid->SetKind(0);
  grid->OnCommand(CJjGridUnit::kCmdTopTen);
  grid->OnCommand(CJjGridUnit::kCmdHolders);   // not a held-stock row: nothing
  grid->SetKind(3);
  grid->OnCommand(CJjGridUnit::kCmdHolders);
  // Three commands were sent but only two may arrive. The check also guards the indexing below.
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("0 160105 100000000 OpenA主要持有下列股票", seen[0]);
  // A stock has no net value of its own, so 0 is passed in its place.
  EXPECT_EQ("3 000001 0 000001主要被下列基金所持有", seen[1]);
  EXPECT_EQ(2u, grid->MenuItems().size());
  grid->SetKind(1);
  EXPECT_EQ(3u, grid->MenuItems().size()) << "closed-end funds can be opened";
}

// FundHoldLines builds the dialog's rows from the fund tables and FundHoldPie turns those rows
// into slices. Mode 0 lists what one fund holds, mode 3 lists the funds that hold one stock.
TEST_F(JjGridTest, TheHoldingsDialogListsAndSlicesTheHoldings) {
  std::vector<fund_base> funds;
  std::vector<fund_hold> holds;
  ReadFundTables(&funds, &holds);
  const auto lines = FundHoldLines(0, "160105", 1e8f, funds, holds);
  // Unlike the held-stock totals, the dialog keeps the holding with the unknown code, so all three
  // rows are there.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("", lines[0].name) << "an unknown code keeps an empty name";
  // 11 x 1e6 is 1.1e7, which is 11 percent of the fund's net value of 1e8.
  EXPECT_NEAR(11.f * 1e6f * 100.f / 1e8f, lines[1].percent, 1e-3);
  const auto pie = FundHoldPie(0, lines);
  ASSERT_FALSE(pie.empty());
  // The known holdings come to only 11 and 16 percent of the net value, and the last slice is the
  // one for the others.
  EXPECT_EQ(0, pie.back().label.rfind("其他", 0));
  // The slices are whole degrees, and rounding must neither leave a gap nor overrun the circle.
  EXPECT_EQ(360, std::accumulate(pie.begin(), pie.end(), 0, [](int a, const jj_pie_part& p) { return a + p.degrees; }));
  // With a net value of 0 no percentage can be formed, so the rows carry no value and there is
  // nothing to slice.
  const auto noNet = FundHoldLines(0, "160105", 0.f, funds, holds);
  EXPECT_EQ(kReportNoValue, noNet[1].percent);
  EXPECT_TRUE(FundHoldPie(0, noNet).empty());
  const auto holders = FundHoldLines(3, "000001", 0.f, funds, holds);
  ASSERT_EQ(2u, holders.size());
  EXPECT_EQ("161005", holders[1].code);
  EXPECT_EQ("OpenB", holders[1].name);
  const auto pie3 = FundHoldPie(3, holders);
  // In mode 3 the slices are shares of the total held by the funds listed, so they fill the circle
  // without a slice for the others.
  ASSERT_EQ(2u, pie3.size());
  EXPECT_EQ(90, pie3[0].degrees);   // 1e6 of 4e6 shares
  EXPECT_EQ(270, pie3[1].degrees);
}

// Painted into a memory context: the row numbers take their column unless
// the user turned that column off.
TEST_F(JjGridTest, TheRowNumberColumnFollowsTheSetting) {
  // The setting is stored before the paint and the column position is read after it, so the
  // position reflects that paint.
  auto paintedCodeX = [&](int noNumbers) {
    g_JjNoRowNumbers = noNumbers;
    grid->SetRect(RECT{0, 0, 800, 400}, 0);
    grid->SetKind(0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, 800, 400);
    CBitmap* old = dc.SelectObject(&bmp);
    {
      // The scope makes this context the target of WM_PAINT while it lasts. It closes before the
      // old bitmap is selected back.
      CUnitPaintScope scope(&dc);
      grid->ProcessMsg(WM_PAINT, 0, 0);
    }
    dc.SelectObject(old);
    int w = 0;
    return grid->GetColumnX(0, &w);
  };
  EXPECT_GT(paintedCodeX(0), 3);
  EXPECT_EQ(0, paintedCodeX(1));
  // The setting is global and would otherwise carry over into later tests.
  g_JjNoRowNumbers = 0;
}

// The columns: (int)(character width x factor x 0.5) wide, the character
// being the width of one full-width character of the grid's font; and the
// cells right-aligned but for the fund code and column 10 (held stocks: code
// and name).
TEST_F(JjGridTest, ColumnWidthsAndAlignmentsFollowTheMetrics) {
  grid->SetRect(RECT{0, 0, 3000, 400}, 0);
  grid->SetKind(0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, 3000, 400);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    grid->ProcessMsg(WM_PAINT, 0, 0);
  }
  // The character is measured in the font the grid itself uses, or the widths below would not
  // match.
  CFont* oldFont = g_DrawKit.SelectFont(&dc, 0);
  const int ch = (int)dc.GetTextExtent("试").cx;
  g_DrawKit.RestoreFont(&dc, oldFont);
  dc.SelectObject(old);
  EXPECT_EQ(grid->CharWidth(), ch);
  const int factors[4] = {7, 17, 9, 7};   // 代码, 基金名称, 更新日期, 净值 of the open-end funds
  for (int c = 0; c < 4; ++c) {
    int w = 0;
    grid->GetColumnX(c, &w);
    // The cast cuts the fraction off: a character 15 wide with factor 7 gives 52.5, hence 52.
    EXPECT_EQ(w, (int)(ch * factors[c] * 0.5)) << c;
  }
  // Column 0 is left-aligned in all four kinds. Column 10 is the second such column for kinds 0 to
  // 2, column 1 for kind 3.
  const struct {
    int kind, column;
    bool left;
  } cases[] = {{0, 0, true}, {0, 1, false}, {0, 10, true}, {0, 13, false}, {1, 10, true},
               {2, 1, false}, {2, 10, true}, {2, 9, false}, {3, 0, true}, {3, 1, true}, {3, 2, false}};
  for (const auto& c : cases) EXPECT_EQ(CJjGridUnit::CellLeftAligned(c.kind, c.column), c.left) << c.kind << "/" << c.column;
}

// Fund files are outside input: any bytes (counts past ten holdings, texts
// without their zero, odd floats) list, sort and paint without harm, and a
// count larger than the table holds reads only the whole records there.
TEST_F(JjGridTest, AnyBytesInTheFundFilesAreReadSafely) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] { return (std::uint8_t)((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int round = 0; round < 4; ++round) {
    FreeFundHoldings();
    g_Funds.resize(kFundBaseSize * 40);
    g_FundHoldings.resize(kFundHoldSize * 40);
    for (auto& b : g_Funds) b = next();
    for (auto& b : g_FundHoldings) b = next();
    // Byte 24 gets the type characters '0', '1' and '2' in turn, so that the first three kinds
    // each have rows among the random records: 14, 13 and 13 of the 40.
    for (std::size_t i = 0; i < 40; ++i) g_Funds[i * kFundBaseSize + 24] = (std::uint8_t)('0' + i % 3);
    g_FundCount = 1000;          // more than the table holds
    g_FundHoldingCount = 1000;
    grid->SetRect(RECT{0, 0, 800, 400}, 0);
    for (int kind = 0; kind < 4; ++kind) {
      grid->SetKind(kind);
      EXPECT_LE(grid->rowCount, 40);
      for (int c = 0; c < grid->ColumnCount(); ++c) {
        grid->SortByColumn(c);
        // No text is expected here. The cell only has to be produced without a fault.
        for (int r = 0; r < grid->rowCount; ++r) (void)grid->CellText(r, c);
      }
      CDC dc;
      dc.CreateCompatibleDC(nullptr);
      CBitmap bmp;
      bmp.CreateCompatibleBitmap(nullptr, 800, 400);
      CBitmap* old = dc.SelectObject(&bmp);
      {
        CUnitPaintScope scope(&dc);
        grid->ProcessMsg(WM_PAINT, 0, 0);
      }
      dc.SelectObject(old);
    }
    std::vector<fund_base> funds;
    std::vector<fund_hold> holds;
    ReadFundTables(&funds, &holds);
    EXPECT_EQ(40u, funds.size());
    // A random count byte can be as high as 255, so the reader has to cut it to the number of
    // holdings a record can store.
    for (const fund_hold& h : holds) EXPECT_LE(h.count, kFundHoldMost);
    if (!funds.empty()) (void)FundHoldPie(0, FundHoldLines(0, funds[0].code, funds[0].totalNet, funds, holds));
  }
}

}  // namespace
