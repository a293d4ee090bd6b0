// The price-volume table: pushed trades building levels in price order with
// their buy ratio, the 800-level bound, an index's amounts, the narrow rows
// and bars where they must land with their paging, and the table against the
// simulator's day (the levels of the day's trades, adding up to the quote).
#include "units/zst/fjb_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

// Drives the price-volume table through window messages and reads back its public levels, last and
// drawnRows. In the first fixture no server answers: a test stores a quote with Quote, builds the
// unit with Table, and then each Quote and Push pair acts as one trade, sized by how far the
// quote's running total grew. The second fixture lets a simulator answer the unit's request and
// compares the levels with a day model built from the same seed. Both fixtures swap process-wide
// globals, so TearDown has to put the saved values back before the fixture's own objects are
// destroyed.
class FjbUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    // The order matters: TearDown restores these three by index.
    m_saved = {g_Online, g_ListDate, g_FixedWidth};
    g_Online = 1;
    g_ListDate = 20260105;
    g_FixedWidth = 240;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    ASSERT_TRUE(m_table.Load({CTestStockTable::Stock("000001", 2, 10.f), CTestStockTable::Stock("399001", 2, 9000.f)},
                             {CTestStockTable::Stock("600000", 2, 10.f)}));
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_FixedWidth = m_saved[2];
    PeerConnectionTest::TearDown();
  }
  // Sets the quote of the security in the table.
  void Quote(const char* code, int market, float last, unsigned volume, int dir, float amount = 0) {
    security_record* s = m_table->FindStock(code, market);
    quote_record q{};
    // The stored quote is read first so that fields not set here keep their values. The previous
    // close becomes 10 for every security, the index included, so an index at 9000 or 10513 counts
    // as far above its close.
    m_table->GetQuote(s, &q);
    q.prev_close = 10.f;
    q.last = last;
    q.volume = volume;
    q.amount = amount;
    q.flags = (std::uint16_t)dir;
    m_table->SetQuote(market, s->position, &q);
  }
  // The quote stored before this call is the base for the first push: with 1000 stored, a push at
  // 1100 is a trade of 100. The default height gives ten rows of 18 pixels plus 2 pixels above
  // them. The size and the security are set before the request, and one request must have been
  // counted because the fixture puts the unit online.
  std::unique_ptr<CFjbUnit> Table(const char* code, int market, int style = FJB_SMALL, int h = 10 * 18 + 2) {
    unit_create_info info;
    info.unitType = FJB_UNIT;
    info.style = style;
    auto u = std::make_unique<CFjbUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(m_table->FindStock(code, market)), 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    EXPECT_EQ(1, u->requestsSent);
    return u;
  }
  // The message carries only the security's number, so the new quote must already be in the table
  // when this is called.
  void Push(CFjbUnit& u, const char* code, int market) {
    u.ProcessMsg(UM_STOCK_PUSHED, (WPARAM)m_table->StockNumberOf(m_table->FindStock(code, market)), 0);
  }

  // Declared ahead of the table and the protocol, so it is constructed before them and destroyed
  // after them.
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 3> m_saved{};
};

TEST_F(FjbUnitTest, PushedTradesAddToTheirLevelInPriceOrderWithTheBuyRatio) {
  Quote("600000", 1, 10.f, 1000, 0);
  auto u = Table("600000", 1);
  struct step {
    float last;
    unsigned volume;
    int dir;
    size_t levels;
  };
  // Volumes are running totals over the base of 1000, so the steps trade 100, 50, 50, 0 and 10.
  // Direction 0 counts as bought, 1 as sold and 2 as neither. The second step trades at an
  // existing price and adds no level.
  for (const step& s : {step{10.f, 1100, 0, 1}, step{10.f, 1150, 1, 1}, step{10.05f, 1200, 2, 2},
                        step{9.99f, 1200, 0, 2} /* the volume did not grow: nothing */, step{9.99f, 1210, 0, 3}}) {
    Quote("600000", 1, s.last, s.volume, s.dir);
    Push(*u, "600000", 1);
    ASSERT_EQ(s.levels, u->levels.size()) << s.last;
  }
  // The highest price comes first. Keys are thousandths, so 10.05 is 10050.
  EXPECT_EQ(10050, u->levels[0].key);
  EXPECT_EQ(50, u->levels[0].volume);
  EXPECT_EQ(0.f, u->levels[0].ratio);   // neither bought nor sold
  EXPECT_EQ(10000, u->levels[1].key);
  EXPECT_EQ(150, u->levels[1].volume);
  EXPECT_EQ(100, u->levels[1].buy);
  EXPECT_EQ(50, u->levels[1].sell);
  // 100 bought out of 150 is 66.67 percent.
  EXPECT_NEAR(66.67, u->levels[1].ratio, 0.01);
  EXPECT_EQ(9990, u->levels[2].key);
  EXPECT_EQ(150, u->maxVolume);
  // last is an index into levels, here the lowest of the three prices.
  EXPECT_EQ(2, u->last);
  // Another security's push changes nothing.
  Quote("000001", 0, 10.2f, 99999, 0);
  Push(*u, "000001", 0);
  EXPECT_EQ(3u, u->levels.size());
}

