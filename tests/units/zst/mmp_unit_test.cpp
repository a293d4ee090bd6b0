// The detailed bid/ask table: its volume texts, rows pushed only after the
// first page with room kept for further pushes, the older pages asked once
// at the top and shown when they arrive, the end of the day's trades, an
// index without a book, the full table's rows where they must land, and
// against the simulator the newest trades with the book of the day's quote.
#include "units/zst/mmp_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

// Feeds the table from two sides without a server. Quote changes the stock table and Push tells
// the unit about it, while Page builds the bytes of an answer that the test delivers as
// UM_HQ_ANSWER. The order of these calls is what most tests here are about.
class MmpUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    m_saved = {g_Online, g_ListDate, g_FixedWidth};
    g_Online = 1;
    g_ListDate = 20260105;
    // The full table's cells are measured from this width, so it is pinned; the pixel test below
    // divides the same 240 by four.
    g_FixedWidth = 240;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    ASSERT_TRUE(m_table.Load({CTestStockTable::Stock("399001", 2, 9000.f)}, {CTestStockTable::Stock("600000", 2, 10.f)}));
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_FixedWidth = m_saved[2];
    PeerConnectionTest::TearDown();
  }
  // Volume is the day's running total, not the size of one trade. The book is built around the
  // last price: at 10.03 the first bid is 10.02 and the first ask 10.04, with volumes 100 to 104
  // on the bid side and 200 to 204 on the ask side.
  void Quote(unsigned volume, float last, int dir) {
    security_record* s = m_table->FindStock("600000", 1);
    quote_record q{};
    m_table->GetQuote(s, &q);
    q.prev_close = 10.f;
    q.last = last;
    q.volume = volume;
    q.flags = (std::uint16_t)dir;
    for (int k = 0; k < 5; ++k) {
      q.bid_price[k] = last - 0.01f * (float)(k + 1);
      q.ask_price[k] = last + 0.01f * (float)(k + 1);
      q.bid_volume[k] = 100u + (unsigned)k;
      q.ask_volume[k] = 200u + (unsigned)k;
    }
    m_table->SetQuote(1, s->position, &q);
  }
  // The default height of 220 is a 50 pixel header and five rows of 34, so a page is five trades
  // unless a test passes another height.
  std::unique_ptr<CMmpUnit> Table(const char* code, int market, int style, int h = 50 + 34 * 5) {
    unit_create_info info;
    info.unitType = MMP_UNIT;
    info.style = style;
    auto u = std::make_unique<CMmpUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(m_table->FindStock(code, market)), 0);
    return u;
  }
  // The message carries nothing but the stock number, so the new numbers must already be in the
  // stock table: call Quote first.
  void Push(CMmpUnit& u) { u.ProcessMsg(UM_STOCK_PUSHED, (WPARAM)m_table->StockNumberOf(m_table->FindStock("600000", 1)), 0); }
  // A page of n snapshots at minutes from `minute` on, prices in cents from `cents`.
  static std::vector<unsigned char> Page(int n, int minute, int cents, bool pastDay = false) {
    std::vector<unsigned char> b{(unsigned char)(n & 0xFF), (unsigned char)(n >> 8)};
    if (pastDay) b.insert(b.end(), {1, 0});
    for (int i = 0; i < n; ++i) {
      b.push_back((unsigned char)((minute + i) & 0xFF));
      b.push_back((unsigned char)((minute + i) >> 8));
      Packed(b, cents + i);
      Packed(b, 10 + i);
      for (int k = 0; k < 5; ++k) {
        Packed(b, cents + i - k - 1);
        Packed(b, 300 + k);
        Packed(b, cents + i + k + 1);
        Packed(b, 400 + k);
      }
      // The side cycles through 0, 1 and 2, so a page of three or more snapshots holds each of
      // them.
      b.push_back((unsigned char)(i % 3));
      b.push_back(0);
    }
    return b;
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 3> m_saved{};
};

TEST_F(MmpUnitTest, VolumesOfTenThousandAndMorePrintInTenThousands) {
  // The size without its sign picks the form. Below 10,000 the number is printed as it is; up to
  // 99,999 it gets one decimal, so 99999 rounds to 10.0W; from 100,000 on there is no decimal. The
  // shortened forms are padded to a fixed width, so the leading blanks are part of the expected
  // text.
  struct c {
    int v;
    const char* text;
  } cases[] = {{0, "0"}, {9999, "9999"}, {-9999, "-9999"}, {10000, "    1.0W"}, {99999, "   10.0W"},
               {100000, "    10W"}, {1234567, "   123W"}, {-250000, "   -25W"}};
  for (const c& k : cases) EXPECT_EQ(k.text, CMmpUnit::FormatVolumeW(k.v)) << k.v;
}

