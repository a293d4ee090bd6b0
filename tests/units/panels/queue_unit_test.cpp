// The order queue: what became of each order between two queues (dealt,
// the head shrunk, withdrawn, joined), the full refreshes, and the panel's
// rows, counts and the mark after 50 orders.
#include "units/panels/queue_unit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

// Builds a record with a bid side only, the ask price one cent above and each volume not given
// left at zero. With the default count of -1 the number of stored volumes becomes bid_count; a
// count of zero or more is taken as it is, so a queue can claim more orders than it lists.
order_queue_record Queue(float price, std::initializer_list<int> bids, int count = -1) {
  order_queue_record q{};
  q.bid_price = price;
  q.ask_price = price + 0.01f;
  int i = 0;
  // A record holds volumes for 50 orders, so later ones are dropped and i ends as the number
  // stored.
  for (int v : bids)
    if (i < 50) q.bid_volumes[i++] = (std::uint16_t)v;
  q.bid_count = (std::uint16_t)(count >= 0 ? count : i);
  return q;
}

struct Entry {
  int volume;
  int mark;
};

// Joins the two parallel arrays of the display into pairs. Slots from count on are left out, so
// what they hold cannot affect a comparison.
std::vector<Entry> Shown(const queue_display& d) {
  std::vector<Entry> v;
  for (int i = 0; i < d.count; ++i) v.push_back({d.volumes[i], d.marks[i]});
  return v;
}

// EXPECT_EQ compares the vectors through this operator, and a failure prints each pair through the
// next one, as volume/mark.
bool operator==(const Entry& a, const Entry& b) { return a.volume == b.volume && a.mark == b.mark; }
std::ostream& operator<<(std::ostream& o, const Entry& e) { return o << e.volume << "/" << e.mark; }

TEST(DiffQueueSide, WhatBecameOfEachOrder) {
  struct Case {
    const char* name;
    std::vector<int> before, after;
    std::vector<Entry> shown;
  };
  // Orders that left stay in the expected rows with their old volume, so a display can be longer
  // than the new queue: four orders before and three after give five rows in the first case. A
  // head that shrank shows its new volume, 400 and not 1000.
  const std::vector<Case> cases = {
      {"two dealt ahead of the head, one joined", {500, 300, 200, 100}, {200, 100, 800},
       {{500, OM_DEALT}, {300, OM_DEALT}, {200, OM_KEPT}, {100, OM_KEPT}, {800, OM_JOINED}}},
      {"the head partly dealt", {1000, 20, 30, 40}, {400, 20, 30, 40},
       {{400, OM_HEAD_CHANGED}, {20, OM_KEPT}, {30, OM_KEPT}, {40, OM_KEPT}}},
      {"an order withdrawn behind the head", {50, 60, 70, 80, 90}, {50, 60, 80, 90},
       {{50, OM_KEPT}, {60, OM_KEPT}, {70, OM_GONE}, {80, OM_KEPT}, {90, OM_KEPT}}},
      {"a single order shrunk, orders joined", {300}, {100, 50, 60},
       {{100, OM_HEAD_CHANGED}, {50, OM_JOINED}, {60, OM_JOINED}}},
      {"a single order grown: a full refresh", {100}, {300}, {{300, OM_KEPT}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides get the same price, since a changed price would refresh the display and hide the
    // marks under test.
    order_queue_record before = Queue(8.5f, {}), after = Queue(8.5f, {});
    for (std::size_t i = 0; i < c.before.size(); ++i) before.bid_volumes[i] = (std::uint16_t)c.before[i];
    before.bid_count = (std::uint16_t)c.before.size();
    for (std::size_t i = 0; i < c.after.size(); ++i) after.bid_volumes[i] = (std::uint16_t)c.after[i];
    after.bid_count = (std::uint16_t)c.after.size();
    queue_display d;
    // The first call, with false, fills the display from the old queue alone; the second compares
    // the new queue with it. Both use the same display, so their order matters.
    DiffQueueSide(before, order_queue_record{}, 0, false, &d);
    DiffQueueSide(after, before, 0, true, &d);
    EXPECT_EQ(Shown(d), c.shown);
  }
}

TEST(DiffQueueSide, ANewPriceOrAnotherSecurityRefreshesAndAnUnchangedQueueKeepsItsMarks) {
  const order_queue_record a = Queue(8.5f, {500, 300, 200, 100}), b = Queue(8.5f, {200, 100, 800});
  queue_display d;
  // Two dealt orders, two kept and one joined make the five rows.
  DiffQueueSide(b, a, 0, true, &d);
  ASSERT_EQ(d.count, 5);
  DiffQueueSide(b, b, 0, true, &d);   // nothing moved: the grey orders stay
  EXPECT_EQ(d.count, 5);
  EXPECT_EQ(d.marks[0], OM_DEALT);
  // The same volumes at 8.51 instead of 8.50 are another queue: the dealt rows go and the three
  // orders all count as kept.
  DiffQueueSide(Queue(8.51f, {200, 100, 800}), b, 0, true, &d);
  EXPECT_EQ(Shown(d), (std::vector<Entry>{{200, OM_KEPT}, {100, OM_KEPT}, {800, OM_KEPT}}));
  // The same pair gave five rows above; with false the old queue is ignored and only the three
  // current orders remain.
  DiffQueueSide(b, a, 0, false, &d);
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.marks[0], OM_KEPT);
}

class QueueUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[6] = RGB(0, 255, 0);
    g_Colors[18] = RGB(200, 200, 0);
    // The grant is a global that other tests read too, so its value is kept here and put back in
    // TearDown.
    m_granted = g_ServerL2Granted;
    g_ServerL2Granted = 1;
    g_L2PermSh = 'A';
  }
  void TearDown() override {
    g_ServerL2Granted = m_granted;
    g_L2PermSh = 0;
  }
  // Sends the size and then the security, as the tests need both before the first paint, and turns
  // the log on so that the painted texts can be searched.
  std::unique_ptr<CQueueUnit> Unit(int w, int h) {
    unit_create_info info;
    info.unitType = QUEUE_UNIT;
    auto u = std::make_unique<CQueueUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market_.Number("600000", 1), 0);
    u->log.on = 1;
    return u;
  }
  // Writes into the market's own table, at the position of 600000 within market 1, and has to run
  // before Draw for the paint to show it.
  void SetQueue(const order_queue_record& q) {
    security_record* s = market_.Table()->FindStock("600000", 1);
    market_.Table()->SetOrderQueue(1, s->position, &q);
  }
  // Sends the request before the paint, which lets a test check requestsSent afterwards. The scope
  // must live until WM_PAINT returns, because it directs the painting to the memory bitmap.
  static void Draw(CQueueUnit& u, kvtest::MemDC& mem) {
    u.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  kvtest::SampleMarket market_{0, false};
  int m_granted = 0;
};

