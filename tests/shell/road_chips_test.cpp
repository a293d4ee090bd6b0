// The road to the cost distribution (筹) beside the analysis chart: its line
// "%.2f处获利盘:" names the price the chart's cross-hair stands on (the
// cursor bar's close when the keys move it, the pointer's price while the
// cross-hair follows the mouse), for the security the chart shows now.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/unit.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/cb_unit.h"

namespace {

using road::RoadTest;

class RoadChipsTest : public RoadTest {
protected:
  CCbUnit* Chips() const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == CB_UNIT && page->table.units[i]) return dynamic_cast<CCbUnit*>(page->table.units[i]);
    return nullptr;
  }
  void ShowChips() {
    CSwitchEx* bar = ActiveChartPage() ? ActiveChartPage()->TabBar(0) : nullptr;
    ASSERT_NE(nullptr, bar) << "the page has no side tab bar";
    ASSERT_TRUE(WaitFor([&] { return bar->GetItemCount() > 7; }));
    RECT r{}, label{};
    ASSERT_TRUE(bar->GetItemRects(7, &r, &label));
    ASSERT_EQ("筹", bar->GetItemText(7));
    Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return Chips() && Chips()->chips.hasData && Chips()->chips.barCount > 100; }))
        << "the 筹 tab shows no cost distribution";
  }
  // The close of the bar the chips stand on ("" when none).
  float CursorClose() const {
    const CCbUnit* c = Chips();
    if (!c || !c->chips.bars || c->chips.cursorBar < 0 || c->chips.cursorBar >= c->chips.barCount) return -1;
    return c->chips.bars[c->chips.cursorBar].close;
  }
  bool PriceIsCursorClose() const {
    const CCbUnit* c = Chips();
    return c && CursorClose() > 0 && std::fabs(c->mousePrice - CursorClose()) < 0.006;
  }
};

TEST_F(RoadChipsTest, TheProfitAtThePriceLineNamesTheCursorsPriceOfTheShownSecurity) {
  ASSERT_NE(nullptr, OpenAnalysis("600000"));
  ASSERT_NO_FATAL_FAILURE(ShowChips());
  // At the start the cursor stands on the newest bar.
  EXPECT_TRUE(WaitFor([&] { return PriceIsCursorClose(); }))
      << Chips()->mousePrice << "处获利盘 with the cursor on " << CursorClose();
  // Two bars back with the keys: the price line follows the cursor.
  Click([this] { return ActiveWidget(); }, [this] { return QPoint(ActiveWidget()->width() / 3, 200); });
  const int first = Chips()->chips.cursorBar;
  Key(Qt::Key_Left);
  Key(Qt::Key_Left);
  ASSERT_TRUE(WaitFor([&] { return Chips() && Chips()->chips.cursorBar < first && Chips()->chips.cursorBar >= 0; }));
  EXPECT_TRUE(WaitFor([&] { return PriceIsCursorClose(); }))
      << Chips()->mousePrice << "处获利盘 with the cursor on " << CursorClose();
  EXPECT_NEAR(Chips()->chips.profitRatio, Chips()->chips.ProfitRatioAt(Chips()->mousePrice), 1e-6)
      << "at the cursor's own price the profit is the 获利比例";
  const float before = Chips()->mousePrice;
  // Another security on the same page: its own price, not the one before.
  Type("000002");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002" && ActivePageMode() == PAGE_ANALYSIS; }))
      << "the spirit on the chart page opened no chart of 000002";
  ASSERT_TRUE(WaitFor([&] {
    CCbUnit* c = Chips();
    return c && c->chips.hasData && c->shown && std::string(c->shown->code, 6) == "000002";
  })) << "the chips do not show 000002";
  EXPECT_TRUE(WaitFor([&] { return PriceIsCursorClose(); }))
      << Chips()->mousePrice << "处获利盘 (before: " << before << ") with the cursor on " << CursorClose();
}

}  // namespace
