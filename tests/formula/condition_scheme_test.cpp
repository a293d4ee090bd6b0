// Condition screening over the fixture market (last bar, history period,
// rise-and-fall bars) and the three kinds of scheme files: round trips and
// malformed files refused with the user's list untouched.
#include "formula/condition_scheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/calc_data_io.h"
#include "formula/screen_runner.h"
#include "formula/select_engine.h"
#include "platform/core/gbk.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

// Builds a condition record as the files store it. Zeroing comes first, so unused bytes are equal
// in all records and whole records can be compared with memcmp. At most 13 bytes of the GBK name
// are copied, which leaves the last of the 14 as terminator.
xg_cos_record Cos(const char* utf8Name, std::vector<int> params, int period) {
  xg_cos_record r{};
  const std::string g = Utf8ToGbk(utf8Name);
  std::memcpy(r.name, g.data(), std::min<std::size_t>(g.size(), 13));
  r.paramCount = (int)params.size();
  for (std::size_t k = 0; k < params.size(); ++k) r.params[k] = params[k];
  r.period = period;
  return r;
}

// Mean of the n closes up to and including bar k; k must be at least n - 1.
double Ma(const std::vector<bar_record>& b, int k, int n) {
  double s = 0;
  for (int i = k - n + 1; i <= k; ++i) s += b[(std::size_t)i].close;
  return s / n;
}
// Cross of the s-bar over the l-bar average at bar k. The check k >= l comes first and keeps the
// day before in range: with k = 10 and l = 10 its window starts at bar 0. It relies on s not being
// larger than l.
bool CrossAt(const std::vector<bar_record>& b, int k, int s = 5, int l = 10) {
  return k >= l && Ma(b, k, s) > Ma(b, k, l) && !(Ma(b, k - 1, s) > Ma(b, k - 1, l));
}

// Writes raw test bytes, replacing the old content. The stream is a temporary, so the file is
// closed before the next statement reads it.
void WriteBytes(const std::string& winPath, const std::string& bytes) {
  std::ofstream(ResolvePath(winPath), std::ios::binary | std::ios::trunc).write(bytes.data(), (std::streamsize)bytes.size());
}

class ConditionScreenTest : public ::testing::Test {
protected:
  // Runs the screening over the whole fixture scope. A caller that does not care about the message
  // gets a local string in its place.
  int Run(const cos_scheme& list, const cos_run_settings& st, std::vector<std::int16_t>* out, int workers = 2,
          std::string* msg = nullptr) {
    screen_run_options o;
    o.workers = workers;
    std::string m;
    return RunConditionScreen(*g_CalcInterface, list, st, market.Scope().data(), (int)market.Scope().size(), out, o,
                              msg ? msg : &m);
  }
  // Keeps the order of the scope and does not sort, so comparing with it also checks the order of
  // the results.
  std::vector<std::int16_t> Expect(const std::function<bool(int)>& pick) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < ScreenMarket::kSecurities; ++i)
      if (pick(i)) v.push_back(market.Scope()[(std::size_t)i]);
    return v;
  }
  ScreenMarket market;
};

TEST_F(ConditionScreenTest, LastBarAndOrWithOwnParameters) {
  cos_scheme list;
  list.records.push_back(Cos("MA金叉", {5, 10}, 5));
  // Default settings look at the last bar only; history is switched on by the tests that need it.
  cos_run_settings st;
  std::vector<std::int16_t> got;
  ASSERT_EQ(Run(list, st, &got), COS_RUN_DONE);
  const int n = (int)market.Bars(0).size() - 1;
  EXPECT_EQ(got, Expect([&](int i) { return CrossAt(market.Bars(i), n); }));
  // The condition's own parameter values are used: 3 and 20.
  cos_scheme other;
  other.records.push_back(Cos("MA金叉", {3, 20}, 5));
  ASSERT_EQ(Run(other, st, &got), COS_RUN_DONE);
  EXPECT_EQ(got, Expect([&](int i) { return CrossAt(market.Bars(i), n, 3, 20); }));
  // OR of both.
  cos_scheme both;
  both.combineOr = 1;
  both.records = {Cos("MA金叉", {5, 10}, 5), Cos("MA金叉", {3, 20}, 5)};
  std::vector<std::int16_t> one;
  // The run with one worker is checked against the expected set and then serves as reference: more
  // workers must give the same stocks in the same order.
  ASSERT_EQ(Run(both, st, &one, 1), COS_RUN_DONE);
  EXPECT_EQ(one, Expect([&](int i) { return CrossAt(market.Bars(i), n) || CrossAt(market.Bars(i), n, 3, 20); }));
  for (int w : {2, 8}) {
    ASSERT_EQ(Run(both, st, &got, w), COS_RUN_DONE);
    EXPECT_EQ(got, one) << w << " workers";
  }
}

