// The road through the menus: a click on a caption-bar menu button opens its
// menu and the item picked there does what it says, from the grid and from a
// chart page; the market classes of the 报价 menu fill the grid; the keys go
// back to the page once the menu is done.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/com_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadMenuTest : public RoadTest {
protected:
  std::string FocusName() const {
    QWidget* w = FocusWidget();
    if (!w) return "nobody";
    const QWidget& self = *w;
    std::string s = typeid(self).name();
    if (QWidget* p = w->parentWidget()) {
      const QWidget& parent = *p;
      s += std::string(" in ") + typeid(parent).name();
    }
    return s;
  }
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  }
  // Every code of the list starts with one of the prefixes.
  static bool AllStartWith(const std::vector<std::string>& codes, std::initializer_list<const char*> prefixes) {
    return !codes.empty() && std::all_of(codes.begin(), codes.end(), [&](const std::string& c) {
      return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return c.rfind(p, 0) == 0; });
    });
  }
};

TEST_F(RoadMenuTest, TechnicalAnalysisAndBackToTheQuotesFromTheFunctionMenu) {
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; }));
  PickFromMenu("功能", "技术分析");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }))
      << "功能/技术分析 opened no analysis chart; active " << ActiveKind();
  EXPECT_EQ("000002", ActiveCode());
  EXPECT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the analysis chart draws no bars";
  PickFromMenu("功能", "报价分析");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "功能/报价分析 did not go back to the grid";
  EXPECT_EQ("000002", ActiveCode());
}

// The 分析 menu's chart pages, each of the current security.
TEST_F(RoadMenuTest, TheChartPagesOfTheAnalysisMenu) {
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; }));
  PickFromMenu("功能", "技术分析");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS; }));
  const struct {
    const char* item;
    int mode;
  } cases[] = {{"分时走势图", PAGE_INTRADAY}, {"分时成交明细", PAGE_TICKS}, {"分价表", PAGE_PRICE_VOLUME}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    PickFromMenu("分析", c.item);
    EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == c.mode; }))
        << "分析/" << c.item << " opened page mode " << std::hex << ActivePageMode();
    EXPECT_EQ("000002", ActiveCode());
  }
}

// Each market class of the 报价 menu shows its securities in the grid.
TEST_F(RoadMenuTest, TheMarketClassesOfTheQuoteMenuFillTheGrid) {
  struct Case {
    const char* item;
    std::initializer_list<const char*> prefixes;
  };
  // The simulated market lists main-board shares only (600..., 000...).
  const Case cases[] = {{"上证Ａ股", {"60"}}, {"深证Ａ股", {"00"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    PickFromMenu("报价", c.item);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(LastMenuEnabled(c.item)) << "报价/" << c.item << " is greyed";
    EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && AllStartWith(ActiveList(), c.prefixes); }))
        << "the grid does not show the class; first row " << (ActiveList().empty() ? "none" : ActiveList()[0]);
  }
}

// After an item of a caption-bar menu the keys are the page's again: Down
// and Enter on the grid open the row's chart without a click first (the
// menu button kept the keyboard).
TEST_F(RoadMenuTest, AfterAMenuPickTheKeysGoBackToThePage) {
  PickFromMenu("报价", "深证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && AllStartWith(ActiveList(), {"00"}); }));
  ASSERT_TRUE(Idle());
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; }))
      << "Enter after the menu opened no page; the keyboard is with "
      << FocusName();
  EXPECT_EQ(ActiveCode().rfind("00", 0), 0u) << ActiveCode();
}

}  // namespace
