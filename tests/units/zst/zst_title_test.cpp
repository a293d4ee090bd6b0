// The intraday chart's title facts (limit prices, new-listing icon, the
// trading position, the compact figures), the alert lines read from the
// price-alert list and the earlier days of the multi-day view taken from the
// security's day bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "formula/warn_engine.h"
#include "platform/core/path.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "units/zst/zst_unit.h"

namespace {

int g_clock = 10 * 60 + 30;
void TestClock(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_clock / 60), (std::uint16_t)(g_clock % 60), 0, 0}; }

class ZstTitleTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalClock(&TestClock);
    m_saved = {g_Online, g_ListDate, g_ListNotCurrent};
    m_cfg = ZstSettings();
    g_Online = 0;
    g_ListDate = 20240105;
    g_ListNotCurrent = 0;
    std::vector<security_record> sz = {CTestStockTable::Stock("000001", 2, 10.0f)};
    std::vector<security_record> sh = {CTestStockTable::Stock("600000", 2, 10.0f),
                                       CTestStockTable::Stock("600001", 2, 20.0f),
                                       CTestStockTable::Stock("999999", 2, 3000.0f)};   // the lead index
    std::memcpy(sh[1].name, "N\xd0\xc2\xb9\xc9", 6);   // N新股: a new listing
    ASSERT_TRUE(m_table.Load(sz, sh));
    g_ListDate = 20240105;   // the list's header carries none
    ASSERT_EQ(1, CreateTodayCaches(1, 3));
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = RGB(128, 0, 0);
    g_Colors[3] = RGB(255, 50, 50);
    g_Colors[4] = RGB(0, 200, 200);
    g_Colors[5] = RGB(230, 230, 230);
    g_Colors[6] = RGB(0, 230, 0);
    g_Colors[9] = RGB(200, 200, 201);
    g_Colors[12] = RGB(255, 255, 255);
    g_Colors[13] = RGB(255, 255, 0);
    g_Colors[18] = RGB(200, 200, 0);
    g_DrawKit.DeleteSchemeObjects();
    g_DrawKit.CreateSchemeObjects();
    g_ConditionStockCount = 0;
  }
  void TearDown() override {
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ListNotCurrent = m_saved[2];
    ZstSettings() = m_cfg;
    g_ConditionStockCount = 0;
    SetLocalClock(nullptr);
  }
  void WriteDay(const char* code, int market, int minutes, float prevClose) {
    security_record* s = m_table->FindStock(code, market);
    ASSERT_NE(nullptr, s);
    std::vector<minute_record> b(kTrendBlockMinutes);
    for (int i = 0; i < minutes; ++i) {
      b[(size_t)i].minute = (std::int16_t)TrendPointLabel(i);
      b[(size_t)i].price = prevClose + 0.01f * (float)i;
      b[(size_t)i].average = prevClose + 0.005f * (float)i;
      b[(size_t)i].volume = 100 + i;
    }
    ASSERT_EQ(1, WriteTrendCache(s, b.data()));
    quote_record q{};
    q.prev_close = prevClose;
    q.open = prevClose;
    q.last = prevClose + 0.01f * (float)minutes;
    q.high = q.last;
    q.low = prevClose;
    q.volume = 5000;
    q.last_volume = 77;
    m_table->SetQuote(market, s->position, &q);
  }
  std::unique_ptr<CZstUnit> Make(const char* code, int market, int style, int w = 1280, int h = 800) {
    unit_create_info info{};
    info.unitType = ZST_UNIT;
    info.style = style;
    auto u = std::make_unique<CZstUnit>(&info);
    u->ClearOverlays();
    security_record* s = m_table->FindStock(code, market);
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(s), 0);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    return u;
  }
  // The rightmost column of the title strip (rows 0..19) that is not background.
  static int TitleEnd(const kvtest::MemDC& m) {
    int end = -1;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < m.w(); ++x)
        if (x < m.w() - 100 && m.at(x, y) != RGB(0, 0, 0)) end = std::max(end, x);   // the panel box at the right left out
    return end;
  }
  static void Paint(CZstUnit* u, kvtest::MemDC* m) {
    CUnitPaintScope scope(&m->dc);
    u->ProcessMsg(WM_PAINT, 0, 0);
  }

  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::array<int, 3> m_saved{};
  zst_settings m_cfg;
};

TEST_F(ZstTitleTest, LimitPricesFollowTheCaptionsWhenSwitchedOn) {
  WriteDay("600000", 1, 60, 10.0f);
  auto u = Make("600000", 1, 0);
  kvtest::MemDC off(1280, 800, 0), on(1280, 800, 0);
  ZstSettings().showLimitPrices = 0;
  Paint(u.get(), &off);
  ZstSettings().showLimitPrices = 1;
  Paint(u.get(), &on);
  const int endOff = TitleEnd(off), endOn = TitleEnd(on);
  ASSERT_GT(endOff, 0);
  EXPECT_GT(endOn, endOff + 100);   // "涨停价:11.00 跌停价:9.00" follow
  // The limit-up price is drawn in the rise colour and the limit-down one in the fall colour, beyond the captions.
  bool rise = false, fall = false;
  for (int y = 0; y < 20; ++y)
    for (int x = endOff + 1; x <= endOn; ++x) {
      const COLORREF c = on.at(x, y);
      rise = rise || (GetRValue(c) > 150 && GetGValue(c) < 120);
      fall = fall || (GetGValue(c) > 150 && GetRValue(c) < 120);
    }
  EXPECT_TRUE(rise);
  EXPECT_TRUE(fall);
}

