// The terminal-state types of the engine's data provider: the name colour
// from the colour-marked lists, the chart state of the active page, the
// window rectangles, and a warrant's figures in the finance record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "common/code_rules.h"
#include "data/block.h"
#include "data/block_colour.h"
#include "data/pkday_store.h"
#include "formula/calc_data_io.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "common/state/look_settings.h"
#include "tests/units/fxt/chart_market.h"

namespace {

char* Code(const char* c) { return const_cast<char*>(c); }

class CalcDataIOState : public ::testing::Test {
protected:
  void SetUp() override {
    g_PrivatePath = ResolvePath("/tmp") + "/kvcalcstate_" + std::to_string(::getpid()) + "/";
    MakeDirs(g_PrivatePath + "blocknew/");
    g_ColorsExt[8] = RGB(1, 2, 3);   // scheme entry 29, the code colour
    std::memcpy(saved, g_BlockColors, sizeof saved);
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
  }
  void TearDown() override {
    std::memcpy(g_BlockColors, saved, sizeof saved);
    std::error_code ec;
    std::filesystem::remove_all(ResolvePath(g_PrivatePath), ec);
    g_PrivatePath.clear();
  }
  std::int32_t NameColour(const char* code, int mkt) {
    unsigned char buf[200];
    std::memset(buf, 0x77, sizeof buf);
    EXPECT_EQ(CalcDataIO(Code(code), (std::int16_t)mkt, CALC_NAME_COLOUR, buf, 0, {}, {}, 0, 0), 1);
    for (int i = 4; i < 200; ++i) EXPECT_EQ(buf[i], 0) << i;
    std::int32_t c = 0;
    std::memcpy(&c, buf, 4);
    return c;
  }
  kvtest::ChartMarket market{20};
  block_color_entry saved[kBlockColorSlots];
};

TEST_F(CalcDataIOState, NameColourOfTheFirstMarkedListHoldingTheSecurity) {
  const std::int16_t fav[] = {(std::int16_t)market.Stock("600000", 1)};
  ASSERT_EQ(WriteBlockFile(0, fav, 1), 1);
  // Slot 2 marks the favourites in red, slot 1 the condition stocks (empty) in blue.
  std::memcpy(g_BlockColors[1].name, GetBlockName(1).data(), GetBlockName(1).size());
  g_BlockColors[1].color = RGB(0, 0, 255);
  std::memcpy(g_BlockColors[2].name, GetBlockName(0).data(), GetBlockName(0).size());
  g_BlockColors[2].color = RGB(255, 0, 0);
  struct Case {
    const char* code;
    int market;
    std::int32_t colour;
  } cases[] = {{"600000", 1, (std::int32_t)RGB(255, 0, 0)}, {"000001", 0, (std::int32_t)RGB(1, 2, 3)}};
  for (const Case& c : cases) EXPECT_EQ(NameColour(c.code, c.market), c.colour) << c.code;
  // Shown in the favourites list itself, the favourites' colour is skipped.
  const security_record* s = g_StockTable->FindStock("600000", 1);
  EXPECT_EQ(FindBlockColourOf(s, RGB(9, 9, 9), 15), RGB(9, 9, 9));
  EXPECT_EQ(FindBlockColourOf(s, RGB(9, 9, 9), -1), RGB(255, 0, 0));
  EXPECT_EQ(FindBlockColourOf(nullptr, RGB(9, 9, 9), -1), RGB(9, 9, 9));
}

TEST_F(CalcDataIOState, ChartStateAndWindowRectsWithoutWindows) {
  // No analysis page active: 0 and a zeroed buffer (also the shared area).
  unsigned char st[sizeof(calc_chart_state)];
  std::memset(st, 0x66, sizeof st);
  std::memset(&g_CalcChartState, 0x66, sizeof g_CalcChartState);
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_CHART_STATE, st, 0, {}, {}, 0, 0), 0);
  const calc_chart_state zero{};
  EXPECT_EQ(std::memcmp(st, &zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(&g_CalcChartState, &zero, sizeof zero), 0);
  // Rectangles of windows that do not exist stay as the caller left them, the first value set to 0.
  calc_window_rects r;
  for (int i = 0; i < 4; ++i) r.main[i] = r.view[i] = 7;
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_WINDOW_RECTS, &r, 0, {}, {}, 0, 0), 1);
  EXPECT_EQ(r.main[0], 0);
  EXPECT_EQ(r.main[3], 7);
  EXPECT_EQ(r.view[0], 7);
  EXPECT_EQ(CalcDataIO(nullptr, 0, CALC_WINDOW_RECTS, nullptr, 0, {}, {}, 0, 0), 0);
}