TEST_F(ConditionScreenTest, HistoryPeriod) {
  cos_scheme list;
  list.records.push_back(Cos("MA金叉", {5, 10}, 5));
  cos_run_settings st;
  st.history = 1;
  // Both end dates belong to the period, so bars 100 to 110 are searched, and one cross on any of
  // them is enough.
  st.startDate = market.Dates()[100];
  st.endDate = market.Dates()[110];
  std::vector<std::int16_t> got;
  ASSERT_EQ(Run(list, st, &got), COS_RUN_DONE);
  EXPECT_EQ(got, Expect([&](int i) {
              for (int k = 100; k <= 110; ++k)
                if (CrossAt(market.Bars(i), k)) return true;
              return false;
            }));
}

TEST_F(ConditionScreenTest, HistoryWithRiseAndFallBarsUsesTheEnginesBars) {
  cos_scheme list;
  list.records.push_back(Cos("MA金叉", {5, 10}, 5));
  cos_run_settings st;
  st.history = 1;
  st.riseFallPeriod = 1;
  st.exactAdjust = 0;
  st.startDate = market.Dates()[120];
  st.endDate = market.Dates()[199];
  std::vector<std::int16_t> got;
  ASSERT_EQ(Run(list, st, &got), COS_RUN_DONE);
  // The merged bars carry the dates of their last day; the cross is taken over them.
  const auto expected = Expect([&](int i) {
    // Works on a copy, because the merge rewrites the bars in place and returns how many remain.
    // Indices of merged bars no longer match trading days, so the period is tested by date.
    std::vector<bar_record> m = market.Bars(i);
    const int n = MergeSameDirectionBars((int)m.size(), m.data());
    m.resize((std::size_t)n);
    for (int k = 0; k < n; ++k)
      if (m[(std::size_t)k].date >= st.startDate && m[(std::size_t)k].date <= st.endDate && CrossAt(m, k)) return true;
    return false;
  });
  // Guards against an empty expectation, which a run that finds nothing would also meet.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(got, expected);
}

// Each step repairs the fault before it and adds the next one, so each message shows which check
// is reached: empty list, dates, period, unknown formula.
TEST_F(ConditionScreenTest, ChecksInTheDialogsOrder) {
  std::vector<std::int16_t> got;
  std::string msg;
  cos_run_settings st;
  EXPECT_EQ(Run(cos_scheme{}, st, &got, 1, &msg), COS_RUN_REFUSED);
  EXPECT_EQ(msg, "请加入选股条件!");
  cos_scheme list;
  list.records.push_back(Cos("MA金叉", {5, 10}, 5));
  st.history = 1;
  st.startDate = 20240105;
  st.endDate = 20240104;
  EXPECT_EQ(Run(list, st, &got, 1, &msg), COS_RUN_REFUSED);
  EXPECT_EQ(msg, "起始日期应在终至日期之前!");
  // The dates stay in the wrong order; without history they are not looked at, so the period check
  // is reached.
  st.history = 0;
  for (int p : {0, 8}) {
    st.periodIndex = p;
    EXPECT_EQ(Run(list, st, &got, 1, &msg), COS_RUN_REFUSED);
    EXPECT_EQ(msg, "暂不支持此周期,请选择其它周期!");
  }
  st.periodIndex = 5;
  // The first record is valid, so a single unknown formula is enough to refuse the whole run.
  list.records.push_back(Cos("NOSUCH", {}, 5));
  EXPECT_EQ(Run(list, st, &got, 1, &msg), COS_RUN_UNKNOWN_FORMULA);
  EXPECT_EQ(msg, "组合条件中有不存在的条件!");
  // Names are exact: another case is another formula.
  cos_scheme lower;
  lower.records.push_back(Cos("ma金叉", {5, 10}, 5));
  EXPECT_EQ(Run(lower, st, &got, 1, &msg), COS_RUN_UNKNOWN_FORMULA);
}

