// The road to the fund analysis view: 报价/基金分析平台 brings the fund base
// package down from the server (the data-update dialog), opens the view on
// the open-end funds of the package, Tab steps through the four lists, a
// click on a caption sorts and Enter on a held stock opens its funds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include <QApplication>

#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "grid/jj_hold_dlg.h"
#include "grid/jj_view.h"
#include "platform/gui/dialog.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadFundTest : public RoadTest {
protected:
  CJJView* ActiveFunds() const { return dynamic_cast<CJJView*>(ActiveView()); }
  void OpenFundView() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([&](CDialog& d) { updateTitle = d.windowTitle().toStdString(); });
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("报价", "基金分析平台");
    const bool open = WaitFor([&] {
      CJJView* v = ActiveFunds();
      return v && v->Grid()->rowCount > 0;
    }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(open) << "报价/基金分析平台 opened no fund list; the active view is " << ActiveKind();
    // The package already brought down in this run shows no update dialog:
    // its function must not take the next test's dialog.
    ForgetDialogFns();
    grid = ActiveFunds()->Grid();
    // The user looks at the list and clicks its first row before the keys.
    Click(ActiveFunds(), QPoint(grid->GetRect().left + 60, grid->GetRect().top + grid->headerHeight + grid->rowHeight / 2));
    // The click gives the view the keyboard: the keys after it go there.
    ASSERT_TRUE(WaitFor([&] { return grid->curRow == 0 && FocusWidget() == static_cast<QWidget*>(ActiveFunds()); }))
        << "the click left the keyboard with " << (FocusWidget() ? FocusWidget()->metaObject()->className() : "none");
  }
  CJjGridUnit* grid = nullptr;
  std::string updateTitle;
};

TEST_F(RoadFundTest, TheFundViewOpensFromTheMenuWithTheServersFunds) {
  ASSERT_NO_FATAL_FAILURE(OpenFundView());
  EXPECT_EQ("Jj", ActiveKind());
  EXPECT_EQ(0, grid->Kind());
  EXPECT_EQ("开放式基金列表", grid->ListTitle());
  EXPECT_EQ(4, grid->rowCount);   // the package's open-end funds
  EXPECT_EQ("南方积配", grid->CellText(0, 1));
  EXPECT_FALSE(grid->CellText(0, 10).empty()) << "the fund's chief stock";

  // Tab: closed-end, money-market, the held stocks, and round again.
  const int kinds[] = {1, 2, 3, 0};
  for (int k : kinds) {
    Key(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([&] { return grid->Kind() == k && grid->rowCount > 0; })) << "Tab did not show list " << k << "; kind " << grid->Kind() << ", rows " << grid->rowCount
                                                                              << ", active " << ActiveKind() << ", modal " << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none") << ", active window " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none") << (QApplication::activeWindow() && !QApplication::activeWindow()->isVisible() ? " (hidden)" : "") << ", focus " << (FocusWidget() ? FocusWidget()->metaObject()->className() : "none") << " " << [](const QWidget* w) { return w ? typeid(*w).name() : ""; }(FocusWidget());
  }
}

TEST_F(RoadFundTest, ACaptionClickSortsAndEnterOnAHeldStockListsItsFunds) {
  ASSERT_NO_FATAL_FAILURE(OpenFundView());
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  Key(Qt::Key_Tab);
  ASSERT_TRUE(WaitFor([&] { return grid->Kind() == 3 && grid->rowCount > 0; }));
  int w = 0;
  const int x = grid->GetColumnX(3, &w);
  Click(ActiveFunds(), QPoint(x + w / 2, grid->GetRect().top + grid->titleLineHeight + 3));
  ASSERT_TRUE(WaitFor([&] { return grid->SortColumn() == 3 && grid->Descending(); }))
      << "a click on 合计持股(万) did not sort by it";
  for (int r = 1; r < grid->rowCount; ++r) EXPECT_GE(grid->GetSortValue(r - 1, 3), grid->GetSortValue(r, 3));

  std::string caption;
  int lines = -1;
  OnNextDialog([&](CDialog& d) {
    if (auto* h = dynamic_cast<CJjHoldDlg*>(&d)) {
      caption = h->m_caption;
      lines = (int)h->lines.size();
    }
    d.EndDialog(IDOK);
  });
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return lines >= 0; }))
      << "Enter opened no holdings dialog; dialogs seen " << DialogsSeen() << " ("
      << (dialogTitles.empty() ? std::string() : dialogTitles.back()) << "), focus "
      << (FocusWidget() ? FocusWidget()->metaObject()->className() : "none");
  EXPECT_EQ(grid->CellText(0, 0) + "主要被下列基金所持有", caption);
  EXPECT_EQ(std::stoi(grid->CellText(0, 2)), lines) << "one line per fund that holds the stock";
}

