// The lightning chart under the mouse, logged in with premium quotes and the
// user's DiffVolColor on: from the grid's first row to its intraday chart
// (F5), F8 into the lightning chart. A double click puts the cross-hair on
// the plot, the mouse moves it over the chart as drawn (the chart is not
// drawn again), marks its time and value on the axis strips and takes them
// away off the plot; the volume bars stand in the rise and fall colours of
// their price steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "common/state/look_settings.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "tests/shell/road_lightning_fixture.h"
#include "tests/support/road_fixture.h"
#include "units/panels/panel_settings.h"
#include "units/panels/tickzst_unit.h"

namespace {


class RoadTickChartTest : public road::RoadLightningFixture {
protected:
  std::string UserIniLines() const override { return "DiffVolColor=1\r\n"; }
  // The lightning chart with the day drawn and nothing left to do.
  void OpenDrawnLightning() {
    OpenLightning();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return Lightning()->chartDraws > 0; })) << "the lightning chart was never drawn";
    ASSERT_TRUE(Idle());
  }
  // The mouse moved over the active view to p (view coordinates), no button held.
  void MoveMouse(QPoint p) {
    Then([this, p] {
      QWidget* w = ActiveWidget();
      if (!w) return;
      QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    });
  }
  // The first shown trade point at or after index i.
  static int TradeFrom(const CTickzstUnit* u, int i) {
    while (i < (int)u->shown.size() && u->shown[(size_t)i].trade < 0) ++i;
    return i < (int)u->shown.size() ? i : -1;
  }
  // Rows of a one-pixel column (rows skip and skip2 aside, where a horizontal
  // line crosses it) where after is not before XOR the cross-hair's colour.
  static int XoredRows(const QImage& before, const QImage& after, QRect column, int skip, int skip2) {
    const COLORREF x = SchemeColor(0) ^ SchemeColor(9);
    const QRgb pen = qRgb(x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF) & 0xFFFFFF;
    int wrong = 0;
    for (int y = column.top(); y <= column.bottom(); ++y)
      if (y != skip && y != skip2 && ((before.pixel(column.left(), y) ^ after.pixel(column.left(), y)) & 0xFFFFFF) != pen) ++wrong;
    return wrong;
  }
  // Pixels of the text colour (what the XOR cross-hair shows over the background).
  static int TextPixels(const QImage& img, QRect area) { return CountColour(img, SchemeColor(9), area); }
};

TEST_F(RoadTickChartTest, TheMouseCarriesTheCrossHairOverTheChartAsDrawn) {
  ASSERT_NO_FATAL_FAILURE(OpenDrawnLightning());
  QWidget* view = ActiveWidget();
  ASSERT_NE(view, nullptr);
  CTickzstUnit* u = Lightning();
  const QPoint o(u->rect.left, u->rect.top);
  const int a = TradeFrom(u, (int)u->shown.size() / 5), b = TradeFrom(u, (int)u->shown.size() / 2);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a + 10);
  const int xa = u->XOfIndex(a), xb = u->XOfIndex(b);
  const int ya = u->plotTop + 30, yb = u->plotTop + 60;
  const QRect columnA(o.x() + xa, o.y() + u->plotTop + 1, 1, u->plotBottom - u->plotTop - 2);
  const QRect columnB(o.x() + xb, columnA.y(), 1, columnA.height());
  const QRect rowB(o.x() + u->plotLeft + 1, o.y() + yb, u->plotRight - u->plotLeft - 2, 1);
  // A double click on the plot puts the cross-hair there.
  DoubleClick(view, o + QPoint(xa, ya));
  ASSERT_TRUE(WaitFor([&] { return Lightning() && Lightning()->cursorOn && Lightning()->cursorDrawn; }))
      << "the double click set no cross-hair";
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Lightning()->cursorIndex, a);
  EXPECT_EQ(Lightning()->cursorY, ya);
  const int draws = Lightning()->chartDraws;
  const QImage crossed = Screen(view);
  EXPECT_GT(TextPixels(crossed, columnA), columnA.height() / 2) << "no vertical line at the double click";
  // The mouse carries it: the line it left is the chart again, the new one crosses at the mouse.
  MoveMouse(o + QPoint(xb, yb));
  ASSERT_TRUE(WaitFor([&] { return Lightning()->cursorIndex == b && Lightning()->cursorY == yb; }))
      << "the cross-hair did not follow the mouse: at " << Lightning()->cursorIndex << " / " << Lightning()->cursorY;
  ASSERT_TRUE(Idle());
  ASSERT_EQ(Lightning()->chartDraws, draws) << "moving the cross-hair drew the chart again";
  const QImage moved = Screen(view);
  EXPECT_GT(TextPixels(moved, columnB), columnB.height() / 2) << "no vertical line at the mouse";
  EXPECT_GT(TextPixels(moved, rowB), rowB.width() / 2) << "no horizontal line at the mouse";
  // Where the line was, each pixel is the XOR of what the cross-hair showed: the picture under it.
  EXPECT_EQ(XoredRows(crossed, moved, columnA, o.y() + ya, o.y() + yb), 0) << "the line the cross-hair left is not restored";
  // The value at the mouse stands on the right strip.
  const QRect rightStrip(o.x() + u->plotRight + 2, o.y() + yb - 6, RectWidth(u->rect) - u->plotRight - 4, 12);
  EXPECT_NE(moved.copy(rightStrip), crossed.copy(rightStrip)) << "no value box at the mouse";
  // Esc takes the cross-hair away; off the plot the marks go too and the chart is as drawn.
  Key(Qt::Key_Escape);
  MoveMouse(o + QPoint(u->plotRight + 20, u->plotTop - 10));
  ASSERT_TRUE(WaitFor([&] { return !Lightning()->cursorOn && Lightning()->markX < 0; }));
  ASSERT_TRUE(Idle());
  ASSERT_EQ(Lightning()->chartDraws, draws);
  const QImage after = Screen(view);
  EXPECT_EQ(XoredRows(moved, after, columnB, o.y() + yb, o.y() + yb), 0) << "Esc left the vertical line";
  EXPECT_LT(TextPixels(after, rowB), rowB.width() / 4) << "Esc left the horizontal line";
}

TEST_F(RoadTickChartTest, DiffVolColorStandsTheVolumeBarsInTheColoursOfTheirSteps) {
  ASSERT_NO_FATAL_FAILURE(OpenDrawnLightning());
  EXPECT_EQ(g_TickDiffVolColor, 1) << "user.ini's DiffVolColor was not taken";
  CTickzstUnit* u = Lightning();
  const QImage img = Screen(ActiveWidget());
  const QRect volumes(u->rect.left + u->plotLeft + 1, u->rect.top + u->priceBottom + 1, u->plotRight - u->plotLeft - 2,
                      u->plotBottom - u->priceBottom - 2);
  const int rise = CountColour(img, SchemeColor(3), volumes), fall = CountColour(img, SchemeColor(6), volumes);
  EXPECT_GT(rise, 20) << "no bar of a rising trade";
  EXPECT_GT(fall, 20) << "no bar of a falling trade";
  // The title's legend: "成" in the rise colour and "交" in the fall colour.
  const QRect title(u->rect.left + 52, u->rect.top, u->plotRight - 52, 18);
  EXPECT_GT(CountColour(img, SchemeColor(3), title), 0);
  EXPECT_GT(CountColour(img, SchemeColor(6), title), 0);
}

}  // namespace
