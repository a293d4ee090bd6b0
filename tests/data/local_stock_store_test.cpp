// The local instruments store: list files of fixed records, the combined
// table, editing and saving, sample files, text imports and their dates.
#include "data/local_stock_store.h"

#include <cstring>
#include <filesystem>

#include "data/bar_record.h"
#include "tests/data/kit_test_util.h"
#include "tests/support/unprivileged.h"
#include "common/settings_file.h"
#include <sys/stat.h>

namespace {

// Checks the store through the files it leaves behind: a test writes raw record bytes under lc/ or
// adds records through the store, then compares the returned values with the file contents. The
// builder functions here zero a record and fill in just enough to recognise it. Load must come
// before editing, because edits work on the lists in memory and save them as they go. Imports go
// one step further, from a text source named in an external record to a binary day file under
// vipdoc/.
local_index_record Index(const char* code, const char* name) {
  local_index_record r{};
  std::strcpy(r.code, code);
  std::strcpy(r.name, name);
  r.computed = 1;
  return r;
}
// The import settings stay zero here, so a test that imports has to set format, separator, columns
// and source path itself.
local_extern_record Extern(const char* code, const char* name) {
  local_extern_record r{};
  std::strcpy(r.code, code);
  std::strcpy(r.name, name);
  return r;
}
local_delisted_record Delisted(const char* code, int market, const char* former) {
  local_delisted_record r{};
  std::strcpy(r.code, code);
  std::strcpy(r.name, "OLD");
  r.former_market = (std::int16_t)market;
  std::strcpy(r.former_code, former);
  return r;
}
// Copies exactly six bytes without a terminator, so code must have at least six characters and
// results are compared with memcmp, not as C strings.
local_sample_record Sample(int market, const char* code) {
  local_sample_record s{};
  s.market = (std::int16_t)market;
  std::memcpy(s.code, code, 6);
  return s;
}

class LocalStore : public kittest::UserFolderTest {};

}  // namespace

