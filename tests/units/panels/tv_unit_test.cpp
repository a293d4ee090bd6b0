// The title bar unit: the frame lines alone with HasTopView off; the code,
// the name and "返回" on the standard quote page, whose click asks the host
// for the other arrangement; no "返回" in a custom layout; a unit narrower
// than the side column draws from x = 36.
#include "units/panels/tv_unit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/panel_settings.h"

namespace {

class Host : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_L2_WIDE) ++toggles;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int toggles = 0;
};

class TvUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(0, 0, 0);
    g_Colors[7] = RGB(255, 255, 0);
    g_DrawKit.RebuildSchemeObjects();
    g_HqHasTopView = 1;
    g_FixedWidth = 188;
    host.Create("", WS_VISIBLE, RECT{0, 0, 800, 100}, nullptr);
  }
  void TearDown() override { g_HqHasTopView = 0; }
  std::unique_ptr<CTvUnit> Make(int inLayout, int w) {
    unit_create_info info;
    info.owner = &host;
    info.unitType = TV_UNIT;
    info.inLayout = inLayout;
    auto u = std::make_unique<CTvUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, 30));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)market.Number("600000", 1), 0);
    return u;
  }
  // Yellow (title text) pixels of a drawn unit, and their leftmost column.
  static int FirstTextColumn(const kvtest::MemDC& m) {
    int first = -1;
    for (const POINT& p : m.Not(RGB(0, 0, 0)))
      if (m.at(p.x, p.y) == RGB(255, 255, 0) && (first < 0 || p.x < first)) first = p.x;
    return first;
  }
  kvtest::SampleMarket market;
  Host host;
};

TEST_F(TvUnitTest, TheCodeNameAndBackButtonOnTheStandardPage) {
  auto u = Make(0, 600);
  kvtest::MemDC m(600, 30, RGB(0, 0, 0));
  u->DrawTitle(&m.dc);
  EXPECT_EQ(u->backRect.left, 600 - 188 + 188 - 50);
  EXPECT_EQ(u->backRect.right, 600);
  EXPECT_EQ(u->backRect.top, 6);
  EXPECT_EQ(u->backRect.bottom, 26);
  const int first = FirstTextColumn(m);
  EXPECT_GE(first, 600 - 188 + 36);
  EXPECT_LT(first, 600 - 188 + 50);
  // A click on "返回" asks the host for the other arrangement; one beside it does not.
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(580, 12));
  u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 12));
  QCoreApplication::processEvents();
  EXPECT_EQ(host.toggles, 1);
}

TEST_F(TvUnitTest, OffCustomLayoutsAndNarrowUnits) {
  {
    auto u = Make(1, 600);   // custom layout: no "返回", a click does nothing
    kvtest::MemDC m(600, 30, RGB(0, 0, 0));
    u->DrawTitle(&m.dc);
    EXPECT_TRUE(IsRectEmpty(&u->backRect));
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM(580, 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.toggles, 0);
  }
  {
    auto u = Make(1, 120);   // narrower than the side column: from x = 36
    kvtest::MemDC m(120, 30, RGB(0, 0, 0));
    u->DrawTitle(&m.dc);
    const int first = FirstTextColumn(m);
    EXPECT_GE(first, 36);
    EXPECT_LT(first, 50);
  }
  {
    g_HqHasTopView = 0;   // off: nothing but the frame
    auto u = Make(0, 600);
    kvtest::MemDC m(600, 30, RGB(0, 0, 0));
    u->DrawTitle(&m.dc);
    EXPECT_TRUE(m.Not(RGB(0, 0, 0)).empty());
  }
}

}  // namespace
