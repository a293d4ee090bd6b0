// Industry table, sector-index configuration and market rules.
#include "data/industry_table.h"

#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "tests/data/hist_test_util.h"

namespace {

// Writes small incon.dat, kivindex.cfg and hqrule.dat files below a temporary root, loads them
// through CIndustryTable and checks the parsed rows, the lookups and the limit ratio. The tests
// build fresh tables and write their files before loading, since a table sees a file only when
// Load or LoadRules runs. Index matching also needs two process-wide hooks, which its test
// installs and clears again.
class IndustryTableTest : public histtest::TempDirTest {};

// Three lines survive: A01, C37 and M1. The rest cover the ways to be dropped: standing before the
// header, a code that is too short, no separator, or standing after the closing "##". The
// mixed-case header must still be recognised.
const char* kIncon =
    "A01|ignored before the header\r\n"
    "#ZjHhY\r\n"
    "A01|  \xC5\xA9\xD2\xB5\t\r\n"    // 农业 in GBK
    "C37|Machinery\r\n"
    "B1|too short\r\n"
    "M1|starts with M\r\n"
    "0|zero\r\n"
    "noseparator\r\n"
    "##\r\n"
    "D01|after the end\r\n";

TEST_F(IndustryTableTest, InconEntriesAndLookups) {
  WriteBytes(Path("incon.dat"), kIncon);
  CIndustryTable t(Root(), Root());
  t.Load();
  ASSERT_EQ(t.industries.size(), 3u);
  // The letter becomes two digits counted from A = 10 and the code's digits follow: A01 gives "10"
  // + "01" = 1001, C37 gives "12" + "37" = 1237.
  EXPECT_EQ(t.industries[0].number, 1001);
  EXPECT_STREQ(t.industries[0].name, "\xC5\xA9\xD2\xB5");
  EXPECT_EQ(t.industries[1].number, 1237);
  EXPECT_EQ(t.industries[2].number, 221);   // M1 -> "22" + "1"
  EXPECT_EQ(t.industries[2].position, 2);
  struct Case {
    float value;
    int position;
  } cases[] = {{10011234.f, 0}, {1001.f, 0}, {1237.4f, 1}, {0.f, -1}, {-5.f, -1}, {1e30f, -1}, {9999.f, -1}};
  // An eight-digit value is found by its first four digits, so 10011234 finds 1001, and a fraction
  // is dropped, so 1237.4 finds 1237. Zero, negative, huge and unlisted values give -1.
  for (const Case& c : cases) EXPECT_EQ(t.FindIndustryIndex(c.value), c.position) << c.value;
  EXPECT_EQ(t.FindIndustry(0.f), nullptr);
  // Positions just outside 0..2 give a fixed placeholder name, not a null pointer.
  EXPECT_STREQ(t.GetIndustryName(-1), "\xBF\xD5");
  EXPECT_STREQ(t.GetIndustryName(3), "\xBF\xD5");
  EXPECT_STREQ(t.GetIndustryName(1), "Machinery");
}

TEST_F(IndustryTableTest, HeaderRules) {
  struct Case {
    const char* text;
    std::size_t count;
  } cases[] = {{"A01|x\r\nB01|y\r\n", 0}, {"##\r\n#ZJHHY\r\nA01|x\r\n", 0}, {"#zjhhy\nA01|x\nB02|y", 2}};
  for (const Case& c : cases) {
    WriteBytes(Path("incon.dat"), c.text);
    CIndustryTable t(Root(), Root());
    t.Load();
    EXPECT_EQ(t.industries.size(), c.count) << c.text;
  }
  CIndustryTable none(Root() + "missing/", Root() + "missing/");
  none.Load();
  EXPECT_TRUE(none.industries.empty());
  EXPECT_EQ(none.GetIndexCfgCount(), 0);
}

int g_blockCalls = 0;
int InBlock(const char* name, int stockNumber) {
  ++g_blockCalls;
  return std::strcmp(name, "HS300") == 0 && stockNumber == 7;
}
// Gives 7 for every code, the one number InBlock accepts, so a kind 4 match shows that the
// looked-up number reached the block test.
int FindIndex7(const char*, int) { return 7; }

TEST_F(IndustryTableTest, IndexConfigurationAndMatching) {
  WriteBytes(Path("incon.dat"), kIncon);
  WriteBytes(Path("hq_cache/kivindex.cfg"),
             "  IndustryIdx|880301|1|12|unused|3  \r\n"
             "Csrc|880302|2|1001||0\r\n"
             "\r\n"
             "Region|880303|3|5\r\n"
             "Sys|880304|4|99|HS300|1\r\n"
             "Odd|880305|9\r\n");
  CIndustryTable t(Root(), Root());
  t.Load();
  // Six lines hold text and one is blank, but "Odd" must still count: an unknown kind is stored
  // and merely never matches.
  ASSERT_EQ(t.GetIndexCfgCount(), 5);
  EXPECT_STREQ(t.GetIndexCfg(0)->name, "IndustryIdx");
  EXPECT_STREQ(t.GetIndexCfg(0)->code, "880301");
  EXPECT_EQ(t.GetIndexCfg(0)->number, 12);
  EXPECT_EQ(t.GetIndexCfg(0)->flags, 3);
  EXPECT_EQ(t.GetIndexCfg(3)->number, 0);   // kind 4 keeps the text, not the number
  EXPECT_STREQ(t.GetIndexCfg(3)->text, "HS300");

  security_record s{};
  std::strcpy(s.code, "600000");
  s.market = 1;
  s.industry = 12;
  s.region = 5;
  // Each kind reads its own source: 1 compares industry with 12, 2 the leading 1001 of this value,
  // 3 region with 5, and 4 asks the block hook about "HS300".
  s.finance[1] = 10011234.f;
  SetSystemBlockTest(&InBlock);
  CodeRuleData().findIndex = &FindIndex7;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.MatchIndexCfg(&s, t.GetIndexCfg(i)), 1) << i;
  EXPECT_EQ(t.MatchIndexCfg(&s, t.GetIndexCfg(4)), 0);
  EXPECT_EQ(t.MatchIndexCfg(nullptr, t.GetIndexCfg(0)), 0);
  s.industry = 13;
  s.finance[1] = 0.f;
  EXPECT_EQ(t.MatchIndexCfg(&s, t.GetIndexCfg(0)), 0);
  EXPECT_EQ(t.MatchIndexCfg(&s, t.GetIndexCfg(1)), 0);
  EXPECT_GT(g_blockCalls, 0);
  // Both hooks outlive this test, so leaving them set would let later tests match through these
  // stubs.
  SetSystemBlockTest(nullptr);
  CodeRuleData().findIndex = nullptr;
}

