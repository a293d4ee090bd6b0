// The charts with the mouse: lines drawn with the drawing tools on the day
// chart and on today's intraday chart of 600000, then the right button on a
// drawn line: its menu offers 编辑画线 (the line's property window) and
// 删除画线 (that line goes, the others stay); the pointer over a drawn line
// of the day chart shows that the line or its anchor can be taken.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/draw_line_store.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu_track.h"
#include "shell/main_frame.h"
#include "res/cursors.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;

class RoadChartMouseTest : public RoadTest {
protected:
  // 画线 on the tool bar and the tool's button on the drawing tools.
  void ChooseDrawingTool(unsigned tool) {
    ASSERT_GE(ToolButton(4104), 0) << "the tool bar has no 画线";
    CMyToolBar& tools = Frame()->DrawToolBar();
    if (!tools.IsWindowVisible()) ClickTool(4104);
    ASSERT_TRUE(WaitFor([&] { return tools.IsWindowVisible(); })) << "画线 did not open the drawing tools";
    int at = -1;
    for (std::size_t i = 0; i < tools.GetButtons().size(); ++i)
      if (tools.GetButtons()[i].command == tool) at = (int)i;
    ASSERT_GE(at, 0) << "no button " << tool << " on the drawing tools";
    const RECT r = tools.GetButtonRect(at);
    Click(&tools, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // The left button pressed at a, moved over to b and let go there.
  void DragOnView(QPoint a, QPoint b) {
    QPointer<QWidget> target(ActiveWidget());
    Then([target, a, b] {
      if (!target) return;
      QTest::mousePress(target.data(), Qt::LeftButton, Qt::NoModifier, a);
      QTest::mouseMove(target.data(), (a + b) / 2);
      QTest::mouseMove(target.data(), b);
      QTest::mouseRelease(target.data(), Qt::LeftButton, Qt::NoModifier, b);
    });
  }
  // Two segments drawn from a1 to b1 and from a2 to b2; true when both are stored.
  bool DrawTwoSegments(QPoint a1, QPoint b1, QPoint a2, QPoint b2, const std::function<bool()>& toolArmed) {
    const int lines = g_DrawLineStore.GetItemCount();
    for (const auto& [a, b] : {std::pair{a1, b1}, std::pair{a2, b2}}) {
      ChooseDrawingTool(4106);
      if (!WaitFor(toolArmed)) return false;
      DragOnView(a, b);
      if (!WaitFor([&] { return !toolArmed(); })) return false;
    }
    return WaitFor([&] { return g_DrawLineStore.GetItemCount() == lines + 2; });
  }
  // The right button on the point, the menu answered with cmd; the menu's
  // items into *items.
  void RightClickChoosing(QPoint at, UINT cmd, std::vector<menu_item_info>* items) {
    Menus().Do([cmd, items](const tracked_menu_info& m) -> UINT {
      *items = m.items;
      return m.Has(cmd) && m.IsEnabled(cmd) ? cmd : 0;
    });
    Click(ActiveWidget(), at, Qt::RightButton);
  }
  static bool HasItem(const std::vector<menu_item_info>& items, UINT id) {
    for (const menu_item_info& i : items)
      if (i.id == id) return true;
    return false;
  }
  static std::string Texts(const std::vector<menu_item_info>& items) {
    std::string s;
    for (const menu_item_info& i : items) s += "[" + i.text + "]";
    return s;
  }
  // The tools of the stored lines of the security, in store order.
  static int LinesOf(const char* code) {
    int n = 0;
    for (int i = 0; i < g_DrawLineStore.GetItemCount(); ++i)
      if (const draw_line_record* r = g_DrawLineStore.GetLine(i); r && std::string(r->code, 6) == code) ++n;
    return n;
  }
  // The menu of the drawn line, its 编辑画线 and its 删除画线, on the chart
  // whose two segments run through p (the first) and q (the second).
  void WalkTheLineMenu(QPoint p, QPoint q) {
    const int lines = g_DrawLineStore.GetItemCount();
    std::vector<menu_item_info> items;
    std::string title;
    OnNextDialog([&title](CDialog& d) {
      title = d.windowTitle().toStdString();
      d.EndDialog(IDCANCEL);
    });
    RightClickChoosing(p, 4151, &items);
    ASSERT_TRUE(WaitFor([&] { return !items.empty() && !title.empty(); }))
        << "the right button on the line gave the menu " << Texts(items) << " and no property window";
    EXPECT_TRUE(HasItem(items, 4126)) << Texts(items);
    EXPECT_EQ(2u, items.size()) << "not the drawn line's menu: " << Texts(items);
    EXPECT_EQ("画线属性", title);
    EXPECT_EQ(lines, g_DrawLineStore.GetItemCount()) << "the cancelled window changed the lines";
    // 删除画线 on the second line deletes that one.
    items.clear();
    const draw_line_record first = *g_DrawLineStore.GetLine(lines - 2);
    RightClickChoosing(q, 4126, &items);
    ASSERT_TRUE(WaitFor([&] { return g_DrawLineStore.GetItemCount() == lines - 1; }))
        << "删除画线 deleted nothing; the menu was " << Texts(items);
    EXPECT_TRUE(boxes.empty()) << "asked " << (boxes.empty() ? "" : boxes.back());
    const draw_line_record* kept = g_DrawLineStore.GetLine(lines - 2);
    ASSERT_NE(nullptr, kept);
    const int t1 = kept->time1, t2 = kept->time2, f1 = first.time1, f2 = first.time2;
    EXPECT_EQ(f1, t1) << "the other line went";
    EXPECT_EQ(f2, t2);
  }
};

TEST_F(RoadChartMouseTest, TheRightButtonOnALineOfTheDayChartEditsAndDeletesIt) {
  CFxtUnit* f = OpenAnalysis("600000");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(0, LinesOf("600000"));
  const window_record& w = f->Window(0);
  const int x0 = f->rect.left + f->m_barX[(std::size_t)(f->m_firstShown + 10)];
  const int x1 = f->rect.left + f->m_barX[(std::size_t)(f->m_lastShown - 10)];
  const int top = f->rect.top + w.plot.top + 40, bottom = f->rect.top + w.plot.bottom - 40;
  // A falling segment and a rising one; they cross in the middle.
  const QPoint a1(x0, top), b1((x0 + x1) / 2, bottom), a2((x0 + x1) / 2, top), b2(x1, bottom);
  ASSERT_TRUE(DrawTwoSegments(a1, b1, a2, b2, [f] { return f->m_drawingTool == 4106; })) << "no two segments drawn";
  WalkTheLineMenu((a1 * 3 + b1) / 4, (a2 * 3 + b2) / 4);
  EXPECT_EQ(1, LinesOf("600000"));
}

TEST_F(RoadChartMouseTest, TheRightButtonOnALineOfTheIntradayChartEditsAndDeletesIt) {
  CZstUnit* z = OpenIntraday("600000");
  ASSERT_NE(nullptr, z);
  ASSERT_EQ(0, LinesOf("600000"));
  const int x0 = z->rect.left + z->m_plotLeft + 40, x1 = z->rect.left + z->m_plotRight - 40;
  const int top = z->rect.top + z->m_chartTop + 30, bottom = z->rect.top + z->m_priceBottom - 30;
  const QPoint a1(x0, top), b1((x0 + x1) / 2, bottom), a2((x0 + x1) / 2, top), b2(x1, bottom);
  ASSERT_TRUE(DrawTwoSegments(a1, b1, a2, b2, [z] { return z->GetDrawTool() == 4106; })) << "no two segments drawn";
  WalkTheLineMenu((a1 * 3 + b1) / 4, (a2 * 3 + b2) / 4);
  EXPECT_EQ(1, LinesOf("600000"));
}

TEST_F(RoadChartMouseTest, ThePointerOverADrawnLineShowsItCanBeTaken) {
  CFxtUnit* f = OpenAnalysis("600000");
  ASSERT_NE(nullptr, f);
  const window_record& w = f->Window(0);
  const int x0 = f->rect.left + f->m_barX[(std::size_t)(f->m_firstShown + 10)];
  const int x1 = f->rect.left + f->m_barX[(std::size_t)(f->m_lastShown - 10)];
  const int top = f->rect.top + w.plot.top + 40, bottom = f->rect.top + w.plot.bottom - 40;
  const QPoint a1(x0, top), b1((x0 + x1) / 2, bottom), a2((x0 + x1) / 2, top), b2(x1, bottom);
  ASSERT_TRUE(DrawTwoSegments(a1, b1, a2, b2, [f] { return f->m_drawingTool == 4106; })) << "no two segments drawn";
  Idle();
  f->m_pick = fxt_pick{};
  struct Place {
    const char* what;
    QPoint at;
    UINT cursor;
  };
  // Left of the first line's start, at its height: nothing there but the chart.
  const Place places[] = {{"the middle of a line", (a1 + b1) / 2, IDCUR_LINE},
                          {"an end of a line", b2, IDCUR_MOVE_ANCHOR},
                          {"away from the lines", QPoint(x0 - 30, top), IDC_ARROW}};
  QPointer<QWidget> view(ActiveWidget());
  auto shows = [](UINT id) { return GetCursor() != nullptr && GetCursor() == LoadCursor(id); };
  // With a tool chosen the pointer is the drawing pencil (it went out of sight).
  ChooseDrawingTool(4106);
  ASSERT_TRUE(WaitFor([f] { return f->m_drawingTool == 4106; }));
  const QPoint free(x0 - 30, top);
  Then([view, free] {
    if (view) QTest::mouseMove(view.data(), free + QPoint(2, 0));
    if (view) QTest::mouseMove(view.data(), free);
  });
  Idle();
  EXPECT_TRUE(shows(IDCUR_DRAW)) << "the pointer while a line is placed is " << GetCursorId(GetCursor());
  ChooseDrawingTool(4105);
  ASSERT_TRUE(WaitFor([f] { return f->m_drawingTool == 0; }));
  for (const Place& p : places) {
    const QPoint at = p.at;
    Then([view, at] {
      if (view) QTest::mouseMove(view.data(), at + QPoint(1, 0));
      if (view) QTest::mouseMove(view.data(), at);
    });
    Idle();
    EXPECT_TRUE(shows(p.cursor)) << p.what << ": the pointer is " << GetCursorId(GetCursor());
    EXPECT_FALSE(f->m_pick.active) << "the pointer over " << p.what << " selected something";
  }
}

}  // namespace
