// The keys, the mouse and the windows on the road: what a user's real mouse
// and keyboard do reaches the page they are on (a double click on a grid row
// opens it), windows that open by themselves leave the keyboard where it is,
// and the keys of the chart pages do what their tables say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

#include "common/state/look_settings.h"
#include "controls/switch_ex.h"
#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "shell/scroll_info_bar.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_pages.h"
#include "units/fxt/fxt_unit.h"

namespace {

using road::RoadTest;

class RoadKeysTest : public RoadTest {
protected:
  // A double click of the real mouse: two presses through the window system,
  // which makes the second one a double click, to the window under the point.
  void DoubleClickAsMouse(QWidget* w, QPoint p) {
    QPointer<QWidget> target(w);
    Then([target, p] {
      if (!target) return;
      QWidget* top = target->window();
      if (QWindow* win = top ? top->windowHandle() : nullptr)
        QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, target->mapTo(top, p));
    });
  }
  QPoint GridRowPoint(int row) const {
    CHqgridView* v = ActiveGrid();
    if (!v || !v->Grid()) return QPoint(200, 80);
    const RECT r = v->Grid()->GetRect();
    return QPoint(r.left + 200, r.top + v->Grid()->headerHeight + v->Grid()->rowHeight * row + v->Grid()->rowHeight / 2);
  }
};

TEST_F(RoadKeysTest, ADoubleClickOnAGridRowOpensItsPage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_EQ("Grid", ActiveKind());
  const std::string code = ActiveList().at(2);
  DoubleClickAsMouse(ActiveWidget(), GridRowPoint(2));
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; }))
      << "a double click on a row opened no page; active " << ActiveKind() << " at " << ActiveCode();
  EXPECT_EQ(code, ActiveCode());
}

// 滚动资讯 (Ctrl+5) with no place of its own yet opens where it hides
// neither the caption bar's menus nor the page's first rows.
TEST_F(RoadKeysTest, TheScrollingInformationOpensOffTheCaptionBar) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  FrameWidget()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FrameWidget(); }));
  KeyAsKeyboard(Qt::Key_5, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return CScrollInfoBar::Current() && CScrollInfoBar::Current()->isVisible(); }))
      << "Ctrl+5 showed no scrolling information";
  const QRect bar = CScrollInfoBar::Current()->frameGeometry();
  for (const char* title : {"系统", "功能", "报价", "分析", "资讯"}) {
    QWidget* b = CaptionMenuButton(title);
    ASSERT_NE(nullptr, b) << title;
    const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_FALSE(bar.intersects(button)) << "the scrolling information covers the menu " << title << " at "
                                         << bar.x() << "," << bar.y();
  }
  const QRect frame = FrameWidget()->frameGeometry();
  EXPECT_TRUE(frame.contains(bar)) << "the scrolling information is off the main window: " << bar.x() << "," << bar.y();
  EXPECT_GT(bar.top(), frame.top() + frame.height() / 2) << "the scrolling information covers the page's first rows";
}

// 报价/大字报价 draws the grid's rows in the large font, and again in the
// normal one when it is picked once more.
TEST_F(RoadKeysTest, TheBigFontQuotesDrawTheGridInTheLargeFont) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridView* grid = ActiveGrid();
  ASSERT_TRUE(grid && grid->Grid());
  ASSERT_EQ(0, g_BigFontGrid);
  ASSERT_TRUE(WaitFor([&] { return !Grab(grid).isNull(); }));
  const int rowsBefore = grid->Grid()->rowHeight;
  PickFromMenu("报价", "大字报价");
  EXPECT_TRUE(WaitFor([&] {
    Grab(grid);
    return grid->Grid()->rowHeight > rowsBefore;
  })) << "大字报价: rows of " << grid->Grid()->rowHeight << " pixels, " << rowsBefore << " before";
  PickFromMenu("报价", "大字报价");
  EXPECT_TRUE(WaitFor([&] {
    Grab(grid);
    return grid->Grid()->rowHeight == rowsBefore;
  })) << "大字报价 again: rows of " << grid->Grid()->rowHeight << " pixels, " << rowsBefore << " before";
  EXPECT_EQ(0, g_BigFontGrid);
}

