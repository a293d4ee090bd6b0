// The tabbed control bar and its strip: pages and tabs, activation and its
// message, the navigation commands of web pages, relayed messages, the plain
// look's geometry, the account-level look, and a strip without tabs.
#include "controls/tab_control_bar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a tabbed bar and its strip with real window messages and checks what reaches the other
// side. In the bar tests each page is a recording window: commands and relayed messages go to the
// bar, and the pages' logs show which of them got what. The strip tests leave the bar out and let
// a small owner window collect the click notifications. Message numbers are written as plain
// values, so they must agree with those the controls send.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class Page : public CWnd {
public:
  // Message 2578 is answered with 77 so that a test can see the page's own answer come back as the
  // result of SetActivePage. Other recorded messages still go on to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == 2578 || (message >= 6432 && message <= 6480)) seen.push_back({message, wParam, lParam});
    if (message == 2578) return 77;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int Count(UINT m) const {
    int n = 0;
    for (const Seen& s : seen) n += s.message == m;
    return n;
  }
  std::vector<Seen> seen;
};

class TabBar : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr));
    bar.SetButtonOptions(TRUE, TRUE);
    ASSERT_TRUE(bar.Create(&frame, 245, "辅助区", 200, 160, WS_CHILD | WS_VISIBLE));
    bar.SetDockSide(CMyControlBar::kDockBottom);
    bar.MoveWindow(0, 400, 800, 160);
  }
  // The factory lambda writes to the local p by reference, so the pointer is right only because
  // AddPage creates the page before it returns. The fixture never deletes the page; the pointer is
  // just for looking at it.
  Page* Add(const char* title, BOOL web) {
    Page* p = nullptr;
    EXPECT_EQ(1, bar.AddPage(title, page_class{[&p] { return p = new Page; }}, web));
    return p;
  }
  CWnd frame;
  // Declared after frame, its parent, so that it is destroyed first.
  CTabControlBar bar;
};

class Strip : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Create("o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr));
    ASSERT_TRUE(strip.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 22}, &owner, 616));
    strip.SetNotify(owner.GetSafeHwnd(), 2577);
  }
  class Owner : public CWnd {
  public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == 2577) clicks.push_back((int)wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> clicks;
  };
  void Click(int x) { strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5)); }
  Owner owner;
  CMySwitchBar2 strip;
};

}  // namespace

TEST_F(TabBar, FirstPageIsActiveAndTheOthersWaitHidden) {
  Page* a = Add("资讯", FALSE);
  Page* b = Add("网页", TRUE);
  ASSERT_EQ(bar.GetPageCount(), 2);
  EXPECT_EQ(bar.GetActivePage(), 0);
  EXPECT_TRUE(a->isVisibleTo(&bar));
  EXPECT_FALSE(b->isVisibleTo(&bar));
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(bar.Strip().GetTabCount(), 2);
  EXPECT_EQ(bar.Strip().GetTabText(1), "网页");

  EXPECT_EQ(bar.SetActivePage(1), 77);
  EXPECT_EQ(b->Count(2578), 1);
  EXPECT_TRUE(b->isVisibleTo(&bar));
  EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(a->isVisibleTo(&bar));
  EXPECT_EQ(bar.GetActivePage(), 1);
  // The active page again, or a bad index: nothing, no message.
  EXPECT_EQ(bar.SetActivePage(1), 0);
  EXPECT_EQ(bar.SetActivePage(5), 0);
  EXPECT_EQ(bar.SetActivePage(-1), 0);
  EXPECT_EQ(b->Count(2578), 1);
  EXPECT_EQ(bar.GetPage(-1), nullptr);
}

TEST_F(TabBar, TabClickFromTheStripActivatesItsPage) {
  Add("一", FALSE);
  Page* b = Add("二", FALSE);
  // Three pixels past the width of one tab lies inside the second tab.
  bar.Strip().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar.Strip().TabWidth() + 3, 5));
  EXPECT_EQ(bar.GetActiveIndex(), 1);
  EXPECT_EQ(b->Count(2578), 1);
}

