// Reading and writing dBase tables: round trips, missing columns, GBK texts
// and damaged headers.
#include "libs/garth/garth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory and whole-file helpers, with which tests change single bytes
// of a table that WriteDbfTable made and then open the result.
class GarthTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("garth_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name of a parameterized test contains a slash, as in
    // "HeaderIsCheckedAgainstFileSize/huge_count", so this may have to create two levels.
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string ReadAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void WriteAll(const std::string& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
  }
  fs::path dir_;
};

// The widths matter to the expectations below: texts are cut or padded to 6, 1, 8 and 12
// characters, and the header cases compute file offsets from them.
const std::vector<DbfColumn> kColumns = {{"GPDM", 'C', 6}, {"SC", 'N', 1}, {"NAME", 'C', 8}, {"ZGB", 'N', 12, 2}};

TEST_F(GarthTest, RoundTripVisitsRecordsInFileOrder) {
  std::string gbkName = "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";   // 浦发银行 in GBK
  // The last code has eight characters for a six-character column, so "  600004" is stored as "
  // 6000": cut at the right, its leading blanks kept.
  std::vector<std::vector<std::string>> recs = {
      {"600000", "1", gbkName, "1234.50"}, {"000001", "0", "PAYH", "-7.25"}, {"  600004", "1", "", ""}};
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, recs), 0);

  DBFINFO info;
  ASSERT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), 0);
  EXPECT_EQ(info.recordCount, 3);
  // Records count from 1. This call makes the first one current, which the field readers need.
  ASSERT_EQ(ReadDbf(&info, 1), 0);
  char buf[64];
  std::vector<std::string> codes, names, zgb;
  // Record 1 is already loaded, so the body runs before the first Skip; a loop that skipped first
  // would miss it.
  do {
    // Column names are found without regard to case.
    ASSERT_GE(GetFieldStr(&info, "gpdm", buf, sizeof buf), 0);
    codes.push_back(buf);
    ASSERT_GE(GetFieldStr2(&info, "NAME", buf, sizeof buf), 0);
    names.push_back(buf);
    ASSERT_GE(GetFieldStr(&info, "ZGB", buf, sizeof buf), 0);
    zgb.push_back(buf);
  } while (Skip(1, &info) == 0);
  EXPECT_EQ(codes, (std::vector<std::string>{"600000", "000001", "  6000"}));
  // GetFieldStr2 drops the padding of the eight-character column: "PAYH" comes back without its
  // four blanks, and a blank field as an empty string.
  EXPECT_EQ(names, (std::vector<std::string>{gbkName, "PAYH", ""}));
  // Numbers are stored right-aligned and GetFieldStr keeps the blanks: "1234.50" has seven
  // characters, so five blanks fill the width of 12. atof skips such blanks in the next check.
  EXPECT_EQ(zgb[0], "     1234.50");
  EXPECT_DOUBLE_EQ(std::atof(zgb[1].c_str()), -7.25);
  EXPECT_EQ(Skip(1, &info), -1);   // stays on the last record
  EXPECT_EQ(info.current, 3);
  CloseBase(&info);
}

TEST_F(GarthTest, MissingColumnIsReported) {
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, {{"600000", "1", "X", "1"}}), 0);
  DBFINFO info;
  ASSERT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), 0);
  char buf[16] = "junk";
  EXPECT_EQ(GetFieldStr(&info, "GPDM", buf, sizeof buf), -1);   // no current record yet
  ASSERT_EQ(ReadDbf(&info, 1), 0);
  // A missing column gives -2, apart from the -1 for no current record, and the old "junk" must be
  // cleared.
  EXPECT_EQ(GetFieldStr2(&info, "ZBNB", buf, sizeof buf), -2);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetFieldStr(&info, "SSDATE", buf, sizeof buf), -2);
  // Column indexes count from 0, so the second column is 1.
  EXPECT_EQ(FindField(&info, "sc"), 1);
}

TEST_F(GarthTest, OutputIsCutToTheCallersBuffer) {
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, {{"600000", "1", "ABCDEFGH", "1"}}), 0);
  DBFINFO info;
  ASSERT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), 0);
  ASSERT_EQ(ReadDbf(&info, 1), 0);
  char buf[4];
  // The result is the number of characters stored, not the field's width of 8; one byte of the
  // buffer goes to the NUL.
  EXPECT_EQ(GetFieldStr(&info, "NAME", buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "ABC");
}

TEST_F(GarthTest, EmptyTableHasNoRecords) {
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, {}), 0);
  DBFINFO info;
  ASSERT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), 0);
  EXPECT_EQ(info.recordCount, 0);
  EXPECT_EQ(ReadDbf(&info, 1), -1);
  EXPECT_EQ(Skip(1, &info), -1);
}

