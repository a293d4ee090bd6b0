// A trader's day on the quote grid: the favourites put together from the
// market list with Alt+Z, opened from the grid's tab bar and kept in order
// with the keys, the grid's keys after a click on its own bars, and the
// favourites file read back at the next start.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QtTest/QTest>

#include "common/draw_kit.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/hqgrid_view.h"
#include "grid/strength_report.h"
#include "platform/gui/dialog.h"
#include "tests/support/mem_dc.h"
#include "tests/support/road_fixture.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"

namespace {

using road::RoadTest;

class RoadRgridTest : public RoadTest {
protected:
  CSwitchEx* Tabs() const {
    CHqgridView* v = ActiveGrid();
    return v && v->Grid() ? v->Grid()->TabBar() : nullptr;
  }
  int TabIndex(const std::string& text) const {
    CSwitchEx* bar = Tabs();
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == text) return i;
    return -1;
  }
  // Clicks the middle of the grid's tab of that text.
  void ClickTab(const std::string& text) {
    ASSERT_TRUE(WaitFor([&] { return TabIndex(text) >= 0; })) << "the grid has no " << text << " tab";
    RECT tab{}, label{};
    ASSERT_TRUE(Tabs()->GetItemRects(TabIndex(text), &tab, &label));
    Click(Tabs(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  }
  // Down on the grid until the row of the code is the current one.
  void GoToRow(const std::string& code) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    for (int i = 0; i < 200 && ActiveCode() != code; ++i) {
      Key(Qt::Key_Down);
      ASSERT_TRUE(Idle());
    }
    ASSERT_EQ(code, ActiveCode());
  }
  static std::vector<std::string> Codes(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }
  std::string Shown() const {
    std::string s;
    for (const std::string& c : ActiveList()) s += (s.empty() ? "" : " ") + c;
    return s;
  }
};

// Alt+Z on two rows, the 自选 tab clicked: the favourites show, and the keys
// that follow work on them (the tab bar took the keyboard from the grid, and
// Down, Shift+Up and Del did nothing).
TEST_F(RoadRgridTest, FavouritesAddedWithAltZAreKeptInOrderWithTheKeysAfterTheTabClick) {
  ASSERT_NO_FATAL_FAILURE(GoToRow("000002"));
  Key(Qt::Key_Z, Qt::AltModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_Z, Qt::AltModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  ASSERT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000003", "000004"}); }))
      << "the 自选 tab does not show the three favourites: " << Shown();
  EXPECT_EQ("000002", ActiveCode());

  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000003"; })) << "Down after the tab click did not move: " << ActiveCode();
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000003", "000002", "000004"}); }))
      << "Shift+Up did not move the favourite up: " << Shown();
  EXPECT_EQ("000003", ActiveCode());
  Key(Qt::Key_Up, Qt::ShiftModifier);   // from the top it goes to the end
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000004", "000003"}); }))
      << "Shift+Up on the first row did not move the favourite to the end: " << Shown();
  Key(Qt::Key_Delete);
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000004"}); })) << "Del did not remove the favourite: " << Shown();
  EXPECT_EQ("000004", ActiveCode()) << "after the last row went the new last row is the current one";

  // The file the next start reads: the two left, in their order.
  const std::string file = ReadFile("Z0002/blocknew/ZXG.blk");
  const std::size_t a = file.find("000002"), b = file.find("000004");
  EXPECT_NE(std::string::npos, a) << file;
  EXPECT_NE(std::string::npos, b) << file;
  EXPECT_LT(a, b) << file;
  EXPECT_EQ(std::string::npos, file.find("000003")) << file;
}

// A click on the grid's scroll bar keeps the keyboard on the grid too.
TEST_F(RoadRgridTest, TheGridsKeysWorkAfterAClickOnItsScrollBar) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridView* v = ActiveGrid();
  ASSERT_NE(nullptr, v);
  CMyScrollBar* bar = nullptr;
  for (QWidget* w : v->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<CMyScrollBar*>(w); s && s->isVisible()) bar = s;
  ASSERT_NE(nullptr, bar) << "the grid shows no scroll bar";
  Click(bar, QPoint(bar->width() / 2, bar->height() / 2));
  ASSERT_TRUE(Idle());
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down after the scroll bar click did not move: " << ActiveCode();
}

// Ctrl+Right pages the columns right, Ctrl+Left back to the first screen.
TEST_F(RoadRgridTest, CtrlLeftAfterCtrlRightShowsTheFirstColumnsAgain) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridUnit* g = ActiveGrid()->Grid();
  ASSERT_EQ(0, g->firstColumn);
  Key(Qt::Key_Tab);   // the fundamental columns and back
  ASSERT_TRUE(WaitFor([&] { return g->firstColumn > 0; })) << "Tab did not show the fundamental columns";
  Key(Qt::Key_Tab);
  ASSERT_TRUE(WaitFor([&] { return g->firstColumn == 0; })) << "a second Tab did not go back";
  Key(Qt::Key_Right, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return g->firstColumn > 1; })) << "Ctrl+Right did not page the columns: " << g->firstColumn;
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return g->firstColumn == 0; })) << "Ctrl+Left did not page back: " << g->firstColumn;
}