// A line without any separator gives its name alone (the missing fields are
// empty, nothing is copied from them).
TEST_F(IndustryTableTest, IndexLineWithoutSeparators) {
  WriteBytes(Path("hq_cache/kivindex.cfg"), "abc");
  CIndustryTable t(Root(), Root());
  t.Load();
  ASSERT_EQ(t.GetIndexCfgCount(), 1);
  EXPECT_STREQ(t.GetIndexCfg(0)->name, "abc");
  EXPECT_STREQ(t.GetIndexCfg(0)->code, "");
  EXPECT_EQ(t.GetIndexCfg(0)->kind, 0);
  EXPECT_EQ(t.GetIndexCfg(0)->number, 0);
  EXPECT_STREQ(t.GetIndexCfg(0)->text, "");
}

// Large files without a single line feed are read piece by piece (254
// characters a piece) in one walk over the text.
TEST_F(IndustryTableTest, LargeFilesWithoutLineFeeds) {
  const std::size_t kPiece = 254, kPieces = 16 * 1024;
  std::string cfg;
  cfg.reserve(kPiece * kPieces);
  while (cfg.size() < kPiece * kPieces) cfg += "Idx|880301|1|12|x|3 ";
  // The loop overshoots: 208077 repeats of 20 bytes make 4161540, and the cut to 254 * 16384 =
  // 4161536 leaves whole pieces only. A remainder would add one more entry and break the exact
  // count below.
  cfg.resize(kPiece * kPieces);
  WriteBytes(Path("hq_cache/kivindex.cfg"), cfg);
  std::string incon = "#ZJHHY\n";
  while (incon.size() < 7 + kPiece * kPieces) incon += "A01|Farming ";
  // The 7 extra bytes are the header with its line feed, so pieces are counted from the first
  // "A01".
  incon.resize(7 + kPiece * kPieces);
  WriteBytes(Path("incon.dat"), incon);
  CIndustryTable t(Root(), Root());
  t.Load();
  ASSERT_EQ(t.GetIndexCfgCount(), (int)kPieces);
  EXPECT_STREQ(t.GetIndexCfg(0)->name, "Idx");
  EXPECT_STREQ(t.GetIndexCfg(0)->code, "880301");
  EXPECT_EQ(t.GetIndexCfg(0)->number, 12);
  // The first piece after the header is an entry with its code; the pieces
  // after it begin inside a name or a code and keep what they are.
  ASSERT_GE(t.industries.size(), 1u);
  EXPECT_STREQ(t.industries[0].code, "A01");
  EXPECT_EQ(t.industries[0].number, 1001);
}

TEST_F(IndustryTableTest, MarketRules) {
  CIndustryTable t(Root(), Root());
  EXPECT_FLOAT_EQ(t.limit_ratio, 0.1f);
  t.LoadRules();   // no file: the default text
  EXPECT_FLOAT_EQ(t.limit_ratio, 0.1f);
  WriteBytes(Path("hq_cache/hqrule.dat"), "[RULE]\r\nCYBZDRatio=0.20\r\n");
  // The same table must read the file again here; keeping the result of the first call would leave
  // the ratio at 0.1.
  t.LoadRules();
  EXPECT_FLOAT_EQ(t.limit_ratio, 0.2f);
  EXPECT_TRUE(t.RulesLoaded());
}

}  // namespace
