// The road to the warrant order books and the premium settings: with the
// premium engine installed and a server that grants premium quotes, 深度/
// 权证盘口王 opens the ten-level book of the page's security, fed by the
// order-book feed from the server of the protected host file; 权证盘口王设置
// follows the page a code typed into it opens; 权证盘口王设置
// closes it and switches to the five-level form, whose 选择权证 lists the
// market's warrants and shows the book of the one chosen. After the link dropped, the status bar's
// connect field brings the login window, whose 高级行情设置 opens the premium
// settings: a blank user is refused, classic quotes are kept, and the login
// goes on with them.
#include <gtest/gtest.h>

#include <string>

#include "common/state/look_settings.h"
#include "controls/frame_bars.h"
#include "controls/status_wnd.h"
#include "data/stock_table.h"
#include "libs/brenlo/kiv_ini.h"
#include "net/services/server_state.h"
#include "shell/l2_set_dlg.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"
#include "units/panels/kqs_dlg.h"

namespace {

using road::RoadTest;

class RoadWarrantTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.premium = 1;
    o.warrants = 3;   // 580001 .. 580003
  }
  void PrepareInstallation() override {
    WriteFile("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\n");
    const std::string hosts = "[FHOST]\nIPAddress=127.0.0.1\nPort=" + std::to_string(sim->Port()) + "\n";
    ASSERT_EQ(1, WriteKivIni((root + "kivcomte.dat").c_str(), "glacier@hubs", hosts));
  }
  void OpenPage(const char* code) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    Type(code);
    AwaitSpirit();
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
        << "the spirit opened no page of " << code;
  }
};

TEST_F(RoadWarrantTest, TheTenLevelBookOfThePageThenTheFiveLevelForm) {
  ASSERT_NO_FATAL_FAILURE(OpenPage("600000"));
  PickFromMenu("深度", "权证盘口王");
  ASSERT_TRUE(WaitFor([&] {
    CKqs2Dlg* w = OpenWindow<CKqs2Dlg>();
    return w && w->shown && std::string(w->shown->code, 6) == "600000" && w->current.askPrice[9] > 0.0001f;
  })) << "权证盘口王 showed no ten-level book of 600000; messages: " << (boxes.empty() ? "none" : boxes.back());
  CKqs2Dlg* book = OpenWindow<CKqs2Dlg>();
  EXPECT_TRUE(book->feedRunning);
  EXPECT_EQ(book->windowTitle().toStdString().rfind("权证盘口王 ", 0), 0u) << book->windowTitle().toStdString();
  // The feed's book is the server's: its best levels are the page's quote.
  quote_record q{};
  g_StockTable->GetQuote(g_StockTable->FindStock("600000", 1), &q);
  EXPECT_NEAR(book->current.bidPrice[0], q.bid_price[0], 0.011);
  for (int i = 1; i < 10; ++i) EXPECT_GT(book->current.askPrice[i], book->current.askPrice[i - 1]) << i;
  // What the window shows: the volumes in the volume colour, the marks beside the prices.
  EXPECT_TRUE(WaitFor([&] { return CountColour(Screen(book), SchemeColor(18), QRect(0, 0, book->width(), 400)) > 40; }))
      << "the book's volumes are not on the screen";
  EXPECT_FALSE(IsRectEmpty(&book->askBuy[0]));
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // A code typed into the window goes to the keyboard spirit of the main
  // window; the page it opens is the one the book follows.
  AwaitActive(book);
  Type("6");
  AwaitSpirit();
  Type("00009");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600009"; })) << "the code typed into the window opened no page";
  EXPECT_TRUE(WaitFor([&] {
    return book->shown && std::string(book->shown->code, 6) == "600009" && book->current.askPrice[0] > 0.0001f;
  })) << "the book did not follow the page to 600009";

  // The settings close the window and choose the five-level form.
  bool settingsSeen = false;
  OnNextDialog([&](CDialog& d) {
    auto* s = dynamic_cast<CKqsSetDlg*>(&d);
    settingsSeen = s != nullptr;
    if (!s) return;
    AwaitActive(&d);
    ClickMiddle(s->Five().GetWidget());
    Then([s] { EXPECT_TRUE(s->Relation().IsWindowEnabled()); });
    Key(Qt::Key_Return);
  });
  PickFromMenu("深度", "权证盘口王设置");
  ASSERT_TRUE(WaitFor([&] { return settingsSeen && g_KqsUse10 == 0; })) << "权证盘口王设置 chose no form";
  EXPECT_EQ(OpenWindow<CKqs2Dlg>(), nullptr) << "the ten-level window stays open";
  EXPECT_NE(ReadFile("Z0002/user.ini").find("KQS_Use10=0"), std::string::npos);

  PickFromMenu("深度", "权证盘口王");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CKqsDlg>() != nullptr; })) << "the five-level window did not open";
  CKqsDlg* five = OpenWindow<CKqsDlg>();
  ASSERT_EQ(five->MenuItems().size(), 3u);
  EXPECT_EQ(five->MenuItems()[0], "580001 权证1");
  // 选择权证 and the first warrant: its five levels from the feed.
  Menus().ChoosePath("580001 权证1");
  ClickMiddle(five->ChooseButton().GetWidget());
  ASSERT_TRUE(WaitFor([&] {
    const security_record* w = five->Shown();
    return w && std::string(w->code, 6) == "580001" && five->current.askPrice[4] > five->current.askPrice[0] &&
           five->current.bidPrice[0] > 0.0001f;
  })) << "选择权证 showed no book of 580001; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ(LastMenu().size(), 3u);
  EXPECT_TRUE(WaitFor([&] { return CountColour(Screen(five), SchemeColor(18), QRect(0, 0, five->width(), 300)) > 20; }))
      << "the warrant's volumes are not on the screen";
  EXPECT_EQ(ActiveCode(), "600009") << "the main view followed the warrant without 联动背景品种";
}

