// The terminal's end of the local channel: "Query_Account" is answered to
// the peer that asked and to nobody else, and only while the trading login
// holds; the quote hand-over goes only to a peer's window and sends an
// unchanged quote once; the channel serves a few peers only, turns away the
// rest at once and closes connections that say nothing.
#include "shell/local_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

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

// Beyond kMaxLinkPeers a connection is closed at once and the served peers
// go on; a connection that never sends a request is closed after the silent
// limit; with the channel full, a peer quiet past the idle limit makes room.
TEST_F(LocalChannelTest, OnlyAFewPeersAreServedAndSilentOnesAreClosed) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kMaxLinkPeers; ++i) {
    clients.push_back(std::make_unique<Client>());
    ASSERT_TRUE(Connect(*clients.back())) << i;
    clients.back()->Send({"Kiv_Refresh_AllHQ", 0, ""});   // a request: the peer has spoken
  }
  std::vector<std::unique_ptr<Client>> extra;
  for (int i = 0; i < 20; ++i) {
    extra.push_back(std::make_unique<Client>());
    extra.back()->socket.connectToServer(QString::fromStdString(path));
  }
  ASSERT_TRUE(Until([&] { return channel.refusedFull == 20; })) << channel.refusedFull;
  EXPECT_EQ(kMaxLinkPeers, channel.PeerCount());
  ASSERT_TRUE(Until([&] {
    for (auto& e : extra)
      if (e->socket.state() != QLocalSocket::UnconnectedState) return false;
    return true;
  })) << "a refused connection stayed open";
  for (auto& c : clients) EXPECT_EQ(QLocalSocket::ConnectedState, c->socket.state());

  // Full, and every peer quiet past the idle limit: the quietest gives way.
  channel.idleLimit = std::chrono::milliseconds(0);
  clients[3]->Send({"Kiv_Refresh_AllHQ", 0, ""});
  Until([] { return false; }, 100);   // the request of peer 3 is read
  const int refused = channel.refusedFull;
  Client newcomer;
  newcomer.socket.connectToServer(QString::fromStdString(path));
  ASSERT_TRUE(Until([&] { return channel.droppedIdle == 1; })) << "the full channel did not make room";
  EXPECT_EQ(kMaxLinkPeers, channel.PeerCount());
  EXPECT_EQ(refused, channel.refusedFull);
  EXPECT_EQ(QLocalSocket::ConnectedState, newcomer.socket.state());
  newcomer.Send({"Kiv_Refresh_AllHQ", 0, ""});
  ASSERT_TRUE(Until([&] { return clients[0]->socket.state() == QLocalSocket::UnconnectedState; }))
      << "the peer quiet the longest was not the one closed";
  EXPECT_EQ(QLocalSocket::ConnectedState, clients[3]->socket.state());

  // A connection that says nothing is closed after the silent limit; one
  // that spoke stays.
  clients.clear();
  ASSERT_TRUE(Until([&] { return channel.PeerCount() == 1; }));
  channel.silentLimit = std::chrono::milliseconds(200);
  Client silent, speaker;
  ASSERT_TRUE(Connect(silent));
  ASSERT_TRUE(Connect(speaker));
  speaker.Send({"Kiv_Refresh_AllHQ", 0, ""});
  ASSERT_TRUE(Until([&] { return silent.socket.state() == QLocalSocket::UnconnectedState; }))
      << "the silent connection stayed";
  EXPECT_EQ(QLocalSocket::ConnectedState, speaker.socket.state());
  EXPECT_EQ(2, channel.PeerCount());   // the newcomer and the speaker
  EXPECT_EQ(2, channel.droppedIdle);
}

}  // namespace
