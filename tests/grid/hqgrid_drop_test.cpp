// Drops of a dragged favourite onto other windows: a rich-edit text control
// hands the security to its view (the text views' code and market, message
// 2226), a chart page takes it as the current security (message 2231) with
// the list from the first visible row on; elsewhere nothing happens.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>

#include <string>
#include <vector>

#include "common/global_objects.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window_at.h"
#include "tests/support/sample_market.h"

namespace {

// A window that counts the messages it gets.
class Recorder : public CWnd {
public:
  std::vector<UINT> messages;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 2000 && message < 3000) messages.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int Count(UINT m) const { return (int)std::count(messages.begin(), messages.end(), m); }
};

class GridDrop : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  std::unique_ptr<CHqgridView> view;
  std::vector<std::int16_t> fav;
  Recorder textWindow;
  CRichEditCtrl text;
  void SetUp() override {
    InstallQtDispatcher();
    for (const char* code : {"000001", "000568", "600000", "600839"}) {
      const int n = market.Number(code, code[0] == '6' ? 1 : 0);
      ASSERT_GE(n, 0) << code;
      fav.push_back((std::int16_t)n);
    }
    ASSERT_EQ(WriteBlockFile(0, fav.data(), (int)fav.size()), 1);
    view = std::make_unique<CHqgridView>();
    ASSERT_TRUE(view->Create("行情报价", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 250}, nullptr, 1));
    grid().SwitchList(-1, 15, 0, 0, 0);
    view->UpdateWindow();
    ASSERT_TRUE(textWindow.Create("资讯", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{420, 0, 720, 200}, nullptr));
    ASSERT_TRUE(text.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, RECT{10, 10, 290, 190}, &textWindow, 141));
    QApplication::processEvents();
    g_TxtViewCode.clear();
    g_TxtViewMarket = 1;
  }
  void TearDown() override {
    view.reset();
    g_CurrentCode = "600839";
    g_CurrentMarket = 1;
  }
  CHqgridUnit& grid() { return *view->Grid(); }
  int RowY(int row) { return grid().headerHeight + row * grid().rowHeight + grid().rowHeight / 2; }
  int NameX() {
    int w = 0;
    const int x = grid().GetColumnX(1, &w);
    return x + w / 2;
  }
  void Send(UINT m, POINT p) { view->SendMessage(m, 0, MAKELPARAM((unsigned)(p.x & 0xFFFF), (unsigned)(p.y & 0xFFFF))); }
  // A point of another window in the grid view's client coordinates.
  POINT InView(const CWnd& w, int x, int y) {
    POINT p{x, y};
    w.ClientToScreen(&p);
    view->ScreenToClient(&p);
    return p;
  }
  // Presses row `row`, starts the drag and lets go at p.
  void DragRowTo(int row, POINT p) {
    Send(WM_LBUTTONDOWN, POINT{NameX(), RowY(row)});
    ASSERT_EQ(grid().m_DragArmed, 1);
    Send(WM_MOUSEMOVE, POINT{NameX(), RowY(row) + 6});
    ASSERT_EQ(grid().m_Dragging, 1);
    Send(WM_MOUSEMOVE, p);
    Send(WM_LBUTTONUP, p);
    EXPECT_EQ(grid().m_Dragging, 0);
  }
};

TEST_F(GridDrop, OnATextControlItsViewGetsTheSecurity) {
  const POINT p = InView(text, 40, 40);
  ASSERT_EQ(WindowFromScreenPoint([&] {
              POINT s = p;
              view->ClientToScreen(&s);
              return s;
            }()),
            &text);
  DragRowTo(1, p);
  EXPECT_EQ(g_TxtViewCode, "000568");
  EXPECT_EQ(g_TxtViewMarket, 0);
  EXPECT_EQ(textWindow.Count(2226), 1);
  std::vector<std::int16_t> rows(grid().rows, grid().rows + grid().rowCount);
  EXPECT_EQ(rows, fav);   // the sector stays as it was
  // On the text window beside the control: nothing.
  DragRowTo(2, InView(textWindow, 5, 195));
  EXPECT_EQ(g_TxtViewCode, "000568");
  EXPECT_EQ(textWindow.Count(2226), 1);
}

TEST_F(GridDrop, OnAChartPageItShowsTheSecurityWithTheList) {
  CComView page;
  ASSERT_TRUE(page.Create("组合图", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 300, 700, 580}, nullptr, 2));
  QApplication::processEvents();
  grid().topRow = 1;   // the list handed over starts at the first visible row
  grid().SetPaintState(2);
  DragRowTo(1, InView(page, 300, 100));   // the second visible row: 600000
  EXPECT_EQ(g_CurrentCode, "600000");
  EXPECT_EQ(g_CurrentMarket, 1);
  EXPECT_EQ(page.mainStock, fav[2]);
  std::vector<std::int16_t> list(6000);
  list.resize((std::size_t)std::max(0, page.GetStockList(list.data())));
  EXPECT_EQ(list, (std::vector<std::int16_t>{fav[1], fav[2], fav[3]}));
  EXPECT_EQ(textWindow.Count(2226), 0);
}

TEST_F(GridDrop, OutsideEveryWindowNothingHappens) {
  DragRowTo(0, POINT{780 - 0, 590});
  EXPECT_EQ(g_TxtViewCode, "");
  EXPECT_EQ(g_CurrentCode, "600839");
  std::vector<std::int16_t> rows(grid().rows, grid().rows + grid().rowCount);
  EXPECT_EQ(rows, fav);
}

}  // namespace
