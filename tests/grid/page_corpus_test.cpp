// Replays fuzz/corpus/server_pages through the server page reader: the
// seeds and every input that once broke it.
#include <gtest/gtest.h>

#include "fuzz/app_files.h"
#include "fuzz/corpus_files.h"

namespace {

TEST(PageCorpus, EveryFileReadsWithoutFault) {
  const auto files = fuzz::CorpusFiles("server_pages");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    fuzz::RunServerPages(d.data(), d.size());
  }
}

// The seed is a page the reader takes: its first section's rows.
TEST(PageCorpus, SeedIsReadAsAPage) {
  const auto files = fuzz::CorpusFiles("server_pages");
  for (const auto& p : files) {
    if (p.filename() != "two_sections.txt") continue;
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    fuzz::ReaderWorld::Get();
    fuzz::PageModel m;
    m.m_ListType = 100;
    m.LoadServerPageText(reinterpret_cast<const char*>(d.data() + 1), d.size() - 1);
    EXPECT_EQ(m.m_PageDefs.size(), 4u);
    EXPECT_EQ(m.m_PageRows.size(), 2u);
    return;
  }
  FAIL() << "two_sections.txt missing";
}

}  // namespace
