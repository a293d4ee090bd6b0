// Base data from base.dbf into the securities table: columns by name, the
// first record of a security wins, growth rates, bonds cleared, missing
// columns and a missing table.
#include "data/base_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "libs/garth/garth.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MakeSecurity;

// The order matters: name i belongs to finance[i], so FQRFRG is 2, FRG 3, ZYSY 16 and JLY 26.
const char* kFinanceNames[29] = {"ZGB",  "GJG",  "FQRFRG", "FRG",  "BG",   "HG",   "ZGG",   "ZZC",    "LDZC",  "GDZC",
                                 "WXZC", "CQTZ", "LDFZ",   "CQFZ", "ZBGJJ", "JZC", "ZYSY",  "ZYLY",   "QTLY",  "YYLY",
                                 "TZSY", "BTSY", "YYWSZ",  "SNSYTZ", "LYZE", "SHLY", "JLY",  "WFPLY",  "TZMGJZ"};

// Gives each test a fresh cache folder with two small markets loaded into a table. Code 000001
// exists in both markets, which lets the tests see whether the market is respected.
class BaseDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      shown.push_back(t);
      return IDOK;
    });
    dir.WriteTnf(0, {MakeSecurity(0, "000001", "PAYH", 10.f), MakeSecurity(0, "111001", "BOND", 100.f)});
    dir.WriteTnf(1, {MakeSecurity(1, "600000", "\xC6\xD6\xB7\xA2", 8.f), MakeSecurity(1, "000001", "SZZS", 3000.f)});
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
  }
  void TearDown() override {
    // The global pointer is cleared before the table is freed, so nothing can reach a deleted
    // table through it.
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    CodeRuleData() = CodeRulesData{};
  }
  // A table with the given columns; each record maps column name -> text.
  void WriteDbf(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& recs) {
    std::vector<DbfColumn> cols;
    // The code column is text of width 8, the others are numbers of width 14, enough for what
    // std::to_string writes, such as 5000.000000.
    for (const std::string& n : names) cols.push_back({n, n == "GPDM" ? 'C' : 'N', n == "GPDM" ? 8 : 14, 0});
    // A failed ASSERT in a helper leaves the helper alone; the calling test goes on.
    ASSERT_EQ(WriteDbfTable(dir.File("hq_cache/base.dbf").c_str(), cols, recs), 0);
  }
  // Eight leading columns, then the 29 finance names, so finance value i stands at position 8 + i.
  // Record must keep the same order.
  static std::vector<std::string> AllColumns() {
    std::vector<std::string> c = {"GPDM", "SC", "LTAG", "GXRQ", "SSDATE", "DY", "HY", "ZBNB"};
    for (const char* f : kFinanceNames) c.push_back(f);
    return c;
  }
  // A record of every column: code, market, then LTAG.., finance values.
  static std::vector<std::string> Record(const char* code, const char* market, double ltag, double fqrfrg, double frg,
                                         double zysy, double jly, const char* zbnb = "6") {
    std::vector<std::string> r = {code, market, std::to_string(ltag), "20240331", "19991110", "3", "12", zbnb};
    // Each finance value starts as 100 + i and so identifies its column: position 7 holds 107. The
    // four arguments then overwrite the columns that the growth rates need.
    for (int i = 0; i < 29; ++i) r.push_back(std::to_string(100 + i));
    r[8 + 2] = std::to_string(fqrfrg);
    r[8 + 3] = std::to_string(frg);
    r[8 + 16] = std::to_string(zysy);
    r[8 + 26] = std::to_string(jly);
    return r;
  }
  security_record* Sec(int m, const char* code) { return table->FindStock(code, m); }

  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::vector<std::string> shown;
};

