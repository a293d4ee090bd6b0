// The comprehensive ranking panel on a fixture market: the slot walk of the
// arrow keys in the three layouts, the local ranking with the securities
// without a value last, the selected row's security in its own market, the
// layout text, the settings dialog's order edit and the ranking window's
// list commands.
#include "units/panels/zhsort_unit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstring>
#include <set>
#include <string>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "platform/gui/window.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_set_dlg.h"

namespace {

class ZhsortTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(100, 100, 100 + i);
    g_Colors[0] = RGB(0, 0, 0);
    g_DrawKit.RebuildSchemeObjects();
    host.Create("host", WS_CHILD, RECT{0, 0, 800, 600}, nullptr, 1);
    g_Online = 0;
    g_ZhSortStyle = 1;
  }
  void TearDown() override { g_Online = 0; }
  security_record* Rec(const char* code, int m) { return market.Table()->GetStockByIndex(market.Number(code, m)); }
  void Quote(const char* code, int m, float prev, float last, float amount = 1000) {
    quote_record q{};
    q.prev_close = prev;
    q.open = prev;
    q.last = last;
    q.high = last + 0.1f;
    q.low = last > 0 ? last - 0.1f : 0;
    q.volume = 5000;
    q.amount = amount;
    market.Table()->SetQuote(m, Rec(code, m)->position, &q);
  }
  std::unique_ptr<CZhsortUnit> Unit(int mode = 1) {
    g_ZhSortStyle = mode;
    unit_create_info info;
    info.owner = &host;
    info.unitType = ZHSORT_UNIT;
    auto u = std::make_unique<CZhsortUnit>(&info);
    u->ProcessMsg(WM_SIZE, MAKEWPARAM(0, 0), MAKELPARAM(800, 600));
    return u;
  }
  kvtest::SampleMarket market{0, false};
  CWnd host;
};

TEST_F(ZhsortTest, ArrowsWalkTheVisibleSlots) {
  struct Case {
    int mode, slot, count, forwards, expected;
  };
  const Case cases[] = {
      {1, 4, 3, 0, 1}, {1, 1, 3, 0, 7}, {1, 0, 1, 0, 8}, {0, 0, 1, 0, 3}, {2, 0, 1, 0, 5},
      {2, 0, 1, 1, 1}, {2, 1, 1, 1, 3}, {2, 3, 1, 1, 5}, {2, 5, 1, 1, 0}, {1, 9, 1, 1, 0},
  };
  for (const Case& c : cases) {
    auto u = Unit(c.mode);
    EXPECT_EQ(c.expected, u->NextVisibleSlot(c.slot, c.count, c.forwards))
        << "mode " << c.mode << " slot " << c.slot << " count " << c.count;
  }
}

