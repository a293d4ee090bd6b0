// The speed-test dialog over three hosts: the simulator (answers), a port
// nobody listens on (refused) and a peer that takes the connection and never
// answers (silent). The list after the passes, best first; the choice of a
// host; the text report; the trading-centre tab without the choice.
#include "shell/speed_test_dlg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "net/host_probe.h"
#include "net/proxy_settings.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

// A loopback port with a listening socket that never accepts (silent), or,
// with listen off, a port held bound without listening (refused: held, so
// that no other test's server can take it meanwhile).
struct Port {
  explicit Port(bool listening) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (listening) listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Port() {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  int port = 0;
};

void AddHost(host_list& l, const char* nameUtf8, int port, int weight) {
  const int i = l.count++;
  const std::string name = Utf8ToGbk(nameUtf8);
  std::strncpy(l.name[i], name.c_str(), sizeof l.name[i] - 1);
  std::strcpy(l.address[i], "127.0.0.1");
  l.port[i] = (std::uint16_t)port;
  l.weight[i] = weight;
}

class SpeedTestDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_ProxySettings = proxy_settings{};
    SimOptions o;
    o.probeLoad = 30;
    o.probeCapacity = 100;
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    AddHost(hosts, "拒绝连接", refused.port, 0);
    AddHost(hosts, "模拟主站", sim->Port(), 20);
    AddHost(hosts, "不回答", silent.port, 0);
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      return (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    sim->Stop();
  }
  // Runs the test to its end as the dialog's timers would.
  void RunAll(CSpeedTestDlg& dlg) {
    dlg.KillTimer(CSpeedTestDlg::kTimerStart);
    dlg.StartTest();
    for (int pass = 0; pass < 10 && dlg.IsTesting(); ++pass) dlg.RunPass();
  }

  std::unique_ptr<CQuoteSim> sim;
  Port refused{false}, silent{true};
  host_list hosts;
  std::vector<std::string> boxes;
};

TEST_F(SpeedTestDlgTest, ProbesListBestFirstAndTheChoiceIsTheHostsPosition) {
  CSpeedTestDlg dlg;
  dlg.SetHostList(hosts);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  CListCtrl& list = dlg.List();
  ASSERT_EQ(3, list.GetItemCount());
  EXPECT_EQ("拒绝连接", list.GetItemText(0, 0));
  EXPECT_EQ("....", list.GetItemText(0, 4));
  EXPECT_EQ("20", list.GetItemText(1, 1));

  RunAll(dlg);
  EXPECT_FALSE(dlg.IsTesting());
  ASSERT_EQ(3, list.GetItemCount());
  // The answering host first, with its delay, load and rating class; the
  // others after it in list order, as timed out.
  EXPECT_EQ("模拟主站", list.GetItemText(0, 0));
  EXPECT_EQ("30", list.GetItemText(0, 3));
  const host_probe_result& r = g_ProbeResults[1];
  EXPECT_EQ(std::to_string(r.delay), list.GetItemText(0, 2));
  EXPECT_EQ(CSpeedTestDlg::RatingText(RateProbe(30, 100, r.delay, 20)), list.GetItemText(0, 4));
  for (int row : {1, 2}) {
    EXPECT_EQ("--", list.GetItemText(row, 2)) << row;
    EXPECT_EQ("--", list.GetItemText(row, 3)) << row;
    EXPECT_EQ("连接超时", list.GetItemText(row, 4)) << row;
  }
  EXPECT_EQ("拒绝连接", list.GetItemText(1, 0));
  EXPECT_EQ("不回答", list.GetItemText(2, 0));
  EXPECT_EQ(0, list.GetNextItem(-1, LVNI_SELECTED));   // the best one is selected

  // No selection: the user is asked to pick one; a pick gives its position.
  list.SetItemState(-1, 0, LVIS_SELECTED);
  dlg.OnUseSelected();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("请在列表中选择合适的主站登录!", boxes[0]);
  EXPECT_EQ(-1, dlg.m_result);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  dlg.OnUseSelected();
  EXPECT_EQ(2, dlg.m_result);   // "不回答" stands third in the host list
}

TEST_F(SpeedTestDlgTest, TheReportHoldsTheListAsText) {
  CSpeedTestDlg dlg;
  dlg.SetHostList(hosts);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  RunAll(dlg);
  const std::string path = (std::filesystem::temp_directory_path() / ("speedtest-" + std::to_string(getpid()) + ".txt")).string();
  CCommonDialogHook hook([&](common_dialog_request& q) {
    q.path = path;
    return IDOK;
  });
  dlg.OnReport();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  const std::string utf8 = GbkToUtf8(text);
  EXPECT_EQ(0u, utf8.find("主站名称\t权重\t网络延时(ms)\t主站负载(%)\t综合值\r\n模拟主站\t20\t"));
  EXPECT_NE(std::string::npos, utf8.find("拒绝连接\t0\t--\t--\t连接超时\r\n"));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("导出成功,是否打开此文件?", boxes.back());   // cancelled: nothing is opened
  std::filesystem::remove(path);
}

TEST_F(SpeedTestDlgTest, TheTradingCentreTabHasNoChoice) {
  CSpeedTestDlg dlg;
  dlg.SetHostList(hosts);
  dlg.m_mode = 1;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_FALSE(dlg.GetDlgItem(CSpeedTestDlg::IDC_USE)->IsWindowVisible());
  dlg.List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  dlg.OnUseSelected();   // ignored, as a double click would be
  EXPECT_EQ(-1, dlg.m_result);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SpeedTestDlgTest, AHostWithoutACapacityShowsNoRating) {
  SimOptions o;
  o.probeLoad = 0;
  o.probeCapacity = 0;
  CQuoteSim zero(o);
  ASSERT_TRUE(zero.Start());
  host_list two;
  AddHost(two, "无容量", zero.Port(), 0);
  AddHost(two, "模拟主站", sim->Port(), 20);
  CSpeedTestDlg dlg;
  dlg.SetHostList(two);
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  RunAll(dlg);
  CListCtrl& list = dlg.List();
  ASSERT_EQ(2, list.GetItemCount());
  // The rated host first; the other answered (its delay) but has no load
  // share and no rating, never "0(非常好)".
  EXPECT_EQ("模拟主站", list.GetItemText(0, 0));
  EXPECT_EQ("无容量", list.GetItemText(1, 0));
  EXPECT_EQ(std::to_string(g_ProbeResults[0].delay), list.GetItemText(1, 2));
  EXPECT_EQ("--", list.GetItemText(1, 3));
  EXPECT_EQ("--", list.GetItemText(1, 4));
  zero.Stop();
}

TEST(SpeedTestRating, ClassesByValue) {
  const std::pair<int, const char*> cases[] = {{0, "0(非常好)"},    {49, "49(非常好)"}, {50, "50(较好)"},
                                               {99, "99(较好)"},    {100, "100(一般)"}, {299, "299(一般)"},
                                               {300, "300(较慢)"},  {499, "499(较慢)"}, {500, "500(非常慢)"}};
  for (const auto& [rating, text] : cases) EXPECT_EQ(text, CSpeedTestDlg::RatingText(rating));
}

}  // namespace