TEST_F(FjbUnitTest, BuyRatioEdges) {
  // The ratio is a percentage held within 0 and 100: 30 of 10 would be 300 and gives 100, and -5
  // of 10 gives 0. A zero volume must not be divided by; it gives 0 when nothing was bought and
  // 100 when something was.
  struct c {
    double buy, volume;
    float ratio;
  } cases[] = {{0, 0, 0}, {5, 0, 100}, {-5, 10, 0}, {30, 10, 100}, {1, 4, 25}};
  for (const c& k : cases) EXPECT_FLOAT_EQ(k.ratio, CFjbUnit::BuyRatio(k.buy, k.volume)) << k.buy << "/" << k.volume;
  // One scale for every price: thousandths, whatever the decimals.
  EXPECT_EQ(1235, CFjbUnit::KeyOf(1.2345));
  EXPECT_EQ(10000, CFjbUnit::KeyOf(10.0));
  EXPECT_DOUBLE_EQ(1.235, CFjbUnit::PriceOfKey(1235));
}

TEST_F(FjbUnitTest, ATradeAtANewPriceBeyondEightHundredLevelsIsNotRecorded) {
  Quote("600000", 1, 5.f, 0, 0);
  auto u = Table("600000", 1);
  // Each push trades 10 at a new, higher price. The first 800 fill the table from 5.01 to 13.00,
  // and the last five find it full.
  for (int i = 1; i <= 805; ++i) {
    Quote("600000", 1, 5.f + 0.01f * (float)i, (unsigned)(i * 10), 0);
    Push(*u, "600000", 1);
  }
  EXPECT_EQ((size_t)kFjbMaxLevels, u->levels.size());
  EXPECT_EQ(799, u->last);
  // An existing price still takes its trade.
  Quote("600000", 1, 5.01f, 8100, 0);
  Push(*u, "600000", 1);
  // The five unrecorded trades still moved the base on to 8050, so this trade is 50 and the level
  // goes from 10 to 60. Had the base stayed at 8000, the level would hold 110. The lowest price,
  // 5.01, is at the back.
  EXPECT_EQ(8100 - 8050 + 10, u->levels.back().volume);
}

TEST_F(FjbUnitTest, AnIndexCountsTheAmountAndAPriceChangeAloneTouchesALevel) {
  // The volume stays 0 throughout, so only the amount can give the levels their size.
  Quote("399001", 0, 9000.f, 0, 0, 1000000.f);
  auto u = Table("399001", 0);
  Quote("399001", 0, 9001.f, 0, 0, 1500000.f);
  Push(*u, "399001", 0);
  ASSERT_EQ(1u, u->levels.size());
  // The amount grew by 500000, and a hundredth of that is 5000.
  EXPECT_EQ(5000, u->levels[0].volume);   // the amount / 100
  EXPECT_EQ(0, u->levels[0].buy);
  Quote("399001", 0, 9002.f, 0, 0, 1500000.f);
  Push(*u, "399001", 0);
  // The amount did not grow, yet the new price gets a level with volume 0. A share's push without
  // growth adds none.
  ASSERT_EQ(2u, u->levels.size());
  EXPECT_EQ(9002000, u->levels[0].key);
  EXPECT_EQ(0, u->levels[0].volume);
}