TEST_F(ZhsortTest, UpFromTheFirstRowGoesToTheLastRowOfTheLastSlot) {
  for (auto [mode, last] : {std::pair{0, 3}, std::pair{1, 8}, std::pair{2, 5}}) {
    auto u = Unit(mode);
    kvtest::MemDC mem(800, 600, 0);
    {
      CUnitPaintScope scope(&mem.dc);
      u->ProcessMsg(WM_PAINT, 0, 0);
    }
    u->selection = 0;
    u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(last * 20 + u->entriesPerCell - 1, u->selection) << "mode " << mode;
    u->ProcessMsg(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(0, u->selection) << "mode " << mode;
  }
}

TEST_F(ZhsortTest, OfflineTheUnitRanksItsListAndTheValuelessGoLast) {
  Quote("000001", 0, 10.f, 11.f, 500);   // +10 %
  Quote("000568", 0, 10.f, 9.f, 900);    // -10 %
  Quote("600000", 1, 8.f, 8.4f, 700);    // +5 %
  Quote("600255", 1, 0.f, 5.f, 100);     // no previous close
  auto u = Unit(1);
  u->listType = 6;
  u->ProcessMsg(UM_RANK_RELOAD, 0, 0);
  auto code = [&](int kind, int row) {
    const int n = u->localLists[kind][row];
    return n < 0 ? std::string("-") : std::string(market.Table()->GetStockByIndex(n)->code);
  };
  EXPECT_EQ("000001", code(0, 0));
  EXPECT_EQ("600000", code(0, 1));
  EXPECT_EQ("000568", code(1, 0));
  // Without a previous close: after all others in both directions.
  int rows = 0;
  while (rows < 20 && u->localLists[0][rows] != -1) ++rows;
  ASSERT_GT(rows, 3);
  // 600255 has no previous close: it is the last of the riser and of the faller list.
  EXPECT_EQ("600255", code(0, rows - 1));
  EXPECT_EQ("600255", code(1, rows - 1));
  EXPECT_EQ("000568", code(8, 0)) << "the largest amount leads the amount list";
  // Offline the selection is the local list's entry.
  u->selection = 0;
  EXPECT_EQ(market.Number("000001", 0), u->GetCurrentStock());
}

TEST_F(ZhsortTest, TheSelectedServerEntryIsTheSecurityOfItsOwnMarket) {
  // The entry names its market: a Shanghai 000001 is not Shenzhen's 平安银行
  // (the fixture lists no Shanghai 000001, so nothing is opened), while
  // Shanghai's 600000 is found in Shanghai.
  auto u = Unit(1);
  u->serverLists[0].count = 2;
  u->serverLists[0].market[0] = 1;
  std::memcpy(u->serverLists[0].code[0], "000001", 7);
  u->serverLists[0].market[1] = 1;
  std::memcpy(u->serverLists[0].code[1], "600000", 7);
  g_Online = 1;
  u->selection = 0;
  EXPECT_EQ(-1, u->GetCurrentStock());
  u->selection = 1;
  EXPECT_EQ(market.Number("600000", 1), u->GetCurrentStock());
  u->selection = 2;   // past the entries of the list
  EXPECT_EQ(-1, u->GetCurrentStock());
  u->selection = -1;
  EXPECT_EQ(-1, u->GetCurrentStock());
}

TEST_F(ZhsortTest, LayoutTextAndTheSettingsOrderEdit) {
  auto u = Unit(1);
  int order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  MoveRankItem(order, 8, 0);
  EXPECT_EQ(8, order[0]);
  EXPECT_EQ(0, order[8]);
  u->SetItemOrder(order);
  int rows = 0, type = 0;
  std::string text;
  u->GetLayoutText(&rows, &text, &type);
  EXPECT_EQ(3, rows);
  EXPECT_EQ("812345670", text);
  EXPECT_EQ(6, type);
  u->GetItemOrder()[2] = 11;
  u->GetLayoutText(&rows, &text, &type);
  EXPECT_EQ("012345678", text);
}

TEST_F(ZhsortTest, TheSettingsDialogShowsTheOrderAndSwapsInPlace) {
  int order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  CZhsortSetDlg dlg;
  dlg.itemOrder = order;
  dlg.countChoice = 1;
  ASSERT_TRUE(dlg.Create(CZhsortSetDlg::IDD, nullptr));
  EXPECT_EQ(9, dlg.AllList().GetCount());
  EXPECT_EQ(4, dlg.ShownCount());
  dlg.AllList().SetCurSel(8);
  dlg.ShownList().SetCurSel(0);
  dlg.OnMoveItem();
  EXPECT_EQ(8, order[0]);
  EXPECT_EQ("今日总金额排名", dlg.ShownText(0));
  dlg.DestroyWindow();
}

TEST_F(ZhsortTest, TheRankingWindowShowsTheListOfItsCommand) {
  Quote("000001", 0, 10.f, 11.f);
  CCompRankDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  ASSERT_NE(nullptr, dlg.Unit());
  dlg.SendMessage(WM_COMMAND, 3000 + 2, 0);
  EXPECT_EQ(2, dlg.Unit()->listType);
  EXPECT_EQ(1, dlg.Unit()->listLoaded);
  dlg.SendMessage(WM_COMMAND, 33112, 0);
  EXPECT_EQ(12, dlg.Unit()->listType);
  dlg.SendMessage(WM_COMMAND, 33109, 0);
  EXPECT_EQ(6, dlg.Unit()->listType);
  EXPECT_EQ(0, dlg.Unit()->iconX) << "the window's unit draws no settings icon";
  // The window draws the unit: its title band is not the background colour.
  const QImage img = dlg.grab().toImage();
  int lit = 0;
  for (int y = (int)CCompRankDlg::kStripHeight; y < (int)CCompRankDlg::kStripHeight + 20 && y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
  EXPECT_GT(lit, 20);
  dlg.DestroyWindow();
}

}  // namespace