// 报价/重仓持股基金 on the grid's current security lists the funds that
// hold it (after the fund data came down).
TEST_F(RoadFundTest, TheFundsHoldingTheGridsSecurityFromTheMenu) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::string code = ActiveCode().empty() ? ActiveList().front() : ActiveCode();
  std::string caption;
  int lines = -1;
  std::function<void(CDialog&)> take = [&](CDialog& d) {
    if (auto* h = dynamic_cast<CJjHoldDlg*>(&d)) {
      caption = h->m_caption;
      lines = (int)h->lines.size();
      d.EndDialog(IDOK);
    } else {
      OnNextDialog(take);   // the data update runs on; the holdings come next
    }
  };
  OnNextDialog(take);
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("报价", "重仓持股基金");
  ASSERT_TRUE(WaitFor([&] { return lines >= 0; }, 3 * road::StepLimitMs())) << "no holdings dialog opened";
  openWindowLimitMs = 0;
  EXPECT_EQ(code + "主要被下列基金所持有", caption);
  EXPECT_GE(lines, 1) << "the simulator's first fund holds the first stocks";
}

// The right button on a grid row: the order items come first, in the state
// the main window's rules give them (闪电买入 as the trading link allows),
// 相关资讯 greyed; 打开 is still there.
TEST_F(RoadFundTest, TheGridsMenuStartsWithTheOrderItems) {
  ASSERT_TRUE(WaitFor([&] { return ActiveGrid() && !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridUnit* unit = ActiveGrid()->Grid();
  const RECT r = unit->GetRect();
  Menus().Cancel();
  Click(ActiveWidget(), QPoint(r.left + 200, r.top + unit->headerHeight + unit->rowHeight / 2), Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return !LastMenu().empty(); })) << "no context menu";
  const std::vector<menu_item_info> items = LastMenu();
  std::vector<UINT> top;
  for (std::size_t i = 0; i < items.size() && top.size() < 8; ++i)
    if (items[i].depth == 0) top.push_back(items[i].id);
  EXPECT_EQ(top, (std::vector<UINT>{5091, 5102, 0, 5280, 5301, 5322, 5402, 0}));
  struct probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on; }
    BOOL enabled = TRUE;
  } buy;
  buy.m_nID = 5091;
  buy.DoUpdate(FrameWidget() ? Frame()->GetSafeHwnd() : nullptr);
  for (const menu_item_info& m : items) {
    if (m.id == 5091) {
      EXPECT_EQ(buy.enabled ? 0u : (UINT)MF_GRAYED, m.flags & MF_GRAYED) << m.text;
    }
    if (m.id == 5402) {
      EXPECT_NE(0u, m.flags & MF_GRAYED) << m.text;
    }
    if (m.id == 32792) {
      EXPECT_EQ(0u, m.flags & MF_GRAYED);
    }
  }
}

// The right button on an open-end fund: its pop-up has no 打开; 十大持仓股
// opens the fund's holdings.
TEST_F(RoadFundTest, TheFundsPopUpOpensItsTopHoldings) {
  ASSERT_NO_FATAL_FAILURE(OpenFundView());
  std::string caption;
  int lines = -1;
  OnNextDialog([&](CDialog& d) {
    if (auto* h = dynamic_cast<CJjHoldDlg*>(&d)) {
      caption = h->m_caption;
      lines = (int)h->lines.size();
    }
    d.EndDialog(IDOK);
  });
  Menus().ChoosePath("十大持仓股");
  Click(ActiveFunds(), QPoint(grid->GetRect().left + 60, grid->GetRect().top + grid->headerHeight + grid->rowHeight * 3 / 2),
        Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return lines >= 0; })) << "十大持仓股 opened no holdings dialog";
  EXPECT_EQ(1, grid->curRow) << "the right button selects its row";
  EXPECT_EQ(grid->CellText(1, 1) + "主要持有下列股票", caption);
  EXPECT_EQ(10, lines);
  bool open = false;
  for (const menu_item_info& m : LastMenu()) open = open || m.id == 32792;
  EXPECT_FALSE(open) << "an open-end fund is not a security to open";
}

// The keyboard spirit lists the funds of the fund table once the view has
// loaded it: the fund's code typed in lists the fund (code and name), and
// Enter selects it in the fund view.
TEST_F(RoadFundTest, TheSpiritListsAFundByItsCodeAndEnterSelectsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenFundView());
  // A fund further down the list, so that selecting it moves the row.
  const int row = std::min(grid->rowCount - 1, 2);
  const std::string code = grid->CellText(row, 0), name = grid->CellText(row, 1);
  ASSERT_EQ(code.size(), 6u);
  Type(QString::fromStdString(code.substr(0, 1)));
  AwaitSpirit();
  Type(QString::fromStdString(code.substr(1)));
  std::vector<std::string> lines;
  Then([&] { lines = SpiritLines(); });
  Key(Qt::Key_Return);   // the first line: no security has a fund's code
  ASSERT_TRUE(WaitFor([&] {
    CJJView* v = ActiveFunds();
    return v && v->Grid()->curRow >= 0 && v->Grid()->CellText(v->Grid()->curRow, 0) == code;
  })) << "Enter on the fund line selected no fund " << code << "; the spirit listed "
         << (lines.empty() ? std::string("nothing") : lines[0]);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(code, 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
}

}  // namespace