// In a list the server sorts (60: the A shares by their change), every key
// that brings other rows on screen asks the server for that page at once
// (PageDown, PageUp, Ctrl+End, Ctrl+Home); the page showed the unsorted
// list's rows until the grid's next refresh, seconds later.
TEST_F(RoadRgridTest, APageTurnOfAServerSortedListAsksForItsRowsAtOnce) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("60");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->Grid()->m_SortIndex > 0; })) << "60 sorted nothing";
  CHqgridUnit* g = ActiveGrid()->Grid();
  ASSERT_TRUE(Idle());
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* name;
  };
  for (const Step& k : {Step{Qt::Key_PageDown, Qt::NoModifier, "PageDown"}, Step{Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
                        Step{Qt::Key_PageUp, Qt::NoModifier, "PageUp"}, Step{Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
                        Step{Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"}}) {
    int before = 0, after = 0, topBefore = 0, topAfter = 0;
    // Pressed and released in one turn: no timer of the grid runs between.
    Then([&] {
      before = g->m_RequestsSent;
      topBefore = g->topRow;
      if (QWidget* w = FocusWidget()) QTest::keyClick(w, k.key, k.mods);
      after = g->m_RequestsSent;
      topAfter = g->topRow;
    });
    ASSERT_TRUE(Idle());
    ASSERT_NE(topBefore, topAfter) << k.name << " showed no other rows";
    EXPECT_GT(after, before) << k.name << " asked the server for no rows (top row " << topAfter << ")";
    EXPECT_EQ(1, g->m_LastRequestKind) << k.name << ": the last request is no sorted page";
  }
  // The wheel turned down: the next page, asked for in the same turn.
  int before = 0, after = 0, topBefore = 0, topAfter = 0;
  Then([&] {
    before = g->m_RequestsSent;
    topBefore = g->topRow;
    QWidget* v = ActiveWidget();
    const QPointF at(v->width() / 2.0, v->height() / 2.0);
    QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(v, &wheel);
    after = g->m_RequestsSent;
    topAfter = g->topRow;
  });
  ASSERT_TRUE(Idle());
  ASSERT_NE(topBefore, topAfter) << "the wheel showed no other rows";
  EXPECT_GT(after, before) << "the wheel asked the server for no rows (top row " << topAfter << ")";
}

// Two spirit commands typed one after the other with no pause: the keys
// after the first Enter (which closes the spirit) open the second.
TEST_F(RoadRgridTest, ASecondSpiritCommandTypedRightAfterTheFirstIsNotLost) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("60");
  Key(Qt::Key_Return);
  Type("81");
  Key(Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return OpenWindow<CCompRankDlg>() != nullptr; }))
      << "81 typed right after 60 and Enter opened no 综合排名 window; the spirit shows \"" << SpiritText() << "\"";
  EXPECT_EQ(nullptr, OpenSpirit());
}

// The history quotes and strength reports from the 分析 menu: every cell of
// the rows on screen fits its column in the report's font (the code ran
// into the name, the index's prices of the base line into each other, with
// a font whose digits are wider than half its Han characters).
class RoadRgridReportsTest : public RoadRgridTest {
protected:
  CHisView* Reports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  // Opens the report of the menu item, the day bars downloaded first.
  void Open(const std::string& item, const std::function<bool(CHisView*)>& filled) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([](CDialog&) {});   // the download of the day bars
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", item);
    const bool shown = WaitFor([&] { return Reports() && filled(Reports()); }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(shown) << "分析/" << item << " opened no filled report; active " << ActiveKind();
    ASSERT_TRUE(Idle());
  }
  // The text drawn in a cell of the column (indented 5 points, or right-aligned
  // 5 points before the column's end) fits it.
  static std::string Misfit(CGridBase* report, int column, const std::string& text) {
    kvtest::MemDC probe(10, 10);
    CFont* old = g_DrawKit.SelectFont(&probe.dc, 0);
    const int cx = (int)probe.dc.GetTextExtent(text.c_str()).cx;
    g_DrawKit.RestoreFont(&probe.dc, old);
    int w = 0;
    report->GetColumnX(column, &w);
    if (w <= 0 || cx + 5 <= w) return "";
    return "column " + std::to_string(column) + " (" + std::to_string(w) + " points) cannot hold \"" + text + "\" (" +
           std::to_string(cx) + " points)";
  }
};

