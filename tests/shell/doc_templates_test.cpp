// The document templates in their order, every view kind opened by name in
// a child frame, and the first page by its rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/view_switch.h"
#include "controls/child_frame.h"
#include "data/grid_tabs.h"
#include "frame_test_util.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "pages/placeholder_view.h"
#include "shell/doc_templates.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"

namespace {

using namespace kvframe;

// Each test runs on a main frame built anew in SetUp with the document templates registered, so
// views can be opened by name straight away. A test opens views through the shell functions, then
// checks the outcome from two sides: the view list in g_Views and the child frames in the frame's
// MDI area. The switches, settings and pad pages that steer the first page are globals, so
// TearDown puts them back before the base class takes down the rest. View factories are not reset
// there; registering the templates again in the next SetUp restores the grid's.
class DocTemplates : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    CreateFrame();
    RegisterDocTemplates();
  }
  void TearDown() override {
    g_Switches.HasHomePage = 0;
    g_Switches.EmbedTabSel = 0;
    g_InterfaceOptions.HomePageMustHQWT = 0;
    // Goes back to 1, not 0: the first-page test sets only HasHomePage and then expects the home
    // page.
    g_UserSettings.ShowHomePage = 1;
    g_UserSettings.UserDef_CudPad.clear();
    g_UserSettings.SimpleMode = 0;
    g_PadPages.clear();
    FrameTest::TearDown();
  }
};

TEST_F(DocTemplates, FourteenInTheirOrder) {
  const int resources[] = {131, 132, 130, 179, 178, 337, 449, 448, 450, 497, 498, 170, 796, 797};
  // The leading :: is needed, since inside a test body the plain name means the fixture class.
  const auto& t = ::DocTemplates();
  // Must stop the test on a mismatch, because the loop indexes the 14-entry resources array by t's
  // size.
  ASSERT_EQ(t.size(), 14u);
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].resource, resources[i]) << i;
    EXPECT_EQ(ViewTemplateId(t[i].shortName), resources[i]) << t[i].shortName;
  }
}

TEST_F(DocTemplates, EveryKindOpensInAChildFrame) {
  int frames = 0;
  for (const doc_template& t : ::DocTemplates()) {
    IOpenView* v = OpenViewByName(t.shortName);
    ASSERT_NE(v, nullptr) << t.shortName;
    EXPECT_TRUE(v->IsKindOf(t.shortName)) << t.shortName;
    EXPECT_EQ(g_Views.GetActiveView(), v);
    ++frames;
    // Views stay open from one pass to the next, so the window count must rise by exactly one per
    // template.
    EXPECT_EQ((int)frame->MdiArea()->subWindowList().size(), frames);
  }
  EXPECT_EQ(g_Views.GetViewCount(), 14);
  EXPECT_EQ(OpenViewByName("Nothing"), nullptr);
  // The quote page is the real one, with its units built.
  auto* com = dynamic_cast<CComView*>(FindViewByName("Com"));
  ASSERT_NE(com, nullptr);
  EXPECT_GT(com->table.unitCount, 0);
}

TEST_F(DocTemplates, FirstPageByTheRule) {
  // Starts at -1 so that the 0 expected below proves the call wrote it.
  int layout = -1;
  EXPECT_STREQ(FirstPageName(&layout), "Grid");
  EXPECT_EQ(layout, 0);
  g_Switches.HasHomePage = 1;
  EXPECT_STREQ(FirstPageName(&layout), "HomePage");
  g_UserSettings.ShowHomePage = 0;
  EXPECT_STREQ(FirstPageName(&layout), "Grid");
  g_UserSettings.ShowHomePage = 1;
  g_InterfaceOptions.HomePageMustHQWT = 1;
  g_Switches.EmbedTabSel = 1;
  // HasHomePage and ShowHomePage are both 1 here, yet the two options set together still lead to
  // the grid.
  EXPECT_STREQ(FirstPageName(&layout), "Grid");
  EXPECT_EQ(g_Switches.HasHomePage, 0);   // cleared for the run
  pad_page p;
  p.name = "我的版面";
  g_PadPages.push_back(p);
  g_UserSettings.UserDef_CudPad = "我的版面";
  // A pad page whose name equals UserDef_CudPad wins over the grid, and layout comes out as 1
  // where the plain grid gave 0.
  EXPECT_STREQ(FirstPageName(&layout), "Com2");
  EXPECT_EQ(layout, 1);
}

TEST_F(DocTemplates, TheFirstPageCannotBeClosed) {
  int layout = -1;
  EXPECT_STREQ(OpenFirstPage(&layout), "Grid");
  IOpenView* first = g_Views.GetActiveView();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsKindOf("Grid"));
  auto* sub = dynamic_cast<CChildFrame*>(frame->MdiArea()->activeSubWindow());
  ASSERT_NE(sub, nullptr);
  // The permanent flag is what is checked; no close is tried.
  EXPECT_TRUE(sub->IsPermanent());
}

TEST_F(DocTemplates, SimpleModeAddsThePermanentMenuPage) {
  g_UserSettings.SimpleMode = 1;
  int layout = -1;
  OpenFirstPage(&layout);
  ASSERT_EQ(g_Views.GetViewCount(), 2);
  // Index 1 is the view opened second, after the first page at index 0.
  EXPECT_TRUE(g_Views.GetViewAt(1)->IsKindOf("BigMenu"));
  for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
    EXPECT_TRUE(dynamic_cast<CChildFrame*>(w)->IsPermanent());
}

