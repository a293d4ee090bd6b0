// Texts a first user found cut off: the drawing bar's buttons (all cut to
// two characters, "黄金 黄金 黄金") and the notice of the side panel's 细 tab
// without premium quotes ("...Level2行"). Paint checks on the real page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <set>
#include <string>

#include "common/state/look_settings.h"
#include "controls/frame_bars.h"
#include "controls/switch_ex.h"
#include "pages/com_view.h"
#include "pages/unit.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/tick2_unit.h"

namespace {

using road::RoadTest;

class RoadClipTextsTest : public RoadTest {};

TEST_F(RoadClipTextsTest, TheDrawingBarsButtonsNameTheirToolsInFull) {
  ASSERT_NE(OpenAnalysis("600000"), nullptr);
  ASSERT_GE(ToolButton(4104), 0) << "the chart page's tool bar has no 画线工具";
  ClickTool(4104);
  CMyToolBar& bar = Frame()->DrawToolBar();
  ASSERT_TRUE(WaitFor([&] { return bar.IsWindowVisible(); })) << "画线工具 showed no drawing bar";
  std::set<std::string> labels;
  for (const tool_button& b : bar.GetButtons()) {
    if (!b.command) continue;
    EXPECT_FALSE(b.label.empty()) << b.command;
    EXPECT_TRUE(labels.insert(b.label).second) << "two buttons read " << b.label;
  }
  // Every label inside its button: no ink on the borders between the buttons.
  const QImage img = Grab(&bar);
  ASSERT_FALSE(img.isNull());
  const QRgb face = img.pixel(1, 1);
  for (int i = 0; i < (int)bar.GetButtons().size(); ++i) {
    const RECT r = bar.GetButtonRect(i);
    int ink = 0, edge = 0;
    for (int y = r.top + 2; y < r.bottom - 2 && y < img.height(); ++y) {
      for (int x = r.left + 2; x < r.right - 2 && x < img.width(); ++x) ink += img.pixel(x, y) != face;
      for (int x : {(int)r.left, (int)r.right - 1})
        if (x >= 0 && x < img.width()) edge += img.pixel(x, y) != face;
    }
    EXPECT_GT(ink, 0) << "button " << bar.GetButtons()[(size_t)i].label << " shows nothing";
    EXPECT_EQ(0, edge) << "the label " << bar.GetButtons()[(size_t)i].label << " runs over its button's edge";
  }
}

TEST_F(RoadClipTextsTest, TheTickByTickNoticeFitsTheSidePanel) {
  ASSERT_NE(OpenAnalysis("600000"), nullptr);
  CComView* page = ActiveChartPage();
  ASSERT_NE(page, nullptr);
  CSwitchEx* side = nullptr;
  int tab = -1;
  for (CSwitchEx* bar : page->findChildren<CSwitchEx*>())
    for (int i = 0; i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == "细") {
        side = bar;
        tab = i;
      }
  ASSERT_NE(side, nullptr) << "the page has no 细 tab";
  RECT r{}, label{};
  ASSERT_TRUE(side->GetItemRects(tab, &r, &label));
  Click(side, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] {
    CTick2Unit* t = UnitOf<CTick2Unit>(TICK2_UNIT);
    return t && t->noticeShown;
  })) << "细 showed no notice";
  ASSERT_TRUE(Idle());
  CTick2Unit* t = UnitOf<CTick2Unit>(TICK2_UNIT);
  const QImage img = Grab(ActiveWidget());
  const RECT u = t->rect;
  const QRgb text = QColor(GetRValue(SchemeColor(9)), GetGValue(SchemeColor(9)), GetBValue(SchemeColor(9))).rgb();
  int inside = 0, edge = 0;
  for (int y = u.top; y < u.top + 48 && y < img.height(); ++y)
    for (int x = u.left; x < u.right && x < img.width(); ++x) {
      if ((img.pixel(x, y) & 0xFFFFFF) != (text & 0xFFFFFF)) continue;
      if (x >= u.right - 3) ++edge;
      else ++inside;
    }
  EXPECT_GT(inside, 20) << "no notice on the page";
  EXPECT_EQ(0, edge) << "the notice is cut off at the panel's right edge";
}

}  // namespace
