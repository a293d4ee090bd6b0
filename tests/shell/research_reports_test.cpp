// The research-report pages: the codes a user types are URL-encoded in the
// address, the fields of the answer escaped in the page, the counts of the
// account cache bounded, and the fetch refuses what it must.
#include "shell/research_reports.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>

#include "tests/support/web_server.h"

namespace {

// SplitUserCodes cuts the typed text at commas and semicolons and trims blanks and line ends;
// ResearchAddress then encodes each code and joins them with plain commas. So an ampersand inside
// a code becomes %26 and stays part of the value. Bytes outside ASCII are encoded one by one as
// typed, without conversion to another character set.
TEST(ResearchReportsTest, UserCodesAreEncodedInTheAddress) {
  struct row {
    const char* typed;
    const char* query;
  } rows[] = {
      {"600000", "codes=600000&topcount=5"},
      {"600000,000001", "codes=600000,000001&topcount=5"},
      {" 600000 ; 000001\r\n", "codes=600000,000001&topcount=5"},
      // A typed code cannot add parameters or cut the address.
      {"600000&top=9", "codes=600000%26top%3D9&topcount=5"},
      {"60#0/0?", "codes=60%230%2F0%3F&topcount=5"},
      {"\xC6\xBD\xB0\xB2", "codes=%C6%BD%B0%B2&topcount=5"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    const std::string a = ResearchAddress("http://news.example/", false, SplitUserCodes(r.typed, 100), 5);
    EXPECT_EQ(a, std::string("http://news.example/YCPJ/YJBGByCodes.aspx?") + r.query);
  }
  // The flag selects the announcements page in place of the reports. With no server or no codes
  // the address is empty.
  EXPECT_EQ(ResearchAddress("http://n", true, {"1"}, 7), "http://n/YCPJ/GSGGByCodes.aspx?codes=1&topcount=7");
  EXPECT_EQ(ResearchAddress("", false, {"1"}, 5), "");
  EXPECT_EQ(ResearchAddress("http://n", false, {}, 5), "");
  // The second argument limits the number of codes, and a single code is cut to 16 characters.
  EXPECT_EQ(SplitUserCodes("1,2,3,4", 2).size(), 2u);
  EXPECT_EQ(SplitUserCodes(std::string(40, '7'), 5).front().size(), 16u);
}

// The first CSV row becomes the header cells and the later ones data cells. A quoted field keeps
// its comma, and a doubled quote inside it counts as one, so the second field of the script row is
// A&B, "Ltd" before escaping. A row may end in CR LF or LF alone.
TEST(ResearchReportsTest, FieldsAreEscapedInThePage) {
  const std::string page = CsvAsHtml(
      "标题,机构\r\n<script>alert(1)</script>,\"A&B, \"\"Ltd\"\"\"\n<img src=x onerror=y>,'q'\n", false);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>A&amp;B, &quot;Ltd&quot;</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>&#39;q&#39;</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>标题</th><th>机构</th>"), std::string::npos);
  EXPECT_NE(page.find("<title>研究报告</title>"), std::string::npos);
  EXPECT_NE(CsvAsHtml("", true).find("<title>公司公告</title>"), std::string::npos);
  // Rows and fields are bounded.
  std::string many;
  for (int i = 0; i < 6000; ++i) many += "a\n";
  const std::string big = CsvAsHtml(many, false);
  std::size_t rows = 0;
  for (std::size_t at = big.find("<tr>"); at != std::string::npos; at = big.find("<tr>", at + 1)) ++rows;
  // The header row counts towards the limit of 5000.
  EXPECT_EQ(rows, 5000u);
  // A hundred commas make 101 empty fields, of which 64 are kept.
  const std::string wide = CsvAsHtml(std::string(100, ','), false);
  std::size_t cells = 0;
  for (std::size_t at = wide.find("<th>"); at != std::string::npos; at = wide.find("<th>", at + 1)) ++cells;
  EXPECT_EQ(cells, 64u);
}

// The header starts with four 32-bit numbers. The first two fall back to 5 when they are zero or
// negative; the last two are held between 0 and 100, so -1 becomes 0 and 5000 becomes 100.
TEST(ResearchReportsTest, CountsOfTheCacheHeader) {
  struct row {
    std::int32_t v[4];
    research_counts want;
  } rows[] = {
      {{0, -3, 2, 3}, {5, 5, 2, 3}},
      {{10, 20, -1, 5000}, {10, 20, 0, 100}},
  };
  for (const row& r : rows) {
    unsigned char h[1024] = {};
    std::memcpy(h, r.v, sizeof r.v);
    const research_counts c = ResearchCountsFromHeader(h);
    EXPECT_EQ(c.reportTop, r.want.reportTop);
    EXPECT_EQ(c.announcementTop, r.want.announcementTop);
    EXPECT_EQ(c.reportCodes, r.want.reportCodes);
    EXPECT_EQ(c.announcementCodes, r.want.announcementCodes);
  }
}

TEST(ResearchReportsTest, TheFetchTakesOnlyAGoodAnswer) {
  TestWebServer web;
  ASSERT_TRUE(web.Listening());
  web.Raw("/t.csv", "a,b\n1,2\n");
  web.Raw("/big", std::string(5000, 'x'));
  std::string out;
  EXPECT_TRUE(HttpGetToBuffer(web.Base() + "/t.csv", &out));
  EXPECT_EQ(out, "a,b\n1,2\n");
  EXPECT_FALSE(HttpGetToBuffer(web.Base() + "/missing", &out));
  // A failed fetch empties the buffer, so the text of the previous answer cannot be taken for the
  // new one.
  EXPECT_TRUE(out.empty());
  // The body of 5000 bytes is over the limit of 1000, and the fetch fails instead of returning a
  // cut answer.
  EXPECT_FALSE(HttpGetToBuffer(web.Base() + "/big", &out, 1000));
  // Only web addresses are fetched: a local file, another scheme and text that is no address are
  // refused.
  EXPECT_FALSE(HttpGetToBuffer("file:///etc/passwd", &out));
  EXPECT_FALSE(HttpGetToBuffer("ftp://127.0.0.1/x", &out));
  EXPECT_FALSE(HttpGetToBuffer("not an address", &out));
}

}  // namespace