TEST(ParseImportDate, Formats) {
  // The date is built as year * 10000 + month * 100 + day, so 13/45/2009 becomes 20090000 + 1300 +
  // 45 = 20091345. Format 6 wants exactly eight digits between optional blanks: seven or nine
  // digits give 0, the value for "no date".
  const struct { const char* text; int format; int date; } cases[] = {
      {"12/31/2009", 0, 20091231}, {"31/12/2009", 1, 20091231}, {"2009/12/31", 2, 20091231},
      {"12-31-2009", 3, 20091231}, {"31-12-2009", 4, 20091231}, {"2009-12-31", 5, 20091231},
      {"20091231", 6, 20091231},   {"  20091231 ", 6, 20091231}, {"2009123", 6, 0},
      {"200912311", 6, 0},         {"2009-12-31", 2, 0},         {"12/31/09", 0, 0},
      {"12/31/2009 10:00", 0, 20091231},   // later characters are not looked at
      {"13/45/2009", 0, 20091345},         // month and day are not range-tested
      {"ab/cd/efgh", 0, 0},        {"2009/12/31", 7, 0},         {"", 6, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseImportDate(c.text, c.format), c.date) << c.text << " " << c.format;
  EXPECT_EQ(ParseImportDate(nullptr, 6), 0);
}

TEST_F(LocalStore, MalformedAndOversizedListFiles) {
  std::string ext;
  for (int i = 0; i < 250; ++i) {
    char code[8];
    // Makes 250 distinct codes, 397000 to 397249, which is 50 more than a list takes.
    std::snprintf(code, sizeof code, "397%03d", i % 1000);
    ext += kittest::Bytes(Extern(code, "E"));
  }
  Write("lc/lcext.lei", ext);
  Write("lc/lcpts.lpi", std::string(321, 'x'));   // not a multiple of 320
  CLocalStockStore store;
  // Load reports 1 even though one list is malformed and another is absent; the bad list just
  // stays empty and the long one is cut at 200.
  EXPECT_EQ(store.Load(0), 1);
  EXPECT_EQ(store.GetExternalCount(), 200);
  EXPECT_EQ(store.GetDelistedCount(), 0);
  EXPECT_EQ(store.GetIndexCount(), 0);
  EXPECT_EQ(store.GetTotalCount(), 200);
  // A list that was never read or added writes nothing.
  EXPECT_EQ(store.SaveDelisted(), 0);
  EXPECT_EQ(store.SaveIndexes(), 0);
  EXPECT_FALSE(Exists("lc/lcidx.lii"));
}

TEST_F(LocalStore, TableOrderAndStaleFlag) {
  Write("lc/lcidx.lii", kittest::Bytes(Index("393001", "IDX1")) + kittest::Bytes(Index("393002", "IDX2")));
  Write("lc/lcext.lei", kittest::Bytes(Extern("397001", "EXT1")));
  Write("lc/lcpts.lpi", kittest::Bytes(Delisted("394001", 1, "600001")));
  CLocalStockStore store;
  // The argument 1 asks for the index records to be marked stale in memory as they are read.
  store.Load(1);
  const local_stock_entry* t = nullptr;
  ASSERT_EQ(store.GetTable(&t), 4);
  // The combined table runs indexes, externals, delisted, as kinds 1, 2 and 3. position counts
  // through the whole table, while list_index starts again at 0 for each kind.
  const struct { int kind; const char* code; int list; } want[] = {
      {1, "393001", 0}, {1, "393002", 1}, {2, "397001", 0}, {3, "394001", 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[i].kind, want[i].kind);
    EXPECT_STREQ(t[i].code, want[i].code);
    EXPECT_EQ(t[i].position, i);
    EXPECT_EQ(t[i].list_index, want[i].list);
  }
  const local_index_record* idx = nullptr;
  store.GetIndexes(&idx);
  EXPECT_EQ(idx[0].computed, 0);   // marked stale on reading
  // Reading again without the stale mark brings back the stored 1, which proves that Load(1) did
  // not touch the file.
  store.Load(0);
  store.GetIndexes(&idx);
  EXPECT_EQ(idx[0].computed, 1);

  ASSERT_NE(store.FindDelisted("394001xx"), nullptr);   // the first 6 characters count
  EXPECT_STREQ(store.FindDelisted("394001")->former_code, "600001");
  EXPECT_EQ(store.FindDelisted("394002"), nullptr);
  // The second argument is a list index to leave out of the search, so that a record being edited
  // does not clash with itself. 393002 sits at index 1: it is found with -1 and ignored with 1.
  EXPECT_EQ(store.IsIndexCodeUsed("393002", -1), 1);
  EXPECT_EQ(store.IsIndexCodeUsed("393002", 1), 0);
  EXPECT_EQ(store.IsExternalCodeUsed("397009", -1), 0);
}

TEST_F(LocalStore, EditingSavesAndReloads) {
  CLocalStockStore store;
  store.Load(0);
  auto d1 = Delisted("394001", 0, "000003");
  auto d2 = Delisted("394002", 1, "600005");
  EXPECT_EQ(store.AddDelisted(&d1), 1);
  EXPECT_EQ(store.AddDelisted(&d2), 1);
  EXPECT_EQ(store.GetDelistedCount(), 2);
  // Each add saves at once, so the file already holds both records in the order they were added.
  EXPECT_EQ(kittest::Bytes(d1) + kittest::Bytes(d2), Read("lc/lcpts.lpi"));
  // Indexes close up after a delete: d2 moves from 1 to 0, and index 5 is refused with 0.
  EXPECT_EQ(store.DeleteDelisted(0), 1);
  EXPECT_EQ(Read("lc/lcpts.lpi"), kittest::Bytes(d2));
  EXPECT_EQ(store.DeleteDelisted(5), 0);
  // The delisted list does not reload on saving; the others do.
  EXPECT_EQ(store.GetTable(nullptr), 0);
  auto e = Extern("397001", "EXT");
  EXPECT_EQ(store.AddExternal(&e), 1);
  // Saving the externals reloaded the lists and rebuilt the table, which now counts the new
  // external plus the remaining delisted record: 1 + 1 = 2.
  EXPECT_EQ(store.GetTable(nullptr), 2);
  auto e2 = Extern("397002", "EXT2");
  // An update replaces the whole record at that index, its code included.
  EXPECT_EQ(store.UpdateExternal(&e2, 0), 1);
  const local_extern_record* ex = nullptr;
  store.GetExternals(&ex);
  EXPECT_STREQ(ex[0].code, "397002");
  // An emptied list writes an empty file.
  EXPECT_EQ(store.DeleteExternal(0), 1);
  EXPECT_TRUE(Exists("lc/lcext.lei"));
  EXPECT_EQ(Read("lc/lcext.lei"), "");
}

TEST_F(LocalStore, SaveAllWritesWhatIsInMemory) {
  // The stale marks of the start-up load are in memory only; saving all three
  // lists keeps them and every list's records.
  Write("lc/lcidx.lii", kittest::Bytes(Index("393001", "IDX")));
  Write("lc/lcext.lei", kittest::Bytes(Extern("397001", "EXT")));
  Write("lc/lcpts.lpi", kittest::Bytes(Delisted("394001", 1, "600001")));
  CLocalStockStore store;
  store.Load(1);
  // This write carries the in-memory flag to disk, so the plain Load(0) below sees computed as 0
  // where the file began with 1.
  EXPECT_EQ(store.SaveAll(), 1);
  EXPECT_EQ(store.GetTable(nullptr), 3);
  CLocalStockStore again;
  again.Load(0);
  const local_index_record* idx = nullptr;
  ASSERT_EQ(again.GetIndexes(&idx), 1);
  EXPECT_EQ(idx[0].computed, 0);
  EXPECT_EQ(again.GetExternalCount(), 1);
  EXPECT_EQ(again.GetDelistedCount(), 1);
  // A store that never read or added anything writes nothing.
  std::filesystem::remove_all(Path("lc"));
  CLocalStockStore empty;
  empty.Load(0);
  EXPECT_EQ(empty.SaveAll(), 0);
  EXPECT_FALSE(Exists("lc/lcidx.lii"));
}

TEST_F(LocalStore, ListsStopAt200) {
  CLocalStockStore store;
  store.Load(0);
  auto d = Delisted("394001", 0, "000001");
  // The same record goes in each time, so the adds show that duplicates are accepted here and that
  // the count alone brings the refusal.
  for (int i = 0; i < kLocalListMax; ++i) ASSERT_EQ(store.AddDelisted(&d), 1);
  EXPECT_EQ(store.AddDelisted(&d), 0);
  EXPECT_EQ(store.GetDelistedCount(), kLocalListMax);
}

TEST_F(LocalStore, SampleFilesFollowTheCode) {
  CLocalStockStore store;
  store.Load(0);
  std::vector<local_sample_record> samples = {Sample(1, "600000"), Sample(0, "000001")};
  auto idx = Index("393001", "MYIDX");
  // The index record comes in with a zero sample_count; adding it stores the number of samples
  // passed, 2, and writes them to a file named after the code.
  ASSERT_EQ(store.AddIndex(&idx, samples.data(), 2), 1);
  EXPECT_EQ(Read("lc/393001.cis"), kittest::Bytes(samples));
  const local_index_record* recs = nullptr;
  ASSERT_EQ(store.GetIndexes(&recs), 1);
  EXPECT_EQ(recs[0].sample_count, 2);
  const local_sample_record* got = nullptr;
  int n = 0;
  ASSERT_EQ(store.ReadSamples(0, &got, &n), 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::memcmp(got[0].code, "600000", 6), 0);

  // A new code writes the samples under it and removes the old file.
  auto renamed = Index("393009", "MYIDX");
  // The count of 1 decides how much is written, not the vector's size: one 16-byte record ends up
  // in the new file.
  ASSERT_EQ(store.UpdateIndex(&renamed, 0, samples.data(), 1), 1);
  EXPECT_TRUE(Exists("lc/393009.cis"));
  EXPECT_FALSE(Exists("lc/393001.cis"));
  EXPECT_EQ(Read("lc/393009.cis").size(), 16u);

  // Deleting the index takes its sample file along, so no samples are left for a later index with
  // the same code.
  EXPECT_EQ(store.DeleteIndex(0), 1);
  EXPECT_FALSE(Exists("lc/393009.cis"));
  EXPECT_EQ(store.GetIndexCount(), 0);
}

TEST_F(LocalStore, CodesThatAreNoFileNamesAreRefused) {
  CLocalStockStore store;
  store.Load(0);
  std::vector<local_sample_record> samples = {Sample(1, "600000")};
  // Several of these have the full six characters, such as "../a/b" and "393.01", so a length test
  // alone would let them into a path. Separators and dots must be refused as well, and "3930"
  // fails for being too short.
  for (const char* bad : {"../a/b", "39\\001", "393.01", "3930", ""}) {
    auto idx = Index(bad, "BAD");
    EXPECT_EQ(store.AddIndex(&idx, samples.data(), 1), 0) << bad;
  }
  EXPECT_EQ(store.GetIndexCount(), 0);
  // The path builders apply the same rule and answer with an empty string, which callers must
  // check before opening anything.
  EXPECT_EQ(CLocalStockStore::DayFilePath("../../x"), "");
  EXPECT_EQ(CLocalStockStore::SampleFilePath("a/b/cd"), "");
}

TEST_F(LocalStore, ImportExternalBars) {
  // date,open,high,low,close,volume; one header line; an invalid date; no
  // final line feed on the last line.
  Write("src.csv",
        "date,open,high,low,close,vol\r\n"
        "2009-01-05,10.00,11.00,9.50,10.50,12345\r\n"
        "bad-date,1,2,3,4,5\r\n"
        "2009-01-06,10.50,10.80,10.10,10.20,500\r\n"
        "2009-01-07,1,1,1,1,1");
  auto e = Extern("397001", "EXT");
  // Format 5 is year-month-day with dashes, the same numbering as in ParseImportDate.
  e.date_format = 5;
  // Separator 0 splits at commas, while the tests below use 3 for blanks.
  e.separator = 0;
  e.skip_lines = 1;
  // The position in this array is the column in the source and the value is the field it holds: 1
  // date, 2 open, 3 high, 4 low, 5 close, 6 volume. Unused columns stay 0.
  const std::int16_t cols[10] = {1, 2, 3, 4, 5, 6};
  std::memcpy(e.columns, cols, sizeof cols);
  e.volume_scale = 2;   // divide by 100
  std::snprintf(e.source_path, sizeof e.source_path, "%s", Path("src.csv").c_str());
  CLocalStockStore store;
  store.Load(0);
  // ImportExternal takes a list index, not a record, so the settings must be in the store first.
  ASSERT_EQ(store.AddExternal(&e), 1);
  EXPECT_EQ(store.ImportExternal(0), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "导入成功!");
  const std::string day = Read("vipdoc/sz/lday/sz397001.day");
  // Of four lines after the header, the one with the bad date and the one without a line feed are
  // dropped, leaving two bars.
  ASSERT_EQ(day.size(), 2 * sizeof(day_file_record));
  day_file_record b[2];
  std::memcpy(b, day.data(), sizeof b);
  EXPECT_EQ(b[0].date, 20090105);
  // Prices are stored as whole hundredths, so 10.00 becomes 1000 and 9.50 becomes 950.
  EXPECT_EQ(b[0].open, 1000);
  EXPECT_EQ(b[0].high, 1100);
  EXPECT_EQ(b[0].low, 950);
  EXPECT_EQ(b[0].close, 1050);
  // The scaled volume loses its fraction: 12345 / 100 gives 123, and 500 / 100 gives 5 in the
  // second bar.
  EXPECT_EQ(b[0].volume, 123);
  EXPECT_EQ(b[1].date, 20090106);
  EXPECT_EQ(b[1].volume, 5);
}

TEST_F(LocalStore, ImportWithOnlyACloseColumn) {
  Write("src.txt", "20090105 12.34\n20090106 12.50\n");
  auto e = Extern("397002", "EXT");
  e.date_format = 6;
  e.separator = 3;
  e.columns[0] = 1;
  // Column 1 holds field 5, the close, so the source has no open, high or low.
  e.columns[1] = 5;
  std::snprintf(e.source_path, sizeof e.source_path, "%s", Path("src.txt").c_str());
  CLocalStockStore store;
  store.Load(0);
  store.AddExternal(&e);
  ASSERT_EQ(store.ImportExternal(-1), 1);   // all of them, without messages
  EXPECT_TRUE(boxes_.empty());
  const std::string day = Read("vipdoc/sz/lday/sz397002.day");
  // Two bars of 32 bytes each.
  ASSERT_EQ(day.size(), 64u);
  day_file_record b;
  std::memcpy(&b, day.data(), sizeof b);
  EXPECT_EQ(b.close, 1234);
  // Prices that the source lacks are taken from the close, so the bar is flat at 1234 instead of
  // showing zeros.
  EXPECT_EQ(b.open, 1234);
  EXPECT_EQ(b.high, 1234);
  EXPECT_EQ(b.low, 1234);
}

// A source listing the newest day first, with a day given twice, still makes
// an ascending day file with one bar a day: the later line of a date wins.
TEST_F(LocalStore, ImportSortsByDateAndKeepsTheLastBarOfADate) {
  Write("desc.txt",
        "20090107 12.70 300\n"
        "20090106 12.50 200\n"
        "20090107 12.80 301\n"
        "20090105 12.34 100\n"
        "20090106 12.60 201\n");
  auto e = Extern("397004", "EXT");
  e.date_format = 6;
  e.separator = 3;
  // Date, close and volume are the first three columns; volume_scale stays 0, which leaves the
  // volume as given.
  const std::int16_t cols[10] = {1, 5, 6};
  std::memcpy(e.columns, cols, sizeof cols);
  std::snprintf(e.source_path, sizeof e.source_path, "%s", Path("desc.txt").c_str());
  CLocalStockStore store;
  store.Load(0);
  ASSERT_EQ(store.AddExternal(&e), 1);
  EXPECT_EQ(store.ImportExternal(0), 1);
  const std::string day = Read("vipdoc/sz/lday/sz397004.day");
  ASSERT_EQ(day.size(), 3 * sizeof(day_file_record));
  day_file_record b[3];
  std::memcpy(b, day.data(), sizeof b);
  // 20090106 comes first with 12.50 and 200, then with 12.60 and 201, so 1260 and 201 remain. Five
  // lines make three bars.
  const int dates[3] = {20090105, 20090106, 20090107}, closes[3] = {1234, 1260, 1280}, vols[3] = {100, 201, 301};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i].date, dates[i]) << i;
    EXPECT_EQ(b[i].close, closes[i]) << i;
    EXPECT_EQ(b[i].volume, vols[i]) << i;
  }
}