// With the server's pages (tend_qv.cfg: 涨幅排行 ...) on the grid's top bar.
class RoadKeysPagesTest : public RoadKeysTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.tendName = "tend_qv"; }
  void PrepareInstallation() override { WriteFile("Z0002/tend_qv.cfg", SimGroupConfig()); }
  void ClickTopTab(const std::string& text) {
    CSwitchEx* bar = ActiveGrid() ? ActiveGrid()->TopBar() : nullptr;
    ASSERT_NE(nullptr, bar) << "the grid has no top bar";
    int tab = -1;
    for (int i = 0; i < bar->GetItemCount() && tab < 0; ++i)
      if (bar->GetItemText(i) == text) tab = i;
    ASSERT_GE(tab, 0) << "no " << text << " tab on the top bar";
    RECT r{}, label{};
    ASSERT_TRUE(bar->GetItemRects(tab, &r, &label));
    Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  std::string TabTexts() const {
    std::string t;
    if (CSwitchEx* bar = GridTabBar())
      for (int i = 0; i < bar->GetItemCount(); ++i) t += bar->GetItemText(i) + " ";
    return t;
  }
};

// 涨幅排行 on the top bar and back with 行情报价: the grid shows its list
// again with its bottom tab bar (分类 Ａ股 中小 ...).
TEST_F(RoadKeysPagesTest, TheBottomTabBarComesBackWithTheQuoteTab) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty() && ActiveGrid() && ActiveGrid()->TopBarShown(); }))
      << "the grid shows no top bar of server pages";
  ASSERT_TRUE(WaitFor([&] { return GridTabBar() && GridTabBar()->isVisible() && GridTabIndex("Ａ股") >= 0; }))
      << "no bottom tab bar at the start: " << TabTexts();
  const int tabBefore = GridTabBar()->GetCurSel();
  ASSERT_NO_FATAL_FAILURE(ClickTopTab("涨幅排行"));
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->PageMode() == 1; })) << "涨幅排行 showed no page";
  ASSERT_NO_FATAL_FAILURE(ClickTopTab("行情报价"));
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->PageMode() == 0; })) << "行情报价 left the page";
  EXPECT_TRUE(WaitFor([&] { return GridTabBar() && GridTabBar()->isVisible() && GridTabIndex("Ａ股") >= 0; }))
      << "行情报价 shows the grid without its bottom tab bar: " << TabTexts();
  EXPECT_EQ(tabBefore, GridTabBar()->GetCurSel()) << "another tab is selected: " << TabTexts();
  const RECT r = ActiveGrid()->Grid()->GetRect();
  EXPECT_GT(r.bottom - r.top, 100) << "the grid has no room";
}

// With the market radar on (user.ini WarnSwitch) and a share of the
// watch list jumping 6 %: the radar list opens by itself, and the page
// keeps the keyboard and stays uncovered.
class RoadKeysRadarTest : public RoadKeysTest {
protected:
  std::string UserIniLines() const override { return "WarnSwitch=1\r\n"; }
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60;
    o.clockRuns = true;
    SimMove move;
    move.market = 1;
    move.code = "600004";
    move.percent = 6;
    move.after = 1;
    o.moves.push_back(move);
  }
};

TEST_F(RoadKeysRadarTest, TheRadarListOpensByItselfWithoutTakingTheKeysOrCoveringThePage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  FrameWidget()->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FrameWidget(); }));
  ASSERT_TRUE(WaitFor([&] { return g_WarnEngine && g_WarnEngine->RadarList(); }, 90000))
      << "no radar list opened; radar events " << g_RadarEventCount;
  CWarnGPDlg* list = g_WarnEngine->RadarList();
  Idle();
  EXPECT_EQ(FrameWidget(), QApplication::activeWindow()) << "the radar list took the keyboard";
  const QRect page = FrameWidget()->frameGeometry();
  EXPECT_TRUE(!list->isVisible() || list->isMinimized() || !list->frameGeometry().intersects(page))
      << "the radar list covers the main window at " << list->frameGeometry().x() << "," << list->frameGeometry().y();
  // The keys reach the page: Enter opens the grid's current row.
  const std::string code = ActiveCode();
  KeyAsKeyboard(Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "Enter did not reach the grid; active " << ActiveKind();
  // Asked for, the list comes to the front with the keyboard.
  PickFromMenu("功能", "市场雷达列表");
  EXPECT_TRUE(WaitFor([&] { return list->isVisible() && QApplication::activeWindow() == list; }))
      << "功能/市场雷达列表 did not bring the list up";
}

