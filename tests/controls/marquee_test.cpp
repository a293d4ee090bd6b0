// The scrolling information control: continuous scrolling that starts over
// after the last item, the pause after each screen, a click on an item
// posting its kind and position (or stock number) and the close mark its
// message, and security items shown with their quote.
#include "controls/marquee.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QCoreApplication>

#include "platform/core/gbk.h"

namespace {

// Records what the marquee posts.
class Sink : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 7429 && message <= 7432) got.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  struct Msg {
    UINT m;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Msg> got;
};

marquee_text_item Text(const char* utf8, int pos) {
  marquee_text_item t;
  t.position = pos;
  std::strncpy(t.text, Utf8ToGbk(utf8).c_str(), sizeof t.text - 1);
  return t;
}

class MarqueeTest : public ::testing::Test {
protected:
  void SetUp() override {
    parent.Create("p", 0, RECT{0, 0, 400, 30}, nullptr);
    m = NewMarquee(&parent, 197);
    ASSERT_NE(nullptr, m);
    m->Move(0, 0, 300, 22);
    m->NotifyClicks(parent.GetSafeHwnd(), 7429, 0);
  }
  void TearDown() override { DelMarquee(m); }
  void Pump() { QCoreApplication::sendPostedEvents(); QCoreApplication::processEvents(); }
  Sink parent;
  CMarquee* m = nullptr;
};

TEST_F(MarqueeTest, ScrollsAndStartsOverAfterTheLastItem) {
  m->AddTextItem(Text("甲", 1));
  m->Show();
  EXPECT_EQ(0, m->Offset());
  m->Step();
  EXPECT_EQ(1, m->Offset());
  int steps = 1;
  while (m->Offset() != 0 && steps < 5000) {
    m->Step();
    ++steps;
  }
  EXPECT_LT(steps, 5000) << "never started over";
  EXPECT_GT(steps, 300);   // the whole width and the item went by
}

TEST_F(MarqueeTest, PausesAfterEachScreen) {
  m->AddTextItem(Text("甲", 1));
  m->SetScrollStyle(CMarquee::kScrollPauseScreen);
  m->SetPause(5);
  m->Show();
  for (int i = 0; i < 300; ++i) m->Step();
  EXPECT_EQ(300, m->Offset());
  for (int i = 0; i < 5; ++i) m->Step();
  EXPECT_EQ(300, m->Offset());   // held for the pause
  m->Step();
  EXPECT_EQ(301, m->Offset());
}

TEST_F(MarqueeTest, AClickPostsTheItemAndTheCloseMarkItsMessage) {
  m->AddTextItem(Text("第一条标题", 1));
  m->AddTextItem(Text("第二条标题", 2));
  m->SetScrollStyle(CMarquee::kScrollSwitchScreen);
  m->Show();
  const int second = [&] {
    for (int x = 0; x < 280; ++x)
      if (m->ItemAt(x) == 1) return x;
    return -1;
  }();
  ASSERT_GE(second, 0);
  m->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(second, 10));
  m->NotifyClose(parent.GetSafeHwnd(), 7431, 1);
  const RECT close = m->CloseRect();
  m->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(close.left + 3, 10));
  Pump();
  ASSERT_EQ(2u, parent.got.size());
  EXPECT_EQ(7429u, parent.got[0].m);
  EXPECT_EQ(2u, parent.got[0].w);
  EXPECT_EQ(2, parent.got[0].l);
  EXPECT_EQ(7431u, parent.got[1].m);
}

TEST_F(MarqueeTest, SecurityItemsShowTheirQuote) {
  marquee_stock_item s;
  std::strcpy(s.code, "600000");
  std::strcpy(s.name, Utf8ToGbk("浦发银行").c_str());
  s.stockNo = 7;
  m->AddStockItem(s);
  m->SetContentMode(CMarquee::kContentStocks);
  m->SetQuoteCallback([](int no, marquee_quote* q) {
    if (no != 7) return false;
    q->price = "10.20";
    q->change = "+2.00%";
    q->colour = 0xFF;
    return true;
  });
  EXPECT_EQ((std::vector<std::string>{"浦发银行 10.20 +2.00%"}), m->ShownTexts());
}

}  // namespace
