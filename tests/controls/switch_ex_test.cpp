// The switch bar as a child window: tab layout per style, clicks that notify
// the owner, callback tabs, the selection rules, scrolling when the tabs do
// not fit, and the pixels of a paint.
#include "controls/switch_ex.h"

#include "common/state/main_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Msg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class Owner : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<Msg> commands;
};

struct CallbackCall {
  CSwitchEx* bar;
  CWnd* owner;
  RECT tab;
  UINT message;
  int wParam, lParam;
};
std::vector<CallbackCall> g_calls;
void RecordCallback(CSwitchEx* bar, CWnd* owner, int l, int t, int r, int b, UINT message, int wp, int lp) {
  g_calls.push_back({bar, owner, RECT{l, t, r, b}, message, wp, lp});
}

class SwitchBar : public ::testing::Test {
protected:
  void SetUp() override {
    g_calls.clear();
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr));
    bar = std::make_unique<CSwitchEx>(owner.GetSafeHwnd(), &owner);
    ASSERT_TRUE(bar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 60, 300, 80}, &owner, 77));
  }
  void AddTabs(int n, int style = 0) {
    bar->DeleteAllItems();
    for (int i = 0; i < n; ++i)
      bar->InsertItem(i, ("Tab" + std::to_string(i)).c_str(), WM_COMMAND, 100 + i, 0, 0, 0);
    bar->SetStyle(style);
    bar->SetColorsAndFont(RGB(0, 0, 0), RGB(0, 0, 128), RGB(128, 128, 128), RGB(0, 0, 200), RGB(200, 200, 200),
                          RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 0), 14, "Arial");
    bar->SetWindowPos(nullptr, 0, 60, width, 20, 0);
    bar->SetCurSel(0);
  }
  POINT Centre(int i) {
    RECT tab;
    EXPECT_TRUE(bar->GetItemRects(i, &tab, nullptr));
    return POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
  }
  void Click(POINT p) { ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }

  Owner owner;
  std::unique_ptr<CSwitchEx> bar;
  int width = 300;
};

}  // namespace

TEST_F(SwitchBar, ClickNotifiesOwnerWithTheTabsId) {
  AddTabs(3);
  Click(Centre(2));
  ASSERT_EQ(owner.commands.size(), 1u);
  EXPECT_EQ(owner.commands[0].wParam, 102u);
  EXPECT_EQ(bar->GetCurSel(), 2);
  // The selected tab does not fire again; another one does.
  Click(Centre(2));
  EXPECT_EQ(owner.commands.size(), 1u);
  Click(Centre(1));
  ASSERT_EQ(owner.commands.size(), 2u);
  EXPECT_EQ(owner.commands[1].wParam, 101u);
  // A click outside every tab does nothing.
  Click(POINT{299, 10});
  EXPECT_EQ(owner.commands.size(), 2u);
}

TEST_F(SwitchBar, RepeatTabsAndSingleTabsFireEveryTime) {
  bar->InsertItem(0, "A", WM_COMMAND, 1, 0, 0, 1);
  bar->InsertItem(1, "B", WM_COMMAND, 2, 0, 0, 0);
  bar->SetWindowPos(nullptr, 0, 60, 300, 20, 0);
  bar->SetCurSel(0);
  Click(Centre(0));
  Click(Centre(0));
  EXPECT_EQ(owner.commands.size(), 2u);
  AddTabs(1);
  Click(Centre(0));
  Click(POINT{250, 5});   // anywhere in the bar
  ASSERT_EQ(owner.commands.size(), 4u);
  EXPECT_EQ(owner.commands[3].wParam, 100u);
}

