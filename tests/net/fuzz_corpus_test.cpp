// Replays every file of fuzz/corpus through the parser it was kept for: the
// seeds from the simulator and every input that once crashed a parser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

}  // namespace
