// The road to the information server: with an information host configured,
// 系统/连接资讯主站 connects it (the item is greyed afterwards and the system
// status names the host); with the automatic connect on, the start connects
// it by itself.
#include <gtest/gtest.h>

#include <string>

#include "libs/pomrane/pomrane.h"
#include "platform/core/gbk.h"
#include "shell/frame_info.h"
#include "shell/scroll_info_bar.h"
#include "shell/system_status_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

std::string InfoStatusRow() {
  for (const status_row& r : CollectSystemStatus())
    if (r.item == "资讯系统") return r.state;
  return "(none)";
}

class RoadInfoTest : public RoadTest {
protected:
  std::string ConnectOtherLines() const override {
    return std::string(AutoConnect() ? "AutoConnectIn=1\r\n" : "") +
           "[INFOHOST]\r\nInfo=1\r\nHostNum=1\r\nPrimaryHost=0\r\nIPAddress01=127.0.0.1\r\nPort01=7711\r\n";
  }
  virtual bool AutoConnect() const { return false; }
};

TEST_F(RoadInfoTest, TheSystemMenuConnectsTheInformationServer) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  EXPECT_EQ(0, INFO_IsConnect());
  EXPECT_EQ("没有连接主站", InfoStatusRow());
  PickFromMenu("系统", "连接资讯主站");
  ASSERT_TRUE(WaitFor([&] { return INFO_IsConnect() == 1; })) << "the information server did not connect";
  EXPECT_TRUE(LastMenuEnabled("连接资讯主站"));
  EXPECT_EQ("连接127.0.0.1[7711]", InfoStatusRow());
  // The server's news lines become the rolling and the top titles.
  ASSERT_TRUE(WaitFor([&] { return g_RollTitles.counts[0] == 8 && g_TopTitles.counts[0] == 8; }))
      << "no titles from the information server";
  ASSERT_FALSE(g_RollTitles.fast.empty());
  EXPECT_EQ("两市成交额回升", GbkToUtf8(g_RollTitles.fast[0].text));
  EXPECT_EQ("午后指数震荡", GbkToUtf8(g_TopTitles.titles[0][7].text));
  // Connected, the item is greyed.
  PickFromMenu("系统", "系统状态");
  OnNextDialog([](CDialog& d) { d.EndDialog(IDCANCEL); });
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 1; }));
  EXPECT_FALSE(LastMenuEnabled("连接资讯主站"));
}

class RoadInfoAutoTest : public RoadInfoTest {
protected:
  bool AutoConnect() const override { return true; }
};

TEST_F(RoadInfoAutoTest, TheStartConnectsTheInformationServerByItself) {
  ASSERT_TRUE(WaitFor([&] { return INFO_IsConnect() == 1; })) << "the information server was not connected at the start";
  EXPECT_EQ("连接127.0.0.1[7711]", InfoStatusRow());
}

}  // namespace