TEST_F(RoadWarrantTest, ThePremiumSettingsFromTheLoginWindow) {
  // From now on the user logs in by hand, and the link drops.
  g_LoginConfig.AutoLogo = 0;
  Then([this] { Frame()->OnDisconnectHq(); });
  ASSERT_TRUE(WaitFor([&] { return g_Online == 0; }));
  boxes.clear();
  auto login = [] { return OpenWindow<CLoginDlg>(); };
  auto labelShown = [login] {
    CLoginDlg* l = login();
    if (!l) return false;
    const RECT r = l->PremiumLabelRect();
    return !IsRectEmpty(&r);
  };
  std::string caption;
  bool refused = false, hidden = false;
  OnNextDialog([&, login](CDialog& d) {
    auto* s = dynamic_cast<CL2SetDlg*>(&d);
    if (!s) return;
    caption = d.windowTitle().toStdString();
    AwaitActive(&d);
    Then([s] {
      s->TypeCombo().SetCurSel(1);
      s->SendMessage(WM_COMMAND, MAKEWPARAM(CL2SetDlg::IDC_L2_TYPE, CBN_SELCHANGE), 0);
      s->UserEdit().SetFocus();
    });
    Type("   ");
    ClickMiddle(s->SaveButton().GetWidget());   // 保存设置: refused
    Then([this, s, &refused, &hidden] {
      refused = !boxes.empty() && boxes.back() == "请输入用户名" &&
                ReadFile("Z0002/user.ini").find("L2Type") == std::string::npos;
      s->TypeCombo().SetCurSel(2);
      s->SendMessage(WM_COMMAND, MAKEWPARAM(CL2SetDlg::IDC_L2_TYPE, CBN_SELCHANGE), 0);
      hidden = !s->UserEdit().IsWindowVisible();
    });
    ClickMiddle(s->SaveButton().GetWidget());   // 保存设置: classic quotes
    // Back in the login window: the login goes on with classic quotes.
    Await([this] { return ReadFile("Z0002/user.ini").find("L2Type=2") != std::string::npos; },
          "高级行情设置 saving the choice");
    Click([login] { return login() ? static_cast<QWidget*>(&login()->Button(IDOK)) : nullptr; },
          [login] { return login() ? login()->Button(IDOK).rect().center() : QPoint(); });
  });
  // The status bar's connect field, then the login window's 高级行情设置.
  CMyStatusWnd& status = Frame()->StatusBar().StatusWnd();
  const RECT field = status.GetFieldRect(2);
  Click(&status, QPoint((field.left + field.right) / 2, (field.top + field.bottom) / 2));
  Await(labelShown, "the login window with 高级行情设置");
  Click([login] { return static_cast<QWidget*>(login()); },
        [login] {
          const RECT r = login() ? login()->PremiumLabelRect() : RECT{};
          return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
  EXPECT_TRUE(WaitFor([&] { return g_Online == 1; })) << "the login did not go on";
  EXPECT_NE(caption.find("高级行情设置"), std::string::npos) << caption;
  EXPECT_TRUE(refused) << "a blank user name was not refused";
  EXPECT_TRUE(hidden) << "classic quotes leave the account fields shown";
  EXPECT_EQ(ReadFile("Z0002/user.ini").find("L2Type=1"), std::string::npos);
}

}  // namespace
