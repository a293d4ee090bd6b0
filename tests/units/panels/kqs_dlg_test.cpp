// The warrant order-book windows: the trades the ten-level form derives from
// the volume, the five-level form's direction, the place a window opens at,
// the warrant list, the keys handed to the view, the book drawn with its
// marks, the feed's notices through the services, a flash order at a
// level's price, the refused close while a flash-order dialog is open, and
// the settings dialog.
#include "units/panels/kqs_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/session_thread.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "platform/gui/dialog.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

// Only the total volume and the last price are filled; the levels stay zero, and a test that draws
// the book must set them itself.
level10_book Book(std::uint32_t volume, float last) {
  level10_book b{};
  b.volume = volume;
  b.last = last;
  return b;
}

TEST(KqsTrades, TheVolumeMakesTheTrades) {
  kqs_trade t[5] = {};
  int n = 0;
  // The first book after a change of security adds none: the previous total is 0.
  n = KqsAddTrade(t, n, Book(0, 0), Book(5000, 10.01f), 600);
  EXPECT_EQ(n, 0);
  // Growth adds one: the minute, the price x 1000, the difference.
  n = KqsAddTrade(t, n, Book(5000, 10.01f), Book(5300, 10.02f), 601);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(t[0].minute, 601);
  // The values come from the second book: 10.02 x 1000 gives 10020, and the totals 5300 - 5000
  // give 300.
  EXPECT_EQ(t[0].price, 10020u);
  EXPECT_EQ(t[0].volume, 300u);
  // No growth, no trade.
  n = KqsAddTrade(t, n, Book(5300, 10.02f), Book(5300, 10.03f), 602);
  // The price did move, from 10.02 to 10.03, but the total stayed at 5300, and the volume alone
  // decides.
  EXPECT_EQ(n, 1);
  // Up to five; the sixth drops the oldest, the newest last in order of arrival.
  for (int i = 0; i < 5; ++i)
    n = KqsAddTrade(t, n, Book(6000 + 100 * i, 10.f), Book(6000 + 100 * i + 10 + i, 10.f), 610 + i);
  // The array already held the trade of minute 601, so the fifth call of the loop pushes that one
  // out. For i = 2 the totals 6200 and 6212 leave a volume of 12.
  ASSERT_EQ(n, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t[i].minute, 610 + i) << i;
    EXPECT_EQ(t[i].volume, 10u + (unsigned)i) << i;
  }
}

// 1 stands for up and 2 for down. A step of 0.00005 is too small and keeps the old direction, as
// does an equal price. A previous price of 0 or a false ok gives 0 whatever the old direction was.
TEST(KqsDirection, MovesOfMoreThanATenThousandth) {
  struct Case {
    int old;
    float oldLast, newLast;
    bool ok;
    int want;
  } cases[] = {{0, 10.f, 10.01f, true, 1},    {0, 10.f, 9.99f, true, 2},     {1, 10.f, 10.00005f, true, 1},
               {2, 10.f, 10.f, true, 2},      {1, 0.f, 10.f, true, 0},        {1, 10.f, 11.f, false, 0}};
  for (const Case& c : cases) EXPECT_EQ(KqsDirection(c.old, c.oldLast, c.newLast, c.ok), c.want) << c.newLast;
}

TEST(KqsPlace, ASavedPlaceOffTheScreenIsNotUsed) {
  // Without a usable saved place the window is centred: (1024 - 224) / 2 = 400 and (768 - 368) / 2
  // = 200. The limits are inclusive: left may run from -30 to 1024 - 30 = 994, and top up to 768 -
  // 30 = 738. One pixel further gives the centre.
  struct Case {
    bool saved;
    int left, top;
    POINT want;
  } cases[] = {{false, 0, 0, {400, 200}},     {true, 10, 20, {10, 20}},     {true, -30, 5, {-30, 5}},
               {true, -31, 5, {400, 200}},    {true, 995, 5, {400, 200}},   {true, 5, 739, {400, 200}},
               {true, 994, 738, {994, 738}}};
  for (const Case& c : cases) {
    const POINT p = KqsWindowPlace(c.saved, c.left, c.top, 224, 368, 1024, 768);
    EXPECT_EQ(p.x, c.want.x) << c.left << "," << c.top;
    EXPECT_EQ(p.y, c.want.y) << c.left << "," << c.top;
  }
}

