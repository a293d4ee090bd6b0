// The road to the mark manager (标记管理): 600000 gets a text mark with
// Ctrl+Q in the quote grid, which draws it after the name; the next security
// of 上证Ａ股 gets 标记② from the intraday chart's menu; the chart's menu opens
// 标记管理, which lists both by code with the caller's line selected, and Esc
// gives the keyboard back to the page. From the grid, 工具/标记管理 and Delete
// clear 600000's mark (mark.dat and the grid's drawing at once) and Enter
// opens the other security's page. A layout's quote panel marks its security
// and opens 标记管理 from its menu too.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/mark_manage_dlg.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "pages/com_view2.h"
#include "pages/unit.h"
#include "platform/core/profile.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/zst/zst_unit.h"

namespace {

using road::RoadTest;
using road::SteadyMs;

class RoadMarksTest : public RoadTest {
protected:
  // A layout of an intraday chart and a quote panel.
  void PrepareInstallation() override {
    WriteFile("Z0002/pad/pg.sp",
              "[DEAFULTGP]\r\nName=Pg\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=ZST_UNIT\r\nIsContrallUnit=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=40\r\nUnitType=HQ_UNIT\r\n");
  }
  security_record* Rec(const std::string& code) const {
    return g_StockTable->GetStockByIndex(StockNo(code.c_str(), code[0] == '6' ? 1 : 0));
  }
  // Pixels of the kind's colour in the name cell of the grid's row of code
  // (-1 when the grid does not show the row).
  int MarkPixels(const std::string& code, std::uint8_t kind) const {
    CHqgridView* v = ActiveGrid();
    if (!v) return -1;
    CHqgridUnit* g = v->Grid();
    const std::vector<std::string> rows = ActiveList();
    int row = -1;
    for (int i = 0; i < (int)rows.size(); ++i)
      if (rows[(std::size_t)i] == code) row = i;
    if (row < g->topRow) return -1;
    int w = 0;
    const RECT r = g->GetRect();
    const int x = g->GetColumnX(1, &w) + r.left;
    const int y = r.top + g->FirstDataRowY() + g->rowHeight * (row - g->topRow);
    // The symbols are drawn smoothed: their pixels are near the colour.
    const QImage shot = Screen(ActiveWidget());
    const COLORREF c = ColorForKind(kind);
    int n = 0;
    for (int yy = y; yy < y + g->rowHeight && yy < shot.height(); ++yy)
      for (int xx = x; xx < x + w && xx < shot.width(); ++xx) {
        const QRgb p = shot.pixel(xx, yy);
        n += std::abs(qRed(p) - GetRValue(c)) + std::abs(qGreen(p) - GetGValue(c)) + std::abs(qBlue(p) - GetBValue(c)) < 200;
      }
    return n;
  }
  // The grid on 上证Ａ股 with 600000 current.
  void GridOn600000() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    PickFromMenu("报价", "上证Ａ股");
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && ActiveList().size() > 2 && ActiveList()[0] == "600000"; }))
        << "上证Ａ股 did not start with 600000";
    for (int i = 0; i < 50 && ActiveCode() != "600000"; ++i) {
      Key(Qt::Key_Up);
      ASSERT_TRUE(Idle());
    }
    ASSERT_EQ("600000", ActiveCode());
  }
  // A click on the grid's row of code makes it current (the current row is
  // drawn inverted, so the marks are looked at on other rows).
  void CurrentRowOn(const std::string& code) {
    const std::vector<std::string> rows = ActiveList();
    const auto at = std::find(rows.begin(), rows.end(), code);
    ASSERT_NE(rows.end(), at) << code;
    CHqgridUnit* g = ActiveGrid()->Grid();
    const int row = (int)(at - rows.begin());
    ASSERT_GE(row, g->topRow);
    int w = 0;
    const RECT r = g->GetRect();
    const int x = g->GetColumnX(0, &w) + r.left + w / 2;
    const int y = r.top + g->FirstDataRowY() + g->rowHeight * (row - g->topRow) + g->rowHeight / 2;
    Click(ActiveWidget(), QPoint(x, y));
    ASSERT_TRUE(WaitFor([&] { return ActiveCode() == code; })) << "a click did not make " << code << " current";
  }
  // The intraday chart of the active page, drawn.
  CZstUnit* IntradayChart() {
    if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
    CZstUnit* z = nullptr;
    EXPECT_TRUE(WaitFor([&] {
      z = ActiveIntradayChart();
      return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded;
    })) << "no intraday chart";
    return z;
  }
  void RightClickChart(CZstUnit* z, const std::string& path) {
    Menus().ChoosePath(path);
    Click(ActiveWidget(), QPoint(z->rect.left + z->m_plotLeft + 200, z->rect.top + z->m_chartTop + 100), Qt::RightButton);
  }
  void AwaitKeyboardOn(QWidget* page) {
    ASSERT_TRUE(WaitFor([&] {
      QWidget* f = QApplication::focusWidget();
      return f && (f == page || page->isAncestorOf(f));
    })) << "the keyboard did not come back to the page";
  }
  // What the open window lists: "code|name|symbol|note" per line, and the selected line's code.
  static std::vector<std::string> Shown(CMarkManageDlg& d, std::string* selected) {
    std::vector<std::string> out;
    CListCtrl& l = d.List();
    for (int i = 0; i < l.GetItemCount(); ++i)
      out.push_back(l.GetItemText(i, 0) + "|" + l.GetItemText(i, 2) + "|" + l.GetItemText(i, 3));
    const int sel = l.GetNextItem(-1, LVNI_SELECTED);
    if (selected) *selected = sel >= 0 ? l.GetItemText(sel, 0) : "";
    return out;
  }
};