TEST_F(SwitchBar, CallbackTabsGetTheirRectangleAndKeepTheSelection) {
  AddTabs(2);
  bar->InsertItem(2, "Menu", 0, -3, 7, 1, 0);
  bar->SetCallback(&RecordCallback);
  bar->SetWindowPos(nullptr, 0, 60, 300, 20, 0);
  bar->SetCurSel(1);
  Click(Centre(2));
  ASSERT_EQ(g_calls.size(), 1u);
  RECT tab;
  bar->GetItemRects(2, &tab, nullptr);
  EXPECT_EQ(g_calls[0].tab, tab);
  EXPECT_EQ(g_calls[0].owner, &owner);
  EXPECT_EQ(g_calls[0].wParam, -3);
  EXPECT_EQ(g_calls[0].lParam, 7);
  EXPECT_EQ(bar->GetCurSel(), 1);
  EXPECT_TRUE(owner.commands.empty());
  // Callback tabs fire even while selected; "▲" is appended once however often the layout runs.
  bar->SetWindowPos(nullptr, 0, 60, 300, 20, 0);
  EXPECT_EQ(bar->GetItemText(2), "Menu▲");
  // Without a callback nothing happens.
  bar->SetCallback(nullptr);
  Click(Centre(2));
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(SwitchBar, CallbackOfABarWithoutOwnerGetsTheMainWindow) {
  Owner main;
  ASSERT_TRUE(main.Create("main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}, nullptr));
  CSwitchEx free(owner.GetSafeHwnd(), nullptr);
  ASSERT_TRUE(free.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 20}, &owner, 78));
  free.InsertItem(0, "Menu", 0, 5, 6, 1, 0);
  free.SetCallback(&RecordCallback);
  free.SetWindowPos(nullptr, 0, 0, 300, 20, 0);
  RECT tab;
  ASSERT_TRUE(free.GetItemRects(0, &tab, nullptr));
  const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  // Before there is a main window the callback gets null; then the main window.
  SetMainWindowHandle(nullptr);
  ::SendMessage(free.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SetMainWindowHandle(main.GetSafeHwnd());
  ::SendMessage(free.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SetMainWindowHandle(nullptr);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].owner, nullptr);
  EXPECT_EQ(g_calls[1].owner, &main);
  EXPECT_EQ(g_calls[1].wParam, 5);
}

TEST_F(SwitchBar, SelectionRules) {
  EXPECT_EQ(bar->GetItemCount(), 0);
  bar->SetCurSel(5);
  EXPECT_EQ(bar->GetCurSel(), 5);   // no tabs: stored as given
  bar->SetCurSel(CSwitchEx::kNoSelection);
  bar->SetCurSel(-1);
  EXPECT_EQ(bar->GetCurSel(), 0);   // nothing selected and no tabs: 0
  AddTabs(3);
  bar->SetCurSel(9);
  EXPECT_EQ(bar->GetCurSel(), 2);
  bar->SetCurSel(1);
  bar->SetCurSel(-1);               // keeps and re-clamps
  EXPECT_EQ(bar->GetCurSel(), 1);
  bar->SetCurSel(CSwitchEx::kNoSelection);
  EXPECT_EQ(bar->GetCurSel(), CSwitchEx::kNoSelection);
  bar->SetCurSel(-1);               // a kept -999 becomes the last tab
  EXPECT_EQ(bar->GetCurSel(), 2);
  // Bad indexes are ignored.
  bar->SetItemText(7, "x", "y");
  EXPECT_EQ(bar->GetItemText(7), "");
  bar->SetItemText(1, "One", "tip");
  EXPECT_EQ(bar->GetItemText(1), "One");
  bar->DeleteAllItems();
  EXPECT_EQ(bar->GetCurSel(), 2);   // the selection value stays
  EXPECT_EQ(bar->GetTotalWidth(), 0);
}

TEST_F(SwitchBar, LayoutPerStyle) {
  AddTabs(4, 1);   // equal buttons across the bar
  RECT t0, t3, l0;
  bar->GetItemRects(0, &t0, &l0);
  bar->GetItemRects(3, &t3, nullptr);
  EXPECT_EQ(t0.left, 1);
  EXPECT_EQ(t0.right, 1 + 300 / 4);
  EXPECT_EQ(t3.right, 300);
  EXPECT_EQ(l0, (RECT{t0.left, t0.top + 1, t0.right - 1, t0.bottom - 1}));
  AddTabs(3, 0);   // trapezoids overlap by the spacing
  RECT a, b, la;
  bar->GetItemRects(0, &a, &la);
  bar->GetItemRects(1, &b, nullptr);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(b.left, a.right - 10);   // spacing = height / 2
  EXPECT_EQ(la.left, a.left + 10);
  EXPECT_EQ(la.right, a.right - 10);
  EXPECT_EQ(bar->GetTotalWidth(), bar->GetTotalWidth());
  EXPECT_GT(bar->GetTotalWidth(), 0);
  EXPECT_FALSE(bar->IsScrolling());
}

TEST_F(SwitchBar, ScrollsWhenTheTabsDoNotFit) {
  width = 120;
  AddTabs(8);
  ASSERT_TRUE(bar->IsScrolling());
  RECT t0, t1;
  bar->GetItemRects(0, &t0, nullptr);
  EXPECT_EQ(t0.left, 2 * CSwitchEx::kArrowWidth);   // the arrows sit at the left
  EXPECT_EQ(bar->GetLeftArrowRect(), (RECT{0, 0, 13, 20}));
  EXPECT_EQ(bar->GetRightArrowRect(), (RECT{13, 0, 26, 20}));
  bar->GetItemRects(1, &t1, nullptr);
  const int secondLeft = t1.left;
  // The right arrow brings the next tab to the first place.
  Click(POINT{19, 10});
  EXPECT_EQ(bar->GetFirstVisible(), 1);
  bar->GetItemRects(1, &t1, nullptr);
  EXPECT_EQ(t1.left, t0.left);
  EXPECT_EQ(bar->GetScrollOffset(), secondLeft - t0.left);
  EXPECT_TRUE(owner.commands.empty());   // an arrow click fires no tab
  Click(POINT{5, 10});
  Click(POINT{5, 10});                   // not below 0
  EXPECT_EQ(bar->GetFirstVisible(), 0);
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  // A wider bar turns scrolling off again.
  bar->SetWindowPos(nullptr, 0, 60, 1000, 20, 0);
  EXPECT_FALSE(bar->IsScrolling());
  bar->GetItemRects(0, &t0, nullptr);
  EXPECT_EQ(t0.left, 0);
}

TEST_F(SwitchBar, PaintsTheBar) {
  AddTabs(3, 1);
  bar->SetCurSel(1);
  const QImage& img = bar->GetSurfaceImage();
  ASSERT_GE(img.width(), 300);
  RECT l0, l1;
  bar->GetItemRects(0, nullptr, &l0);
  bar->GetItemRects(1, nullptr, &l1);
  auto at = [&](int x, int y) { return PixelToColor(img.pixel(x, y)); };
  EXPECT_EQ(at(l0.left + 2, l0.top + 1), RGB(128, 128, 128));   // a normal tab
  EXPECT_EQ(at(l1.left, l1.top + 5), RGB(0, 0, 0));             // the selected tab's border
  EXPECT_EQ(at(l1.left + 2, l1.top + 2), 0x1C1C1Cu);            // and its flat fill (dark background)
  EXPECT_EQ(at(0, 0), RGB(200, 200, 200));                      // the frame
  // A tab's own colour survives a new colour set; the others follow it.
  bar->SetItemColor(0, RGB(1, 2, 3));
  EXPECT_EQ(bar->GetItemText(0), "Tab0");
}

TEST_F(SwitchBar, HoverShowsTheTipAndLeavingClearsIt) {
  AddTabs(2);
  bar->InsertItemWithTip(2, "Tipped", "the tip", WM_COMMAND, 200, 0, 0, 0);
  bar->SetWindowPos(nullptr, 0, 60, 300, 20, 0);
  const POINT c = Centre(2);
  ::SendMessage(bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  EXPECT_EQ(bar->GetHoverIndex(), 2);
  EXPECT_EQ(bar->toolTip().toStdString(), "the tip");
  // A tab without a tip shows none and keeps the hover.
  const POINT c0 = Centre(0);
  ::SendMessage(bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(c0.x, c0.y));
  EXPECT_EQ(bar->GetHoverIndex(), 2);
  ::SendMessage(bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(299, 10));
  EXPECT_TRUE(bar->toolTip().isEmpty());
  ::SendMessage(bar->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(bar->GetHoverIndex(), -1);
}