TEST_F(CalcDataIOState, WarrantFiguresComeFromItsPricing) {
  security_record w{};
  std::memcpy(w.code, "580001", 6);
  w.market = 1;
  w.finance[0] = 1000.f;    // ZGB
  w.finance[14] = 500.f;    // ZBGJJ: a share would get 0.5 per share
  w.finance[27] = 200.f;    // WFPLY
  w.finance[28] = 4.5f;     // the strike price
  w.report_months = 12;
  calc_finance_record f{};
  ASSERT_EQ(ConvertToCalcRecords("580001", 1, CALC_FINANCE, &w, &f, 1), 1);
  float lev = -1, intrinsic = -1, premium = -1;
  quote_record q{};
  CalcWarrantValues(&w, &q, &lev, &intrinsic, &premium);
  EXPECT_FLOAT_EQ(+f.undistributed_per_share, lev);
  EXPECT_FLOAT_EQ(+f.annual_eps, intrinsic);
  EXPECT_FLOAT_EQ(+f.reserve_per_share, premium);
  EXPECT_FLOAT_EQ(+f.net_assets_per_share, 0.f);
  float strike = 0;
  std::memcpy(&strike, &f.net_assets_per_share_raw, 4);
  EXPECT_FLOAT_EQ(strike, 4.5f);
  // The same figures for a share: the per-share values.
  std::memcpy(w.code, "600001", 6);
  ASSERT_EQ(ConvertToCalcRecords("600001", 1, CALC_FINANCE, &w, &f, 1), 1);
  EXPECT_NEAR(+f.reserve_per_share, 0.5f, 1e-6);
  EXPECT_NEAR(+f.undistributed_per_share, 0.2f, 1e-6);
}

pkday_record DayRecord(int date) {
  pkday_record r{};
  r.date = date;
  std::strncpy(r.code, "600000", sizeof r.code - 1);
  auto* p = reinterpret_cast<std::uint8_t*>(&r);
  auto put32 = [&](int off, std::uint32_t v) { std::memcpy(p + off, &v, 4); };
  auto put16 = [&](int off, std::uint16_t v) { std::memcpy(p + off, &v, 2); };
  auto putf = [&](int off, float v) { std::memcpy(p + off, &v, 4); };
  put32(4, 1000);     // A
  put16(8, 25000);    // half of A
  put16(10, 5000);    // a tenth of A
  put16(12, 10000);   // a fifth of field 2
  put32(16, 2000);    // B
  put16(20, 50000);   // all of B
  put16(22, 12500);   // a quarter of B
  put32(26, 300);     // C, unaligned
  put16(30, 60000);   // more than the whole: C
  putf(40, 1000.f);
  putf(44, 100.f);
  putf(48, 50.f);
  putf(52, 10.f);
  put32(56, 0xA1B2C3D4u);
  return r;
}

TEST_F(CalcDataIOState, DayStatisticsStoredDaysAndToday) {
  CPkDayStore store;
  ASSERT_EQ(store.Open(g_HomePath), 1);
  g_PkDayStore = &store;
  const pkday_record d1 = DayRecord(20240103), d2 = DayRecord(20240104);
  const void* bufs[] = {&d1, &d2};
  const int lens[] = {96, 96};
  ASSERT_EQ(store.MergeRecords(1, bufs, lens, 2), 1);
  // Size query: the stored days and 10 more.
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_DAY_STATS, nullptr, -1, {}, {}, 0, 0), 12);
  std::vector<std::uint8_t> buf(12 * kPkDayItemSize, 0x77);
  EXPECT_EQ(CalcDataIO(Code("600000"), 1, CALC_DAY_STATS, buf.data(), -2, {}, {}, 0, 0), 0);
  ASSERT_EQ(CalcDataIO(Code("600000"), 1, CALC_DAY_STATS, buf.data(), 12, {}, {}, 0, 0), 3);
  auto date = [&](int i) {
    std::int32_t d;
    std::memcpy(&d, buf.data() + i * kPkDayItemSize, 4);
    return d;
  };
  auto field = [&](int i, int f) {
    float v;
    std::memcpy(&v, buf.data() + i * kPkDayItemSize + 4 * f, 4);
    return v;
  };
  EXPECT_EQ(date(0), 20240103);
  EXPECT_EQ(date(1), 20240104);
  EXPECT_EQ(date(2), g_ListDate);   // no stored day of the list date: today's item
  EXPECT_EQ(buf[3 * kPkDayItemSize], 0);   // the room past the items zeroed
  struct Case {
    int field;
    float value;
  } cases[] = {{1, 1000}, {2, 500}, {3, 100}, {4, 100}, {5, 0},   {6, 2000}, {7, 2000}, {8, 0},
               {9, 500},  {10, 0}, {11, 500}, {12, 300}, {13, 0}, {19, 1000}, {20, 100}, {23, 600}, {24, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(field(1, c.field), c.value) << c.field;
  std::uint32_t raw = 0;
  std::memcpy(&raw, buf.data() + kPkDayItemSize + 4 * 25, 4);
  EXPECT_EQ(raw, 0xA1B2C3D4u);
  // Today without premium records: the trades and the outer and inner volumes of the quote.
  quote_record q{};
  quote_aux_record x{};
  g_StockTable->GetQuote(g_StockTable->FindStock("600000", 1), &q, &x);
  EXPECT_FLOAT_EQ(field(2, 6), (float)q.trade_count);
  EXPECT_FLOAT_EQ(field(2, 12), (float)q.outer_volume);
  EXPECT_FLOAT_EQ(field(2, 23), (float)x.bid_total);
  EXPECT_FLOAT_EQ(field(2, 14), 0.f);
  // Room for two: the oldest stored day gives way to today.
  ASSERT_EQ(CalcDataIO(Code("600000"), 1, CALC_DAY_STATS, buf.data(), 2, {}, {}, 0, 0), 2);
  EXPECT_EQ(date(0), 20240104);
  EXPECT_EQ(date(1), g_ListDate);
  g_PkDayStore = nullptr;
}

}  // namespace