TEST(KqsKeys, LettersDigitsAndTheSpiritsMarksGoToTheView) {
  for (UINT vk : {(UINT)'0', (UINT)'9', (UINT)'A', (UINT)'Z', 0x60u, 0x61u, 0x7Au, (UINT)'.', (UINT)'?'})
    EXPECT_TRUE(KqsKeyGoesToView(vk)) << vk;
  // Enter, Escape and the up arrow are not passed on. 0x7A above and 0x7B here lie on either side
  // of the upper limit.
  for (UINT vk : {0x0Du, 0x1Bu, 0x26u, 0x7Bu /* F12 */})
    EXPECT_FALSE(KqsKeyGoesToView(vk)) << vk;
}

class KqsWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each palette entry gets a colour of its own, so that counting pixels of one colour can't
    // pick up another. The palette is filled before the scheme objects are rebuilt; keep that
    // order, since the tests compare drawn pixels with g_Colors.
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[6] = RGB(0, 255, 0);
    g_Colors[9] = RGB(192, 192, 192);
    g_Colors[18] = RGB(200, 200, 0);
    g_DrawKit.RebuildSchemeObjects();
    // The backend answers at once with IDOK, so no test waits for a user. It captures the fixture,
    // which is why TearDown must remove it.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    g_RightS = 1;
    saved = g_KqsServices;
    g_KqsServices = kqs_services{};
  }
  void TearDown() override {
    // The services set by a test capture its local variables by reference; putting the saved set
    // back drops them once those locals are gone.
    g_KqsServices = saved;
    g_RightS = 0;
    SetMessageBoxBackend(nullptr);
  }
  kvtest::SampleMarket market_;
  std::vector<std::string> boxes;
  kqs_services saved;
};

// The sample market holds no warrant, and a null table is accepted and gives an empty list too.
TEST_F(KqsWindowTest, WithoutAWarrantTheMenuIsEmpty) {
  EXPECT_TRUE(KqsWarrants(market_.Table()).empty());
  EXPECT_TRUE(KqsWarrants(nullptr).empty());
  CKqsDlg d(nullptr);
  d.warrants = KqsWarrants(market_.Table());
  EXPECT_TRUE(d.MenuItems().empty());
}

