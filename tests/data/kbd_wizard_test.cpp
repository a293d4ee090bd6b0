// The keyboard spirit's candidates as a table: codes with their completions,
// initials (with the sound pairs and the *ST rule), names, commands and the
// frequently used indicators, pages, lists, sectors, extended-market
// securities, and the limit of the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_objects.h"
#include "data/block.h"
#include "data/fund_holdings.h"
#include "data/grid_tabs.h"
#include "data/kbd_commands.h"
#include "data/kbd_wizard.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "tests/support/sample_market.h"

namespace {

class KbdWizard : public ::testing::Test {
protected:
  void TearDown() override {
    g_KbdOftenUseIndicators = 22;
    g_KbdOnlyHk = 0;
    g_UserBlockCount = 0;
    g_Shortcuts.clear();
    g_PadPages.clear();
  }
  std::vector<int> Match(const char* pattern, int full, int max = 6000) {
    std::vector<std::int32_t> out((std::size_t)max + 4, -7);
    const int n = MatchWizardInput(Utf8ToGbk(pattern).c_str(), full, max, out.data());
    EXPECT_LE(n, max);
    EXPECT_EQ(out[(std::size_t)max], -7);   // nothing written past the limit
    return std::vector<int>(out.begin(), out.begin() + n);
  }
  int S(const char* code, int market) const { return market_.Number(code, market); }
  int Cmd(const char* key) const { return kKbdCommand + FindKbdCommand(key); }
  static bool Has(const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }
  kvtest::SampleMarket market_{20, true};
};

TEST_F(KbdWizard, SecuritiesOfBothExchanges) {
  struct Case {
    const char* pattern;
    std::vector<std::pair<const char*, int>> first;   // the leading candidates in order
  };
  const Case cases[] = {
      {"839", {{"600839", 1}, {"000839", 0}, {"002839", 0}}},   // the 600 completion first
      {"0001", {{"000001", 0}}},                                // the 00 completion first
      {"PFYH", {{"600000", 1}}},
      {"LZLJ", {{"000568", 0}}},                                // second-level initials
      {"XKCL", {{"600255", 1}}},
      {"SZZH", {{"600839", 1}}},                                // typed Z finds C: 四川长虹 SCCH
      {"CXGA", {{"000839", 0}}},                                // typed C finds Z: 中信国安 ZXGA
      {"ST", {{"000917", 0}}},                                  // *ST电广 by the asterisk rule
      {"GSYH", {{"601398", 1}}},
      {"四川", {{"600839", 1}}},                                 // by name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::vector<int> got = Match(c.pattern, 0);
    ASSERT_GE(got.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(got[i], S(c.first[i].first, c.first[i].second)) << i;
  }
  // Every code containing 839, once each, and nothing else among the home rows.
  const std::vector<int> v = Match("839", 0);
  EXPECT_EQ(v.size(), 3u);
  // One digit: codes that begin with it.
  const std::vector<int> six = Match("6", 0);
  for (int n : six) EXPECT_EQ(market_.Table()->GetStockByIndex(n)->code[0], '6');
  EXPECT_TRUE(Has(six, S("600000", 1)));
  EXPECT_FALSE(Has(six, S("000001", 0)));
  EXPECT_TRUE(Match("", 1).empty());
  EXPECT_TRUE(Match("QQQQ", 0).empty());
}

TEST_F(KbdWizard, CommandsPagesListsAndSectors) {
  const std::vector<int> one = Match("1", 1);
  EXPECT_TRUE(Has(one, Cmd("1")));                    // 上证Ａ股
  EXPECT_TRUE(Has(one, Cmd("10")));
  EXPECT_FALSE(Has(Match("1", 0), Cmd("1")));          // commands need the full search
  EXPECT_EQ(Match("FST", 1).front(), Cmd("FST"));
  EXPECT_EQ(Match("K", 1).front(), kKbdChartStyle + 0);
  EXPECT_TRUE(Has(Match("MTOW", 1), kKbdChartStyle + 5));
  EXPECT_TRUE(Has(Match("ZXG", 1), kKbdFavourites));
  EXPECT_TRUE(Has(Match("TJG", 1), kKbdConditionStocks));
  EXPECT_TRUE(Has(Match("EQU", 1), kKbdSpecialChart + 0));
  EXPECT_TRUE(Has(Match("EQU", 1), kKbdSpecialChart + 1));
  // The frequently used indicators follow the user's count.
  g_KbdOftenUseIndicators = 0;
  EXPECT_FALSE(Has(Match(".301", 1), Cmd(".301")));
  g_KbdOftenUseIndicators = 1;
  EXPECT_TRUE(Has(Match(".301", 1), Cmd(".301")));
  g_KbdOftenUseIndicators = 21;
  EXPECT_FALSE(Has(Match(".322", 1), Cmd(".322")));
  g_KbdOftenUseIndicators = 22;
  EXPECT_TRUE(Has(Match(".322", 1), Cmd(".322")));
  // User sectors by "5n" and short name; a custom page by its key.
  g_UserBlockCount = 2;
  std::memset(g_UserBlocks, 0, 2 * sizeof(user_block_entry));
  std::strcpy(g_UserBlocks[0].short_name, "KJ");
  std::strcpy(g_UserBlocks[1].short_name, "YH");
  const std::vector<int> five = Match("5", 1);
  EXPECT_TRUE(Has(five, kKbdSector + 0));
  EXPECT_TRUE(Has(five, kKbdSector + 1));
  EXPECT_TRUE(Has(Match("YH", 1), kKbdSector + 1));
  pad_page page;
  std::strcpy(page.entry.key, ".042");
  g_PadPages.push_back(page);
  EXPECT_TRUE(Has(Match(".04", 1), kKbdPadPage + 0));
  // A shortcut text comes first of all.
  shortcut_value sv;
  sv.market = 1;
  std::strcpy(sv.code, "600839");
  g_Shortcuts["PFYH"] = sv;
  const std::vector<int> sc = Match("PFYH", 0);
  ASSERT_GE(sc.size(), 2u);
  EXPECT_EQ(sc[0], S("600839", 1));
  EXPECT_EQ(sc[1], S("600000", 1));
}

TEST_F(KbdWizard, ExtendedMarketSecurities) {
  // By code (two characters at least; five when the text begins with a digit).
  const int tx = kKbdDsStock + (market_.Table()->FindIndex("00700", 31) - 10000);
  EXPECT_TRUE(Has(Match("HS", 0), kKbdDsStock + (market_.Table()->FindIndex("HSI", 31) - 10000)));
  EXPECT_FALSE(Has(Match("0070", 0), tx));
  EXPECT_TRUE(Has(Match("00700", 0), tx));
  EXPECT_TRUE(Has(Match("TXKG", 0), tx));   // by initials, after the home securities
  // Hong-Kong-only: no security of the two exchanges.
  g_KbdOnlyHk = 1;
  const std::vector<int> hk = Match("0070", 0);
  EXPECT_TRUE(Has(hk, tx));
  for (int n : hk) EXPECT_GE(n, kKbdDsStock);
  EXPECT_TRUE(Match("PFYH", 0).empty());
}

TEST_F(KbdWizard, ResultsNeverPassTheLimit) {
  for (int max : {1, 2, 3, 5}) {
    SCOPED_TRACE(max);
    EXPECT_EQ(Match("1", 1, max).size(), (std::size_t)max);   // commands alone pass the limit
    EXPECT_LE(Match("ST", 1, max).size(), (std::size_t)max);
    EXPECT_LE(Match("0", 0, max).size(), (std::size_t)max);
  }
}

TEST_F(KbdWizard, LinesAndItemsOfTheCandidates) {
  struct Case {
    int candidate;
    bool letters;
    const char* line;
    int kind;
    const char* text;
    int colour;
  };
  const int tx = kKbdDsStock + (market_.Table()->FindIndex("00700", 31) - 10000);
  const Case cases[] = {
      {S("600000", 1), false, "600000  浦发银行", 0, "1600000", 3},
      {S("600000", 1), true, "PFYH    浦发银行", 0, "1600000", 3},
      {S("000568", 0), false, "000568  泸州老窖", 0, "0000568", 3},
      {Cmd(".501"), false, ".501    分时走势图", 2, ".501", 2},
      {Cmd("71"), false, "71   空消息项", 2, "71", 2},
      {Cmd(".720"), false, ".720   空消息项", 2, ".720", 2},
      {kKbdChartStyle + 1, true, "KR      K线(实心阳线)", 5, "KR", 5},
      {kKbdFavourites, true, "自选股", 3, "-2", 0},
      {kKbdConditionStocks, true, "条件股", 3, "-1", 0},
      {kKbdSpecialChart + 3, true, "OX      圈叉图", 4, "OX", 4},
      {tx, false, "00700  腾讯控股", 20 + 31, "3100700", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    kbd_item item;
    std::string line;
    int colour = -1;
    ASSERT_TRUE(DescribeKbdCandidate(c.candidate, c.letters, &item, &line, &colour));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_STREQ(item.text, c.text);
    EXPECT_EQ(colour, c.colour);
  }
  g_InfoTitleCount = 1;
  g_InfoTitles[0] = "公司公告";
  kbd_item item;
  std::string line;
  int colour;
  ASSERT_TRUE(DescribeKbdCandidate(Cmd("71"), false, &item, &line, &colour));
  EXPECT_EQ(line, "71   公司公告");
  g_InfoTitleCount = 0;
  EXPECT_FALSE(DescribeKbdCandidate(kKbdIndicator + 5, false, &item, &line, &colour));   // no engine
  EXPECT_FALSE(DescribeKbdCandidate(9999, false, &item, &line, &colour));
  EXPECT_EQ(item.kind, -1);
}

// The funds of the fund table: by code and by the initials of their names
// in the full search, with the fund's code as the choice.
TEST_F(KbdWizard, FundsOfTheFundTable) {
  const struct {
    const char* code;
    const char* name;
  } funds[] = {{"160105", "南方积极配置"}, {"510050", "上证50ETF"}, {"161005", "富国天惠"}};
  g_Funds.assign(sizeof funds / sizeof funds[0] * kFundRecordSize + 60, 0);   // a torn record at the end
  g_FundCount = 4;
  int n = 0;
  for (const auto& f : funds) {
    std::uint8_t* rec = g_Funds.data() + (std::size_t)n++ * kFundRecordSize;
    std::memcpy(rec, f.code, 6);
    const std::string name = Utf8ToGbk(f.name);
    std::memcpy(rec + 7, name.data(), std::min<std::size_t>(name.size(), 16));
  }
  const std::vector<int> byCode = Match("160105", 1);
  EXPECT_TRUE(Has(byCode, kKbdFund + 0));
  EXPECT_FALSE(Has(byCode, kKbdFund + 2));
  const std::vector<int> part = Match("1610", 1);
  EXPECT_TRUE(Has(part, kKbdFund + 2));
  EXPECT_FALSE(Has(Match("160105", 0), kKbdFund + 0));   // the short search leaves the funds out
  EXPECT_TRUE(Has(Match("FGTH", 1), kKbdFund + 2));
  EXPECT_FALSE(Has(Match("FGTH", 0), kKbdFund + 2));
  for (int c : Match("1", 1)) EXPECT_LT(c, kKbdFund + 3);   // never the torn record

  kbd_item item;
  std::string line;
  int colour = -1;
  ASSERT_TRUE(DescribeKbdCandidate(kKbdFund + 0, false, &item, &line, &colour));
  EXPECT_EQ(line, "160105 南方积极配置");
  EXPECT_EQ(item.kind, 7);
  EXPECT_STREQ(item.text, "160105");
  EXPECT_EQ(colour, 0);
  ASSERT_TRUE(DescribeKbdCandidate(kKbdFund + 2, true, &item, &line, &colour));
  EXPECT_EQ(line, "FGTH      富国天惠");
  EXPECT_FALSE(DescribeKbdCandidate(kKbdFund + 3, false, &item, &line, &colour));
  FreeFundHoldings();
  EXPECT_FALSE(DescribeKbdCandidate(kKbdFund + 0, false, &item, &line, &colour));
  EXPECT_TRUE(Match("160105", 1).empty() || !Has(Match("160105", 1), kKbdFund));
}

}  // namespace