// The analysis chart's date and value boxes on its axes come with the
// cross-hair only: a pointer moving over the chart without one leaves the
// axes without read-outs, and a click that puts the cross-hair on shows both
// at the same point.
TEST_F(RoadKeysTest, TheChartsAxisReadoutsComeOnlyWithTheCrossHair) {
  CFxtUnit* f = OpenAnalysis("600000");
  ASSERT_NE(nullptr, f);
  QWidget* page = ActiveWidget();
  const QPoint at((f->rect.left + f->rect.right) / 2, f->rect.top + (f->rect.bottom - f->rect.top) / 3);
  for (int step = 0; step < 3; ++step) {
    const QPoint p = at + QPoint(step * 20, step * 10);
    Then([page, p] { QTest::mouseMove(page, p); });
    Idle();
    ASSERT_TRUE(WaitFor([&] { return f->m_ms.pointerX > 0; })) << "the chart did not see the pointer";
    Then([page] { page->repaint(); });
    Idle();
    const bool crossHair = f->m_mouseOn || f->m_keyCursor;
    EXPECT_EQ(crossHair, f->m_readoutX >= 0) << "step " << step << ": read-outs at " << f->m_readoutX
                                             << " with the cross-hair " << (crossHair ? "on" : "off");
  }
  Click(page, at);
  Idle();
  Then([page] { page->repaint(); });
  Idle();
  const bool crossHair = f->m_mouseOn || f->m_keyCursor;
  EXPECT_EQ(crossHair, f->m_readoutX >= 0) << "after a click: read-outs at " << f->m_readoutX << " with the cross-hair "
                                           << (crossHair ? "on" : "off");
}

// The keyboard spirit's Enter right after the grid took a new list opens
// the chosen security's page: the keyboard, back from the spirit, goes to
// the page it opened, not to the grid under it.
TEST_F(RoadKeysTest, TheSpiritsEnterRightAfterAListChangeOpensThePage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  for (int round = 0; round < 3; ++round) {
    PickFromMenu("报价", round % 2 ? "深证Ａ股" : "上证Ａ股");
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty(); })) << "round " << round;
    Type("600000");
    AwaitSpirit();
    Await([this] {
      const std::vector<std::string> lines = SpiritLines();
      return !lines.empty() && lines[0].find("600000") != std::string::npos;
    }, "the spirit offering 600000");
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; }))
        << "round " << round << ": the spirit opened no page of 600000; active " << ActiveKind();
    Idle();
    EXPECT_EQ("Com", ActiveKind()) << "round " << round << ": the page went behind the grid again";
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "round " << round << ": Esc left " << ActiveKind();
  }
}

// The main window taking the activation back while the spirit is open (a
// late activation of the window system after the last spirit closed, a
// progress window that ended), with no click: the spirit stays open with
// what was typed, and the next keys join it. It used to close, so that the
// first digit of a code was lost and the rest opened a spirit of its own.
TEST_F(RoadKeysTest, TheSpiritKeepsItsFirstKeyWhenTheMainWindowTakesTheActivationBack) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  for (int round = 0; round < 2; ++round) {
    Type("6");
    AwaitSpirit();
    Then([this] { FrameWidget()->activateWindow(); });
    Type("00000");
    std::string seen;
    Then([&] { seen = SpiritText(); });
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr; })) << "Esc left the spirit open";
    EXPECT_EQ("600000", seen) << "round " << round;
  }
  // A click elsewhere still closes it (the window system activates the
  // window clicked in).
  Type("6");
  AwaitSpirit();
  Click(ActiveWidget(), QPoint(300, 200));
  Then([this] { FrameWidget()->activateWindow(); });
  EXPECT_TRUE(WaitFor([&] { return OpenSpirit() == nullptr; })) << "a click on the page left the spirit open";
}

}  // namespace