TEST_F(KqsWindowTest, TheFeedsBooksMakeTradesAndTheBookIsDrawnWithItsMarks) {
  const int no = market_.Number("600000", 1);
  ASSERT_GE(no, 0);
  std::vector<std::string> subscribed;
  // Two totals are enough for one trade: the first only sets the base, the second adds 1200 - 1000
  // = 200.
  std::vector<level10_book> books = {Book(1000, 10.f), Book(1200, 10.02f)};
  for (level10_book& b : books)
    for (int i = 0; i < 10; ++i) {
      // Index 0 is the level nearest the spread: asks climb from 10.05 to 10.14, bids fall from
      // 10.00 to 9.91.
      b.askPrice[i] = 10.05f + 0.01f * (float)i;
      b.bidPrice[i] = 10.f - 0.01f * (float)i;
      b.askVolume[i] = 100u + (unsigned)i;
      b.bidVolume[i] = 200u + (unsigned)i;
    }
  std::size_t served = 0;
  g_KqsServices.subscribe = [&](int market, const char* code, int ten) {
    subscribed.push_back(std::to_string(market) + ":" + code + ":" + std::to_string(ten));
  };
  g_KqsServices.ack10 = [&](int, const char*, level10_book* out) {
    // Once both books are handed out the service reports 0 and leaves the output untouched.
    if (served >= books.size()) return 0;
    *out = books[served++];
    return 1;
  };
  CKqs2Dlg d(nullptr);
  // The flag is set by hand, so the window takes feed notices without a feed being started.
  d.feedRunning = true;
  d.orderMarks = true;
  d.FollowSecurity(no);
  ASSERT_NE(d.shown, nullptr);
  EXPECT_EQ(subscribed, std::vector<std::string>{"1:600000:1"});
  d.FollowSecurity(no);   // the same security: no new subscription
  EXPECT_EQ(subscribed.size(), 1u);
  ::SendMessage(d.GetSafeHwnd(), UM_FEED_DATA, 0, 0);
  EXPECT_EQ(d.tradeCount, 0);   // the first book after the change
  ::SendMessage(d.GetSafeHwnd(), UM_FEED_DATA, 0, 0);
  ASSERT_EQ(d.tradeCount, 1);
  EXPECT_EQ(d.trades[0].volume, 200u);
  EXPECT_EQ(d.trades[0].price, 10020u);

  const int w = 280, h = 500;
  kvtest::MemDC m(w, h);
  // Draw also lays out the mark rectangles, which the checks below and ClickAt rely on, so it has
  // to come before any click.
  d.Draw(&m.dc, w, h);
  // Every level with a price has its marks; the volumes stand in the volume colour.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(IsRectEmpty(&d.askBuy[i])) << i;
    EXPECT_FALSE(IsRectEmpty(&d.bidSell[i])) << i;
  }
  // Text covers few pixels, so a low count of the exact colour is enough. The tenth ask level
  // stands in the top row, and its volume is sought from x = 4 * 280 / 6 = 186.
  int volumePixels = 0, markPixels = 0;
  for (int y = 1; y < 21; ++y)
    for (int x = 4 * w / 6; x < w; ++x) volumePixels += m.at(x, y) == g_Colors[18] ? 1 : 0;
  for (int y = d.askBuy[9].top; y < d.askBuy[9].bottom; ++y)
    for (int x = d.askBuy[9].left; x < d.askBuy[9].right; ++x) markPixels += m.at(x, y) == g_Colors[3] ? 1 : 0;
  EXPECT_GT(volumePixels, 5) << "卖⑩'s volume is not drawn";
  EXPECT_GT(markPixels, 20) << "卖⑩'s buy mark is not drawn";
  // The trade band below the book.
  int bandTrade = 0;
  for (int y = 407; y < 423; ++y)
    for (int x = w / 2 + 6; x < w; ++x) bandTrade += m.at(x, y) == g_Colors[18] ? 1 : 0;
  EXPECT_GT(bandTrade, 3) << "the trade's volume is not drawn";

  // A click on 买③'s sell mark: a sell order at its price, with the trading login.
  std::vector<std::string> orders;
  g_KqsServices.checkTradeLogin = [](HWND) { return 1; };
  // The code is cut to six characters by length, without relying on a terminator.
  g_KqsServices.flashOrder = [&](int dir, const security_record* s, const std::string& price) {
    orders.push_back(std::to_string(dir) + ":" + std::string(s->code, 6) + ":" + price);
  };
  const RECT r = d.bidSell[2];
  d.ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  // Direction 1 is the sell, and index 2 of the bids costs 10.00 - 0.02 = 9.98.
  EXPECT_EQ(orders, std::vector<std::string>{"1:600000:9.98"});
  EXPECT_FALSE(d.orderDialogOpen);
  // Without the trading login nothing is ordered.
  g_KqsServices.checkTradeLogin = [](HWND) { return 0; };
  d.ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(orders.size(), 1u);
}