TEST_F(MmpUnitTest, PushesAddRowsOnlyAfterTheFirstPageWithRoomForMore) {
  Quote(1000, 10.f, 0);
  auto u = Table("600000", 1, MMP_BIG);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(1, u->requestsSent);
  EXPECT_EQ(1, u->pending);
  // The total grows by 100 while the request is still pending. No row may come of it, because the
  // first page has not yet arrived.
  Quote(1100, 10.02f, 0);
  Push(*u);
  EXPECT_EQ(0, u->Count());   // before the answer
  SetAnswer(Page(5, 600, 1000));
  u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
  ASSERT_EQ(5, u->Count());
  EXPECT_EQ(0, u->pending);
  EXPECT_EQ(4, u->last);
  // Five records from the answer plus room for a hundred pushes.
  EXPECT_GE(u->records.capacity(), 105u);
  // The unary plus gives the macro a value instead of a reference to the record's field. Record 4
  // was written at 1000 + 4 cents, hence 10.04, and its first ask lies one cent above.
  EXPECT_FLOAT_EQ(10.04f, +u->records[4].price);
  EXPECT_FLOAT_EQ(10.05f, +u->records[4].ask_price[0]);
  EXPECT_EQ(404, +u->records[4].ask_volume[4]);
  // The first step repeats the total of 1100 set before the answer and adds nothing, which shows
  // that the unit already counts from 1100 and not from 1000. Each later step adds one row for the
  // growth.
  struct step {
    unsigned volume;
    float last;
    int dir, count;
  } steps[] = {{1100, 10.03f, 1, 5} /* the volume did not grow */, {1150, 10.03f, 1, 6}, {1180, 10.01f, 2, 7}};
  for (const step& s : steps) {
    Quote(s.volume, s.last, s.dir);
    Push(*u);
    ASSERT_EQ(s.count, u->Count()) << s.volume;
  }
  const book_snapshot& r = u->records[5];
  // The trade's volume is the difference of two totals, 1150 - 1100 = 50; price, side and book
  // come from the quote as it stood at the push.
  EXPECT_EQ(50, +r.volume);
  EXPECT_FLOAT_EQ(10.03f, +r.price);
  EXPECT_EQ(1, +r.value);
  EXPECT_FLOAT_EQ(10.02f, +r.bid_price[0]);
  EXPECT_EQ(204u, (unsigned)+r.ask_volume[4]);
  // The window was at the newest row, so last follows the pushes from 4 to 6.
  EXPECT_EQ(6, u->last);
  EXPECT_EQ(2, u->appended);
  // Past a hundred pushes every push still finds room.
  for (int i = 0; i < 150; ++i) {
    // Totals run from 1200 to 2690, each above the one before, so all 150 pushes add a row and 7
    // becomes 157.
    Quote(1200u + (unsigned)i * 10, 10.f, 0);
    Push(*u);
    ASSERT_GE(u->records.capacity(), u->records.size());
  }
  EXPECT_EQ(157, u->Count());
}

TEST_F(MmpUnitTest, UpAtTheTopAsksForTheOlderPageOnceAndShowsIt) {
  Quote(1000, 10.f, 0);
  auto u = Table("600000", 1, MMP_BIG);   // five rows a page
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  SetAnswer(Page(5, 620, 1000));
  u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
  kvtest::MemDC mem(800, 50 + 34 * 5);
  auto key = [&](WPARAM k) {
    CUnitPaintScope scope(&mem.dc);
    return u->ProcessMsg(WM_KEYDOWN, k, 0);
  };
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  // All five trades fit the window and first is 0, so nothing held lies above it and the next Up
  // has to ask the server.
  EXPECT_EQ(5, u->rows);
  EXPECT_EQ(0, u->first);
  EXPECT_EQ(1, key(VK_UP));
  EXPECT_EQ(2, u->requestsSent);
  EXPECT_EQ(1, u->pending);
  key(VK_PRIOR);   // a second Up before the answer asks nothing
  EXPECT_EQ(2, u->requestsSent);
  SetAnswer(Page(20, 600, 980));
  // Sub-id 1 marks an older page, which goes in front of the held records; sub-id 0 was the first
  // page.
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  ASSERT_EQ(25, u->Count());
  EXPECT_EQ(600, +u->records[0].time);
  EXPECT_EQ(620, +u->records[20].time);
  // Twenty records were put in front, so the former top moved from index 0 to 20. Setting last to
  // 19 makes the next paint show records 15 to 19, the trades just before it.
  EXPECT_EQ(20, u->first);
  EXPECT_EQ(19, u->last);   // the page of older trades just above the former top
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_EQ(15, u->drawnRows.front().index);
  // Paging up to the top and past it: an empty older page ends the day.
  for (int i = 0; i < 3; ++i) key(VK_UP);
  EXPECT_EQ(0, u->first);
  key(VK_UP);
  EXPECT_EQ(3, u->requestsSent);
  SetAnswer(Page(0, 0, 0));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  // Once noMore is set, Up at the top sends nothing, so the count stays at 3.
  EXPECT_EQ(1, u->noMore);
  key(VK_UP);
  EXPECT_EQ(3, u->requestsSent);
  // Esc leaves the full table; the narrow one leaves Esc and the Page keys to the page.
  EXPECT_EQ(1, key(VK_ESCAPE));
  auto small = Table("600000", 1, MMP_SMALL);
  small->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // Esc returns 0 here where the full table returned 1. The request count below stays at the one
  // sent by UM_UNIT_REQUEST.
  EXPECT_EQ(0, small->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0));
  EXPECT_EQ(1, small->ProcessMsg(WM_KEYDOWN, VK_PRIOR, 0));
  EXPECT_EQ(1, small->requestsSent);
}