// A list file that is there but cannot be read (mode 000 for a user without
// rights) stays as it is: the store starts empty and a new instrument is not
// saved over the list.
TEST_F(LocalStore, UnreadableListIsNeverWritten) {
  const std::string stored = kittest::Bytes(Extern("397001", "E1")) + kittest::Bytes(Extern("397002", "E2"));
  Write("lc/lcext.lei", stored);
  // Opens up the rest of the folder to the other user, so that the mode of the list file alone can
  // be what stops the read.
  for (const auto& e : std::filesystem::recursive_directory_iterator(Path("")))
    ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
  ::chmod(Path("").c_str(), 0777);
  ::chmod(Path("lc/lcext.lei").c_str(), 0);
  const std::string result = RunUnprivileged([this] {
    ResetSettingsGuard();
    // Proves that the mode takes effect for this user; a privileged one could read the file anyway
    // and the test would show nothing.
    std::FILE* probe = std::fopen(Path("lc/lcext.lei").c_str(), "rb");
    std::string r = probe ? "readable;" : "unreadable;";
    if (probe) std::fclose(probe);
    CLocalStockStore store;
    store.Load(0);
    r += "count=" + std::to_string(store.GetExternalCount()) + ";";
    auto e = Extern("397003", "E3");
    r += "add=" + std::to_string(store.AddExternal(&e)) + ";";
    r += "all=" + std::to_string(store.SaveAll()) + ";";
    return r;
  });
  ::chmod(Path("lc/lcext.lei").c_str(), 0644);
  // The count is 0 because the read failed, not because the list is empty, so both the add and the
  // full save must refuse; otherwise one record would replace the two stored ones.
  EXPECT_EQ(result, "unreadable;count=0;add=0;all=0;");
  // The mode was restored just before, since Read needs to open the file again.
  EXPECT_TRUE(Read("lc/lcext.lei") == stored);
}