TEST_F(BaseDataTest, ColumnsIntoRecords) {
  WriteDbf(AllColumns(), {Record(" 600000 ", "1", 5000, -500, 1000, 2000, 3000),
                          Record("600000", "1", 7000, 0, 0, 0, 0),            // a second record: ignored
                          Record("000001", "0", 100, 500, 0, 0, 0, "0"),
                          Record("111001", "0", 10, 0, 0, 0, 0),
                          Record("999998", "1", 10, 0, 0, 0, 0)});             // no such security
  // The reset gives securities without a record their defaults, such as the 12 report months
  // checked at the end, so it has to come before the load.
  ResetSecurityBaseFields(*table);
  ASSERT_EQ(LoadBaseDbf(*table, g_PrivatePath + "hq_cache\\base.dbf"), 1);
  EXPECT_TRUE(shown.empty());
  security_record* s = Sec(1, "600000");
  // The unary plus hands the macro a copy of the value, so no reference to the record's field is
  // bound.
  EXPECT_FLOAT_EQ(+s->float_shares, 5000.f);
  EXPECT_EQ(+s->base_update_date, 20240331);
  EXPECT_EQ(+s->listing_date, 19991110);
  EXPECT_EQ(+s->region, 3);
  EXPECT_EQ(+s->industry, 12);
  EXPECT_FLOAT_EQ(+s->report_months, 6.f);
  EXPECT_FLOAT_EQ(+s->finance[0], 100.f);
  // ZZC was written as 107 and is stored as 10.7.
  EXPECT_FLOAT_EQ(+s->finance[7], 10.7f);     // amounts x 0.1
  EXPECT_FLOAT_EQ(+s->finance[28], 128.f);    // per-share value unscaled
  EXPECT_FLOAT_EQ(+s->finance[26], 300.f);
  // Both inputs are scaled first: JLY 3000 becomes 300 and FQRFRG -500 becomes -50. The difference
  // of 350 is then taken as a percentage of 300.
  EXPECT_NEAR(+s->finance[2], (300.f + 50.f) * 100.f / 300.f, 1e-3);   // 116.67 %
  // ZYSY 2000 becomes 200 and FRG 1000 becomes 100, so the growth is 100 %.
  EXPECT_NEAR(+s->finance[3], (200.f - 100.f) * 100.f / 100.f, 1e-3);
  EXPECT_FLOAT_EQ(+s->amount_factor, 1.f);
  security_record* p = Sec(0, "000001");
  EXPECT_FLOAT_EQ(+p->report_months, 12.f);   // ZBNB 0
  EXPECT_FLOAT_EQ(+p->finance[2], 0.f);       // no net profit: no growth
  security_record* bond = Sec(0, "111001");
  // A bond keeps its LTAG value, while the other fields are cleared although its record fills
  // them: region 3 reads 0, and the report months are 0, not the default 12.
  EXPECT_FLOAT_EQ(+bond->float_shares, 10.f);
  EXPECT_EQ(+bond->region, 0);
  EXPECT_EQ(+bond->listing_date, 0);
  EXPECT_FLOAT_EQ(+bond->finance[0], 0.f);
  EXPECT_FLOAT_EQ(+bond->report_months, 0.f);
  // The same code in the other market. The record for 000001 named market 0, so this one keeps its
  // defaults.
  security_record* none = Sec(1, "000001");
  EXPECT_FLOAT_EQ(+none->float_shares, 0.f);
  EXPECT_FLOAT_EQ(+none->report_months, 12.f);
}

TEST_F(BaseDataTest, MissingColumns) {
  // No SC: the code is searched in all markets (Shenzhen first); no ZBNB,
  // no SSDATE; a damaged number reads 0.
  WriteDbf({"GPDM", "LTAG", "ZGB", "GXRQ"}, {{"000001", "55", "nan", "20240101"}, {"600000", "66", "9", "x"}});
  ResetSecurityBaseFields(*table);
  ASSERT_EQ(LoadBaseDbf(*table, g_PrivatePath + "hq_cache\\base.dbf"), 1);
  // Without a market column the one record goes to the first match, in market 0; the security with
  // the same code in market 1 gets nothing.
  EXPECT_FLOAT_EQ(+Sec(0, "000001")->float_shares, 55.f);
  EXPECT_FLOAT_EQ(+Sec(1, "000001")->float_shares, 0.f);
  EXPECT_FLOAT_EQ(+Sec(0, "000001")->finance[0], 0.f);
  // ZGB, like the per-share value, is stored without the factor 0.1: 9 stays 9.
  EXPECT_FLOAT_EQ(+Sec(1, "600000")->finance[0], 9.f);
  EXPECT_EQ(+Sec(1, "600000")->base_update_date, 0);
  EXPECT_EQ(+Sec(1, "600000")->listing_date, 0);
  // A missing ZBNB column has the same effect as a 0 in it: 12 months.
  EXPECT_FLOAT_EQ(+Sec(1, "600000")->report_months, 12.f);
}

TEST_F(BaseDataTest, MissingTableIsReported) {
  // Values other than the defaults, so that the checks can tell a field that was reset from one
  // that was left alone.
  Sec(1, "600000")->amount_factor = 5.f;
  Sec(1, "600000")->activity = 9;
  Sec(1, "600000")->float_shares = 3.f;
  // No base.dbf has been written in this test, so the load fails, yet the amount factor and the
  // activity are reset all the same.
  LoadTableReferenceData(*table);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "打开base.dbf文件失败!");
  EXPECT_FLOAT_EQ(+Sec(1, "600000")->amount_factor, 1.f);
  EXPECT_EQ(+Sec(1, "600000")->activity, 0);
  EXPECT_FLOAT_EQ(+Sec(1, "600000")->float_shares, 3.f);   // untouched without a table
  // A file that exists but is no table fails in the same way: result 0 and one more box, the
  // second in all.
  dir.Write("hq_cache/base.dbf", "not a table");
  EXPECT_EQ(LoadBaseDbf(), 0);
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