TEST_F(MmpUnitTest, AnIndexHasNoBookAndOfflineNothingIsAsked) {
  auto index = Table("399001", 0, MMP_BIG);
  index->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(0, index->requestsSent);
  // The key is not taken at all for an index, so there is neither a request nor a page to move.
  EXPECT_EQ(0, index->ProcessMsg(WM_KEYDOWN, VK_UP, 0));
  kvtest::MemDC mem(800, 220);
  {
    CUnitPaintScope scope(&mem.dc);
    index->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_TRUE(index->drawnRows.empty());
  g_Online = 0;
  auto u = Table("600000", 1, MMP_BIG);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(0, u->requestsSent);
  // The key path can send requests too, so it is checked offline as well as UM_UNIT_REQUEST.
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(0, u->requestsSent);
}

TEST_F(MmpUnitTest, FullTableRowsLandEveryThirtyFourPixelsAndAZeroLevelShowsNothing) {
  // Every colour gets its own value, so that counting one exact colour cannot pick up ink of
  // another. The drawing objects are made from these values and must be created after them.
  for (int i = 0; i < 20; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
  g_Colors[3] = RGB(255, 0, 0);
  g_Colors[18] = RGB(255, 255, 0);
  g_DrawKit.CreateSchemeObjects();
  Quote(1000, 10.f, 0);
  auto u = Table("600000", 1, MMP_BIG);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  SetAnswer(Page(3, 600, 1000));
  u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
  // Changed after the answer was parsed and before the paint, so only the drawing of an empty
  // level is tested.
  u->records[2].ask_price[4] = 0;   // the fifth ask of the newest trade is empty
  kvtest::MemDC mem(800, 50 + 34 * 5);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  ASSERT_EQ(3u, u->drawnRows.size());
  for (int k = 0; k < 3; ++k) EXPECT_EQ(50 + 34 * k, u->drawnRows[(size_t)k].y);
  const int q = 240 / 4;
  // Counts the pixels of exactly this colour; the right and lower bounds are not included.
  auto inked = [&](int x0, int x1, int y0, int y1, COLORREF c) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) n += mem.at(x, y) == c;
    return n;
  };
  // The fifth ask's volume cell (q + 3 .. 2q + 3, the volume line) of row 1 has its text, of row 2 none.
  EXPECT_GT(inked(q + 3, 2 * q + 3, 50 + 34 + 15, 50 + 34 + 30, RGB(255, 255, 0)), 0);
  EXPECT_EQ(0, inked(q + 3, 2 * q + 3, 50 + 68 + 15, 50 + 68 + 30, RGB(255, 255, 0)));
}

// Against the simulator at 14:00.
constexpr int kDate = 20260105, kClock = 840;
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, kClock / 60, kClock % 60, 0, 0}; }

