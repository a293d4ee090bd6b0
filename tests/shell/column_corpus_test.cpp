// Replays fuzz/corpus/column_files through the column and alert settings
// files: the seeds and every input that once broke a reader.
#include <gtest/gtest.h>

#include "fuzz/corpus_files.h"
#include "fuzz/settings_files.h"

namespace {

TEST(ColumnCorpus, EveryFileReadsWithoutFault) {
  const auto files = fuzz::CorpusFiles("column_files");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    fuzz::RunColumnFiles(d.data(), d.size());
  }
}

}  // namespace
