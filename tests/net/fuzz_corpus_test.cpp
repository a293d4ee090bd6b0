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

namespace {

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
    d.insert(d.begin(), 0xFF);   // in pieces of 9,436 bytes
    answers += fuzz::FeedAssembler(d.data(), d.size());
  }
  EXPECT_GT(answers, 0);   // the simulator's seeds are whole answers
}

TEST(FuzzCorpus, AnswerReaders) {
  const auto files = CorpusFiles("answer_readers");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = Read(p);
    fuzz::RunReaders(d.data(), d.size());
  }
}

// The file readers: seeds of every format and each input that once crashed one.
struct ReaderCase {
  const char* corpus;
  void (*run)(const std::uint8_t*, std::size_t);
};

class FileReaderCorpus : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(FileReaderCorpus, EveryFileReadsWithoutFault) {
  const auto files = CorpusFiles(GetParam().corpus);
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = Read(p);
    GetParam().run(d.data(), d.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, FileReaderCorpus,
                         ::testing::Values(ReaderCase{"profile_reader", fuzz::RunProfileReader},
                                           ReaderCase{"dbf_reader", fuzz::RunDbfReader},
                                           ReaderCase{"gbbq_file", fuzz::RunGbbqReader},
                                           ReaderCase{"day_files", fuzz::RunDayFileReader},
                                           ReaderCase{"block_files", fuzz::RunBlockReaders},
                                           ReaderCase{"kiv_ini", fuzz::RunKivIniReader}),
                         [](const ::testing::TestParamInfo<ReaderCase>& i) { return std::string(i.param.corpus); });

}  // namespace
