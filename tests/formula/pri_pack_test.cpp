// The template and binding files: loading rules, the round trip, records
// naming formulas the engine does not know (kept on disk, byte for byte), the
// 50-record limit, and failed writes that keep the old file.
#include "formula/pri_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "formula/services/day_number.h"
#include "tests/support/unprivileged.h"

namespace {

// These tests write template and binding records as raw bytes, load them into the global tables
// and compare both the tables and the files afterwards. Bindings refer to templates by name, so
// ReadPriPack has to run before ReadPriBand, which resolves the names against the templates just
// read. Loading can itself rewrite a file, and several tests therefore keep a copy of its bytes
// from before. Each test has a temporary folder and an engine of its own, since the engine decides
// which formula names are known.
index_template Tpl(const char* name, int period, std::vector<const char*> windows) {
  index_template t{};
  std::strncpy(t.name, name, 31);
  t.windowCount = (std::int16_t)windows.size();
  t.period = (std::int16_t)period;   // as in the file: plus 1
  for (std::size_t i = 0; i < windows.size(); ++i) std::strncpy(t.formula[i], windows[i], 31);
  return t;
}
// The record is zeroed first and each copy stops one byte short of its field, so the strings stay
// terminated and the bytes behind them are zero. Byte comparisons of whole files depend on that.
template_binding Bind(int market, const char* code, const char* name) {
  template_binding b{};
  b.market = (std::int16_t)market;
  std::strncpy(b.code, code, 12);
  std::strncpy(b.templateName, name, 31);
  return b;
}

class PriPackFiles : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pripack_test_XXXXXX";
    // mkdtemp writes the final name into its argument, so this has to be a writable array and not
    // a literal. The folder starts out open to its owner only; the mode set next lets the
    // unprivileged runs enter it.
    m_dir = mkdtemp(tmpl);
    ::chmod(m_dir.c_str(), 0755);
    g_PrivatePath = m_dir + "/";
    m_engine = std::make_unique<CalcInterface>();
    ASSERT_EQ(m_engine->Init(g_PrivatePath.c_str(), g_PrivatePath.c_str(), (g_PrivatePath + "k.ini").c_str(), ""), 1);
    g_CalcInterface = m_engine.get();
    // The tables are globals, so records loaded by an earlier test would otherwise still be there.
    ResetTemplateTables();
  }
  void TearDown() override {
    ResetTemplateTables();
    // The global pointer is cleared before the engine is destroyed, so it never points at a dead
    // object.
    g_CalcInterface = nullptr;
    m_engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    g_PrivatePath.clear();
  }
  // Writes the records as they lie in memory, so the file size is the count times the record size.
  // The stream is a temporary and closes at the end of the statement, which puts the data in the
  // file before a test reads it.
  template <typename Rec>
  void WriteRecs(const char* file, const std::vector<Rec>& recs) {
    std::ofstream(m_dir + "/" + file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(recs.data()), (std::streamsize)(recs.size() * sizeof(Rec)));
  }
  // A file that cannot be opened comes back as an empty string, the same as an empty file.
  std::string Bytes(const char* file) {
    std::ifstream in(m_dir + "/" + file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string m_dir;
  std::unique_ptr<CalcInterface> m_engine;
};

TEST_F(PriPackFiles, LoadsCheckedRecordsAndRoundTrips) {
  // Four of the seven records may load. The name with spaces is trimmed, an empty first window is
  // allowed, and so are no windows at all. The record with the wrong count, the one with a gap
  // after its first window and the one with a blank name are dropped.
  WriteRecs<index_template>("PriPack.dat", {Tpl("  趋势  ", 0, {"MA", "VOL", "MACD"}), Tpl("日线", 5, {"", "KDJ"}),
                                            Tpl("empty", 0, {}), Tpl("TREND", 1, {"MA"}),
                                            Tpl("eleven", 0, {"MA", "VOL", "VOL", "VOL", "VOL", "VOL", "VOL", "VOL",
                                                              "VOL", "VOL"}),
                                            Tpl("hole", 0, {"MA", "", "VOL"}), Tpl("   ", 0, {"MA"})});
  // Window count 11 is out of range.
  {
    std::fstream f(m_dir + "/PriPack.dat", std::ios::binary | std::ios::in | std::ios::out);
    // Skips four records of 356 bytes and the 32 bytes of the name, to offset 1456, where the
    // window count of the fifth record lies. Tpl had stored 10 there, matching the ten names
    // given.
    f.seekp(4 * 356 + 32);
    const std::int16_t eleven = 11;
    f.write(reinterpret_cast<const char*>(&eleven), 2);
  }
  WriteRecs<template_binding>("PriBand.dat", {Bind(1, "600000", "趋势"), Bind(0, "000001", "日线"),
                                              Bind(0, "000002", "gone"), Bind(0, "  ", "日线")});
  ASSERT_EQ(ReadPriPack(), 4);
  EXPECT_STREQ(g_IndexTemplates[0].name, "趋势");
  // The file holds the period plus 1, so a stored 0 loads as -1 and the stored 5 of the next
  // record as 4.
  EXPECT_EQ(g_IndexTemplates[0].period, -1);
  EXPECT_EQ(g_IndexTemplates[1].period, 4);
  EXPECT_EQ(g_IndexTemplates[1].windowCount, 2);
  EXPECT_STREQ(g_IndexTemplates[2].name, "empty");   // 0 windows is valid
  EXPECT_STREQ(g_IndexTemplates[3].name, "TREND");
  // The binding to a template that does not exist and the one with a blank code are dropped, which
  // leaves two records of 47 bytes.
  ASSERT_EQ(ReadPriBand(), 2);
  EXPECT_EQ(FindBoundTemplate(1, "600000"), 0);
  EXPECT_EQ(FindBoundTemplate(0, "000001"), 1);
  EXPECT_EQ(FindBoundTemplate(0, "000002"), -1);
  // Both files were rewritten without the dropped records and load the same again.
  EXPECT_EQ(Bytes("PriPack.dat").size(), 4u * 356u);
  EXPECT_EQ(Bytes("PriBand.dat").size(), 2u * 47u);
  const std::string pack = Bytes("PriPack.dat"), band = Bytes("PriBand.dat");
  ASSERT_EQ(WritePriPack(), 1);
  ASSERT_EQ(WritePriBand(), 1);
  EXPECT_EQ(Bytes("PriPack.dat"), pack);
  EXPECT_EQ(Bytes("PriBand.dat"), band);
  EXPECT_EQ(ReadPriPack(), 4);
  EXPECT_EQ(ReadPriBand(), 2);
}

TEST_F(PriPackFiles, NamesDifferingInCaseKeepTheFirst) {
  WriteRecs<index_template>("PriPack.dat", {Tpl("Trend", 0, {"MA"}), Tpl("TREND", 0, {"VOL"})});
  ASSERT_EQ(ReadPriPack(), 1);
  EXPECT_STREQ(g_IndexTemplates[0].formula[0], "MA");
  // The lookup ignores case as well, so the duplicate rule and the search agree on what counts as
  // the same name.
  EXPECT_EQ(FindIndexTemplate("trend"), 0);
}

TEST_F(PriPackFiles, UnknownFormulasSurviveAStartAndASaveByteEqual) {
  const std::vector<index_template> pack = {Tpl("A", 0, {"MA", "VOL"}), Tpl("U", 5, {"MA", "NOSUCHZB"}),
                                            Tpl("B", 0, {"", "MACD"}), Tpl("V", 0, {"NOSUCH2"})};
  const std::vector<template_binding> band = {Bind(1, "600000", "A"), Bind(0, "000001", "U"),
                                              Bind(1, "600036", "B"), Bind(0, "000002", "v")};
  WriteRecs("PriPack.dat", pack);
  WriteRecs("PriBand.dat", band);
  const std::string packBytes = Bytes("PriPack.dat"), bandBytes = Bytes("PriBand.dat");
  // A and B load; U and V name a formula the engine lacks and are held aside. Held records do not
  // take up table slots, so B gets index 1 although it is third in the file.
  ASSERT_EQ(ReadPriPack(), 2);
  EXPECT_EQ(HeldTemplateCount(), 2);
  EXPECT_STREQ(g_IndexTemplates[1].name, "B");
  ASSERT_EQ(ReadPriBand(), 2);
  // The bindings to U and V are held with their templates. The one written as a small v counts
  // too, since names match without regard to case.
  EXPECT_EQ(HeldBindingCount(), 2);
  EXPECT_EQ(FindBoundTemplate(0, "000001"), -1);
  // The start deleted nothing.
  EXPECT_EQ(Bytes("PriPack.dat"), packBytes);
  EXPECT_EQ(Bytes("PriBand.dat"), bandBytes);
  ASSERT_EQ(WritePriPack(), 1);
  ASSERT_EQ(WritePriBand(), 1);
  EXPECT_EQ(Bytes("PriPack.dat"), packBytes);
  EXPECT_EQ(Bytes("PriBand.dat"), bandBytes);
  // Removing a loaded template keeps the held ones (they follow as many loaded records as before).
  g_IndexTemplates[0] = g_IndexTemplates[1];
  std::memset(&g_IndexTemplates[1], 0, sizeof(index_template));
  g_IndexTemplateCount = 1;
  ASSERT_EQ(WritePriPack(), 1);
  const std::string after = Bytes("PriPack.dat");
  ASSERT_EQ(after.size(), 3u * 356u);
  // Offsets in the old file are multiples of 356: U began at 356, B at 712 and V at 1068.
  EXPECT_EQ(after.substr(0, 356), packBytes.substr(712, 356));      // B
  EXPECT_EQ(after.substr(356, 356), packBytes.substr(356, 356));    // U
  EXPECT_EQ(after.substr(712, 356), packBytes.substr(1068, 356));   // V
  // Once the formula exists, the held template and its binding load.
  ZeltarFormula f;
  f.group = 0;
  f.name = "NOSUCHZB";
  f.text = "X:C;";
  std::string err;
  // Adding the missing formula makes U loadable, while V still names an unknown one and stays
  // held. The next read therefore gives B at index 0 and U at index 1.
  ASSERT_GE(m_engine->SetFormula(0, -1, f, &err), 0) << err;
  ASSERT_EQ(ReadPriPack(), 2);
  EXPECT_EQ(FindIndexTemplate("U"), 1);
  ASSERT_EQ(ReadPriBand(), 2);   // the binding to A went with A; U's binding is back
  EXPECT_EQ(FindBoundTemplate(0, "000001"), 1);
}

TEST_F(PriPackFiles, BindingsSurviveAStartWithoutTheEngineOrWithADamagedTemplateFile) {
  WriteRecs<template_binding>("PriBand.dat", {Bind(1, "600000", "A"), Bind(0, "000001", "B")});
  const std::string band = Bytes("PriBand.dat");
  // Without an engine no template loads, so no binding can be resolved. That must not be taken as
  // proof that the bindings are stale, and their file stays as it is.
  g_CalcInterface = nullptr;
  EXPECT_EQ(ReadPriPack(), 0);
  EXPECT_EQ(ReadPriBand(), 0);
  EXPECT_EQ(Bytes("PriBand.dat"), band);
  g_CalcInterface = m_engine.get();
  // 100 bytes are less than one record, so the template file counts as damaged. The bindings are
  // then held instead of being dropped.
  std::ofstream(m_dir + "/PriPack.dat", std::ios::binary) << std::string(100, 'x');
  EXPECT_EQ(ReadPriPack(), 0);
  EXPECT_EQ(ReadPriBand(), 0);
  EXPECT_EQ(HeldBindingCount(), 2);
  EXPECT_EQ(Bytes("PriBand.dat"), band);
  // Without any template file the bindings lead nowhere and go.
  std::filesystem::remove(m_dir + "/PriPack.dat");
  EXPECT_EQ(ReadPriPack(), 0);
  EXPECT_EQ(ReadPriBand(), 0);
  EXPECT_EQ(Bytes("PriBand.dat").size(), 0u);
}

TEST_F(PriPackFiles, SixtyRecordsLoadFiftyAndRewriteFifty) {
  std::vector<index_template> v;
  for (int i = 0; i < 60; ++i) v.push_back(Tpl(("T" + std::to_string(i)).c_str(), 0, {"MA"}));
  WriteRecs("PriPack.dat", v);
  // The records beyond the fiftieth are not held like unknown formulas: the rewrite drops them,
  // leaving 17800 bytes.
  EXPECT_EQ(ReadPriPack(), 50);
  EXPECT_EQ(Bytes("PriPack.dat").size(), 50u * 356u);
}

TEST_F(PriPackFiles, DamagedAndMissingFiles) {
  // 357 bytes are one whole record and one byte more. The odd size rejects the entire file, and
  // the first record is not loaded on its own.
  std::ofstream(m_dir + "/PriPack.dat", std::ios::binary) << std::string(357, 'x');
  EXPECT_EQ(ReadPriPack(), 0);
  EXPECT_EQ(Bytes("PriPack.dat").size(), 357u);   // not repaired
  std::filesystem::remove(m_dir + "/PriPack.dat");
  WriteRecs<index_template>("PriPack_def.dat", {Tpl("默认", 0, {"MA"})});
  EXPECT_EQ(ReadPriPack(), 1);
  // With no template file present, the default file is loaded and also becomes the new
  // PriPack.dat.
  EXPECT_EQ(Bytes("PriPack.dat"), Bytes("PriPack_def.dat"));
  EXPECT_EQ(ReadPriBand(), 0);
  // Without the engine nothing loads.
  g_CalcInterface = nullptr;
  EXPECT_EQ(ReadPriPack(), 0);
}

TEST_F(PriPackFiles, AFailedWriteReportsAndKeepsTheOldFile) {
  WriteRecs<index_template>("PriPack.dat", {Tpl("A", 0, {"MA"})});
  WriteRecs<template_binding>("PriBand.dat", {Bind(1, "600000", "A")});
  ASSERT_EQ(ReadPriPack(), 1);
  ASSERT_EQ(ReadPriBand(), 1);
  const std::string pack = Bytes("PriPack.dat"), band = Bytes("PriBand.dat");
  // The new entry goes straight into the table, so its period has the form used in memory, where
  // -1 stands for a stored 0.
  g_IndexTemplates[1] = Tpl("B", -1, {"VOL"});
  g_IndexTemplateCount = 2;
  g_TemplateBindings[1] = Bind(0, "000001", "B");
  g_TemplateBindingCount = 2;
  ::chmod(m_dir.c_str(), 0555);
  // Root ignores permission bits, so the writes have to run without privileges for mode 0555 to
  // have an effect. Each 0 in the result is one failed write.
  const std::string r = RunUnprivileged([] { return std::to_string(WritePriPack()) + std::to_string(WritePriBand()); });
  ::chmod(m_dir.c_str(), 0755);
  EXPECT_EQ(r, "00");
  EXPECT_EQ(Bytes("PriPack.dat"), pack);
  EXPECT_EQ(Bytes("PriBand.dat"), band);
  // A folder in the file's place cannot be replaced either.
  std::filesystem::remove(m_dir + "/PriBand.dat");
  std::filesystem::create_directory(m_dir + "/PriBand.dat");
  EXPECT_EQ(WritePriBand(), 0);
}

// Template files that are there but cannot be read (mode 000 for a user
// without rights to them) are never replaced by the run's templates.
TEST_F(PriPackFiles, UnreadableFilesAreNeverReplaced) {
  WriteRecs<index_template>("PriPack.dat", {Tpl("A", 0, {"MA"})});
  WriteRecs<template_binding>("PriBand.dat", {Bind(0, "600000", "A")});
  // The original bytes are taken before the modes change. The folder is then opened to everyone,
  // so its own permissions do not stand in the way of replacing a file.
  const std::string pack = Bytes("PriPack.dat"), band = Bytes("PriBand.dat");
  ::chmod(m_dir.c_str(), 0777);
  ::chmod((m_dir + "/PriPack.dat").c_str(), 0);
  ::chmod((m_dir + "/PriBand.dat").c_str(), 0);
  const std::string r = RunUnprivileged([] {
    ResetSettingsGuard();
    std::string out = std::to_string(ReadPriPack()) + std::to_string(ReadPriBand());
    // The failed reads loaded nothing, so one template and one binding are put in by hand. The
    // writes then have something to save and must still return 0.
    g_IndexTemplates[0] = Tpl("B", -1, {"VOL"});
    g_IndexTemplateCount = 1;
    g_TemplateBindings[0] = Bind(0, "000001", "B");
    g_TemplateBindingCount = 1;
    return out + std::to_string(WritePriPack()) + std::to_string(WritePriBand());
  });
  ::chmod((m_dir + "/PriPack.dat").c_str(), 0644);
  ::chmod((m_dir + "/PriBand.dat").c_str(), 0644);
  ::chmod(m_dir.c_str(), 0755);
  // The first two digits are the loads, the last two the writes.
  EXPECT_EQ(r, "0000");
  EXPECT_EQ(Bytes("PriPack.dat"), pack);
  EXPECT_EQ(Bytes("PriBand.dat"), band);
}

TEST(TrimLine, BothEnds) {
  const struct { const char* in; const char* out; } cases[] = {
      {"  MA \t\r\n", "MA"}, {"", ""}, {" \t ", ""}, {"a b", "a b"}, {"\r\nX", "X"}};
  for (const auto& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    // The buffer is trimmed in place and the new length is returned. Spaces inside the text stay,
    // so "a b" keeps its length of 3, and text made of blanks alone gives 0.
    EXPECT_EQ(TrimLine(buf), (int)std::strlen(c.out));
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(DayNumbers, TemplateDateHelpers) {
  // Dates are packed as year, month and day digits, so 10101 is 1 January of year 1, day number 1.
  // A date that does not exist gives 0: 1900 was no leap year, but 2000 was.
  EXPECT_EQ(DateToDayNumber(10101), 1);
  EXPECT_NE(DateToDayNumber(20000229), 0);
  EXPECT_EQ(DateToDayNumber(19000229), 0);
  EXPECT_EQ(AddDaysToDate(20100131, 1, 0), 20100201);
  // A last argument of 1 counts backwards, so 31 January less one day is the 30th. A negative
  // count turns that round again and gives 1 February.
  EXPECT_EQ(AddDaysToDate(20100131, 1, 1), 20100130);
  EXPECT_EQ(AddDaysToDate(20100131, -1, 1), 20100201);
}

}  // namespace