TEST(ConditionTruth, MissingAndThreshold) {
  EXPECT_FALSE(IsConditionTrue(0.1f));
  EXPECT_FALSE(IsConditionTrue(ZeltarMissing()));
  // A negative value counts as true when it is far enough from zero, while 0.1 is still false.
  EXPECT_TRUE(IsConditionTrue(-0.2f));
  EXPECT_TRUE(IsConditionTrue(1.f));
}

class SchemeFileTest : public ::testing::Test {
protected:
  // The process id in the name keeps test programs running side by side apart. The closing slash
  // is needed because file names are appended directly.
  void SetUp() override {
    g_PrivatePath = ResolvePath("/tmp") + "/kvscheme_" + std::to_string(::getpid()) + "/";
    MakeDirs(g_PrivatePath);
  }
  // The folder is removed before the path is cleared, as the path is still needed for it. The
  // error_code form keeps a failed removal from throwing.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(g_PrivatePath, ec);
    g_PrivatePath.clear();
  }
};

TEST_F(SchemeFileTest, CosRoundTripAndTexts) {
  cos_scheme list;
  list.combineOr = 1;
  list.records = {Cos("MA金叉", {5, 10}, 5), Cos("创新高", {}, 6)};
  std::string err;
  const std::string path = SchemeFilePath("ma_cross", XG_SCHEME_COS);
  ASSERT_EQ(SaveCosScheme(path, list, &err), 1) << err;
  // A header of 8 bytes and two records of 86 make 180 bytes.
  EXPECT_EQ(FileSize(path), 8 + 2 * 86);
  cos_scheme back;
  ASSERT_EQ(LoadCosScheme(path, &back, &err), 1) << err;
  EXPECT_EQ(back.combineOr, 1);
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(std::memcmp(&back.records[0], &list.records[0], 86), 0);
  // Parameters appear in brackets only where there are any; period 5 reads as daily and 6 as
  // weekly.
  EXPECT_EQ(CosConditionText(back.records[0]), "MA金叉 (5,10) 日线");
  EXPECT_EQ(CosConditionText(back.records[1]), "创新高 周线");
  EXPECT_EQ(ListSchemeFiles(XG_SCHEME_COS), std::vector<std::string>{"ma_cross.cos"});
}

