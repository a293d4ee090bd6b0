// The extended-market connect window: its caption, welcome text and status
// line by the extended-market name, the welcome file when there is one, and
// the communication-settings button that closes the link and leaves the
// window ready.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <QTimer>

#include "common/globals.h"
#include "net/ds_market_tables.h"
#include "net/host_list.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "platform/core/menu.h"
#include "platform/gui/ui_dispatcher.h"
#include "shell/ds_connect_dlg.h"
#include "shell/comm_settings_dlg.h"
#include "shell/main_frame.h"
#include "tools/quote-sim/quote_sim.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Drives the extended-market connect window and menu through global state: the tests fill files
// and globals, build the dialog or menu, and compare texts, ids and results. Two tests create the
// dialog modeless and read its state directly, while the last runs it modally against a local
// CQuoteSim. That run works through the connection, protocol and host-list globals, which must be
// set before it starts. The stub declared here gives g_AnswerWnd a window handle and returns 0 for
// whatever it receives.
struct CMsgTargetStub : CMsgTarget {
  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

class DsConnectWindow : public ShellFolderTest {
protected:
  void TearDown() override {
    g_DsConnectDlg = nullptr;
    g_ConnectDlg = nullptr;
    // ReadDsMarketConfig changes this name in the first test, and other tests expect captions
    // built from 扩展行情, so it is put back to keep them independent of run order.
    g_DsOemName = "扩展行情";
    ShellFolderTest::TearDown();
  }
};

TEST_F(DsConnectWindow, CaptionWelcomeAndStatusByTheExtendedMarketName) {
  WriteHome("dsmarket.dat", "[OEM]\r\nDSOEMName=\xB8\xDB\xB9\xC9\r\nHasHKMarket=1\r\n");   // 港股
  ReadDsMarketConfig(m_root + "dsmarket.dat");
  // The file holds GBK bytes while this literal is UTF-8, so a match also proves the name was
  // converted on reading.
  EXPECT_EQ(g_DsOemName, "港股");
  CDsConnectDlg dlg(nullptr);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.Flow().Caption(), "连接港股主站");
  EXPECT_NE(dlg.WelcomeText().find("欢迎使用港股系统！请点击[连接主站]连接服务器"), std::string::npos);
  EXPECT_EQ(dlg.StatusLineText(), "欢迎使用港股系统.");
  EXPECT_EQ(g_DsConnectDlg.load(), dlg.Flow().GetSafeHwnd());   // answers of connection 1 go to its flow
  {
    // The communication settings open with their trading row.
    CModalDialogHook hook([](CDialog& d) {
      EXPECT_EQ((UINT)CCommSettingsDlg::IDD, d.GetTemplateId());
      EXPECT_TRUE(d.GetDlgItem(CCommSettingsDlg::IDC_TRADE_LIST)->IsWindowVisible());
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // SendMessage returns only after the nested settings dialog has ended, which the hook's
    // IDCANCEL brings about, so the count and the status line can be checked right away.
    dlg.SendMessage(WM_COMMAND, IDC_DS_COMM_SETTINGS, 0);
    EXPECT_EQ(1, hook.Count());
  }
  EXPECT_EQ(dlg.StatusLineText(), "通讯设置,就绪.");
  EXPECT_TRUE(dlg.ConnectEnabled());
}

TEST_F(DsConnectWindow, WelcomeFileOfTheUsersRights) {
  WriteHome("dsys.dat", "\xBB\xB6\xD3\xAD");   // 欢迎
  CDsConnectDlg dlg(nullptr);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.WelcomeText(), "欢迎");
  EXPECT_EQ(dlg.Flow().UpdateFile(1).remoteName, std::string("kivbase/hkwarrant.dat"));
  EXPECT_EQ(dlg.Flow().UpdateFile(2).localName, std::string("hq_cache\\linktable.txt"));
  EXPECT_EQ(dlg.Flow().UpdateFile(0).title, std::string("港股财务数据"));
}

TEST_F(DsConnectWindow, ExtendedMarketMenuOfConnectionAndGroups) {
  const int savedCount = g_DsMarketCount;
  g_DsMarketCount = 3;
  const int ids[3] = {27, 31, 47};
  for (int i = 0; i < 3; ++i) {
    g_DsMarkets[i] = ds_market_record{};
    g_DsMarkets[i].market_id = (std::uint8_t)ids[i];
    g_DsMarkets[i].long_name[0] = 'M';
  }
  std::memset(g_GuiMarkets, 0, sizeof g_GuiMarkets);
  g_GuiMarketCount = 3;
  std::strcpy(g_GuiMarkets[0].name, "\xB8\xDB\xB9\xC9");   // 港股: two markets
  // The group lists 31 before 27, the reverse of g_DsMarkets, so the submenu checks below can tell
  // which of the two orders the menu follows.
  g_GuiMarkets[0].marketId[0] = 31;
  std::strcpy(g_GuiMarkets[0].marketName[0], "\xD6\xF7\xB0\xE5");   // 主板
  g_GuiMarkets[0].marketId[1] = 27;
  std::strcpy(g_GuiMarkets[0].marketName[1], "\xD6\xB8\xCA\xFD");   // 指数
  std::strcpy(g_GuiMarkets[1].name, "CFF");
  g_GuiMarkets[1].marketId[0] = 47;
  std::strcpy(g_GuiMarkets[2].name, "NONE");
  g_GuiMarkets[2].marketId[0] = 99;   // a market the list does not hold: no item
  g_DsOnline = 0;
  CMenu m;
  m.CreatePopupMenu();
  BuildHkMenu(&m);
  // Three groups yield four items: the connect command, a separator, a submenu for the group with
  // two markets and a plain item for the group with one. The group with market 99 adds nothing.
  ASSERT_EQ(m.GetMenuItemCount(), 4);
  EXPECT_EQ(m.GetMenuItemID(0), 34384u);
  EXPECT_EQ(m.GetMenuString(0, MF_BYPOSITION), "连接扩展行情");
  EXPECT_EQ(m.GetMenuItemID(1), 0u);   // separator
  CMenu* hk = m.GetSubMenu(2);
  ASSERT_NE(hk, nullptr);
  EXPECT_EQ(m.GetMenuString(2, MF_BYPOSITION), "港股");
  ASSERT_EQ(hk->GetMenuItemCount(), 2);
  // A market's command id is 9300 plus its market id: 31 gives 9331, 27 gives 9327 and 47 gives
  // 9347.
  EXPECT_EQ(hk->GetMenuItemID(0), 9331u);
  EXPECT_EQ(hk->GetMenuString(0, MF_BYPOSITION), "主板");
  EXPECT_EQ(hk->GetMenuItemID(1), 9327u);
  EXPECT_EQ(m.GetMenuItemID(3), 9347u);
  g_DsOnline = 1;
  CMenu online;
  online.CreatePopupMenu();
  BuildConnectMenu(&online);
  EXPECT_EQ(online.GetMenuItemID(0), 34385u);
  EXPECT_EQ(online.GetMenuString(0, MF_BYPOSITION), "断开扩展行情");
  g_DsOnline = 0;
  g_GuiMarketCount = 0;
  g_DsMarketCount = savedCount;
}

// The window as ConnectDsMarket runs it: modal, pressing "连接主站" by
// itself, through the whole flow against the simulator's second server.
TEST_F(DsConnectWindow, ModalRunConnectsByItselfAndEndsOk) {
  std::filesystem::create_directories(m_private + "hq_cache");
  InstallQtDispatcher();
  SimOptions o;
  o.serves = 'D';
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  g_DsHostList = host_list{};
  g_DsHostList.count = 1;
  std::strcpy(g_DsHostList.address[0], "127.0.0.1");
  g_DsHostList.port[0] = (std::uint16_t)sim.Port();
  CHqConnection conn(1);
  g_DsConnection = &conn;
  CHqProtocol proto;
  g_HqProtocol = &proto;
  CMsgTargetStub frame;
  g_AnswerWnd = frame.GetSafeHwnd();
  g_DsEnabled = 1;
  g_DsOnline = 0;
  g_SessionAccount.user = "demo";
  bool shown = false;
  CModalDialogHook hook([&](CDialog& d) {
    shown = true;
    EXPECT_EQ(d.GetWindowText(), "连接扩展行情主站");
    // A safety net: a flow that never ends is cancelled.
    QTimer::singleShot(20000, &d, [&d] { d.SendMessage(WM_COMMAND, IDCANCEL, 0); });
  });
  // Blocks in the modal loop until the flow ends. The safety net ends it with IDCANCEL, so the
  // IDOK check below separates a finished flow from one that hung for 20 seconds.
  const int r = RunDsConnectDialog(1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(g_DsConnectDlg.load(), nullptr);
  EXPECT_EQ(g_ConnectDlg.load(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(m_private + "hq_cache/ds_code.dat"));
  EXPECT_EQ(sim.RequestCount(9205), 1);
  // conn, proto and frame live on this test's stack, so the globals pointing at them are cleared
  // before they go out of scope. The link is closed first, while the simulator is still running.
  conn.Close();
  sim.Stop();
  g_DsConnection = nullptr;
  g_HqProtocol = nullptr;
  g_AnswerWnd = nullptr;
  g_DsEnabled = 0;
  g_DsHostList = host_list{};
  g_SessionAccount = session_account{};
}

}  // namespace