TEST_F(TabBar, PagesAfterTwentyHaveNoTabAndLateOnesNoNavigation) {
  std::vector<Page*> pages;
  for (int i = 0; i < 32; ++i) pages.push_back(Add(("页" + std::to_string(i)).c_str(), TRUE));
  EXPECT_EQ(bar.Strip().GetTabCount(), 20);
  EXPECT_EQ(bar.GetPageCount(), 32);
  EXPECT_EQ(bar.SetActivePage(25), 77);
  // The two getters part here: GetActivePage gives -1 while GetActiveIndex still gives 25.
  EXPECT_EQ(bar.GetActivePage(), -1);   // the strip shows no tab for it
  EXPECT_EQ(bar.GetActiveIndex(), 25);
  EXPECT_TRUE(bar.IsWebPage(25));
  bar.SendMessage(WM_COMMAND, 1010, 0);
  // The three navigation commands map in order: 1010 to 6464, 1011 to 6465 and 1012 to 6466.
  EXPECT_EQ(pages[25]->Count(6464), 1);
  bar.SetActivePage(30);
  EXPECT_FALSE(bar.IsWebPage(30));
  EXPECT_FALSE(bar.GetButton(1011)->IsWindowEnabled());
  // Sent directly, past the disabled button, to show that the command itself is also refused.
  bar.SendMessage(WM_COMMAND, 1011, 0);
  EXPECT_EQ(pages[30]->Count(6465), 0);
}

TEST_F(TabBar, NavigationOnlyForWebPagesAndRelaysToEveryPage) {
  Page* a = Add("功能", FALSE);
  Page* b = Add("网页", TRUE);
  // The first page is active and is no web page, so the command must not reach it.
  bar.SendMessage(WM_COMMAND, 1012, 0);
  EXPECT_EQ(a->Count(6466), 0);
  EXPECT_FALSE(bar.GetButton(1012)->IsWindowEnabled());
  bar.SetActivePage(1);
  EXPECT_TRUE(bar.GetButton(1012)->IsWindowEnabled());
  bar.SendMessage(WM_COMMAND, 1010, 0);
  bar.SendMessage(WM_COMMAND, 1011, 0);
  bar.SendMessage(WM_COMMAND, 1012, 0);
  EXPECT_EQ(b->Count(6464), 1);
  EXPECT_EQ(b->Count(6465), 1);
  EXPECT_EQ(b->Count(6466), 1);
  // Page b is active and a is hidden by now; both must get the relayed messages.
  bar.SendMessage(6432, 5, 6);
  bar.SendMessage(6471, 8, 9);
  for (Page* p : {a, b}) {
    ASSERT_EQ(p->Count(6432), 1);
    ASSERT_EQ(p->Count(6471), 1);
  }
  for (const Seen& s : a->seen) {
    if (s.message == 6432) {
      // The parameters 5 and 6 are not passed on: relayed unchanged they would add up to 11.
      // Message 6471 does keep its wParam of 8.
      EXPECT_EQ(s.wParam + (WPARAM)s.lParam, 0u);
    }
    if (s.message == 6471) {
      EXPECT_EQ(s.wParam, 8u);
    }
  }
}

TEST_F(TabBar, PageTitlesKeepThirtyOneBytes) {
  // 36 bytes go in; the 26 letters and the first five digits make up the 31 that stay.
  Add("abcdefghijklmnopqrstuvwxyz0123456789", FALSE);
  EXPECT_EQ(bar.GetPageTitle(0), "abcdefghijklmnopqrstuvwxyz01234");
  // At two bytes a character, fifteen characters take 30 bytes and the sixteenth would need bytes
  // 31 and 32, so it is dropped whole.
  Add("浦发银行浦发银行浦发银行浦发银行浦发银行", FALSE);
  EXPECT_EQ(bar.GetPageTitle(1), "浦发银行浦发银行浦发银行浦发银");   // 30 bytes, no half character
}

