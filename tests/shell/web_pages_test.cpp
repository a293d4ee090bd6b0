// The address templates of the program's own web pages: the identity and
// path placeholders only for the configured hosts, the security always.
#include "shell/web_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/globals.h"

namespace {

// Checks how web page addresses are built from templates, which hosts may receive the user's
// identity and the local paths, and how site and calendar addresses are formed. This function
// supplies one fixed set of values, and the tests expand a template holding every placeholder with
// it and compare the result. The allowed hosts sit in the global g_WebIdentityHosts, which a test
// fills directly or loads from connect.cfg.
url_template_values Values() {
  url_template_values v;
  v.userName = "alice";
  v.password = "secret";
  v.homePath = "/opt/kivw/";
  v.privatePath = "/home/alice/.kivw/";
  v.hasSecurity = true;
  v.code = "600000";
  v.market = 1;
  v.favouriteCodes = {"000001"};
  v.cachedAccount = "123456789012";
  v.branch = 12;
  v.accountType = 3;
  v.tradeCache = {"A1"};
  return v;
}

// The host list and link settings are globals, so they are reset on both sides of a test: before
// it to start from no allowed host, after it so that nothing reaches later tests.
class WebPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_WebIdentityHosts.clear();
    g_LinkSettings = link_settings();
  }
  void TearDown() override {
    g_WebIdentityHosts.clear();
    g_LinkSettings = link_settings();
  }
};

// For market 1 the "!!" becomes "sh", and branch 12 fills "$$$$" as "0012". On a host that is not
// allowed the text placeholders become empty, while the branch and account type become "0000" and
// "0".
const char* const kTemplate = "/p?c=xxxxxx&m=!!&u=kiv_username&h=##homepath##&d=##privatepath##&f=zzzzzz"
                              "&a=@@@@@@@@&b=$$$$&t=###&y=yyyyyy";

TEST_F(WebPagesTest, IdentityAndPathsOnlyForTheConfiguredHosts) {
  const struct {
    std::string url;
    std::string expected;
  } cases[] = {
      // Not on the list (the list is empty until configured below): the security only.
      {std::string("https://other.example.com") + kTemplate,
       "https://other.example.com/p?c=600000&m=sh&u=&h=&d=&f=&a=&b=0000&t=0&y="},
      {std::string("http://info.example.com.evil.net") + kTemplate,
       "http://info.example.com.evil.net/p?c=600000&m=sh&u=&h=&d=&f=&a=&b=0000&t=0&y="},
      {std::string("file:///opt/kivw/page.htm") + kTemplate,
       "file:///opt/kivw/page.htm/p?c=600000&m=sh&u=&h=&d=&f=&a=&b=0000&t=0&y="},
      // On the list: everything.
      {std::string("https://INFO.example.com:8443") + kTemplate,
       "https://INFO.example.com:8443/p?c=600000&m=sh&u=alice&h=/opt/kivw/&d=/home/alice/.kivw/&f=000001"
       "&a=123456789012&b=0012&t=3&y=A1"},
  };
  // Set before any row runs, so the first three rows are refused by their host or scheme and not
  // because the list is empty. A longer host that merely begins with the listed name does not
  // match; letter case and port are ignored.
  g_WebIdentityHosts = {"info.example.com"};
  for (const auto& c : cases) {
    // Expansion rewrites the string in place, so each row works on a copy. It returns true for a
    // refused host too; only the text differs.
    std::string url = c.url;
    ASSERT_TRUE(ExpandWebPageUrl(url, Values())) << c.url;
    EXPECT_EQ(url, c.expected) << c.url;
  }
}

TEST_F(WebPagesTest, NoHostIsAllowedByDefaultAndTheListIsRead) {
  std::string url = std::string("https://info.example.com") + kTemplate;
  ASSERT_TRUE(ExpandWebPageUrl(url, Values()));
  EXPECT_EQ(url.find("alice"), std::string::npos);
  EXPECT_EQ(url.find("/opt/kivw"), std::string::npos);

  const std::filesystem::path dir = std::filesystem::current_path() / "webhome";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded. Loading trims the entries, lowers their case and drops the blank one between the
  // commas, which leaves two hosts.
  std::ofstream(dir / "connect.cfg") << "[URL]\r\nIdentityHosts= Info.Example.com , ,b.example.org\r\n";
  const std::string saved = g_HomePath;
  g_HomePath = dir.string() + "/";
  LoadWebPageSettings();
  g_HomePath = saved;
  EXPECT_EQ(g_WebIdentityHosts, (std::vector<std::string>{"info.example.com", "b.example.org"}));
  EXPECT_TRUE(IsWebIdentityHost("https://info.example.com/x"));
  EXPECT_TRUE(IsWebIdentityHost("http://b.example.org"));
  // Only the exact host matches, not a subdomain of it. Schemes other than http and https and
  // addresses with a user part are refused too.
  EXPECT_FALSE(IsWebIdentityHost("https://x.info.example.com/"));
  EXPECT_FALSE(IsWebIdentityHost("ftp://info.example.com/"));
  EXPECT_FALSE(IsWebIdentityHost("https://u@info.example.com/"));
}

// The sites of the frame's web commands: a path after the site's own
// address (trailing separators dropped), nothing for what is no web site;
// the calendar's year as two digits.
TEST_F(WebPagesTest, TheSitesOfTheWebCommandsAndTheCalendarsYear) {
  struct row {
    const char* site;
    const char* want;
  } sites[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/ggqh/"},
      {"https://www.example.com/", "https://www.example.com/ggqh/"},
      {" http://www.example.com// ", "http://www.example.com/ggqh/"},
      {"", ""},
      {"www.example.com", ""},
      {"file:///etc", ""},
      {"javascript:alert(1)", ""},
  };
  for (const row& r : sites) EXPECT_EQ(SiteAddress(r.site, "/ggqh/"), r.want) << r.site;
  const std::string cal = "http://cal.example.com/hk#ShortYear#.htm?y=#ShortYear#";
  EXPECT_EQ(ExchangeCalendarAddress(cal, 2026), "http://cal.example.com/hk26.htm?y=26");
  // The year is reduced to its last two digits and padded, so 2005 gives "05" and 2100 gives "00",
  // at both places in the address.
  EXPECT_EQ(ExchangeCalendarAddress(cal, 2005), "http://cal.example.com/hk05.htm?y=05");
  EXPECT_EQ(ExchangeCalendarAddress(cal, 2100), "http://cal.example.com/hk00.htm?y=00");
  EXPECT_EQ(ExchangeCalendarAddress("http://cal.example.com/", 2026), "http://cal.example.com/");
  EXPECT_EQ(ExchangeCalendarAddress("", 2026), "");
  EXPECT_EQ(ExchangeCalendarAddress("file:///x#ShortYear#", 2026), "");
}

}  // namespace
