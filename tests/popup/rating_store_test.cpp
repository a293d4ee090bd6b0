// The rating store over files written here: lengths, the cipher with its
// plain tail, the date rule, the diagnosis text's fields, the lookups.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/popup/rating_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int kToday = 20261227;

class RatingStoreTest : public ::testing::Test {
protected:
  // The folder starts out empty, so a test that writes nothing sees the case of missing files.
  void SetUp() override {
    m_dir = fs::current_path() / "data";
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  std::string Folder() const { return m_dir.string() + "/"; }
  // Makes a new store for each call. A store does not read a file again once it is loaded, so a
  // test that rewrites a file needs another one.
  CRatingStore Store() const { return CRatingStore(Folder(), kToday, kRatingBuiltinKey); }
  fs::path m_dir;
};

TEST_F(RatingStoreTest, OneRecordKeepsItsLastFourBytesPlainAndTwoAreWhollyEnciphered) {
  for (int count : {1, 2}) {
    std::vector<rating_record> rs;
    for (int i = 0; i < count; ++i) rs.push_back(MakeRating(i ? "000001" : "600000", 7 + i, 5, 20261220, "9.80", 1, 2, 3.25f));
    std::string bytes((const char*)rs.data(), rs.size() * sizeof(rating_record));
    std::string stored = Enciphered(bytes);
    // One record is 52 bytes: six blocks of 8 cover 48 and leave 4 plain. Two records are 104
    // bytes, exactly 13 blocks, so nothing is left over.
    if (count == 1) {
      EXPECT_EQ(stored.substr(48), bytes.substr(48)) << "the tail after the last whole block is plain";
    }
    EXPECT_NE(stored.substr(0, 48), bytes.substr(0, 48));
    WriteBytes(m_dir / "hq_cache" / "jggrade.dat", stored);
    CRatingStore store = Store();
    const rating_record* got = nullptr;
    ASSERT_EQ(store.GetRatings(&got), count);
    EXPECT_STREQ(got[0].code, "600000");
    EXPECT_EQ((int)got[0].institution, 7);
    EXPECT_STREQ(got[0].target, "9.80");
    EXPECT_FLOAT_EQ((float)got[0].eps[2], 3.25f);
    if (count == 2) {
      EXPECT_STREQ(got[1].code, "000001");
    }
  }
}

TEST_F(RatingStoreTest, FilesOfAWrongLengthOrMissingLoadNothing) {
  CRatingStore missing = Store();
  EXPECT_EQ(missing.LoadRatings(), 0);
  // Loading reports 0 records, while the getter and the search answer -1 when there is no table to
  // look in.
  EXPECT_EQ(missing.GetRatings(nullptr), -1);
  EXPECT_EQ(missing.FindRatings("600000", nullptr, 100), -1);
  // One byte more than a single rating record. The length has to be a whole number of records,
  // otherwise not even the first one is loaded.
  WriteBytes(m_dir / "hq_cache" / "jggrade.dat", std::string(53, 'x'));
  WriteBytes(m_dir / "hq_cache" / "jgname.dat", std::string(24, 'x'));
  WriteBytes(m_dir / "hq_cache" / "jgdn.dat", "");
  CRatingStore store = Store();
  EXPECT_EQ(store.LoadRatings(), 0);
  EXPECT_EQ(store.LoadInstitutions(), 0);
  EXPECT_EQ(store.LoadDiagnoses(), 0);
  // A null code finds nothing and gives 0, even here where the ratings are not loaded and a real
  // code would give -1.
  EXPECT_EQ(store.FindRatings(nullptr, nullptr, 100), 0);
}

TEST_F(RatingStoreTest, TheDateRuleRefusesTheFirstDayOfTwoThousandSixAndTheFuture) {
  CRatingStore store = Store();
  struct {
    int date;
    // As a plain number 20260100 lies between the first valid day and today, so only a check of
    // the day itself can refuse it. The rows with month 13 and day 32 also lie after today.
    bool valid;
  } cases[] = {{20060101, false}, {20060102, true}, {kToday, true}, {20261228, false}, {20261300, false},
               {20261232, false}, {20260100, false}, {0, false}};
  for (auto c : cases) EXPECT_EQ(store.IsValidRatingDate(c.date), c.valid) << c.date;
}

TEST_F(RatingStoreTest, FindTakesValidDatesOfTheWholeCodeUpToTheMaximum) {
  std::vector<rating_record> rs;
  // 150 valid ratings, then one of the same code on the refused date. A maximum of 100 stops the
  // search at 100, and a maximum of 200 returns 150 and not 151.
  for (int i = 0; i < 150; ++i) rs.push_back(MakeRating("600000", 1, 3, 20261201));
  rs.push_back(MakeRating("600000", 1, 3, 20060101));
  rs.push_back(MakeRating("60000", 1, 3, 20261201));
  rs.push_back(MakeRating("000002", 1, 3, 20270101));
  WriteRatings(m_dir, rs);
  CRatingStore store = Store();
  std::vector<rating_record> out(200);
  EXPECT_EQ(store.FindRatings("600000", out.data(), 100), 100);
  EXPECT_EQ(store.FindRatings("600000", out.data(), 200), 150);
  // Only the five-character code itself matches; the ratings of 600000 begin with the same
  // characters but are not counted.
  EXPECT_EQ(store.FindRatings("60000", out.data(), 200), 1);
  EXPECT_EQ(store.FindRatings("000002", out.data(), 200), 0) << "dated after today";
}

TEST_F(RatingStoreTest, DiagnosesSplitAtEveryFourthSeparatorAndTheLastTextRunsToTheEnd) {
  // Eight separators make two records. The field "first view000001" is split six characters before
  // its end, into the first record's text and the second one's code.
  WriteDiagnoses(m_dir, "600000|101|note one|20261220|first view000001|102|n2|202612210000|second view, to the end");
  CRatingStore store = Store();
  const diagnosis_record* d = nullptr;
  ASSERT_EQ(store.GetDiagnoses(&d), 2);
  EXPECT_STREQ(d[0].code, "600000");
  EXPECT_EQ((int)d[0].institution, 101);
  EXPECT_STREQ(d[0].note, "note one");
  EXPECT_EQ((int)d[0].date, 20261220);
  EXPECT_STREQ(d[0].text, "first view");
  EXPECT_STREQ(d[1].code, "000001");
  // The field holds twelve digits, and the nine that are kept, 202612210, still fit a 32-bit
  // integer.
  EXPECT_EQ((int)d[1].date, 202612210) << "the first nine characters of the date field";
  EXPECT_STREQ(d[1].text, "second view, to the end");

  // Four separators belong to a record. With six, the complete first record is not loaded either.
  WriteDiagnoses(m_dir, "600000|101|n|20261220|t000001|102|");
  CRatingStore six = Store();
  EXPECT_EQ(six.LoadDiagnoses(), 0) << "six separators";
}

TEST_F(RatingStoreTest, OverlongDiagnosisFieldsAreCutAndATextWithoutSeparatorsHasNoRecords) {
  const std::string longText(2000, 'z');
  std::unique_ptr<diagnosis_record[]> recs;
  int n = 0;
  // Calls the parser directly, without file or cipher. The note of 100 characters is cut to 35 and
  // the text of 2000 to 512.
  const std::string text = "12|1|" + std::string(100, 'n') + "|20261220|" + longText;
  ASSERT_TRUE(CRatingStore::ParseDiagnoses(text.data(), text.size(), &recs, &n));
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(recs[0].code, "12") << "a code field shorter than six characters is taken whole";
  EXPECT_EQ(std::strlen(recs[0].note), 35u);
  EXPECT_EQ(std::strlen(recs[0].text), 512u);
  // No separators at all is a valid text with zero records, whereas the two separators in the last
  // case are not a multiple of four and make the parser fail.
  ASSERT_TRUE(CRatingStore::ParseDiagnoses("no separators", 13, &recs, &n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(CRatingStore::ParseDiagnoses("a|b|c", 5, &recs, &n));
}

TEST_F(RatingStoreTest, TheKeyOfTheFilesIsTheOneGiven) {
  WriteRatings(m_dir, {MakeRating("600000", 1, 5, 20261220)}, "another key of ours");
  CRatingStore builtin = Store();
  // The length of the file is right, so it loads, but under the wrong key the codes come out as
  // other bytes and nothing matches: 0, not -1.
  EXPECT_EQ(builtin.FindRatings("600000", nullptr, 100), 0);
  CRatingStore keyed(Folder(), kToday, "another key of ours");
  // With a null output pointer the search still returns the number of matches.
  EXPECT_EQ(keyed.FindRatings("600000", nullptr, 100), 1);
}

}  // namespace
