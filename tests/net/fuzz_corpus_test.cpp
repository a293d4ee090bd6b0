// Replays every file of fuzz/corpus through the parser it was kept for: the
// seeds from the simulator and every input that once crashed a parser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/file_readers.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/answer_parsers.h"
#include "fuzz/chart_files.h"
#include "fuzz/local_files.h"

namespace {

// Gives an empty list when the source folder variable is unset or the parser has no folder. The
// tests that loop over the list assert it is not empty first, since a loop over nothing would pass
// without running a parser. Directory order is unspecified, so no test may depend on which file
// comes first.
std::vector<std::filesystem::path> CorpusFiles(const char* parser) {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  std::vector<std::filesystem::path> files;
  if (!src) return files;
  const std::filesystem::path dir = std::filesystem::path(src) / "fuzz" / "corpus" / parser;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

// Copies raw bytes, line ends and zeros included. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<std::uint8_t> Read(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(FuzzCorpus, AnswerAssembler) {
  const auto files = CorpusFiles("answer_assembler");
  ASSERT_FALSE(files.empty());
  int answers = 0;
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    std::vector<std::uint8_t> d = Read(p);
    // The extra byte goes in front, so the stored answer stays whole behind it and the corpus
    // files need not carry the byte themselves.
    d.insert(d.begin(), 0xFF);   // in pieces of 9,436 bytes
    answers += fuzz::FeedAssembler(d.data(), d.size());
  }
  // Only the sum over all files is checked: an input kept for a crash may yield no finished
  // answer, so a count per file would fail.
  EXPECT_GT(answers, 0);   // the simulator's seeds are whole answers
}

TEST(FuzzCorpus, AnswerReaders) {
  const auto files = CorpusFiles("answer_readers");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = Read(p);
    // The same bytes go through both entries, so one corpus folder serves the two ways of reading
    // an answer.
    fuzz::RunReaders(d.data(), d.size());
    fuzz::RunChosenReaders(d.data(), d.size());   // as the fuzzer reads it
  }
}

// The file readers: seeds of every format and each input that once crashed one.
struct ReaderCase {
  // Both the folder below fuzz/corpus and the visible name of the test. GoogleTest needs such
  // names to be unique and made of letters, digits or underscores.
  const char* corpus;
  void (*run)(const std::uint8_t*, std::size_t);
};

// Holds no state of its own; it only hands the ReaderCase to the test body.
class FileReaderCorpus : public ::testing::TestWithParam<ReaderCase> {};

// The entries return nothing, so the test holds when each call comes back. What the readers make
// of the bytes is checked in SeedsAreReadAsTheirFormats.
TEST_P(FileReaderCorpus, EveryFileReadsWithoutFault) {
  const auto files = CorpusFiles(GetParam().corpus);
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = Read(p);
    GetParam().run(d.data(), d.size());
  }
}

// A reader added here needs a corpus folder with at least one file, or its test fails at the
// assertion. The lambda puts the folder name at the end of the test name, as in
// EveryFileReadsWithoutFault/dbf_reader, so one reader can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Readers, FileReaderCorpus,
                         ::testing::Values(ReaderCase{"profile_reader", fuzz::RunProfileReader},
                                           ReaderCase{"dbf_reader", fuzz::RunDbfReader},
                                           ReaderCase{"gbbq_file", fuzz::RunGbbqReader},
                                           ReaderCase{"day_files", fuzz::RunDayFileReader},
                                           ReaderCase{"block_files", fuzz::RunBlockReaders},
                                           ReaderCase{"kiv_ini", fuzz::RunKivIniReader},
                                           ReaderCase{"industry_config", fuzz::RunIndustryReaders},
                                           ReaderCase{"security_lists", fuzz::RunSecurityListReader},
                                           ReaderCase{"local_caches", fuzz::RunLocalCaches},
                                           ReaderCase{"group_config", fuzz::RunGroupConfig},
                                           ReaderCase{"zip_reader", fuzz::RunZipReader},
                                           ReaderCase{"series_decoders", fuzz::RunSeriesDecoders},
                                           ReaderCase{"formula_library", fuzz::RunFormulaLibrary},
                                           ReaderCase{"pkday_store", fuzz::RunPkDayStore},
                                           ReaderCase{"series_answers", fuzz::RunSeriesAnswers},
                                           ReaderCase{"draw_lines", fuzz::RunDrawLineFile}),
                         [](const ::testing::TestParamInfo<ReaderCase>& i) { return std::string(i.param.corpus); });