// An index's five-digit prices are wider than the price column of the
// default panel: each is drawn whole, from the column's left edge, with the
// amount clear of it, in the narrow table and in every block of the big one.
TEST_F(FjbUnitTest, AnIndexsLongPricesAreDrawnWhole) {
  // Distinct colours let a pixel be traced to the colour slot that drew it. They are set before
  // the kit creates its objects from the scheme.
  for (int i = 0; i < 20; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
  g_Colors[3] = RGB(255, 0, 0);
  g_DrawKit.CreateSchemeObjects();
  g_FixedWidth = 188;
  for (const int style : {FJB_SMALL, FJB_BIG}) {
    Quote("399001", 0, 10513.09f, 0, 0, 1e9f);
    auto u = Table("399001", 0, style, 4 * 18 + 52);
    for (int i = 1; i <= 12; ++i) {
      Quote("399001", 0, 10513.09f - 0.01f * (float)i, 0, 0, 1e9f + 18e6f * (float)i);   // 1800万 a level
      Push(*u, "399001", 0);
    }
    // The big style gets room for two blocks of 188 + 58 pixels, so rows of a second block are
    // checked at their own x too.
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(style == FJB_BIG ? 2 * (188 + 58) : 188, 4 * 18 + 52));
    kvtest::MemDC mem(style == FJB_BIG ? 2 * (188 + 58) : 188, 4 * 18 + 52, 0);
    int textWidth = 0;
    {
      CUnitPaintScope scope(&mem.dc);
      // The width is measured on the same device that is painted, and the old font goes back
      // before the unit paints.
      CFont* old = g_DrawKit.SelectFont(&mem.dc, 3);
      textWidth = mem.dc.GetTextExtent("10513.09").cx;
      g_DrawKit.RestoreFont(&mem.dc, old);
      u->ProcessMsg(WM_PAINT, 0, 0);
    }
    ASSERT_GT(textWidth, 188 / 3) << "the case needs a price wider than its column";
    ASSERT_FALSE(u->drawnRows.empty());
    for (const auto& row : u->drawnRows) {
      // The price's red pixels: from the column's left edge, as wide as the
      // text less the glyphs' side bearings.
      int left = -1, right = -1;
      // The scan runs half a text width past the column, because a price wider than its 62 pixels
      // ends beyond it. Going column by column makes the first hit the left edge and the last hit
      // the right edge.
      for (int x = row.x; x < row.x + 188 / 3 + textWidth / 2; ++x)
        for (int y = row.y; y < row.y + 16; ++y)
          if (mem.at(x, y) == g_Colors[3]) {
            if (left < 0) left = x;
            right = x;
          }
      EXPECT_GE(left, row.x + 2) << style << " row " << row.index;
      EXPECT_GE(right - left + 1, textWidth - 5) << style << " row " << row.index;
      // The amount keeps clear of it.
      int amountLeft = -1;
      for (int x = row.x; x < row.x + 188 && amountLeft < 0; ++x)
        for (int y = row.y; y < row.y + 16; ++y)
          if (mem.at(x, y) == g_Colors[18]) {
            amountLeft = x;
            break;
          }
      EXPECT_GT(amountLeft, right + 1) << style << " row " << row.index;
    }
  }
}

TEST_F(FjbUnitTest, NarrowRowsAndBarsLandInTheirColumnsAndPageByUp) {
  for (int i = 0; i < 20; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
  g_Colors[3] = RGB(255, 0, 0);
  g_Colors[4] = RGB(0, 255, 0);
  g_DrawKit.CreateSchemeObjects();
  Quote("600000", 1, 10.f, 0, 0);
  auto u = Table("600000", 1);
  for (int i = 1; i <= 25; ++i) {
    // The total is 10 times the sum of 1 to i, so push i trades 10 × i: totals 10, 30, 60 give
    // trades 10, 20, 30. The highest price, at index 0, therefore has the largest volume, 250.
    Quote("600000", 1, 9.88f + 0.01f * (float)i, (unsigned)(i * (i + 1) / 2 * 10), 0);   // level i: 10 × i
    Push(*u, "600000", 1);
  }
  ASSERT_EQ(25u, u->levels.size());
  kvtest::MemDC mem(240, 10 * 18 + 2);
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }
  EXPECT_EQ(10, u->rows);
  ASSERT_EQ(10u, u->drawnRows.size());
  // With 25 levels and ten rows the table shows its end, indexes 15 to 24.
  EXPECT_EQ(15, u->drawnRows.front().index);
  for (int k = 0; k < 10; ++k) {
    const int y = 2 + 18 * k;
    EXPECT_EQ(y, u->drawnRows[(size_t)k].y);
    // The bar of level 15 + k (volume 10 × (25 - 15 - k)) from 2W/3 - 2, a = W/3 long for the largest.
    const int volume = 10 * (25 - 15 - k), a = 240 / 3, bx = 2 * 240 / 3 - 2;
    // Row 0 has volume 100 and a bar of 100 × 80 / 250 = 32 pixels; row 9 has volume 10 and a bar
    // of 3.
    const int len = volume * a / 250;
    int drawn = 0;
    for (int x = bx; x < 240; ++x) drawn += mem.at(x, y + 8) == RGB(0, 255, 0);   // 9.98 .. 9.89, below the close
    if (len > 0) {
      EXPECT_NEAR(len + 1, drawn, 1) << k;
    }
  }
  // Up shows the page above; Page Up, Page Down and Esc do nothing in the narrow table.
  EXPECT_EQ(1, u->ProcessMsg(WM_KEYDOWN, VK_PRIOR, 0));
  // Page Up is reported as handled although the page stays where it was, while Esc is reported as
  // not handled.
  EXPECT_EQ(24, u->last);
  EXPECT_EQ(0, u->ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0));
  {
    // The key repaints at once, so it needs a device in scope for drawnRows to show the new page.
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  }
  EXPECT_EQ(14, u->last);
  EXPECT_EQ(5, u->drawnRows.front().index);
  u->ProcessMsg(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(24, u->last);
}