TEST_F(RoadMarksTest, MarkTwoThenTheManagerClearsOneAndOpensTheOther) {
  ASSERT_NO_FATAL_FAILURE(GridOn600000());
  const std::string other = ActiveList()[1], third = ActiveList()[2];
  ASSERT_NO_FATAL_FAILURE(CurrentRowOn(third));
  const int bare = MarkPixels("600000", 7), otherBare = MarkPixels(other, 2);
  ASSERT_GE(bare, 0);
  ASSERT_NO_FATAL_FAILURE(CurrentRowOn("600000"));
  // Ctrl+Q: the note, 确定.
  std::string textTitle;
  OnNextDialog([&](CDialog& d) {
    textTitle = d.windowTitle().toStdString();
    Type("after the dividend");
    ClickMiddle(d.GetDlgItem(IDOK));
  });
  Key(Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return Rec("600000")->mark == 7; })) << "Ctrl+Q left 600000 unmarked";
  ASSERT_NO_FATAL_FAILURE(CurrentRowOn(third));
  ASSERT_TRUE(WaitFor([&] { return MarkPixels("600000", 7) > bare + 4; }))
      << "the grid draws no mark after 600000's name";
  EXPECT_EQ("标记文字", textTitle);

  // The other security's intraday chart: 标记② from its menu.
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(other));
  QWidget* page = ActiveWidget();
  CZstUnit* z = IntradayChart();
  ASSERT_NE(nullptr, z);
  RightClickChart(z, "标记当前证券/标记②");
  ASSERT_TRUE(WaitFor([&] { return Rec(other)->mark == 2; })) << "标记② did not mark " << other;

  // 标记管理 from the same menu: both, by code, the page's security selected; Esc.
  std::vector<std::string> shown;
  std::string selected, title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    shown = Shown(static_cast<CMarkManageDlg&>(d), &selected);
    Key(Qt::Key_Escape);
  });
  RightClickChart(z, "标记当前证券/标记管理");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 2 && !QApplication::activeModalWidget(); }))
      << "标记管理 opened nothing";
  EXPECT_TRUE(LastMenuEnabled("标记当前证券/标记管理"));
  EXPECT_EQ("标记管理", title);
  EXPECT_EQ((std::vector<std::string>{"600000|T|after the dividend", other + "|②|"}), shown);
  EXPECT_EQ(other, selected);
  ASSERT_NO_FATAL_FAILURE(AwaitKeyboardOn(page));
  EXPECT_EQ(2, Rec(other)->mark) << "Esc changed a mark";

  // Back in the grid: both marks drawn.
  PickFromMenu("报价", "上证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && ActiveList().size() > 2; })) << "上证Ａ股 did not come back";
  ASSERT_NO_FATAL_FAILURE(CurrentRowOn(third));
  ASSERT_TRUE(WaitFor([&] { return MarkPixels("600000", 7) > bare + 4; })) << "the grid does not draw 600000's mark";
  EXPECT_GT(MarkPixels(other, 2), otherBare + 4) << "the grid does not draw " << other << "'s mark";

  // 工具/标记管理 (the grid's security is not marked: the first line is
  // selected); Delete clears it, the grid at once; Enter opens the other.
  std::vector<std::string> after;
  int pixelsWhileOpen = -1;
  OnNextDialog([&](CDialog& d) {
    auto& dlg = static_cast<CMarkManageDlg&>(d);
    Shown(dlg, &selected);
    Key(Qt::Key_Delete);
    Await([&] { return Rec("600000")->mark == 0 && MarkPixels("600000", 7) <= bare; },
          "the grid still draws 600000's mark after Delete");
    Then([&] {
      pixelsWhileOpen = MarkPixels("600000", 7);
      after = Shown(dlg, nullptr);
    });
    Key(Qt::Key_Return);
  });
  PickFromMenu("工具", "标记管理");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 3 && ActiveKind() == "Com" && ActiveCode() == other; }))
      << "Enter did not open " << other << "'s page";
  EXPECT_TRUE(LastMenuEnabled("标记管理"));
  EXPECT_EQ("600000", selected);
  EXPECT_EQ((std::vector<std::string>{other + "|②|"}), after);
  EXPECT_LE(pixelsWhileOpen, bare);
  EXPECT_EQ(2, Rec(other)->mark);
  // mark.dat took the change at once.
  EXPECT_EQ("0", ProfileGetString("MARK", "01600000", "", root + "Z0002/mark.dat"));
  EXPECT_EQ("2", ProfileGetString("MARK", ("01" + other).c_str(), "", root + "Z0002/mark.dat"));
}

