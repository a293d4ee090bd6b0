// The terminal's end of the local channel: "Query_Account" is answered to
// the peer that asked and to nobody else, and only while the trading login
// holds; the quote hand-over goes only to a peer's window and sends an
// unchanged quote once.
#include "shell/local_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "data/records.h"
#include "modules/wendal/wendal_api.h"
#include "shell/login_dlg.h"
#include "shell/outside_modules.h"

namespace {

bool Until(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct Client {
  QLocalSocket socket;
  std::string input;
  std::vector<link_message> got;
  void Send(const link_message& m) {
    const std::string b = EncodeLinkMessage(m);
    socket.write(b.data(), (qint64)b.size());
    socket.flush();
  }
  void Read() {
    const QByteArray in = socket.readAll();
    input.append(in.constData(), (std::size_t)in.size());
    DecodeLinkMessages(&input, &got);
  }
  bool Has(const char* name) {
    Read();
    for (const link_message& m : got)
      if (m.name == name) return true;
    return false;
  }
};

int g_jyStatus = 0;
int FakeJyStatus(int, int, int) { return g_jyStatus; }

class LocalChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    path = (std::filesystem::temp_directory_path() / ("kv_link_" + std::to_string(::getpid()) + ".sock")).string();
    ASSERT_TRUE(channel.Start(path));
    savedWendal = g_Wendal;
    g_Wendal.TC_GetJyStatus = FakeJyStatus;
    savedAccount = g_LastAccount;
  }
  void TearDown() override {
    channel.Stop();
    g_Wendal = savedWendal;
    g_LastAccount = savedAccount;
  }
  bool Connect(Client& c) {
    const int before = channel.PeerCount();
    c.socket.connectToServer(QString::fromStdString(path));
    return Until([&] { return channel.PeerCount() > before; });
  }
  std::string path;
  CLocalChannel channel;
  wendal_module savedWendal;
  std::string savedAccount;
};

TEST_F(LocalChannelTest, TheAccountGoesToTheAskingPeerOnlyAndOnlyWhileLoggedIn) {
  Client asker, other;
  ASSERT_TRUE(Connect(asker));
  ASSERT_TRUE(Connect(other));
  g_LastAccount = "31234567";
  g_jyStatus = 0;   // no trading login
  asker.Send({"Query_Account", 1, ""});
  asker.Send({"Kiv_Refresh_AllHQ", 0, ""});   // a request that answers nothing, to know the first was read
  Until([] { return false; }, 300);
  EXPECT_FALSE(asker.Has("Return_Account"));
  g_jyStatus = TC_STATUS_LOGGED_IN;
  asker.Send({"Query_Account", 1, ""});
  ASSERT_TRUE(Until([&] { return asker.Has("Return_Account"); }));
  for (const link_message& m : asker.got)
    if (m.name == "Return_Account") {
      EXPECT_EQ(31234567, m.value);
    }
  Until([] { return false; }, 200);
  EXPECT_FALSE(other.Has("Return_Account")) << "the account went to a peer that did not ask";
}

TEST_F(LocalChannelTest, QuotesGoOnlyToAPeersWindowAndAnUnchangedOneOnce) {
  Client c;
  ASSERT_TRUE(Connect(c));
  CWnd stranger;
  stranger.Create("", 0, RECT{0, 0, 0, 0}, nullptr);
  security_record s{};
  std::memcpy(s.code, "600000", 6);
  s.market = 1;
  quote_record q{};
  q.last = 10.5f;
  ResetTradeQuoteRecord();
  SendQuoteToTradeWindow(stranger.GetSafeHwnd(), &s, &q);   // not a peer: nothing
  ASSERT_EQ(1, channel.PeerCount());
  CWnd* peerWnd = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = dynamic_cast<CWnd*>(w); p && CLocalChannel::PeerOf(p->GetSafeHwnd())) peerWnd = p;
  ASSERT_NE(nullptr, peerWnd);
  SendQuoteToTradeWindow(peerWnd->GetSafeHwnd(), &s, &q);
  SendQuoteToTradeWindow(peerWnd->GetSafeHwnd(), &s, &q);   // unchanged: not again
  q.last = 10.6f;
  SendQuoteToTradeWindow(peerWnd->GetSafeHwnd(), &s, &q);
  ASSERT_TRUE(Until([&] {
    c.Read();
    return c.got.size() >= 2;
  }));
  Until([] { return false; }, 200);
  c.Read();
  ASSERT_EQ(2u, c.got.size());
  std::int32_t last = 0;
  std::memcpy(&last, c.got[1].data.data(), 4);
  EXPECT_EQ(10600, last);
}

}  // namespace
