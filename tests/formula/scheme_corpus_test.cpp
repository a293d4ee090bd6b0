// Replays fuzz/corpus/scheme_files through the scheme readers and
// fuzz/corpus/template_files through the indicator template files: the
// seeds and every input that once broke one.
#include <gtest/gtest.h>

#include "fuzz/app_files.h"
#include "fuzz/corpus_files.h"

namespace {

TEST(SchemeCorpus, EveryFileReadsWithoutFault) {
  const auto files = fuzz::CorpusFiles("scheme_files");
  // Without this check an empty or unfound corpus would skip the loop and pass with nothing read.
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    // No result is checked here, so a file may be refused; the test only needs the call to return.
    fuzz::RunSchemeFiles(d.data(), d.size());
  }
}

// Each seed is a scheme of its kind.
TEST(SchemeCorpus, SeedsAreReadAsTheirKinds) {
  int kinds = 0;
  for (const auto& p : fuzz::CorpusFiles("scheme_files")) {
    const std::string name = p.filename().string();
    std::string error;
    // Seeds are picked by exact file name, and other corpus files are passed over because they
    // need not load.
    if (name == "two.cos") {
      cos_scheme c;
      EXPECT_EQ(LoadCosScheme(p.string(), &c, &error), 1);
      EXPECT_EQ(c.records.size(), 2u);
      ++kinds;
    } else if (name == "one.cus") {
      cus_scheme u;
      EXPECT_EQ(LoadCusScheme(p.string(), &u, &error), 1);
      EXPECT_EQ(u.records.size(), 1u);
      ++kinds;
    } else if (name == "two.czs") {
      // The result is dropped, so the call matters only for its side effects, which come before
      // the engine is built.
      fuzz::ReaderWorld::Get();
      CXgEngine e;
      EXPECT_EQ(LoadCzsScheme(p.string(), &e, &error), 1);
      EXPECT_EQ(e.Conditions().size(), 2u);
      ++kinds;
    }
  }
  // A renamed or missing seed matches no branch and leaves the count at 2, which fails here.
  EXPECT_EQ(kinds, 3);
}

TEST(TemplateCorpus, EveryFileReadsWithoutFault) {
  const auto files = fuzz::CorpusFiles("template_files");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    fuzz::RunTemplateFiles(d.data(), d.size());
  }
  DeleteCalcEngine();
}

}  // namespace
