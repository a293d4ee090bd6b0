// The figures of the history-day window's 数值 tab: the bar the chart left,
// the change against the previous close (labels only for the first bar),
// the turnover from the capital of that day, and the window's tab showing it
// for the day the chart's cursor stepped to.
#include "units/fxt/period_stat_unit.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "platform/core/msgbox.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/his_day_wnd.h"

namespace {

class PeriodStat : public ::testing::Test {
protected:
  void SetUp() override {
    g_Online = 0;
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[9] = RGB(200, 200, 200);
    g_DrawKit.RebuildSchemeObjects();
  }
  // Pixels of the value column (x from w/2 to w-10, y to y+15) that differ from the background.
  static int ValueInk(const kvtest::MemDC& m, int w, int y) {
    const COLORREF bg = m.at(w - 3, y + 8);
    int n = 0;
    for (int yy = y; yy < y + 16 && yy < m.h(); ++yy)
      for (int x = w / 2; x < w - 10; ++x) n += m.at(x, yy) != bg;
    return n;
  }
  void Paint(CPeriodStatUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 1, 0);
  }
  kvtest::ChartMarket market{60};
};

TEST_F(PeriodStat, TheChangeNeedsAPreviousCloseAndTheTurnoverTheCapital) {
  unit_create_info info{};
  info.unitType = HISK_UNIT;
  info.inDayWindow = 1;
  CPeriodStatUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(200, 320));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  u.ProcessMsg(UM_UNIT_SET_DATE, 20010105, 0);
  g_HisDayBar = bar_record{20010105, 10.0f, 10.6f, 9.8f, 10.5f, 1.0e6f, 100000, 0, 0};
  struct Case {
    float prev;
    bool change;
  } cases[] = {{10.0f, true}, {0.0f, false}};
  for (const Case& c : cases) {
    g_HisDayPrevClose = c.prev;
    kvtest::MemDC img(200, 320);
    Paint(u, img);
    EXPECT_GT(ValueInk(img, 200, 5), 0);     // 开盘价
    EXPECT_GT(ValueInk(img, 200, 65), 0);    // 收盘价
    EXPECT_EQ(ValueInk(img, 200, 128) > 0, c.change) << c.prev;   // 涨跌
    EXPECT_EQ(ValueInk(img, 200, 148) > 0, c.change) << c.prev;   // 涨幅
    EXPECT_EQ(ValueInk(img, 200, 168) > 0, c.change) << c.prev;   // 振幅
  }
  // Without capital data: no turnover and no total capital.
  u.LoadCapital();
  const bool hasCapital = u.tradableCapital > 1;
  kvtest::MemDC img(200, 320);
  Paint(u, img);
  EXPECT_EQ(ValueInk(img, 200, 192) > 0, hasCapital);
  EXPECT_EQ(ValueInk(img, 200, 212) > 0, hasCapital);
}

class StepPage : public CWnd {
public:
  CFxtUnit* chart = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CHistoryDayDlg::kStepDay) return chart ? chart->ProcessMsg(message, wParam, lParam) : 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(PeriodStat, TheWindowsFiguresTabShowsTheDayTheCursorIsOn) {
  StepPage page;
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.owner = &page;
  CFxtUnit c(&info);
  page.chart = &c;
  c.ProcessMsg(WM_SIZE, 0, MAKELPARAM(600, 400));
  c.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
  c.SetPeriod(4, 0, 0, 1);
  c.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  c.LayoutWindows();
  c.LayoutBars(1, 0);
  c.ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  c.ProcessMsg(WM_KEYDOWN, VK_LEFT, 1);
  const int bar = c.m_keyBar;
  g_HistoryDayTab = 3;
  int type = -1, missing = -1;
  float close = 0, prev = 0, closeBefore = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    type = w.UnitTypeAt(1);
    missing = w.TableMissing();
    close = g_HisDayBar.close;
    prev = g_HisDayPrevClose;
    w.StepDay(0);
    closeBefore = g_HisDayBar.close;
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  c.ProcessMsg(WM_KEYDOWN, VK_RETURN, 1);
  g_HistoryDayTab = 0;
  EXPECT_EQ(type, HISK_UNIT);
  EXPECT_EQ(missing, 0);
  EXPECT_FLOAT_EQ(close, c.Bars()[bar].close);
  EXPECT_FLOAT_EQ(prev, c.Bars()[bar - 1].close);
  EXPECT_FLOAT_EQ(closeBefore, c.Bars()[bar - 1].close);
}

}  // namespace
