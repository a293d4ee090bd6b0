// The road of a custom layout's grid and splitter: the 报价 menu's lists,
// chosen while the layout is in front, change the layout's grid (not the
// quote page) and the menu marks the list the grid shows; the column
// chooser of the grid's header greys the column clicked, changed market
// tabs reach the grid; a splitter bar
// dragged with the mouse shows its dotted guide where the mouse is and,
// released, gives the halves their new shares; Page Down (and the wheel) on
// the chart steps through the grid its security came from.
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/globals.h"
#include "controls/switch_ex.h"
#include "data/grid_tabs.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "pages/com_view2.h"
#include "platform/core/menu.h"
#include "platform/core/win_types.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

class RoadLayout3Test : public RoadTest {
protected:
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/lst.sp",
              "[DEAFULTGP]\r\nName=Lst\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=0\r\nIsContrallUnit=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=ZST_UNIT\r\n");
    // The same with the user's favourites, in the order the user keeps them.
    WriteFile("Z0002/pad/fav.sp",
              "[DEAFULTGP]\r\nName=Fav\r\nCmdNum=2\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=15\r\nIsContrallUnit=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=ZST_UNIT\r\n");
    WriteFile("Z0002/blocknew/ZXG.blk", "\r\n0000002\r\n1600000\r\n0000001\r\n1600005");
    // The favourites beside the Shanghai A shares.
    WriteFile("Z0002/pad/two.sp",
              "[DEAFULTGP]\r\nName=Two\r\nCmdNum=3\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=15\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=HQGRID_UNIT\r\n"
              "UnitStyle=HQGRID_ALL\r\nGPType=0\r\n");
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CHqgridUnit* Grid() const { return Page() ? dynamic_cast<CHqgridUnit*>(Page()->table.units[0]) : nullptr; }
  void OpenLayout(const std::string& name = "Lst") {
    PickFromMenu("功能", "定制版面/" + name);
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 2; }))
        << "the layout did not open; kind " << ActiveKind();
    ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= Page()->loadStampMs + 1100; }));
  }
  // The flags of the item of the last menu that opened (0 when absent).
  UINT ItemFlags(const std::string& path) const {
    for (const menu_item_info& it : LastMenu())
      if (it.path == path) return it.flags;
    return 0;
  }
  // Queued: the left button pressed at a point of the page, the mouse moved
  // (held) to another, then released there, as a hand drags.
  void Move(QPoint to, Qt::MouseButtons held) {
    Then([this, to, held] {
      if (CComView2* p = Page()) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), p->mapToGlobal(QPointF(to)), Qt::NoButton, held,
                         Qt::NoModifier);
        QApplication::sendEvent(p, &move);
      }
    });
  }
  void Press(QPoint at) {
    Then([this, at] {
      if (CComView2* p = Page()) QTest::mousePress(p, Qt::LeftButton, Qt::NoModifier, at);
    });
  }
  void MoveHeld(QPoint to) { Move(to, Qt::LeftButton); }
  void Release(QPoint at) {
    Then([this, at] {
      if (CComView2* p = Page()) QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, at);
    });
  }
};

TEST_F(RoadLayout3Test, TheQuoteMenusListsChangeTheLayoutsGridAndAreMarked) {
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0; })) << "the grid got no answer";
  EXPECT_EQ(Grid()->listType, 0);
  CComView2* page = Page();
  Click([this] { return static_cast<QWidget*>(Page()); }, [this] {
    const RECT r = Page() ? Page()->table.unitRects[0] : RECT{};
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->activeUnit == 0; }));
  // 报价 -> 深证Ａ股: the layout's grid takes the list; the layout stays in front.
  PickFromMenu("报价", "深证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 2; }))
      << "the layout's grid shows list " << (Grid() ? Grid()->listType : -9) << "; active " << ActiveKind();
  EXPECT_EQ(Page(), page) << "the quote page opened instead";
  ASSERT_TRUE(WaitFor([&] { return Grid()->rowCount > 0 && Grid()->m_AnswersTaken > 0; }));
  for (int i = 0; i < Grid()->rowCount && i < 5; ++i)
    EXPECT_EQ(g_StockTable->GetStockByIndex(Grid()->rows[i])->market, 0) << "a Shenzhen list";
  // The menu now marks 深证Ａ股, not 上证Ａ股.
  PickFromMenu("报价", "深证Ｂ股");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->listType == 3; }));
  EXPECT_TRUE(ItemFlags("深证Ａ股") & MF_CHECKED) << "the menu was drawn with the list before the pick";
  EXPECT_FALSE(ItemFlags("上证Ａ股") & MF_CHECKED);
  EXPECT_EQ(Page(), page);
}