TEST_F(LocalStore, ImportFailuresAreTold) {
  auto e = Extern("397003", "EXT");
  e.date_format = 6;
  e.columns[0] = 1;
  std::snprintf(e.source_path, sizeof e.source_path, "%s", Path("missing.txt").c_str());
  CLocalStockStore store;
  store.Load(0);
  store.AddExternal(&e);
  EXPECT_EQ(store.ImportExternal(0), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  // Only part of the message is compared, so it may carry further text.
  EXPECT_NE(boxes_[0].find("数据转换失败"), std::string::npos);
  // A file without any line feed has no line to read.
  Write("one.txt", "20090105");
  std::snprintf(e.source_path, sizeof e.source_path, "%s", Path("one.txt").c_str());
  // Changing the local record has no effect on the store until it is passed in again.
  store.UpdateExternal(&e, 0);
  EXPECT_EQ(store.ImportExternal(0), 0);
}

// The start of a day download marks every combined index stale in memory;
// the flag reaches the file with the next save of the combined list.
TEST_F(LocalStore, MarkIndexesStaleClearsEveryComputedFlag) {
  Write("lc/lcidx.lii", kittest::Bytes(Index("393001", "IDX1")) + kittest::Bytes(Index("393002", "IDX2")));
  CLocalStockStore store;
  store.Load(0);
  const local_index_record* idx = nullptr;
  ASSERT_EQ(store.GetIndexes(&idx), 2);
  // Index() sets computed to 1, so two fresh records add up to 2.
  EXPECT_EQ(idx[0].computed + idx[1].computed, 2);
  store.MarkIndexesStale();
  store.GetIndexes(&idx);
  EXPECT_EQ(idx[0].computed, 0);
  EXPECT_EQ(idx[1].computed, 0);
  // A second store reads the file on its own and so tells what is on disk apart from what the
  // first one holds in memory.
  CLocalStockStore other;
  other.Load(0);
  other.GetIndexes(&idx);
  EXPECT_EQ(idx[0].computed, 1);   // not written yet
  ASSERT_EQ(store.SaveIndexes(), 1);
  other.Load(0);
  other.GetIndexes(&idx);
  EXPECT_EQ(idx[0].computed + idx[1].computed, 0);
  CLocalStockStore empty;   // no combined indexes: nothing to mark
  empty.MarkIndexesStale();
  EXPECT_EQ(empty.GetIndexCount(), 0);
}