TEST_F(TabBar, PagesFillTheBarBelowItsSplitterAboveTheStrip) {
  Page* a = Add("一", FALSE);
  bar.MoveWindow(0, 400, 800, 160);
  const RECT in = bar.GetInnerRect();
  EXPECT_EQ(a->y(), in.top);
  RECT s;
  bar.Strip().GetWindowRect(&s);
  // GetWindowRect gives screen coordinates, while the page's y and the inner rectangle are
  // relative to the bar.
  bar.ScreenToClient(&s);
  EXPECT_EQ(RectHeight(s), 23);
  EXPECT_LE(a->y() + a->height(), s.top);
  EXPECT_LE(s.bottom, in.bottom);
}

TEST_F(Strip, PlainLookGeometry) {
  for (const char* t : {"一", "二", "三"}) strip.AddTab(t);
  // Three tabs share 150 pixels, 50 each, so x = 120 falls in tab 2.
  EXPECT_EQ(strip.TabWidth(), 50);
  Click(120);
  ASSERT_EQ(owner.clicks.size(), 1u);
  EXPECT_EQ(owner.clicks[0], 2);
  EXPECT_EQ(strip.GetCurSel(), 2);
  Click(130);   // the selected tab: nothing
  EXPECT_EQ(owner.clicks.size(), 1u);
  // The right button notifies as well, here for tab 0.
  strip.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 5));
  EXPECT_EQ(owner.clicks.size(), 2u);
  // Limited to the maximum width: beyond the last tab nothing is hit.
  strip.MoveWindow(0, 0, 600, 22);
  // An even share would be 600 / 3 = 200, but the width stops at 100. The tabs then end at 300,
  // and 350 hits none.
  EXPECT_EQ(strip.TabWidth(), 100);
  EXPECT_EQ(strip.HitTest(350), -1);
  // An index past the last tab clears the selection instead of being clamped.
  strip.SetCurSel(7);
  EXPECT_EQ(strip.GetCurSel(), -1);
}

TEST_F(Strip, PlainLookPixels) {
  for (const char* t : {"一", "二", "三"}) strip.AddTab(t);
  strip.SetCurSel(1);
  strip.UpdateWindow();
  const QImage& img = strip.GetSurfaceImage();
  // The mask drops the alpha byte, leaving red, green and blue to compare.
  auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(25, 20), 0xD2D2D2u);   // background under tab 0
  EXPECT_EQ(at(51, 2), 0x808080u);    // the selected tab's left line
  EXPECT_EQ(at(149, 5), 0x808080u);   // separator after the last tab
  EXPECT_EQ(at(49, 5), 0xD2D2D2u);    // none before the selected tab
}

TEST_F(Strip, AccountLookIgnoresClicksAndEmptyStripPaintsOnlyItsBackground) {
  strip.UpdateWindow();
  const QImage& img = strip.GetSurfaceImage();
  for (int x = 0; x < 150; x += 7) ASSERT_EQ(img.pixel(x, 10) & 0xFFFFFF, 0xD2D2D2u) << x;
  Click(40);
  EXPECT_TRUE(owner.clicks.empty());
  EXPECT_EQ(strip.HitTest(40), -1);
  // Skinned look without tabs: the gradient alone, no division by the count.
  strip.SetLook(CMySwitchBar2::kSkinned);
  // A COLORREF keeps red in its lowest byte, so 0x102030 reads back from the image as 0x302010.
  // The first two colours are equal, which makes the gradient flat and the choice of pixel free.
  const COLORREF k[7] = {0x102030, 0x102030, 0, 0, 0, 0, 0};
  strip.SetSkinColors(k);
  strip.Invalidate(FALSE);
  strip.UpdateWindow();
  EXPECT_EQ(strip.GetSurfaceImage().pixel(70, 10) & 0xFFFFFF, 0x302010u);

  strip.AddTab("一");
  strip.AddTab("二");
  strip.SetLook(CMySwitchBar2::kAccount);
  strip.SetAccountText("VIP");
  // Two tabs on 150 pixels would be 75 wide, so in the plain look this click would hit the second
  // one.
  Click(100);
  EXPECT_TRUE(owner.clicks.empty());
  EXPECT_EQ(strip.GetCurSel(), -1);
}
