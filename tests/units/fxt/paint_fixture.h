// A painted analysis chart for the bar, curve and special-chart tests: the
// fixture market's 600000 in day bars, a scheme of plain colours with the
// drawing kit rebuilt from it, bars that a test may rewrite, and a memory
// bitmap to draw one window into.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "pages/page_services.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/support/mem_dc.h"
#include "tests/units/fxt/chart_market.h"
#include "units/fxt/fxt_unit.h"

namespace kvtest {

constexpr COLORREF kPaintBg = RGB(0, 0, 0), kPaintUp = RGB(255, 0, 0), kPaintDown = RGB(0, 255, 255),
                   kPaintFlat = RGB(255, 255, 255), kPaintText = RGB(0, 255, 0), kPaintGrid = RGB(40, 40, 40);

// A painted bitmap that can be handed back from a helper.
struct Pic {
  explicit Pic(COLORREF bg, int w = 800, int h = 500) : p(std::make_unique<MemDC>(w, h, bg)) {}
  std::unique_ptr<MemDC> p;
  CDC* dc() const { return &p->dc; }
  COLORREF at(int x, int y) const { return p->at(x, y); }
  std::vector<POINT> Not(COLORREF c) const { return p->Not(c); }
  operator const MemDC&() const { return *p; }
};

class PaintChart : public ::testing::Test {
protected:
  explicit PaintChart(int bars = 300) : market(bars) {}
  void SetUp() override {
    g_Online = 0;
    g_AdjustMode = 0;
    g_BarStyle = 0;
    g_SolidUpCandles = 0;
    g_FxtGridLines = 0;
    g_Colors[0] = kPaintBg;
    g_Colors[1] = kPaintGrid;
    g_Colors[3] = kPaintUp;
    g_Colors[4] = kPaintDown;
    g_Colors[5] = kPaintFlat;
    g_Colors[6] = kPaintText;
    g_Colors[9] = RGB(200, 200, 200);
    for (int i = 12; i < 18; ++i) g_Colors[i] = RGB(10 * i, 0, 100 + i);
    g_Colors[18] = RGB(1, 2, 3);
    g_DrawKit.RebuildSchemeObjects();
  }
  void TearDown() override {
    g_BarStyle = 0;
    g_SolidUpCandles = 0;
  }
  std::unique_ptr<CFxtUnit> MakeChart(int w = 800, int h = 500, int wanted = 0) {
    unit_create_info info;
    info.unitType = FXT_UNIT;
    info.unitIndex = 1;
    auto c = std::make_unique<CFxtUnit>(&info);
    c->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    c->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Stock("600000", 1), 0);
    c->SetPeriod(4, 0, 0, 1);
    c->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    if (wanted > 0) c->m_wantedBars = wanted;
    Relayout(*c);
    return c;
  }
  // After the bars or the formulas changed.
  static void Relayout(CFxtUnit& c) {
    c.ConvertEngineBars();
    c.ComputeAllFormulas();
    c.LayoutWindows();
    c.LayoutBars(1, 1);
    c.ComputeAllAxisTicks();
  }
  // Visible bar k.
  static bar_record& Bar(CFxtUnit& c, int k) { return c.Bars()[c.m_firstShown + k]; }
  static int X(CFxtUnit& c, int k) { return c.m_barX[(std::size_t)(c.m_firstShown + k)]; }
  static void SetBar(CFxtUnit& c, int k, float o, float h, float l, float cl, int vol = 10000) {
    bar_record& b = Bar(c, k);
    b.open = o;
    b.high = h;
    b.low = l;
    b.close = cl;
    b.volume = vol;
  }
  static void MakeGap(CFxtUnit& c, int k) { std::memset(&Bar(c, k), 0x7A, sizeof(bar_record)); }
  // A formula of our own in window w (number returned; -1 when it did not compile).
  static int AddFormula(CFxtUnit& c, int w, const std::string& name, const std::string& text, int flags = 0) {
    ZeltarFormula f;
    f.name = name;
    f.text = text;
    f.flags = flags;
    std::string err;
    const long n = g_CalcInterface->SetFormula(0, -1, f, &err);
    EXPECT_GE(n, 0) << err;
    if (n < 0) return -1;
    c.SetWindowFormula(w, (int)n, FXT_KIND_INDEX, 1);
    Relayout(c);
    return (int)n;
  }
  // A formula of our own of a group with its own place (colour K-lines,
  // trading systems) in the main window; null when it did not compile or was
  // not taken. *number gets its number in the group.
  static formula_instance* AddMainFormula(CFxtUnit& c, int group, int kind, const std::string& name,
                                          const std::string& text, long* number = nullptr) {
    ZeltarFormula f;
    f.name = name;
    f.text = text;
    std::string err;
    const long n = g_CalcInterface->SetFormula(group, -1, f, &err);
    EXPECT_GE(n, 0) << err;
    if (number) *number = n;
    if (n < 0) return nullptr;
    formula_instance* k = c.AcquireFormula(kind, (int)n, -1);
    if (!k || c.AddToWindow(0, k) != 1) return nullptr;
    c.AllocOutputs(k, c.BarCount());
    Relayout(c);
    return k;
  }
  ChartMarket market;
};

// Pixels of colour c in the box [l, r] x [t, b].
inline int CountColour(const MemDC& m, int l, int t, int r, int b, COLORREF c) {
  int n = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) n += m.at(x, y) == c ? 1 : 0;
  return n;
}

}  // namespace kvtest