// A layout's quote panel: its security menu marks the page's security and
// offers 标记管理 enabled, which opens the window for it; Esc leaves the
// keyboard with the page.
TEST_F(RoadMarksTest, TheQuotePanelsMenuMarksAndOpensIt) {
  PickFromMenu("功能", "定制版面/Pg");
  CComView2* page = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    page = dynamic_cast<CComView2*>(ActiveView());
    return page && page->table.unitCount == 2 && page->table.units[1];
  })) << "the layout did not open; kind " << ActiveKind();
  ASSERT_TRUE(WaitFor([&] { return SteadyMs() >= page->loadStampMs + 1100; }));
  const RECT r = page->table.unitRects[1];
  const QPoint middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return (int)(std::int16_t)page->table.units[1]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0) >= 0; }))
      << "the panel shows no security";
  const int stock = (int)(std::int16_t)page->table.units[1]->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
  security_record* s = g_StockTable->GetStockByIndex(stock);
  ASSERT_NE(nullptr, s);
  const std::string code = CodeOf(stock);
  Menus().ChoosePath("标记当前证券/标记③");
  Click(page, middle, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return s->mark == 3; })) << "the panel's 标记③ did not mark " << code << "; " << [&] {
    std::string t;
    for (const auto& i : LastMenu()) t += i.path + ((i.flags & MF_GRAYED) ? "(off)" : "") + ", ";
    return t;
  }();
  std::vector<std::string> shown;
  std::string selected, title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    shown = Shown(static_cast<CMarkManageDlg&>(d), &selected);
    Key(Qt::Key_Escape);
  });
  Menus().ChoosePath("标记当前证券/标记管理");
  Click(page, middle, Qt::RightButton);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !QApplication::activeModalWidget(); }))
      << "the panel's 标记管理 opened nothing";
  EXPECT_TRUE(LastMenuEnabled("标记当前证券/标记管理"));
  EXPECT_EQ("标记管理", title);
  EXPECT_EQ((std::vector<std::string>{code + "|③|"}), shown);
  EXPECT_EQ(code, selected);
  ASSERT_NO_FATAL_FAILURE(AwaitKeyboardOn(page));
  EXPECT_EQ(3, s->mark);
}

}  // namespace