TEST_F(KqsWindowTest, WithoutASecurityOnlyTheHintIsDrawn) {
  CKqs2Dlg d(nullptr);
  kvtest::MemDC m(280, 500);
  d.Draw(&m.dc, 280, 500);
  int hint = 0;
  for (int y = 230; y < 270; ++y)
    for (int x = 0; x < 280; ++x) hint += m.at(x, y) == g_Colors[9] ? 1 : 0;
  EXPECT_GT(hint, 5);
  // With no book there is no mark rectangle, hence nothing to click.
  EXPECT_TRUE(IsRectEmpty(&d.askBuy[0]));
}

TEST_F(KqsWindowTest, NoRightNoBook) {
  g_RightS = 0;
  int asked = 0;
  // The stub returns a non-zero count, so a call would both be noticed and pass for a delivered
  // book.
  g_KqsServices.ack10 = [&](int, const char*, level10_book*) { return ++asked; };
  CKqs2Dlg d(nullptr);
  // The feed flag and the security are set as in the book test, leaving the missing right as the
  // reason that no book is asked for.
  d.feedRunning = true;
  d.FollowSecurity(market_.Number("600000", 1));
  ::SendMessage(d.GetSafeHwnd(), UM_FEED_DATA, 0, 0);
  EXPECT_EQ(asked, 0);
}

TEST_F(KqsWindowTest, AnOpenFlashOrderDialogKeepsTheWindow) {
  int closedFeeds = 0;
  g_KqsServices.closeFeed = [&] { ++closedFeeds; };
  CKqs2Dlg d(nullptr);
  d.feedRunning = true;
  d.orderDialogOpen = true;
  // The first attempt only shows the message and changes nothing; once the flag is cleared, the
  // same call closes the window and ends the feed once.
  d.OnCancel();
  EXPECT_EQ(boxes, std::vector<std::string>{"请先关闭闪电下单对话框"});
  EXPECT_FALSE(d.closed);
  EXPECT_EQ(closedFeeds, 0);
  d.orderDialogOpen = false;
  d.OnCancel();
  EXPECT_TRUE(d.closed);
  EXPECT_EQ(closedFeeds, 1);   // the feed ends with the window
}

TEST_F(KqsWindowTest, TheSettingsDialogOffersTheLinkOnlyInTheFiveLevelForm) {
  // The process id keeps parallel runs apart. The trailing slash is needed because the file name
  // is simply appended to the path.
  const std::string dir = ::testing::TempDir() + "kqs_set_" + std::to_string(::getpid()) + "/";
  std::filesystem::create_directories(dir);
  const std::string savedPrivate = g_PrivatePath;
  g_PrivatePath = dir;
  {
    // The hook has to exist before DoModal, as it plays the user from inside that call. It works
    // on the same dialog object as the one declared below, so the results can be read there
    // afterwards.
    CModalDialogHook hook([](CDialog& dlg) {
      auto& d = dynamic_cast<CKqsSetDlg&>(dlg);
      EXPECT_EQ(d.Ten().GetCheck(), 1);
      EXPECT_FALSE(d.Relation().IsWindowEnabled());
      d.Five().Click();
      EXPECT_TRUE(d.Relation().IsWindowEnabled());
      d.Relation().Click();
      d.OnOK();
    });
    CKqsSetDlg d(nullptr);
    // Starting from the ten-level form makes the link button disabled at first; the click on Five
    // is what enables it.
    d.use10 = 1;
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.use10, 0);
    EXPECT_EQ(d.relation, 1);
  }
  // The choices must also reach user.ini in the redirected private path, so they are read back
  // before the directory is removed.
  EXPECT_EQ(ProfileGetString("Other", "KQS_Use10", "", dir + "user.ini"), "0");
  EXPECT_EQ(ProfileGetString("Other", "KQS_RelationGP", "", dir + "user.ini"), "1");
  g_PrivatePath = savedPrivate;
  std::filesystem::remove_all(dir);
}

}  // namespace
