// The road through a screening: 功能/条件选股 opens the condition screening,
// a condition is added and the run asked for; the question about the local
// day data is answered yes, the day data come down from the server, and the
// securities found show in the grid, with their quotes. From the result the
// spirit still finds a security, and the market classes lead back.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "formula/condition_xg_dlg.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadScreenTest : public RoadTest {
protected:
  // The condition screening run from the menu with its first formula; the
  // grid shows what it found.
  void Screen() {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    before = ActiveList();
    PickFromMenu("功能", "条件选股");
    ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() != nullptr; })) << "功能/条件选股 opened no dialog";
    CConditionXgDlg* dlg = OpenWindow<CConditionXgDlg>();
    ASSERT_GT(dlg->FormulaList().GetCount(), 0) << "the screening offers no formula";
    ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_ADD));
    ASSERT_TRUE(WaitFor([&] { return dlg->Conditions().records.size() == 1; })) << "加入条件 added no condition";
    // The run asks whether to download the day data first (yes), then the
    // download window does its work and closes.
    // The download takes its time on a loaded machine: its window may stay
    // open as long as the whole step may take.
    OnNextDialog([&](CDialog& d) { downloadTitle = d.windowTitle().toStdString(); });
    openWindowLimitMs = 3 * road::StepLimitMs();
    ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_RUN));
    const bool done =
        WaitFor([&] { return DialogsSeen() == 1 && !dlg->IsRunning() && !dlg->Results().empty(); }, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(done) << "the screening found nothing; messages: " << (boxes.empty() ? "none" : boxes.back())
                      << "; dialogs " << DialogsSeen();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("是否下载")) << boxes[0];
    for (std::int16_t no : dlg->Results()) found.push_back(CodeOf(no));
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && ActiveList() == found; }))
        << "the grid does not show the " << found.size() << " securities found; it shows " << ActiveList().size()
        << " from " << (ActiveList().empty() ? "none" : ActiveList()[0]);
    // The dialog's 关闭 closes it; the grid has the keyboard again.
    ClickMiddle(&dlg->Button(IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() == nullptr; })) << "关闭 left the screening open";
    FrameWidget()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == FrameWidget(); }));
  }
  // Every row of the list has a last price.
  static bool QuotesShown(const std::vector<std::string>& codes) {
    for (const std::string& c : codes) {
      quote_record q{};
      const security_record* s = g_StockTable ? g_StockTable->FindStockAnyMarket(c.c_str()) : nullptr;
      if (!s || !g_StockTable->GetQuote(s, &q) || q.last <= 0 || q.bid_price[0] <= 0) return false;
    }
    return true;
  }
  static bool AllStartWith(const std::vector<std::string>& codes, const char* prefix) {
    return !codes.empty() &&
           std::all_of(codes.begin(), codes.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }

  std::vector<std::string> before, found;
  std::string downloadTitle;
};

TEST_F(RoadScreenTest, TheConditionScreeningShowsItsResultInTheGrid) {
  ASSERT_NO_FATAL_FAILURE(Screen());
  EXPECT_NE(before, found);
  EXPECT_NE("", downloadTitle) << "the download window has no title";
}

// The rows of the result have their quotes (last price and best bid) once
// the grid shows it. (The quote records, not yet the drawn cells.)
TEST_F(RoadScreenTest, TheResultsRowsHaveTheirQuotes) {
  ASSERT_NO_FATAL_FAILURE(Screen());
  EXPECT_TRUE(WaitFor([&] { return QuotesShown(found); })) << "rows of the result have no quotes";
}

TEST_F(RoadScreenTest, TheSpiritOpensASecurityFromTheResult) {
  ASSERT_NO_FATAL_FAILURE(Screen());
  for (const char* typed : {"PFYH", "000002"}) {
    SCOPED_TRACE(typed);
    Type(QString(typed).left(1));
    AwaitSpirit();
    Type(QString(typed).mid(1));
    Key(Qt::Key_Return);
    const std::string code = typed[0] == 'P' ? "600000" : typed;
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
        << "active " << ActiveKind() << " " << ActiveCode();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the result";
    EXPECT_EQ(found, ActiveList()) << "the grid no longer shows the result";
  }
}

// After a result, the class tab of the grid's bottom bar leads back to a
// market class.
TEST_F(RoadScreenTest, TheBottomBarLeadsBackToAMarketClass) {
  ASSERT_NO_FATAL_FAILURE(Screen());
  CSwitchEx* bar = ActiveGrid() && ActiveGrid()->Grid() ? ActiveGrid()->Grid()->TabBar() : nullptr;
  ASSERT_NE(nullptr, bar) << "the grid has no bottom bar";
  // The market classes are the items of the 分类▲ tab's menu.
  int tab = -1;
  for (int i = 0; i < bar->GetItemCount() && tab < 0; ++i)
    if (bar->GetItemText(i).rfind("分类", 0) == 0) tab = i;
  ASSERT_GE(tab, 0) << "no 分类 tab on the bottom bar (" << bar->GetItemCount() << " tabs, first \""
                    << bar->GetItemText(0) << "\")";
  RECT r{}, label{};
  ASSERT_TRUE(bar->GetItemRects(tab, &r, &label));
  Menus().ChoosePath("上证Ａ股");
  Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && AllStartWith(ActiveList(), "60"); }))
      << "the grid shows " << ActiveList().size() << " rows from " << (ActiveList().empty() ? "none" : ActiveList()[0]);
}

// The same through the 报价 menu.
TEST_F(RoadScreenTest, TheQuoteMenuLeadsBackToAMarketClass) {
  ASSERT_NO_FATAL_FAILURE(Screen());
  PickFromMenu("报价", "深证Ａ股");
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(LastMenuEnabled("深证Ａ股")) << "报价/深证Ａ股 is greyed";
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && AllStartWith(ActiveList(), "00"); }))
      << "the grid shows " << ActiveList().size() << " rows from " << (ActiveList().empty() ? "none" : ActiveList()[0]);
}

}  // namespace