// The seeds are files the readers take, so the fuzzers start from inside the formats.
TEST(FuzzCorpus, SeedsAreReadAsTheirFormats) {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  // Stops here because building a path from a null pointer is undefined.
  ASSERT_NE(src, nullptr);
  const std::filesystem::path corpus = std::filesystem::path(src) / "fuzz" / "corpus";
  // The entry has no result to compare, so each check after a run looks at what the entry left
  // behind: a file that a fresh Load finds, or a global count.
  auto run = [&](const char* sub, const char* file, void (*reader)(const std::uint8_t*, std::size_t)) {
    const std::vector<std::uint8_t> d = Read(corpus / sub / file);
    reader(d.data(), d.size());
  };
  run("gbbq_file", "records.bin", fuzz::RunGbbqReader);
  EXPECT_EQ(CGbbqTable().Load(), 5);
  run("block_files", "block_dat.bin", fuzz::RunBlockReaders);
  EXPECT_EQ(g_SystemBlockCount, 2);
  DBFINFO dbf;
  const std::string base = (corpus / "dbf_reader" / "base_small.dbf").string();
  // This seed is opened straight from the corpus, without a fuzz entry. A failed open ends the
  // test before recordCount is looked at.
  ASSERT_EQ(OpenBase(&dbf, base.c_str(), DBF_MODE_BINARY), 0);
  EXPECT_EQ(dbf.recordCount, 3);
  CloseBase(&dbf);
  const std::string kiv = (corpus / "kiv_ini" / "file.bin").string();
  const std::vector<std::uint8_t> k = Read(kiv);
  // The seed's first byte is left out of the copy; the file that OpenKivIni gets starts at the
  // second one.
  fuzz::PutFile("seed.kiv", k.data() + 1, k.size() - 1);
  const KIVINI_HANDLE h = OpenKivIni((g_PrivatePath + "seed.kiv").c_str(), "fuzz");
  // The default of 0 differs from the expected 2, so a section or key that was not found cannot
  // pass.
  EXPECT_EQ(GetKIVProfileInt("HQHOST", "HostNum", 0, h), 2);
  CloseKivIni(h);
  run("industry_config", "incon.txt", fuzz::RunIndustryReaders);
  CIndustryTable industries;
  industries.Load();
  EXPECT_EQ(industries.industries.size(), 3u);
  run("security_lists", "two_exchanges.bin", fuzz::RunSecurityListReader);
  {
    // The list check moves both folders and may change the list date. All three are put back
    // afterwards, as the day file check below still writes through PutFile.
    const std::string home = g_HomePath, priv = g_PrivatePath;
    const int listDate = g_ListDate;
    g_HomePath = g_PrivatePath = priv + "lists/";
    {
      // The inner block ends the table's life while the folders still point to lists/, before the
      // old paths return.
      CStockTable lists;
      EXPECT_EQ(lists.Load(1), 1);
      // One code from each market, 1 and 0, shows that both exchanges of the seed were read.
      EXPECT_NE(lists.FindStock("600000", 1), nullptr);
      EXPECT_NE(lists.FindStock("000001", 0), nullptr);
    }
    g_HomePath = home;
    g_PrivatePath = priv;
    g_ListDate = listDate;
  }
  const std::vector<std::uint8_t> day = Read(corpus / "day_files" / "six_days.day");
  EXPECT_EQ(ReadBarFileAll(fuzz::PutFile("seed.day", day.data(), day.size())).size(), 6u);
}

}  // namespace