// The lead index's "均线" caption follows ZsShowAverage; ZsShowLX (the index's
// red and green bars) has no say in it.
TEST_F(ZstTitleTest, LeadIndexAverageCaptionFollowsItsOwnSetting) {
  WriteDay("999999", 1, 60, 3000.0f);
  auto u = Make("999999", 1, 0);
  ASSERT_EQ(1, u->m_isLeadIndex);
  auto captionPixels = [&](int average, int bars) {
    ZstSettings().showIndexAverage = average;
    ZstSettings().showIndexBars = bars;
    kvtest::MemDC m(1280, 800, 0);
    Paint(u.get(), &m);
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < m.w() - 100; ++x) n += m.at(x, y) == g_Colors[13];
    return n;
  };
  EXPECT_EQ(0, captionPixels(0, 1));
  EXPECT_GT(captionPixels(1, 0), 0);
  EXPECT_GT(captionPixels(1, 1), 0);
  // A stock shows it whatever the setting says.
  WriteDay("600000", 1, 60, 10.0f);
  u = Make("600000", 1, 0);
  EXPECT_GT(captionPixels(0, 0), 0);
}

TEST_F(ZstTitleTest, NewListingIconSetsItsButton) {
  WriteDay("600001", 1, 60, 20.0f);
  auto u = Make("600001", 1, 0);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  const RECT r = u->m_buttonRects[25];
  EXPECT_EQ(20, r.right - r.left);
  EXPECT_EQ(4, r.top);
  EXPECT_EQ(18, r.bottom);
  // The icon's frame in the rise colour inside the button.
  EXPECT_EQ(g_Colors[3], m.at(r.left + 4, 10));
  // A security without the N prefix gets no button.
  WriteDay("600000", 1, 60, 10.0f);
  auto v = Make("600000", 1, 0);
  kvtest::MemDC m2(1280, 800, 0);
  Paint(v.get(), &m2);
  EXPECT_EQ(0, v->m_buttonRects[25].right);
}

TEST_F(ZstTitleTest, CompactChartShowsSignChangeAndTurnoverAsSpaceAllows) {
  WriteDay("600000", 1, 60, 10.0f);
  security_record* s = m_table->FindStock("600000", 1);
  s->float_shares = 100.f;
  s->volume_unit = 100.f;
  struct Case {
    int width;
    bool moreThanPercent;
  } cases[] = {{150, false}, {600, true}};
  int ends[2] = {};
  for (int i = 0; i < 2; ++i) {
    auto u = Make("600000", 1, 50, cases[i].width, 300);
    kvtest::MemDC m(cases[i].width, 300, 0);
    Paint(u.get(), &m);
    ends[i] = TitleEnd(m);
  }
  // The wide chart has the sign, the change, the last volume and the turnover after the percentage.
  EXPECT_GT(ends[1], ends[0] + 150);
}

TEST_F(ZstTitleTest, AlertLinesComeFromThePriceAlertList) {
  WriteDay("600000", 1, 60, 10.0f);
  warn_condition_stock& c = g_ConditionStocks[0];
  c = warn_condition_stock{};
  std::memcpy(c.code, "600000", 6);
  c.market = 1;
  c.upperPrice = 10.3f;
  c.lowerPrice = 9.8f;
  g_ConditionStockCount = 1;
  auto u = Make("600000", 1, 0);
  EXPECT_FLOAT_EQ(10.3f, u->m_alertHigh);
  EXPECT_FLOAT_EQ(9.8f, u->m_alertLow);
  kvtest::MemDC m(1280, 800, 0);
  Paint(u.get(), &m);
  auto dotted = [&](int y, COLORREF c) {
    int hits = 0;
    for (int x = 60; x < 80; ++x) hits += m.at(x, y) == c ? 1 : 0;
    return hits;
  };
  EXPECT_GE(dotted(u->PriceToY(10.3f), 0xC000C0), 8);
  EXPECT_GE(dotted(u->PriceToY(9.8f), g_Colors[4]), 8);
  // Another security's alert draws nothing here.
  c.market = 0;
  auto v = Make("600000", 1, 0);
  EXPECT_LT(v->m_alertHigh, 0.f);
  EXPECT_LT(v->m_alertLow, 0.f);
}

TEST_F(ZstTitleTest, EarlierDaysSkipSuspendedDatesOfTheDayBars) {
  // Day bars on 2 and 3 January 2024 only; 4 January was suspended.
  security_record* s = m_table->FindStock("600000", 1);
  std::vector<day_file_record> days(3);
  const int dates[] = {20240102, 20240103, 20240105};
  for (int i = 0; i < 3; ++i) {
    days[(size_t)i] = day_file_record{};
    days[(size_t)i].date = dates[i];
    days[(size_t)i].open = days[(size_t)i].high = days[(size_t)i].low = days[(size_t)i].close = 1000;
  }
  const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh600000.day");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
  ASSERT_GT(m_table->ReadBarFile(s, std::vector<bar_record>(10).data(), 10, 4, 1), 0);
  WriteDay("600000", 1, 60, 10.0f);
  ZstSettings().multiDayOn = 1;
  ZstSettings().multiDayCount = 3;
  auto u = Make("600000", 1, 0);
  ASSERT_EQ(1, u->m_multiDay);
  ASSERT_EQ(2, u->m_dayCount);
  EXPECT_EQ(20240103, u->m_earlierDate[1]);   // not the suspended 4 January
  EXPECT_EQ(20240102, u->m_earlierDate[0]);
}

}  // namespace