TEST_F(GarthTest, DeletedRecordsAreVisitedAndMarked) {
  // Rows may have fewer values than there are columns; only the first column is given here.
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, {{"1"}, {"2"}}), 0);
  std::string s = ReadAll(Path("t.dbf"));
  // Bytes 8 and 9 hold the header length, low byte first. The first record starts at that offset,
  // and its first byte is the deletion mark.
  int hdr = (unsigned char)s[8] | ((unsigned char)s[9] << 8);
  s[(size_t)hdr] = '*';
  WriteAll(Path("t.dbf"), s);
  DBFINFO info;
  ASSERT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), 0);
  ASSERT_EQ(ReadDbf(&info, 1), 0);
  EXPECT_EQ(IsDeleted(&info), 1);
  // Moving on from the deleted record also shows that the mark is read afresh for each record.
  ASSERT_EQ(Skip(1, &info), 0);
  EXPECT_EQ(IsDeleted(&info), 0);
}

// Damaged headers: every case must be refused or read only as far as whole.
struct HeaderCase {
  const char* name;
  int offset;        // byte of the header to change (-1: cut the file)
  unsigned value;    // new 16/32-bit value, or the new file length
  int width;
  int openResult;
  long records;      // records readable after a successful open
};

class GarthHeaderTest : public GarthTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(GarthHeaderTest, HeaderIsCheckedAgainstFileSize) {
  const HeaderCase& c = GetParam();
  // Five equal records of 28 bytes after a 161-byte header, so at least 301 bytes before any
  // damage.
  std::vector<std::vector<std::string>> recs(5, {"600000", "1", "N", "1"});
  ASSERT_EQ(WriteDbfTable(Path("t.dbf").c_str(), kColumns, recs), 0);
  std::string s = ReadAll(Path("t.dbf"));
  if (c.offset < 0) {
    s.resize(c.value);
  } else {
    // Writes the value low byte first, as dBase headers store numbers: 10 with width 2 becomes the
    // bytes 0A 00.
    for (int i = 0; i < c.width; ++i) s[(size_t)c.offset + (size_t)i] = (char)(c.value >> (8 * i));
  }
  WriteAll(Path("t.dbf"), s);
  DBFINFO info;
  EXPECT_EQ(OpenBase(&info, Path("t.dbf").c_str(), DBF_MODE_BINARY), c.openResult);
  if (c.openResult == 0) {
    // The count is the smaller of what the header announces and what fits whole into the file. A
    // file cut to 161 + 84 + 10 = 255 bytes keeps three records, and the ten bytes left over are
    // ignored. With a record length of 65535 not even one fits, so the open succeeds with no
    // records.
    EXPECT_EQ(info.recordCount, c.records);
    long n = 0;
    // With a count of 0 this read fails and n stays 0, as expected.
    if (ReadDbf(&info, 1) == 0) {
      char buf[32];
      do {
        EXPECT_GE(GetFieldStr(&info, "ZGB", buf, sizeof buf), 0);
        ++n;
      } while (Skip(1, &info) == 0);
    }
    EXPECT_EQ(n, c.records);
  }
}

// Header: 32 + 4 × 32 + 1 = 161 bytes; record 1 + 6 + 1 + 8 + 12 = 28 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GarthHeaderTest,
    ::testing::Values(HeaderCase{"huge_count", 4, 0xFFFFFFFFu, 4, 0, 5},
                      HeaderCase{"count_below_file", 4, 2, 4, 0, 2},
                      HeaderCase{"header_past_file", 8, 0xFFFF, 2, -2, 0},
                      HeaderCase{"header_too_short", 8, 10, 2, -2, 0},
                      HeaderCase{"record_length_zero", 10, 0, 2, -2, 0},
                      HeaderCase{"record_shorter_than_fields", 10, 12, 2, -2, 0},
                      HeaderCase{"record_length_huge", 10, 0xFFFF, 2, 0, 0},
                      HeaderCase{"cut_mid_record", -1, 161 + 28 * 3 + 10, 0, 0, 3},
                      HeaderCase{"cut_in_header", -1, 20, 0, -2, 0},
                      HeaderCase{"empty_file", -1, 0, 0, -2, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST_F(GarthTest, MissingFileFails) {
  DBFINFO info;
  // A file that cannot be opened gives -1, a header that is refused -2.
  EXPECT_EQ(OpenBase(&info, Path("none.dbf").c_str(), DBF_MODE_BINARY), -1);
  // A failed open must leave the structure in a state that later reads refuse.
  EXPECT_EQ(ReadDbf(&info, 1), -1);
}

TEST_F(GarthTest, WriterRefusesBadColumns) {
  // The name has twelve characters, but a dBase column name has room for ten and a NUL. The next
  // two calls try an unknown type and a width of 0.
  EXPECT_EQ(WriteDbfTable(Path("t.dbf").c_str(), {{"TOOLONGNAME1", 'C', 5}}, {}), -1);
  EXPECT_EQ(WriteDbfTable(Path("t.dbf").c_str(), {{"A", 'X', 5}}, {}), -1);
  EXPECT_EQ(WriteDbfTable(Path("t.dbf").c_str(), {{"A", 'C', 0}}, {}), -1);
}

}  // namespace