TEST_F(RoadRgridReportsTest, TheHistoryReportsCellsFitTheirColumns) {
  ASSERT_NO_FATAL_FAILURE(Open("历史行情报表", [](CHisView* v) {
    return v->History() && v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
  }));
  CHistoryReport* r = Reports()->History();
  for (int row = r->topRow; row < r->topRow + 5 && row < r->rowCount; ++row)
    for (int c = 0; c < 7; ++c) {
      const std::string t = r->CellText(row, c);
      EXPECT_EQ("", Misfit(r, c, t)) << "row " << row;
    }
}

TEST_F(RoadRgridReportsTest, TheStrengthReportsBaseLineFitsItsColumns) {
  ASSERT_NO_FATAL_FAILURE(Open("强弱分析报表", [](CHisView* v) {
    return v->Strength() && v->Strength()->Filled() && v->Strength()->rowCount > 0 && v->Strength()->BaseStock() >= 0;
  }));
  CStrengthReport* r = Reports()->Strength();
  const security_record* b = g_StockTable->GetStockByIndex(r->BaseStock());
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("", Misfit(r, 0, std::string(b->code, strnlen(b->code, sizeof b->code))));
  for (int c = 9; c <= 12; ++c) {   // the base's open, high, low and close
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", r->BaseRecord().v[c - 2]);
    EXPECT_EQ("", Misfit(r, c, t));
  }
  for (int row = r->topRow; row < r->topRow + 5 && row < r->rowCount; ++row)
    for (int c = 0; c < 13; ++c) EXPECT_EQ("", Misfit(r, c, r->CellText(row, c))) << "row " << row;
}

// The spirit closed by Escape gives the keyboard back to the window it came
// from at once: the keys typed right after it reach the frame (a window
// system with no one to pick the next window left them nowhere).
TEST_F(RoadRgridTest, TheSpiritClosedByEscapeGivesTheKeyboardBackAtOnce) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("6");
  AwaitSpirit();
  Key(Qt::Key_Escape);
  Type("600000");   // at once, no wait for the spirit to go
  Key(Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; }))
      << "600000 typed after the spirit closed opened nothing: " << ActiveKind() << " " << ActiveCode();
  EXPECT_EQ(nullptr, OpenSpirit());
}

// 89, the SME board's comprehensive ranking: every list ranks SME shares
// only (002...), none of the main board's (000001 stood in its amount list).
class RoadRgridSmeTest : public RoadRgridTest {
protected:
  // Shenzhen codes from 002001 on come after the first 150 shares.
  void TuneSimulator(SimOptions& o) override { o.szCount = o.shCount = 200; }
};

TEST_F(RoadRgridSmeTest, TheSmeBoardsRankingListsOnlyItsShares) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("89");
  Key(Qt::Key_Return);
  auto ranking = [] {
    CCompRankDlg* w = OpenWindow<CCompRankDlg>();
    return w ? w->Unit() : nullptr;
  };
  ASSERT_TRUE(WaitFor([&] {
    CZhsortUnit* u = ranking();
    return u && u->listType == 12 && u->serverLists[8].count >= 8;   // the amount list, every share in it
  })) << "89 showed no 中小企业 ranking from the server";
  CZhsortUnit* u = ranking();
  for (int k = 0; k < 9; ++k)
    for (int i = 0; i < u->serverLists[k].count && i < 20; ++i) {
      const std::string code(u->serverLists[k].code[i], strnlen(u->serverLists[k].code[i], 6));
      EXPECT_EQ(0u, code.rfind("002", 0)) << "list " << k << " row " << i << " ranks " << code;
      EXPECT_EQ(0, u->serverLists[k].market[i]) << code;
    }
}

// The favourites file of the installation (as the road above leaves it: a
// Shenzhen and a Shanghai share, not in code order) is the 自选 list at the
// start, in the file's order.
class RoadRgridSavedFavouritesTest : public RoadRgridTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/blocknew/ZXG.blk", "\r\n1600000\r\n0000004\r\n0000002"); }
};

TEST_F(RoadRgridSavedFavouritesTest, TheSavedFavouritesShowInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"600000", "000004", "000002"}); }))
      << "the 自选 tab does not show the saved favourites: " << Shown();
}

}  // namespace