TEST_F(QueueUnitTest, RowsOfFiveOrdersTheCountAndTheMarkAfterFifty) {
  order_queue_record q{};
  q.bid_price = 8.5f;
  q.ask_price = 8.51f;
  // Both counts, 1234 here and 87 for the asks, exceed the 50 volumes a record carries, which is
  // what calls for the mark after the last row.
  q.bid_count = 1234;
  for (int i = 0; i < 50; ++i) q.bid_volumes[i] = (std::uint16_t)(10 + i);
  q.ask_count = 87;
  for (int i = 0; i < 50; ++i) q.ask_volumes[i] = (std::uint16_t)(100 + i);
  SetQueue(q);
  auto u = Unit(240, 600);
  kvtest::MemDC mem(240, 600);
  Draw(*u, mem);
  EXPECT_NE(u->log.Find("87笔"), nullptr);
  EXPECT_NE(u->log.Find("1234"), nullptr);
  // Ask side on top: its 50 orders in ten rows of five, then "....".
  const hq_drawn_text* first = u->log.Find("100");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->y, 16);
  const hq_drawn_text* sixth = u->log.Find("105");
  ASSERT_NE(sixth, nullptr);
  // Order 105 is the sixth, so it opens the second row, 15 pixels below the first: 16 + 15 = 31.
  EXPECT_EQ(sixth->y, 31);
  EXPECT_EQ(u->log.All("....").size(), 2u);   // both halves (300 high) hold all fifty and more wait
  // A double click in the upper half shows the ask side alone, a second one both again.
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 20));
  EXPECT_EQ(u->mode, 1);
  u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 20));
  EXPECT_EQ(u->mode, 0);
}

TEST_F(QueueUnitTest, ASideTooLowDrawsNothingAndTheLoopStopsAtTheEntryCount) {
  order_queue_record q{};
  q.bid_price = 8.5f;
  q.ask_price = 8.51f;
  q.bid_count = 3;
  q.bid_volumes[0] = 7;
  q.bid_volumes[1] = 8;
  q.bid_volumes[2] = 9;
  q.ask_count = 2;
  q.ask_volumes[0] = 4;
  q.ask_volumes[1] = 5;
  SetQueue(q);
  auto u = Unit(240, 58);   // halves of 29 pixels: below two rows
  kvtest::MemDC mem(240, 58);
  Draw(*u, mem);
  EXPECT_EQ(u->log.Find("卖①"), nullptr);
  EXPECT_EQ(u->log.Find("买①"), nullptr);
  // The same queue in a higher unit, to show that the height alone kept the first one empty.
  auto big = Unit(240, 400);
  kvtest::MemDC mem2(240, 400);
  Draw(*big, mem2);
  // Only the three orders there are; no zero volumes drawn past them.
  EXPECT_NE(big->log.Find("9"), nullptr);
  EXPECT_EQ(big->log.Find("0"), nullptr);
}

TEST_F(QueueUnitTest, WithoutPremiumQuotesTheNotice) {
  g_ServerL2Granted = 0;
  auto u = Unit(240, 300);
  kvtest::MemDC mem(240, 300);
  Draw(*u, mem);
  EXPECT_NE(u->log.Find(kLevel2OnlyNotice), nullptr);
  // Draw did send UM_UNIT_REQUEST, so a zero here means the unit itself held the request back.
  EXPECT_EQ(u->requestsSent, 0);
}

}  // namespace