TEST_F(DocTemplates, ASecurityShownFromAListOpensTheQuotePage) {
  // As the quote grid does on a double click: the security with the rows to page through.
  const std::int16_t rows[3] = {(std::int16_t)table->FindIndex("000001", 0), (std::int16_t)table->FindIndex("600000", 1),
                                (std::int16_t)table->FindIndex("000002", 0)};
  ASSERT_GE(rows[0], 0);
  ShowSecurityInChart(0, "000001", 0, 0, 0, rows, 3, rows[0], nullptr);
  auto* com = dynamic_cast<CComView*>(FindViewByName("Com"));
  ASSERT_NE(com, nullptr);
  EXPECT_EQ(com->mainStock, rows[0]);
  EXPECT_EQ(com->stockListCount, 3);
  // Page Down moves along the rows passed in, from rows[0] to rows[1], and the first unit follows
  // the main stock.
  com->SendMessage(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(com->mainStock, rows[1]);
  EXPECT_EQ(com->table.units[0]->stockNo, rows[1]);
  // A second security goes to the page already open; a view command switches its page.
  ShowSecurityInChart(0, "600000", 1, 0, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(com->mainStock, rows[1]);
  // No rows came with this call, but the page keeps its earlier list, where 600000 is the second
  // entry, position 1 counted from 0.
  EXPECT_EQ(com->stockListPos, 1);
  // With 1 as first argument and no code, 501 selects the intraday page and the view count stays
  // at one.
  ShowSecurityInChart(1, nullptr, 0, 501, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(com->pageMode, PAGE_INTRADAY);
  EXPECT_EQ(g_Views.GetViewCount(), 1);
}

TEST_F(DocTemplates, TheQuoteGridIsABuiltViewKindOnceRegistered) {
  // Drops the factory SetUp registered, so the check after the next registration cannot pass on
  // the old one.
  SetViewFactory("Grid", nullptr);
  EXPECT_FALSE(IsViewKindBuilt("Grid"));
  RegisterDocTemplates();
  EXPECT_TRUE(IsViewKindBuilt("Grid"));
  IOpenView* v = OpenViewByName("Grid");
  ASSERT_NE(v, nullptr);
  EXPECT_NE(dynamic_cast<CHqgridView*>(v), nullptr);
}

TEST_F(DocTemplates, AViewKindBuiltLaterTakesItsTemplate) {
  int updates = 0;
  SetViewFactory(
      "Grid", [] { return new CPlaceholderView("Grid", "我的报价"); },
      [&](CWnd* v) {
        ++updates;
        static_cast<CPlaceholderView*>(v)->OnInitialUpdate();
      });
  IOpenView* v = OpenViewByName("Grid");
  // Removed before the first assertion can leave the test: the update callback holds a reference
  // to the local counter.
  SetViewFactory("Grid", nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(g_Views.GetNameAt(g_Views.IndexOf(v)), "我的报价");
}

}  // namespace

TEST_F(DocTemplates, EnterOnTheGridBringsTheChartPageToTheFront) {
  frame->show();
  IOpenView* grid = OpenViewByName("Grid");
  ASSERT_NE(grid, nullptr);
  auto* gridWidget = dynamic_cast<QWidget*>(grid);
  ASSERT_NE(gridWidget, nullptr);
  QApplication::processEvents();
  gridWidget->setFocus();
  QApplication::processEvents();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Falls back to the grid widget when nothing has the focus.
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : gridWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  // The focus is looked up again because the key press may have moved it to another widget.
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : gridWidget, &release);
  // Several rounds, since handling one event can post further ones.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  IOpenView* com = nullptr;
  for (int i = 0; i < g_Views.GetViewCount(); ++i)
    if (g_Views.GetViewAt(i)->IsKindOf("Com")) com = g_Views.GetViewAt(i);
  ASSERT_NE(com, nullptr);
  QMdiArea* area = frame->MdiArea();
  QMdiSubWindow* active = area->activeSubWindow();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->isAncestorOf(dynamic_cast<QWidget*>(com)));
  const auto stack = area->subWindowList(QMdiArea::StackingOrder);
  ASSERT_FALSE(stack.isEmpty());
  // StackingOrder runs from bottom to top, so the last entry is the window in front.
  EXPECT_TRUE(stack.back()->isAncestorOf(dynamic_cast<QWidget*>(com)));
  EXPECT_EQ(g_Views.GetActiveView(), com);
  // Esc on the chart page comes back to the grid.
  EXPECT_TRUE(frame->PreTranslateKey(VK_ESCAPE, 0));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(g_Views.GetActiveView(), grid);
  ASSERT_NE(area->activeSubWindow(), nullptr);
  EXPECT_TRUE(area->activeSubWindow()->isAncestorOf(gridWidget));
}

TEST_F(DocTemplates, ClosingTheChartPageLeavesTheGridInFrontAndMaximized) {
  frame->show();
  IOpenView* grid = OpenViewByName("Grid");
  // Opened after the grid, so its child frame is the active one that gets closed below.
  IOpenView* com = OpenViewByName("Com");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(com, nullptr);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QMdiSubWindow* comFrame = frame->MdiArea()->activeSubWindow();
  ASSERT_NE(comFrame, nullptr);
  ASSERT_TRUE(comFrame->isAncestorOf(dynamic_cast<QWidget*>(com)));
  comFrame->close();   // the user's close
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  // processEvents alone may leave deleteLater objects alive; sending the deferred deletes makes
  // the counts below see the closed frame gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(g_Views.GetViewCount(), 1);
  QMdiSubWindow* active = frame->MdiArea()->activeSubWindow();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->isAncestorOf(dynamic_cast<QWidget*>(grid)));
  // The grid's frame must be maximized as well as active once the chart's frame is gone.
  EXPECT_TRUE(active->isMaximized());
}