TEST(MmpE2eTest, TheNewestTradesCarryTheBookOfTheDaysQuote) {
  SetLocalClock(&Clock);
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  SimOptions o;
  o.date = kDate;
  o.seed = 11;
  o.clockMinute = kClock;
  o.szCount = o.shCount = 20;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  {
    CTempDataFolder folder;
    CRecorderWnd wnd;
    CHqConnection conn(0);
    g_HqConnection = &conn;
    CHqProtocol proto;
    short counter = 0;
    ASSERT_TRUE(ConnectForTest(ui, wnd, conn, sim.Port()));
    ASSERT_TRUE(LogInForTest(ui, wnd, conn, proto, &counter));
    CTestStockTable table;
    ASSERT_TRUE(LoadSimMarket(table, sim.Market()));
    const std::array<int, 3> saved{g_Online, g_ListDate, g_ServerDate};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    CHqProtocol* savedProto = g_HqProtocol;
    g_HqProtocol = &proto;
    const SimSecurity& simSec = *sim.Market().Find(1, sim.Market().List(1)[2].code);
    security_record* s = table->FindStock(simSec.code.c_str(), 1);
    ASSERT_NE(nullptr, s);
    unit_create_info info{};
    info.unitType = MMP_UNIT;
    info.style = MMP_BIG;
    CMmpUnit u(&info);
    u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(800, 600));
    u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)table->StockNumberOf(s), 0);
    int seen = 0;
    wnd.onAnswer = [&](const AnswerSeen& a) {
      short slot = 0, sub = 0;
      // The tag packs the unit's slot and the sub-id. The sub-id is passed on because it tells the
      // unit whether the first or an older page has come.
      SplitUnitTag((short)a.tag, &slot, &sub);
      if (slot != 0) return;
      u.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
      ++seen;
    };
    g_ReqId = MakeRequestId(&counter, 2);
    u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    conn.WakeSender();
    EXPECT_TRUE(PumpUntil(ui, [&] { return seen == 1; }));
    SimDayModel model(11, kDate, kClock);
    const SimSecurity quote = model.QuoteAtClock(simSec);
    const std::vector<SimTick>& ticks = model.Today(simSec).ticks;
    const int visible = model.VisibleTicks(simSec);
    const double div = PriceDivisor(simSec);
    // The full table's first request brings 20 trades.
    ASSERT_EQ(20, u.Count());
    for (int i = 0; i < 20; ++i) {
      // Only ticks up to the clock count. If 500 are visible, record 0 is tick 480 and record 19
      // is tick 499.
      const SimTick& t = ticks[(size_t)(visible - 20 + i)];
      EXPECT_EQ(t.minute, +u.records[(size_t)i].time);
      EXPECT_NEAR(t.price / div, +u.records[(size_t)i].price, 1e-4);
      EXPECT_EQ(t.volume, +u.records[(size_t)i].volume);
      EXPECT_EQ(t.side, +u.records[(size_t)i].value);
    }
    const book_snapshot& newest = u.records.back();
    EXPECT_NEAR(quote.last, +newest.price, 1e-4);
    // The model fills ten levels a side, so the arrays need ten elements although the table shows
    // five.
    std::int32_t bid[10], ask[10], bidVol[10], askVol[10];
    model.Book(simSec, bid, ask, bidVol, askVol);
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(bid[k] / div, +newest.bid_price[k], 1e-4);
      EXPECT_EQ(askVol[k], +newest.ask_volume[k]);
    }
    // The next older page: the twenty trades before.
    {
      kvtest::MemDC mem(800, 600);
      CUnitPaintScope scope(&mem.dc);
      u.ProcessMsg(WM_PAINT, 0, 0);
      const int before = u.requestsSent;
      // At 600 pixels the window holds 16 of the 20 trades, so the first Up only scrolls to the
      // top and a later one asks. The loop stops at the first request and gives up after five
      // presses.
      for (int i = 0; i < 5 && u.requestsSent == before; ++i) u.ProcessMsg(WM_KEYDOWN, VK_UP, 0);
    }
    conn.WakeSender();
    EXPECT_TRUE(PumpUntil(ui, [&] { return seen == 2; }));
    ASSERT_EQ(40, u.Count());
    // The older page was put in front, so record 0 is now the fortieth newest visible tick.
    EXPECT_EQ(ticks[(size_t)(visible - 40)].volume, +u.records[0].volume);
    // The narrow panel asks for the ten newest.
    info.style = MMP_SMALL;
    // A slot of its own gives the narrow panel's answers another tag than the full table's.
    info.unitIndex = 1;
    CMmpUnit narrow(&info);
    narrow.ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 400));
    narrow.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)table->StockNumberOf(s), 0);
    int narrowSeen = 0;
    // Replaces the earlier callback, so from here on answers reach the narrow panel and no longer
    // the full table.
    wnd.onAnswer = [&](const AnswerSeen& a) {
      short slot = 0, sub = 0;
      SplitUnitTag((short)a.tag, &slot, &sub);
      if (slot != 1) return;
      narrow.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
      ++narrowSeen;
    };
    narrow.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    conn.WakeSender();
    EXPECT_TRUE(PumpUntil(ui, [&] { return narrowSeen == 1; }));
    EXPECT_EQ(10, narrow.Count());
    // The callback refers to narrow and narrowSeen, so it is removed before they go out of scope.
    wnd.onAnswer = nullptr;
    g_HqProtocol = savedProto;
    g_Online = saved[0];
    g_ListDate = saved[1];
    g_ServerDate = saved[2];
    conn.Close();
    g_HqConnection = nullptr;
  }
  sim.Stop();
  g_AnswerWnd = nullptr;
  g_ConnectDlg = nullptr;
  SetUiDispatcher(nullptr);
  SetLocalClock(nullptr);
}

}  // namespace
