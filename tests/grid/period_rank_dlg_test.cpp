// The period ranking dialog: the dates it refuses and the domain of its entries.
#include "grid/period_rank_dlg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/block.h"

namespace {

// The last argument is the latest day allowed: 20240201 and 20250101 lie after 20240110 and are
// refused. Equal dates make a valid interval of one day, a start after the end does not, and
// 19891231 is too early a start.
TEST(PeriodRank, ImpossibleDatesAreRefused) {
  struct {
    int start, end, ok;
  } cases[] = {{20240101, 20240105, 1}, {20240105, 20240105, 1}, {20240106, 20240105, 0},
               {20240101, 20240201, 0}, {19891231, 20240105, 0}, {20240102, 20250101, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.ok, IsPeriodRankIntervalValid(c.start, c.end, 20240110)) << c.start << "-" << c.end;
}

// Group 0 gives a list type and sector -1, group 1 a sector and list type -1. The entries of group
// 1 run through consecutive blocks, so each block's start depends on the sizes of those before it.
TEST(PeriodRank, EntriesMapToListTypesAndSectorsInTheirGroups) {
  const int systems = g_SystemBlockCount, users = g_UserBlockCount;
  g_SystemBlockCount = 2;
  std::strcpy(g_SystemBlocks[0].name, "ABC");
  g_UserBlockCount = 1;
  int lt = 0, sid = 0;
  ASSERT_EQ(1, PeriodRankDomain(0, 6, &lt, &sid));
  EXPECT_EQ(6, lt);
  EXPECT_EQ(-1, sid);
  struct {
    int entry, sector;
  } cases[] = {{0, 400}, {31, 431}, {32, 500}, {83, 551}, {84, 600}, {85, 601}};
  for (const auto& c : cases) {
    ASSERT_EQ(1, PeriodRankDomain(1, c.entry, &lt, &sid)) << c.entry;
    EXPECT_EQ(-1, lt);
    EXPECT_EQ(c.sector, sid) << c.entry;
  }
  // 32 entries from 400, 52 from 500 and the 2 system sectors make 86. The local index sectors
  // follow, then the user sectors.
  const int firstUser = 86 + (int)g_LocalIndexBlocks.size();
  ASSERT_EQ(1, PeriodRankDomain(1, firstUser, &lt, &sid));
  EXPECT_EQ(0, sid) << "the first user sector";
  EXPECT_EQ(0, PeriodRankDomain(1, firstUser + 1, &lt, &sid));
  EXPECT_EQ((std::size_t)firstUser + 1, PeriodRankRangeNames(1).size());
  EXPECT_EQ(19u, PeriodRankRangeNames(0).size());
  g_SystemBlockCount = systems;
  g_UserBlockCount = users;
}

}  // namespace
