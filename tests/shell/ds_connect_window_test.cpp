// The extended-market connect window: its caption, welcome text and status
// line by the extended-market name, the welcome file when there is one, and
// the communication-settings button that closes the link and leaves the
// window ready.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/globals.h"
#include "net/ds_market_tables.h"
#include "net/hq_messages.h"
#include "net/session_thread.h"
#include "shell/ds_connect_dlg.h"
#include "tests/shell/shell_fixture.h"

namespace {

class DsConnectWindow : public ShellFolderTest {
protected:
  void TearDown() override {
    g_DsConnectDlg = nullptr;
    g_ConnectDlg = nullptr;
    g_DsOemName = "扩展行情";
    ShellFolderTest::TearDown();
  }
};

TEST_F(DsConnectWindow, CaptionWelcomeAndStatusByTheExtendedMarketName) {
  WriteHome("dsmarket.dat", "[OEM]\r\nDSOEMName=\xB8\xDB\xB9\xC9\r\nHasHKMarket=1\r\n");   // 港股
  ReadDsMarketConfig(m_root + "dsmarket.dat");
  EXPECT_EQ(g_DsOemName, "港股");
  CDsConnectDlg dlg(nullptr);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.Flow().Caption(), "连接港股主站");
  EXPECT_NE(dlg.WelcomeText().find("欢迎使用港股系统！请点击[连接主站]连接服务器"), std::string::npos);
  EXPECT_EQ(dlg.StatusLineText(), "欢迎使用港股系统.");
  EXPECT_EQ(g_DsConnectDlg.load(), dlg.Flow().GetSafeHwnd());   // answers of connection 1 go to its flow
  dlg.SendMessage(WM_COMMAND, IDC_DS_COMM_SETTINGS, 0);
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

}  // namespace