// A right click on a column's header in the layout's grid opens the column
// chooser with that column's own item greyed, as in the quote page.
TEST_F(RoadLayout3Test, TheColumnChooserGreysTheColumnClicked) {
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0; }));
  CHqgridUnit* grid = Grid();
  const RECT r = grid->GetRect();
  int x = -1;
  for (int at = r.left; at < r.right && x < 0; ++at)
    if (grid->ColumnAtX(at) == grid->frozenColumns + 1) x = at + 3;
  ASSERT_GE(x, 0) << "no column after the fixed ones";
  const int column = grid->ColumnAtX(x);
  const UINT own = grid->ChooserCommandOf(grid->ColumnIdAt(column));
  ASSERT_NE(own, 0u) << "the column has no chooser item";
  const std::size_t menus = Menus().Tracked().size();
  Menus().Cancel();
  Click([this] { return static_cast<QWidget*>(Page()); }, [x, r] { return QPoint(x, r.top + 4); }, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return Menus().Tracked().size() == menus + 1; })) << "no chooser opened";
  bool seen = false;
  for (const menu_item_info& it : LastMenu()) {
    if (it.id == own) {
      seen = true;
      EXPECT_TRUE(it.flags & MF_GRAYED) << "the shown column's item " << it.text << " is offered";
    } else if (it.id >= 32100 && it.id <= 32147) {
      EXPECT_FALSE(it.flags & MF_GRAYED) << it.text;
    }
  }
  EXPECT_TRUE(seen) << "the chooser lacks the column's item";
}

// The market tabs changed (a sector added, the extended markets came up):
// the layout's grid shows the new tab as the quote page's grid does.
TEST_F(RoadLayout3Test, TheLayoutsGridTakesTheChangedMarketTabs) {
  OpenLayout();
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->TabBar() && Grid()->TabBar()->GetItemCount() > 1; }))
      << "the grid shows no market tabs";
  const int tabs = Grid()->TabBar()->GetItemCount();
  const std::vector<grid_tab> saved = g_GridTabs;
  grid_tab added{};
  std::snprintf(added.caption, sizeof added.caption, "%s", "\xD6\xD0\xD0\xA1");   // 中小 (GBK)
  added.message = WM_COMMAND;
  added.command = 32857;
  added.list_type = 11;
  g_GridTabs.push_back(added);
  // As the sector settings and the extended-market connection tell the pages.
  Page()->SendMessage(UM_QUOTE_LISTS_CHANGED, 0, 0);
  const int now = Grid()->TabBar()->GetItemCount();
  g_GridTabs = saved;
  EXPECT_EQ(now, tabs + 1) << "the layout's grid kept its old tabs";
}

// 加入到自选股 from the menu of one grid's row: the favourites grid beside it
// shows the security at once.
TEST_F(RoadLayout3Test, AddedToTheFavouritesInOneGridTheOtherShowsIt) {
  OpenLayout("Two");
  auto gridAt = [this](int slot) { return Page() ? dynamic_cast<CHqgridUnit*>(Page()->table.units[slot]) : nullptr; };
  auto codes = [&](int slot) {
    std::vector<std::string> out;
    if (CHqgridUnit* g = gridAt(slot))
      for (int i = 0; i < g->rowCount; ++i) out.push_back(CodeOf(g->rows[i]));
    return out;
  };
  ASSERT_TRUE(WaitFor([&] { return codes(0).size() == 4 && gridAt(1) && gridAt(1)->rowCount > 5; }));
  CHqgridUnit* market = gridAt(1);
  const RECT r = market->GetRect();
  const QPoint row3((r.left + r.right) / 2, r.top + market->FirstDataRowY() + market->rowHeight * 3 + market->rowHeight / 2);
  Click([this] { return static_cast<QWidget*>(Page()); }, [row3] { return row3; });
  ASSERT_TRUE(WaitFor([&] { return Page()->activeUnit == 1 && market->curRow == market->topRow + 3; }))
      << "the click chose row " << market->curRow;
  const std::string code = CodeOf(market->GetCurStock());
  const std::vector<std::string> before = codes(0);
  ASSERT_EQ(std::find(before.begin(), before.end(), code), before.end()) << code << " is a favourite already";
  Menus().ChoosePath("加入到自选股");
  Click([this] { return static_cast<QWidget*>(Page()); }, [row3] { return row3; }, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> now = codes(0);
    return std::find(now.begin(), now.end(), code) != now.end();
  })) << "the favourites grid shows " << codes(0).size() << " rows without " << code;
  EXPECT_EQ(codes(0).size(), 5u);
}

