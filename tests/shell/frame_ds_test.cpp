// The main frame's extended-market entries against the simulator's second
// server: the connect command runs the connect flow, the markets come online
// with their securities loaded; the keep-alive finds the tables current; the
// disconnect command closes the link; the connect command needs the quote
// connection.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "common/calc_engine.h"
#include "frame_test_util.h"
#include "net/ds_market_tables.h"
#include "net/host_list.h"
#include "net/hq_protocol.h"
#include "net/session_thread.h"
#include "net/services/ds_tables.h"
#include "shell/ds_connect_dlg.h"
#include "shell/frame_commands.h"
#include "shell/frame_protocol.h"
#include "shell/link_loss.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using namespace kvframe;

class FrameDsTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::filesystem::create_directories(m_private + "hq_cache");
    SimOptions o;
    o.serves = 'D';
    o.seed = 3;
    o.clockMinute = 10 * 60;
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    g_DsHostList = host_list{};
    g_DsHostList.count = 1;
    std::strcpy(g_DsHostList.address[0], "127.0.0.1");
    g_DsHostList.port[0] = (std::uint16_t)sim->Port();
    g_DsConnection = new CHqConnection(1);
    g_HqProtocol = new CHqProtocol();
    ResetFrameProtocol();
    g_DsEnabled = 1;
    g_Online = 1;
    g_SessionAccount.user = "demo";
    configure = [this](CMainFrame& f) {
      f.m_hooks.runDsConnectDialog = [this](int mode) {
        ++dialogs;
        lastMode = mode;
        CDsConnectFlow flow(DsConnectView{});
        flow.Open();
        g_DsConnectDlg = flow.GetSafeHwnd();
        g_ConnectDlg = flow.GetSafeHwnd();
        flow.Connect();
        for (int i = 0; i < 500 && !flow.Ended(); ++i) ui.PumpFor(20);
        g_DsConnectDlg = nullptr;
        g_ConnectDlg = nullptr;
        return flow.Ended() ? flow.Result() : (int)IDCANCEL;
      };
    };
    CreateFrame();
  }
  void TearDown() override {
    if (g_DsConnection) g_DsConnection->Close();
    frame.reset();
    ui.Pump();
    delete g_DsConnection;
    g_DsConnection = nullptr;
    delete g_HqProtocol;
    g_HqProtocol = nullptr;
    ResetFrameProtocol();
    sim->Stop();
    g_DsHostList = host_list{};
    g_DsEnabled = 0;
    g_DsOnline = 0;
    g_Online = 0;
    g_DsMarketCount = 0;
    g_GuiMarketCount = 0;
    g_SessionAccount = session_account{};
    FrameTest::TearDown();
  }
  int Enabled(UINT id) {
    int enabled = -1;
    QueryFrameCommandState(*frame, id, &enabled, nullptr);
    return enabled;
  }

  std::unique_ptr<CQuoteSim> sim;
  int dialogs = 0, lastMode = -1;
};

TEST_F(FrameDsTest, ConnectCommandBringsTheMarketsOnlineAndDisconnectEndsThem) {
  EXPECT_EQ(Enabled(34384), 1);
  EXPECT_EQ(Enabled(34385), 0);
  frame->SendMessage(WM_COMMAND, 34384, 0);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(lastMode, 0);
  ASSERT_EQ(g_DsOnline.load(), 1);
  // The tables were reloaded: the extended securities are in the table.
  EXPECT_EQ(g_StockTable->DsCount(), 119);
  EXPECT_NE(g_StockTable->FindDsStock(31, "00700"), nullptr);
  EXPECT_EQ(Enabled(34384), 0);
  EXPECT_EQ(Enabled(34385), 1);

  // The keep-alive: the server record comes, the tables are current, the link stays.
  short counter = 0;
  g_ReqId = MakeRequestId(&counter, 0);
  g_ReqTag = 40;
  ASSERT_EQ(g_FrameProtocol.ReqDsServerInfo(), 1);
  for (int i = 0; i < 200 && std::strncmp(g_DsTableHeader.server_name, "SIMDS", 5) != 0; ++i) ui.PumpFor(20);
  for (int i = 0; i < 10; ++i) ui.PumpFor(10);
  EXPECT_EQ(g_DsOnline.load(), 1);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(sim->RequestCount(9200), 2);   // the dialog's and the keep-alive

  frame->SendMessage(WM_COMMAND, 34385, 0);
  EXPECT_EQ(g_DsOnline.load(), 0);
  EXPECT_EQ(g_DsConnection->IsConnected(), 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "扩展行情连接被断开!");
}

// A screening's workers read the securities table: while one runs the
// extended-market connect is greyed and appends nothing; the reload of a
// connect that a computation overtook waits for its end.
TEST_F(FrameDsTest, NoConnectUnderAComputation) {
  {
    CCalcBusyGuard busy;
    EXPECT_EQ(Enabled(34384), 0);
    frame->SendMessage(WM_COMMAND, 34384, 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(ConnectDsMarket(1), 0);
    EXPECT_EQ(g_StockTable->DsCount(), 0);
  }
  EXPECT_EQ(Enabled(34384), 1);
  std::unique_ptr<CCalcBusyGuard> late;
  auto dialog = frame->m_hooks.runDsConnectDialog;
  frame->m_hooks.runDsConnectDialog = [&](int mode) {
    late = std::make_unique<CCalcBusyGuard>();   // a screening started while the dialog ran
    return dialog(mode);
  };
  ASSERT_EQ(ConnectDsMarket(0), 1);
  EXPECT_EQ(g_StockTable->DsCount(), 0);   // not under the workers
  late.reset();
  EXPECT_EQ(g_StockTable->DsCount(), 119);
  EXPECT_NE(g_StockTable->FindDsStock(31, "00700"), nullptr);
}

TEST_F(FrameDsTest, ConnectCommandNeedsTheQuoteConnection) {
  g_Online = 0;
  frame->SendMessage(WM_COMMAND, 34384, 0);
  EXPECT_EQ(dialogs, 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "请先连接到行情主站!");
  g_DsEnabled = 0;
  EXPECT_EQ(Enabled(34384), 0);
}

}  // namespace