// Against the simulator at 14:00.
constexpr int kDate = 20260105, kClock = 840;
// The third field of SYSTEMTIME is the day of the week and the fourth the day, so 1, 5 is Monday
// the 5th. 840 minutes make 14:00.
void Clock(SYSTEMTIME* t) { *t = SYSTEMTIME{2026, 1, 1, 5, kClock / 60, kClock % 60, 0, 0}; }

class FjbE2eTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock and the dispatcher are in place before the simulator and the connection start,
    // since the connection and login helpers pump that dispatcher.
    SetLocalClock(&Clock);
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = kDate;
    o.seed = 11;
    o.clockMinute = kClock;
    o.szCount = o.shCount = 20;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    ASSERT_TRUE(LogInForTest(m_ui, m_wnd, *m_conn, m_proto, &m_counter));
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    m_saved = {g_Online, g_ListDate, g_ServerDate};
    g_Online = 1;
    g_ListDate = g_ServerDate = kDate;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerDate = m_saved[2];
    // The connection is closed before its global pointer is cleared and the object destroyed, and
    // the simulator stops only after that.
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
  }
  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  short m_counter = 0;
};

TEST_F(FjbE2eTest, TheLevelsAreTheDaysTradesByPriceAndAddUpToTheQuote) {
  const SimSecurity& sim = *m_sim->Market().Find(1, m_sim->Market().List(1)[2].code);
  security_record* s = m_table->FindStock(sim.code.c_str(), 1);
  ASSERT_NE(nullptr, s);
  // The same seed, date and clock as the simulator's, so the model yields the same trades without
  // going through the connection.
  SimDayModel model(11, kDate, kClock);
  const SimSecurity quote = model.QuoteAtClock(sim);
  const std::vector<SimTick>& day = model.Today(sim).ticks;
  std::map<std::int32_t, std::array<long long, 2>> want;   // volume, bought
  for (int i = 0; i < model.VisibleTicks(sim); ++i) {
    // Tick prices are integers scaled by the security's divisor and are brought to the unit's
    // thousandths: 1005 with a divisor of 100 becomes 10050.
    auto& l = want[(std::int32_t)std::llround(day[(size_t)i].price * 1000.0 / PriceDivisor(sim))];
    l[0] += day[(size_t)i].volume;
    if (day[(size_t)i].side == 0) l[1] += day[(size_t)i].volume;
  }
  unit_create_info info{};
  info.unitType = FJB_UNIT;
  info.style = FJB_BIG;
  CFjbUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 600));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
  bool seen = false;
  // The unit is not a window, so the recorder hands its answer on. Answers with another tag are
  // ignored. The handler refers to local variables and is removed once the answer has arrived.
  m_wnd.onAnswer = [&](const AnswerSeen& a) {
    if (a.tag != MakeUnitTag(0, 0)) return;
    u.ProcessMsg(UM_HQ_ANSWER, 0, 0);
    seen = true;
  };
  // The request id is set before the unit sends its request.
  g_ReqId = MakeRequestId(&m_counter, 2);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  m_conn->WakeSender();
  ASSERT_TRUE(PumpUntil(m_ui, [&] { return seen; }));
  m_wnd.onAnswer = nullptr;
  ASSERT_EQ(want.size(), u.levels.size());
  long long volume = 0;
  // The map ascends by price and the levels descend, so the map is walked backwards.
  auto it = want.rbegin();
  for (const fjb_level& l : u.levels) {
    ASSERT_EQ(it->first, l.key);
    EXPECT_EQ(it->second[0], l.volume);
    EXPECT_NEAR(it->second[0] ? it->second[1] * 100.0 / it->second[0] : 0.0, l.ratio, 0.01);
    volume += l.volume;
    ++it;
  }
  EXPECT_EQ((long long)quote.volume, volume);
  // Half a thousandth is the most that rounding a price to a key can shift it.
  EXPECT_NEAR(quote.high, CFjbUnit::PriceOfKey(u.levels.front().key), 0.0005);
  EXPECT_NEAR(quote.low, CFjbUnit::PriceOfKey(u.levels.back().key), 0.0005);
  EXPECT_FLOAT_EQ((float)sim.prevClose, u.quote.prev_close);
}

}  // namespace
