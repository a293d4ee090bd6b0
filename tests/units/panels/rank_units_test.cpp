// The cancellation and order ranking units: entries read out of the shared
// stores with their codes terminated, rows that skip unknown codes, the
// clicks on names, the one-list mode, and the notice without premium quotes.
#include "units/panels/rank_units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

void PutEntry(int type, int list, int i, const char* code, float first, float second) {
  const int size = type == SCANCEL_UNIT ? 16 : type == TCANCEL_UNIT ? 10 : 14;
  unsigned char* store = type == SCANCEL_UNIT ? g_ScancelLists : type == TCANCEL_UNIT ? g_TcancelLists : g_WtrankLists;
  unsigned char* e = store + (list * 10 + i) * size;
  std::memcpy(e, code, 6);
  const int off = type == SCANCEL_UNIT ? 8 : 6;
  std::memcpy(e + off, &first, 4);
  if (type != TCANCEL_UNIT) std::memcpy(e + off + 4, &second, 4);
}

class RankUnitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(g_ScancelLists, 0, sizeof g_ScancelLists);
    std::memset(g_TcancelLists, 0, sizeof g_TcancelLists);
    std::memset(g_WtrankLists, 0, sizeof g_WtrankLists);
    m_granted = g_ServerL2Granted;
    g_ServerL2Granted = 1;
    g_L2PermSh = 'A';
  }
  void TearDown() override {
    g_ServerL2Granted = m_granted;
    g_L2PermSh = 0;
  }
  std::unique_ptr<CRankListUnit> Unit(int type, int w, int h) {
    unit_create_info info;
    info.unitType = type;
    CUnit* u = type == SCANCEL_UNIT ? CreateScancelUnit(&info)
                                    : type == TCANCEL_UNIT ? CreateTcancelUnit(&info) : CreateWtrankUnit(&info);
    std::unique_ptr<CRankListUnit> r(static_cast<CRankListUnit*>(u));
    r->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    r->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number("600000", 1), 0);
    r->log.on = 1;
    return r;
  }
  static void Draw(CRankListUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  kvtest::SampleMarket market_{0, false};
  int m_granted = 0;
};

TEST_F(RankUnitsTest, ACodeWithoutTerminatorIsReadAsSixCharacters) {
  // The order ranking's codes run straight into the volume that follows.
  PutEntry(WTRANK_UNIT, 0, 0, "600839", 1234500.f, 100.f);
  rank_entry e;
  ASSERT_TRUE(ReadRankEntry(WTRANK_UNIT, 0, 0, &e));
  EXPECT_STREQ(e.code, "600839");
  EXPECT_FLOAT_EQ(e.first, 1234500.f);
  EXPECT_FLOAT_EQ(e.second, 100.f);
  EXPECT_FALSE(ReadRankEntry(WTRANK_UNIT, 2, 0, &e));
  EXPECT_FALSE(ReadRankEntry(WTRANK_UNIT, 0, 10, &e));
  EXPECT_FALSE(ReadRankEntry(HQ_UNIT, 0, 0, &e));
}

TEST_F(RankUnitsTest, UnknownCodesLeaveNoGapAndCellsFollowEntries) {
  PutEntry(SCANCEL_UNIT, 0, 0, "600000", 1234500.f, 8.6f);
  PutEntry(SCANCEL_UNIT, 0, 1, "600839", 50000.f, 4.2f);
  PutEntry(SCANCEL_UNIT, 0, 2, "688888", 40000.f, 3.f);   // not in the table
  PutEntry(SCANCEL_UNIT, 0, 3, "601398", 30000.f, 5.1f);
  auto u = Unit(SCANCEL_UNIT, 240, 400);
  kvtest::MemDC mem(240, 400);
  Draw(*u, mem);
  EXPECT_NE(u->log.Find("委卖撤单"), nullptr);
  EXPECT_NE(u->log.Find("委买撤单"), nullptr);
  const hq_drawn_text* vol = u->log.Find("12345");   // 1,234,500 shares in lots of 100
  ASSERT_NE(vol, nullptr);
  EXPECT_EQ(vol->y, 2 + 18);
  // The fourth entry takes the third row; its cell is the fourth.
  EXPECT_TRUE(IsRectEmpty(&u->upperRect[2]));
  EXPECT_EQ(u->upperRect[3].top, 2 + 18 + 2 * 17);
  const hq_drawn_text* third = u->log.Find("300");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->y, 2 + 18 + 2 * 17);
  EXPECT_EQ(u->NameCellAt(POINT{u->upperRect[3].left + 1, u->upperRect[3].top + 2}), 3);
  // A double click on a name keeps both lists; elsewhere in the lower half the lower list alone.
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(u->upperRect[0].left + 1, u->upperRect[0].top + 2));
  EXPECT_EQ(u->mode, 0);
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 300));
  EXPECT_EQ(u->mode, 2);
}

TEST_F(RankUnitsTest, RowsFitTheHalfAndTheColumnsOfEachType) {
  for (int i = 0; i < 10; ++i) PutEntry(TCANCEL_UNIT, 0, i, "600000", 1000.f * (float)(i + 1), 0.f);
  auto u = Unit(TCANCEL_UNIT, 240, 80);   // halves of 40: one row each
  kvtest::MemDC mem(240, 80);
  Draw(*u, mem);
  EXPECT_NE(u->log.Find("10"), nullptr);
  EXPECT_EQ(u->log.Find("20"), nullptr);
  EXPECT_NE(u->log.Find("撤单量"), nullptr);
  EXPECT_EQ(u->log.Find("委托价"), nullptr);
  auto tiny = Unit(TCANCEL_UNIT, 240, 66);   // halves of 33: nothing
  kvtest::MemDC mem2(240, 66);
  Draw(*tiny, mem2);
  EXPECT_EQ(tiny->log.Find("委卖撤单"), nullptr);
}

TEST_F(RankUnitsTest, AnIndexOnThePageOrNoPremiumQuotes) {
  auto u = Unit(WTRANK_UNIT, 240, 400);
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number("999999", 1), 0);
  kvtest::MemDC mem(240, 400);
  Draw(*u, mem);
  EXPECT_TRUE(u->log.texts.empty());
  g_ServerL2Granted = 0;
  auto v = Unit(WTRANK_UNIT, 240, 400);
  Draw(*v, mem);
  EXPECT_NE(v->log.Find(kLevel2OnlyNotice), nullptr);
  EXPECT_EQ(v->log.Find("委卖排名"), nullptr);
}

}  // namespace
