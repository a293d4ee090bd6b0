// Replays fuzz/corpus/xml_pages through the XML page readers: the seeds are
// read as their formats, the hostile files are refused with a message.
#include <gtest/gtest.h>

#include "fuzz/corpus_files.h"
#include "fuzz/xml_page_files.h"

namespace {

std::string CorpusText(const char* file, int* kind = nullptr) {
  for (const auto& p : fuzz::CorpusFiles("xml_pages")) {
    if (p.filename() != file) continue;
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    if (d.empty()) return std::string();
    if (kind) *kind = d[0] % 3;
    return std::string(d.begin() + 1, d.end());
  }
  ADD_FAILURE() << file << " is not in the corpus";
  return std::string();
}

TEST(XmlPageCorpus, EveryFileReadsWithoutFault) {
  const auto files = fuzz::CorpusFiles("xml_pages");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::vector<std::uint8_t> d = fuzz::ReadCorpusFile(p);
    fuzz::RunXmlPages(d.data(), d.size());
  }
  EXPECT_TRUE(g_XmlNav.items.empty()) << "the replay leaves the program's navigation empty";
}

TEST(XmlPageCorpus, TheSeedsAreReadAsTheirFormats) {
  int kind = -1;
  xml_navigation nav;
  std::string error;
  ASSERT_TRUE(ParseXmlNavigation(CorpusText("navigation.xml", &kind), kind, &nav, &error)) << error;
  EXPECT_EQ(nav.categories.size(), 2u);
  EXPECT_EQ(nav.groups.size(), 3u);
  EXPECT_EQ(nav.items.size(), 4u);
  xml_page page;
  ASSERT_TRUE(ParseXmlPage(CorpusText("page.xml"), &page, &error)) << error;
  EXPECT_EQ(page.title, "主力监控");
  EXPECT_EQ(page.columns.size(), 5u);
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[2].market, 0) << "a row without a market is of market 0";
}

// A file that defines entities, nests without end or names a page outside
// the cache folder is refused whole, with the reason.
TEST(XmlPageCorpus, HostileFilesAreRefusedWithAMessage) {
  struct {
    const char* file;
    const char* message;
  } cases[] = {{"entities.xml", "文档类型定义"}, {"deep.xml", "嵌套过深"}, {"bad_stem.xml", "页面文件名无效"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    xml_navigation nav;
    std::string error;
    EXPECT_FALSE(ParseXmlNavigation(CorpusText(c.file), 0, &nav, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(nav.items.empty() && nav.categories.empty());
  }
  xml_page page;
  std::string error;
  EXPECT_FALSE(ParseXmlPage(CorpusText("entities.xml"), &page, &error));
  EXPECT_NE(error.find("文档类型定义"), std::string::npos) << error;
}

}  // namespace
