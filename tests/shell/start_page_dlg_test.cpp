// The start page, the advertisement texts and the trend-navigation tables:
// files of the installation and the server's updates, read bounded.
#include "shell/start_page_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "platform/core/gbk.h"

namespace fs = std::filesystem;

namespace {

// Checks the start page address, the advertisement texts and the trend tables against a throwaway
// installation in the temp folder. The fixture points the global home and private paths there
// before each test and restores them afterwards, so the code under test finds only what the test
// has written. Most tests write a file, call the loader and check its return value or the globals
// it fills.
class StartPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("kivw-start-page-" + std::to_string(::getpid()));
    fs::create_directories(m_root / "home" / "pages");
    fs::create_directories(m_root / "user" / "hq_cache");
    fs::create_directories(m_root / "user" / "diy");
    m_savedHome = g_HomePath;
    m_savedPrivate = g_PrivatePath;
    // The trailing slash matters: the template joins the page's path directly to the placeholder.
    g_HomePath = (m_root / "home").string() + "/";
    g_PrivatePath = (m_root / "user").string() + "/";
  }
  void TearDown() override {
    g_HomePath = m_savedHome;
    g_PrivatePath = m_savedPrivate;
    // The trend items are global and would otherwise carry over into the next test.
    FreeTendXmlInfo();
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  fs::path m_root;
  std::string m_savedHome, m_savedPrivate;
};

TEST_F(StartPageTest, TheTemplateNamesOnlyAPageOfTheInstallation) {
  EXPECT_EQ(StartPageAddress("##homepath##pages\\kc.htm"), "");   // not there yet
  Write(m_root / "home" / "pages" / "kc.htm", "<html>kc</html>");
  // This file exists one level above home, so the empty result for "..\\outside.htm" comes from
  // its place, not from its absence.
  Write(m_root / "outside.htm", "x");
  const std::string a = StartPageAddress("##homepath##pages\\kc.htm");
  EXPECT_EQ(a.rfind("file://", 0), 0u) << a;
  EXPECT_NE(a.find("/pages/kc.htm"), std::string::npos) << a;
  EXPECT_EQ(StartPageAddress("##homepath##..\\outside.htm"), "");
  EXPECT_EQ(StartPageAddress("pages\\kc.htm"), "");
}

TEST_F(StartPageTest, AdvertisementTextsAreReadAndCut) {
  ReadAdStrings();
  EXPECT_EQ(g_AdString1, "");
  // The file holds GBK while the globals are expected in UTF-8. The second text has 400 letters
  // and must come back as 255.
  Write(m_root / "user" / "hq_cache" / "neednote.dat",
        Utf8ToGbk("[F10]\r\nADSTR1=开户送好礼\r\nADSTR2=" + std::string(400, 'a') + "\r\n"));
  ReadAdStrings();
  EXPECT_EQ(g_AdString1, "开户送好礼");
  EXPECT_EQ(g_AdString2.size(), 255u);
}

TEST_F(StartPageTest, TrendTablesAreParsedBounded) {
  struct row {
    const char* name;
    std::string xml;
    size_t items;
  } rows[] = {
      {"items", "<tend><item name=\"资金流向\" id=\"3\" url=\"http://treeid/x\"/><item name=\"B\" cmd=\"501\"/></tend>", 2},
      {"no names", "<tend><item id=\"1\"/><item name=\"  \"/></tend>", 0},
      {"malformed after one", "<tend><item name=\"A\"/><item name=\"B\" <<<", 1},
      {"not xml", std::string("\x00\xFF\xFE garbage", 12), 0},
  };
  // Nameless or blank items are dropped, and items read before a syntax error are kept.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ParseTendXml(r.xml, 0).size(), r.items);
  }
  const auto items = ParseTendXml(rows[0].xml, 1);
  EXPECT_EQ(items[0].name, "资金流向");
  EXPECT_EQ(items[0].id, 3);
  EXPECT_EQ(items[0].link, "http://treeid/x");
  EXPECT_EQ(items[1].link, "501");
  EXPECT_EQ(items[1].table, 1);
  std::string many = "<t>";
  for (int i = 0; i < kTendItemsPerFile + 50; ++i) many += "<i name=\"n" + std::to_string(i) + "\"/>";
  many += "</t>";
  EXPECT_EQ(ParseTendXml(many, 0).size(), (size_t)kTendItemsPerFile);
  // A root element with a name is an item itself; its 200 letters are cut to 64.
  EXPECT_EQ(ParseTendXml("<i name=\"" + std::string(200, 'x') + "\"/>", 0)[0].name.size(), 64u);
}

TEST_F(StartPageTest, TheThreeTablesLoadAndAreFoundByName) {
  Write(m_root / "user" / "tend_std.xml", "<t><i name=\"Alpha\"/></t>");
  Write(m_root / "user" / "tend_qs.xml", "<t><i name=\"beta\"/></t>");
  Write(m_root / "user" / "diy" / "tend_diy.xml", "<t><i name=\"Gamma\"/></t>");
  // With one item per table, the index shows the load order: std 0, qs 1, diy 2.
  EXPECT_EQ(LoadTendXmlInfo(), 3);
  EXPECT_EQ(FindTendItemByName("ALPHA"), 0);
  EXPECT_EQ(FindTendItemByName("Beta"), 1);
  EXPECT_EQ(g_TendItems[2].table, 2);
  EXPECT_EQ(FindTendItemByName("delta"), -1);
  // A table beyond its bound counts as missing.
  Write(m_root / "user" / "tend_qs.xml", "<t><i name=\"beta\"/>" + std::string((4u << 20) + 10, ' ') + "</t>");
  // The padding passes 4 MiB, and the reload also drops the "beta" loaded earlier.
  EXPECT_EQ(LoadTendXmlInfo(), 2);
  EXPECT_EQ(FindTendItemByName("beta"), -1);
}

}  // namespace
