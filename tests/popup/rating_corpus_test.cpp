// The rating files' fuzz corpus replayed through the reader in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/rating_files.h"

TEST(RatingCorpus, EveryFileReadsWithoutFault) {
  const char* src = std::getenv("KIVW_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(src) / "fuzz/corpus/rating_files")) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(e.path().filename().string());
    // No result is compared: a crash or an exception in the reader is what fails the test.
    fuzz::RunRatingFiles(d.data(), d.size());
    ++n;
  }
  // A lower bound, so that an empty corpus folder does not pass unnoticed.
  EXPECT_GE(n, 4);
}
