// The server's page names as file names, and the age test of fetched pages.
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <utime.h>

#include "common/globals.h"
#include "grid/hqgrid_page_files.h"
#include "platform/core/path.h"
#include "tests/support/sample_market.h"

namespace {

TEST(GridPageFiles, OnlyPlainNamesBecomeFiles) {
  struct Case {
    const char* name;
    int plain;
  } cases[] = {{"tend_std_rank.xml", 1}, {"A-1.xml", 1},       {"", 0},          {"..", 0},
               {"a..b", 0},              {"../user.ini", 0},   {"a/b.xml", 0},   {"a\\b.xml", 0},
               {"c:x.xml", 0},           {"x y.xml", 0},       {"名.xml", 0},    {"a;rm.xml", 0}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainPageFileName(c.name), c.plain) << c.name;
  kvtest::MarketCacheDir dir;
  EXPECT_EQ(ResolveCachePageFile("a.xml"), g_PrivatePath + "hq_cache\\a.xml");
  EXPECT_EQ(ResolveCachePageFile("../a.xml"), "");
}

TEST(GridPageFiles, AgeIsComparedInFull) {
  kvtest::MarketCacheDir dir;
  dir.Write("hq_cache/p.xml", "x");
  const std::string path = g_PrivatePath + "hq_cache\\p.xml";
  const std::time_t now = std::time(nullptr);
  utimbuf t{now - 600, now - 600};
  ASSERT_EQ(::utime(ResolvePath(path).c_str(), &t), 0);
  EXPECT_EQ(IsPageFileRecent(path, 3600, now), 1);
  // Exactly one day and ten minutes old: the same time of day, but not recent.
  t = utimbuf{now - 86400 - 600, now - 86400 - 600};
  ASSERT_EQ(::utime(ResolvePath(path).c_str(), &t), 0);
  EXPECT_EQ(IsPageFileRecent(path, 3600, now), 0);
  EXPECT_EQ(IsPageFileRecent(g_PrivatePath + "hq_cache\\none.xml", 3600, now), 0);
}

}  // namespace