TEST_F(RoadLayout3Test, ADraggedSplitterShowsItsGuideAndMovesTheSplit) {
  OpenLayout();
  CComView2* page = Page();
  ASSERT_EQ(page->tree.bars.size(), 1u);
  const RECT bar = page->tree.bars[0].rect;
  const RECT left = page->table.unitRects[0];
  const int y = (bar.top + bar.bottom) / 2;
  const QPoint onBar((bar.left + bar.right) / 2, y);
  const int to = left.left + (left.right - left.left) * 3 / 4;
  // Over the bar the mouse shows the bar's cursor; pressed, the drag starts.
  Move(onBar, Qt::NoButton);
  ASSERT_TRUE(WaitFor([&] { return page->splitterHover == 1; })) << "the bar under the mouse was not found";
  Press(onBar);
  ASSERT_TRUE(WaitFor([&] { return page->dragging == 1; }));
  MoveHeld(QPoint(to - 20, y));
  MoveHeld(QPoint(to, y));
  ASSERT_TRUE(WaitFor([&] { return page->dragGuide == to; }));
  // The screen shows the guide: one pixel in four along the bar at the mouse
  // (the grid's tab bar at the bottom stays over it).
  const std::uint32_t guide = g_Colors[0] ^ 0xFFFF;
  QImage shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = Screen(page);
    return CountColour(shot, guide, QRect(to, bar.top + 1, 1, bar.bottom - bar.top - 2)) >= (bar.bottom - bar.top) / 5;
  })) << "no dotted guide on the screen at x " << to;
  EXPECT_LT(CountColour(shot, guide, QRect(to - 20, bar.top + 1, 1, bar.bottom - bar.top - 2)), 3)
      << "the guide of the move before stays on the screen";
  // The grid refreshes its quotes while the bar is held (its timer, the
  // answers, its paint): the guide stays on the screen.
  const int answers = Grid()->m_AnswersTaken;
  ASSERT_TRUE(WaitFor([&] { return Grid()->m_AnswersTaken > answers + 1; }, 30000)) << "the grid took no answer";
  ASSERT_TRUE(Idle());
  EXPECT_GE(CountColour(Screen(page), guide, QRect(to, bar.top + 1, 1, bar.bottom - bar.top - 2)), (bar.bottom - bar.top) / 5)
      << "the grid's refresh wiped the guide out";
  Release(QPoint(to, y));
  ASSERT_TRUE(WaitFor([&] { return page->dragging == 0; }));
  ASSERT_TRUE(WaitFor([&] { return page->table.unitRects[0].right < left.right - 50; }))
      << "the left unit ends at " << page->table.unitRects[0].right << ", was " << left.right;
  EXPECT_NEAR(page->table.unitRects[0].right, to, 3);
  // Repainted after the drag: no guide left.
  ASSERT_TRUE(WaitFor([&] {
    return CountColour(Screen(page), guide, QRect(to, bar.top + 1, 1, bar.bottom - bar.top - 2)) < 3;
  })) << "the guide stays after the release";
}

// Enter on the grid's row shows it in the chart of the group; on the chart,
// Page Down and Page Up then step the group through that grid's rows.
TEST_F(RoadLayout3Test, PageKeysOnTheChartStepThroughTheGridItsSecurityCameFrom) {
  OpenLayout("Fav");
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AnswersTaken > 0 && Grid()->rowCount == 4; }))
      << "the favourites are not the grid's rows";
  auto clickUnit = [this](int slot) {
    Click([this] { return static_cast<QWidget*>(Page()); }, [this, slot] {
      const RECT r = Page() ? Page()->table.unitRects[slot] : RECT{};
      return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    ASSERT_TRUE(WaitFor([&] { return Page() && Page()->activeUnit == slot; }));
  };
  auto chartStock = [this] {
    return Page() && Page()->table.units[1] ? (int)(std::int16_t)Page()->table.units[1]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0)
                                            : -1;
  };
  clickUnit(0);
  Key(Qt::Key_Home);
  Key(Qt::Key_Down);
  ASSERT_TRUE(Idle());
  const int at = Grid()->curRow;
  ASSERT_EQ(at, 1);
  ASSERT_LT(at + 1, Grid()->rowCount);
  const int row = Grid()->rows[at], next = Grid()->rows[at + 1], before = Grid()->rows[at - 1];
  ASSERT_EQ(CodeOf(row), "600000");
  ASSERT_EQ(CodeOf(next), "000001") << "the next row is not the table's next security";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return chartStock() == row; })) << "Enter left the chart on " << CodeOf(chartStock());
  clickUnit(1);
  Key(Qt::Key_PageDown);
  ASSERT_TRUE(WaitFor([&] { return chartStock() == next; }))
      << "Page Down showed " << CodeOf(chartStock()) << ", the grid's next row is " << CodeOf(next);
  Key(Qt::Key_PageUp);
  Key(Qt::Key_PageUp);
  ASSERT_TRUE(WaitFor([&] { return chartStock() == before; }))
      << "Page Up showed " << CodeOf(chartStock()) << ", the grid's row before is " << CodeOf(before);
  EXPECT_EQ(Grid()->curRow, at) << "the grid's own row stays";
  // The wheel turned towards the user pages down the same list.
  Then([this] {
    CComView2* p = Page();
    if (!p) return;
    const RECT r = p->table.unitRects[1];
    const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    QWheelEvent wheel(at, p->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(p, &wheel);
  });
  ASSERT_TRUE(WaitFor([&] { return chartStock() == row; }))
      << "the wheel showed " << CodeOf(chartStock()) << ", the grid's next row is " << CodeOf(row);
}

}  // namespace
