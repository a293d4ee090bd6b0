// The quote simulator's synthetic market: the indexes the terminal's status
// line asks for by default, the breadth an index carries in its book, a walk
// that repeats for a seed, and the base table of an installation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "libs/brenlo/pinyin.h"
#include "libs/garth/garth.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/sim_market.h"

namespace {

TEST(SimMarket, ServesTheIndexesOfTheStatusLine) {
  SimMarket m(1, 300, 300);
  struct Case {
    int market;
    const char* code;
    const char* name;
  };
  const Case cases[] = {{1, "999999", "上证指数"}, {0, "399001", "深证成指"}, {0, "399005", "中小板指"},
                        {0, "399006", "创业板指"}, {1, "000300", "沪深300"}, {1, "999998", "A股指数"},
                        {1, "999997", "B股指数"},  {0, "399002", "成份A指"}, {0, "399003", "成份B指"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const SimSecurity* s = m.Find(c.market, c.code);
    ASSERT_NE(nullptr, s);
    EXPECT_TRUE(s->isIndex);
    EXPECT_EQ(c.name, GbkToUtf8(s->nameGbk));
    EXPECT_LE(s->nameGbk.size(), 8u);
  }
  EXPECT_EQ(nullptr, m.Find(1, "000001"));   // the composite goes by 999999
  EXPECT_NE(nullptr, m.Find(0, "000001"));   // a Shenzhen stock
  EXPECT_EQ(300u, m.List(0).size());
  EXPECT_EQ("000001", m.List(0)[3].code);
  EXPECT_EQ("600000", m.List(1)[2].code);
  EXPECT_EQ("510050", m.List(1).back().code);
  // The B shares take the last stock places, the indexes of the A and B
  // shares follow them.
  const std::vector<SimSecurity>& sz = m.List(0);
  const std::vector<SimSecurity>& sh = m.List(1);
  EXPECT_EQ("399003", sz.back().code);
  EXPECT_EQ("399002", sz[sz.size() - 2].code);
  EXPECT_EQ("200012", sz[sz.size() - 3].code);
  EXPECT_EQ("999997", sh[sh.size() - 2].code);
  EXPECT_EQ("999998", sh[sh.size() - 3].code);
  EXPECT_EQ("900903", sh[sh.size() - 4].code);
  EXPECT_EQ(3, sh[sh.size() - 4].decimals);
}

TEST(SimMarket, IndexesFollowTheirStocksAndCarryTheBreadth) {
  SimMarket m(3, 200, 200);
  for (int i = 0; i < 40; ++i) m.Step();
  for (int market = 0; market < 2; ++market) {
    // Index j follows every (j + 1)-th stock; the composite (index 0) every
    // security, an index of the A or B shares the securities of its category.
    int j = 0;
    for (const SimSecurity& x : m.List(market)) {
      if (!x.isIndex) continue;
      SCOPED_TRACE(x.code);
      const int category = SimIndexCategory(x);
      double sum = 0, amount = 0;
      int n = 0, p = 0, up = 0, down = 0, strongUp = 0;
      for (const SimSecurity& s : m.List(market)) {
        if (category >= 0 ? !SimInCategory(s, category) : s.isIndex || p++ % (j + 1) != 0) continue;
        ++n;
        sum += s.last / s.prevClose - 1.0;
        amount += s.amount;
        up += s.last > s.prevClose;
        down += s.last < s.prevClose;
        strongUp += s.last > s.prevClose * 1.05;
      }
      if (category < 0 || category == 10) ++j;
      ASSERT_GT(n, 0);
      EXPECT_NEAR(x.prevClose * (1.0 + sum / n), x.last, 0.006);
      EXPECT_DOUBLE_EQ(amount, x.amount);
      EXPECT_EQ(up, x.bidVol[0]);
      EXPECT_EQ(down, x.askVol[0]);
      EXPECT_EQ(strongUp, x.bidVol[1]);
      EXPECT_EQ(up - strongUp, x.bidVol[2]);
      EXPECT_GT(up + down, 0);
      EXPECT_EQ(40, x.tradeCount);
    }
  }
}

TEST(SimMarket, WellKnownStocksCarryTheirRealNames) {
  // 2000 in Shanghai list 601398 as well; the default 300 reach 600000..600296.
  SimMarket big(1, 300, 2000), small(1, 300, 300);
  struct Case {
    int market;
    const char* code;
    const char* name;
    const char* initials;
  };
  const Case cases[] = {{1, "600000", "浦发银行", "PFYH"}, {0, "000001", "平安银行", "PAYH"},
                        {1, "600036", "招商银行", "ZSYH"}, {1, "601398", "工商银行", "GSYH"},
                        {0, "000002", "万科A", "WKA"},     {1, "600519", "贵州茅台", "GZMT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const SimSecurity* s = big.Find(c.market, c.code);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.name, GbkToUtf8(s->nameGbk));
    EXPECT_EQ(c.initials, GetPYStr(s->nameGbk.c_str(), 8));
    if (const SimSecurity* t = small.Find(c.market, c.code)) {
      EXPECT_EQ(s->nameGbk, t->nameGbk);
    }
  }
  EXPECT_EQ(nullptr, small.Find(1, "600519"));
  // Only the names differ: a stock's price comes from the same draw in both lists.
  EXPECT_EQ(big.Find(1, "600036")->prevClose, small.Find(1, "600036")->prevClose);
}

TEST(SimMarket, TheWalkRepeatsForASeed) {
  SimMarket a(9, 120, 120), b(9, 120, 120), c(10, 120, 120);
  for (int i = 0; i < 25; ++i) {
    a.Step();
    b.Step();
    c.Step();
  }
  bool differs = false;
  for (int market = 0; market < 2; ++market)
    for (std::size_t i = 0; i < a.List(market).size(); ++i) {
      EXPECT_EQ(a.List(market)[i].last, b.List(market)[i].last);
      EXPECT_EQ(a.List(market)[i].nameGbk, b.List(market)[i].nameGbk);
      differs = differs || a.List(market)[i].last != c.List(market)[i].last;
    }
  EXPECT_TRUE(differs);
}

TEST(SimMarket, WritesTheBaseTableOfItsStocks) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("sim_base_" + std::to_string((long)::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "base.dbf").string();
  SimMarket m(1, 150, 150);
  ASSERT_EQ(0, WriteBaseTable(m, 1, path));
  DBFINFO info;
  ASSERT_EQ(0, OpenBase(&info, path.c_str(), DBF_MODE_BINARY));
  int rows = 0, shanghai = 0;
  std::string firstCode;
  for (int r = ReadDbf(&info, 1); r == 0; r = Skip(1, &info)) {
    std::string code, market, tradable, total, listed;
    ASSERT_TRUE(GetFieldString(&info, "GPDM", &code));
    ASSERT_TRUE(GetFieldString(&info, "SC", &market));
    ASSERT_TRUE(GetFieldString(&info, "LTAG", &tradable));
    ASSERT_TRUE(GetFieldString(&info, "ZGB", &total));
    ASSERT_TRUE(GetFieldString(&info, "SSDATE", &listed));
    if (rows++ == 0) firstCode = code;
    shanghai += std::stoi(market) == 1;
    EXPECT_GT(std::stod(tradable), 0);
    EXPECT_GE(std::stod(total), std::stod(tradable));
    EXPECT_GE(std::stol(listed), 19910101);
    std::string tzmgjz;
    EXPECT_TRUE(GetFieldString(&info, "TZMGJZ", &tzmgjz));
  }
  CloseBase(&info);
  EXPECT_EQ(150 - 5 + 150 - 4, rows);   // every stock, no index (five in Shenzhen, four in Shanghai)
  EXPECT_EQ(150 - 4, shanghai);
  EXPECT_EQ("000001", firstCode);
  // The same seed gives the same table.
  const std::string again = (dir / "again.dbf").string();
  ASSERT_EQ(0, WriteBaseTable(SimMarket(1, 150, 150), 1, again));
  EXPECT_EQ(std::filesystem::file_size(path), std::filesystem::file_size(again));
  EXPECT_EQ(-1, WriteBaseTable(m, 1, (dir / "missing" / "base.dbf").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