TEST_F(SchemeFileTest, MalformedCosAndCusAreRefusedWithTheListKept) {
  cos_scheme good;
  good.records = {Cos("MA金叉", {5, 10}, 5)};
  std::string bytes(8, '\0');
  // The header is two 32-bit numbers, the AND/OR choice and then the record count.
  const std::int32_t head[2] = {0, 1};
  std::memcpy(bytes.data(), head, 8);
  bytes.append(reinterpret_cast<const char*>(&good.records[0]), 86);
  // Takes the announced count and the real number of records separately, so that the two can
  // disagree.
  auto withCount = [&](std::int32_t n, std::size_t records) {
    std::string b(8, '\0');
    const std::int32_t h[2] = {0, n};
    std::memcpy(b.data(), h, 8);
    for (std::size_t i = 0; i < records; ++i) b.append(reinterpret_cast<const char*>(&good.records[0]), 86);
    return b;
  };
  // Overwrites four bytes of the valid file. Offset 8 + 14 skips the header and the name and hits
  // the parameter count; 8 + 82 hits the period, the last four bytes of the record.
  auto patched = [&](std::size_t at, std::int32_t v) {
    std::string b = bytes;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  const std::vector<std::string> bad = {
      withCount(31, 31), withCount(0, 0), withCount(-1, 0), withCount(2, 1),   // count above 30, none, short
      bytes + "x",                                                           // longer than its count says
      bytes.substr(0, 7), patched(8 + 14, 17), patched(8 + 82, 12), patched(8 + 82, -1)};
  const std::string path = g_PrivatePath + "bad.cos";
  for (const std::string& b : bad) {
    WriteBytes(path, b);
    // Each file is loaded over a fresh good list, so a change made by a refused load would show in
    // the checks below.
    cos_scheme list = good;
    std::string err;
    EXPECT_EQ(LoadCosScheme(path, &list, &err), 0);
    EXPECT_EQ(err, kSchemeBadFile);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(std::memcmp(&list.records[0], &good.records[0], 86), 0);
  }
  // A name filling its field is cut at its last byte.
  xg_cos_record full = good.records[0];
  // All 14 bytes are filled, so the stored name has no terminator. Loading gives back 13 letters.
  std::memset(full.name, 'A', 14);
  std::string b = withCount(1, 0);
  b.append(reinterpret_cast<const char*>(&full), 86);
  WriteBytes(path, b);
  cos_scheme list;
  std::string err;
  ASSERT_EQ(LoadCosScheme(path, &list, &err), 1);
  EXPECT_EQ(std::string(list.records[0].name), std::string(13, 'A'));
  // A file that is not there.
  cos_scheme kept = good;
  EXPECT_EQ(LoadCosScheme(g_PrivatePath + "none.cos", &kept, &err), 0);
  EXPECT_EQ(err, "不能创建文件！");
  EXPECT_EQ(kept.records.size(), 1u);
  // .cus: up to 50 records of 60 bytes.
  cus_scheme cus;
  xg_cus_record r{};
  r.item = 40;
  r.comparison = 0;
  float t = 10.5f;
  // The threshold field holds the bytes of a float, so the value is copied in and not assigned.
  std::memcpy(r.threshold, &t, 4);
  std::strcpy(r.text, "price");
  // Exactly 50 records, the largest count accepted; 51 below are refused although the file is
  // complete.
  cus.records.assign(50, r);
  const std::string cpath = SchemeFilePath("fifty", XG_SCHEME_CUS);
  ASSERT_EQ(SaveCusScheme(cpath, cus, &err), 1);
  cus_scheme back;
  ASSERT_EQ(LoadCusScheme(cpath, &back, &err), 1);
  EXPECT_EQ(back.records.size(), 50u);
  std::string fat(8, '\0');
  const std::int32_t h51[2] = {1, 51};
  std::memcpy(fat.data(), h51, 8);
  for (int i = 0; i < 51; ++i) fat.append(reinterpret_cast<const char*>(&r), 60);
  WriteBytes(cpath, fat);
  EXPECT_EQ(LoadCusScheme(cpath, &back, &err), 0);
  // back still has the 50 records of the good load, so the refused file did not touch it.
  EXPECT_EQ(back.records.size(), 50u);
  // Header, two records and five bytes of a third, 133 bytes in all, under a header that still
  // says 51.
  WriteBytes(cpath, fat.substr(0, 8 + 60 * 2 + 5));
  EXPECT_EQ(LoadCusScheme(cpath, &back, &err), 0);
}

TEST_F(SchemeFileTest, CzsFileReplacesTheListOnlyWhenWhole) {
  CXgEngine e;
  xg_condition c;
  c.kind = XG_DATA_ITEM;
  c.index = 1;
  c.op = XG_GREATER;
  c.left = {2, 0, 0};
  c.right.push_back(XgConstant(100.f));
  c.date = 20240105;
  c.text = "24-01-05 流通股本 大于 100";
  // The engine takes the same condition twice; refusing duplicates is left to the dialog.
  e.AddCondition(c);
  e.AddCondition(c);
  std::string err;
  const std::string path = SchemeFilePath("two", XG_SCHEME_CZS);
  ASSERT_EQ(SaveCzsScheme(path, e, 0, &err), 1);
  CXgEngine target;
  xg_condition old = c;
  old.text = "old";
  // The target starts with one condition of its own. Two afterwards, not three, show that loading
  // replaces the list and does not append to it.
  target.AddCondition(old);
  ASSERT_EQ(LoadCzsScheme(path, &target, &err), 1);
  ASSERT_EQ(target.Conditions().size(), 2u);
  EXPECT_EQ(target.Conditions()[0].text, c.text);
  // Cut short: refused, the list stays.
  std::string bytes;
  ReadWholeFile(path, &bytes);
  WriteBytes(path, bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(LoadCzsScheme(path, &target, &err), 0);
  EXPECT_EQ(err, kSchemeBadFile);
  EXPECT_EQ(target.Conditions().size(), 2u);
  EXPECT_EQ(LoadCzsScheme(g_PrivatePath + "none.czs", &target, &err), 0);
  EXPECT_EQ(err, "不能创建文件！");
  EXPECT_EQ(target.Conditions().size(), 2u);
}

// A save that cannot create its file: the heading of its kind, then the
// system's text of the error; the folder entry in the way stays.
TEST_F(SchemeFileTest, ASaveThatCannotCreateItsFileSaysWhy) {
  struct Case { int kind; const char* heading; };
  const Case cases[] = {{XG_SCHEME_COS, "文件创建错误:\n"}, {XG_SCHEME_CUS, "文件创建错误!\n"},
                        {XG_SCHEME_CZS, "文件创建错误!\n"}};
  cos_scheme cos;
  cos.records.push_back(xg_cos_record{});
  std::strcpy(cos.records[0].name, "MA");
  cus_scheme cus;
  cus.records.push_back(xg_cus_record{});
  CXgEngine czs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string path = SchemeFilePath("blocked", c.kind);
    // The inner folder keeps the one in the way from being empty, so it could not be removed like
    // an empty folder to make room.
    std::filesystem::create_directories(ResolvePath(path + "\\inside"));   // a folder where the file should go
    std::string err;
    const int ok = c.kind == XG_SCHEME_COS   ? SaveCosScheme(path, cos, &err)
                   : c.kind == XG_SCHEME_CUS ? SaveCusScheme(path, cus, &err)
                                             : SaveCzsScheme(path, czs, 0, &err);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(err.rfind(c.heading, 0), 0u) << err;
    // More text than the heading means that the system's reason follows it; its wording differs
    // between systems and is not compared.
    EXPECT_GT(err.size(), std::string(c.heading).size()) << err;
    EXPECT_TRUE(std::filesystem::is_directory(ResolvePath(path)));
  }
}

TEST_F(SchemeFileTest, NamesStayInTheUserFolder) {
  for (const char* ok : {"macd", "  ma cross ", "选股一", "a.b"}) EXPECT_TRUE(IsValidSchemeName(ok)) << ok;
  for (const char* bad : {"", "   ", "..\\x", "a/b", "c:x", "a\\b", "..", "x..y", "a*", "a\tb"})
    EXPECT_FALSE(IsValidSchemeName(bad)) << bad;
  // An invalid name gives an empty path, so no file outside the user's folder can be named.
  EXPECT_EQ(SchemeFilePath("../../etc/passwd", XG_SCHEME_COS), "");
  EXPECT_EQ(SchemeFilePath(" macd ", XG_SCHEME_COS), g_PrivatePath + "macd.cos");
  // The kind's own extension is not doubled, but that of another kind counts as part of the name,
  // as the next check shows.
  EXPECT_EQ(SchemeFilePath("macd.cos", XG_SCHEME_COS), g_PrivatePath + "macd.cos");
  EXPECT_EQ(SchemeFilePath("macd.czs", XG_SCHEME_COS), g_PrivatePath + "macd.czs.cos");
}

}  // namespace
