// Host probes and the speed test: the rating table, probes against the
// simulator (directly and through the fast-channel relay), answers of the
// wrong length, and a speed test over fake hosts of which some are dead or
// silent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/host_list.h"
#include "net/host_probe.h"
#include "net/proxy_settings.h"
#include "net/wire/hq_frame.h"
#include "tests/net/net_fixture.h"
#include "tools/fast-relay/fast_relay.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

struct RateCase {
  int load, capacity, delay, weight, rating;
};

TEST(ProbeRating, Table) {
  const RateCase cases[] = {
      {95, 100, 100, 0, 355},   // above 90%: delay * 0.7 + load% * 3
      {50, 100, 200, 0, 230},   // 80% and below: delay * 0.9 + load%
      {85, 100, 100, 0, 250},   // 81-90%: delay * 0.8 + load% * 2
      {90, 100, 100, 0, 260},   // 90% is still the middle band
      {80, 100, 100, 0, 170},
      {50, 100, 200, 50, 115},  // the weight takes its share off
      {50, 100, 200, 100, 0},
      {7, 0, 300, 0, kProbeUnrated},    // no capacity: no division, and no rating
      {0, 0, 1, 100, kProbeUnrated},    // never "best" for want of a capacity
      {7, -4, 300, 0, kProbeUnrated},
      {1, 3, 10, 0, 42},        // integer load%: 33
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(c.rating, RateProbe(c.load, c.capacity, c.delay, c.weight))
        << c.load << "/" << c.capacity << " " << c.delay << "ms w" << c.weight;
  }
  // Equal delay and load: the higher weight rates smaller.
  EXPECT_LT(RateProbe(40, 100, 120, 30), RateProbe(40, 100, 120, 10));
  EXPECT_GT(RateProbe(95, 100, 100, 0), RateProbe(50, 100, 200, 0));
}

std::unique_ptr<CQuoteSim> StartSim(int load, int capacity, int delayMs = 0) {
  SimOptions o;
  o.probeLoad = load;
  o.probeCapacity = capacity;
  o.probeDelayMs = delayMs;
  auto sim = std::make_unique<CQuoteSim>(o);
  if (!sim->Start()) return nullptr;
  return sim;
}

class ProbeTest : public ::testing::Test {
protected:
  void SetUp() override { g_ProxySettings = proxy_settings{}; }
  void TearDown() override { g_ProxySettings = proxy_settings{}; }
};

TEST_F(ProbeTest, QuoteAndExtendedMarketProbes) {
  auto sim = StartSim(42, 500);
  ASSERT_TRUE(sim);
  host_probe_result r;
  EXPECT_EQ(1, ProbeHost("127.0.0.1", sim->Port(), &r, 3, 0));
  EXPECT_EQ(42, r.load);
  EXPECT_EQ(500, r.capacity);
  EXPECT_GE(r.delay, 0);
  EXPECT_LT(r.delay, 5000);
  EXPECT_EQ("处理成功!", GetProbeText());
  host_probe_result d;
  EXPECT_EQ(1, ProbeHost("127.0.0.1", sim->Port(), &d, 4, 1));
  EXPECT_EQ(42, d.load);
  EXPECT_EQ(0, ProbeHost("127.0.0.1", sim->Port(), &d, kProbeSlots, 0));   // no such position
}

TEST_F(ProbeTest, ThroughTheFastChannelRelay) {
  auto sim = StartSim(10, 100);
  ASSERT_TRUE(sim);
  CFastRelay relay;
  ASSERT_TRUE(relay.Start());
  g_ProxySettings.fastChannelOn = 1;
  g_ProxySettings.relayCount = 1;
  std::strcpy(g_ProxySettings.relayIp[0], "127.0.0.1");
  g_ProxySettings.relayPort[0] = relay.Port();
  host_probe_result r;
  EXPECT_EQ(1, ProbeHost("127.0.0.1", sim->Port(), &r, 0, 0));
  EXPECT_EQ(10, r.load);
  EXPECT_EQ(1u, relay.Requests().size());
  relay.Stop();
}

// A peer that answers one connection with one frame of a body of len bytes.
class CWrongLengthPeer {
public:
  explicit CWrongLengthPeer(int len) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 1);
    socklen_t alen = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &alen);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this, len] {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      unsigned char req[12];
      size_t have = 0;
      while (have < sizeof req) {
        const ssize_t n = recv(c, req + have, sizeof req - have, 0);
        if (n <= 0) break;
        have += (size_t)n;
      }
      std::vector<unsigned char> f(HQ_ANSWER_HEADER_SIZE + (size_t)len, 0);
      const std::uint32_t magic = HQ_ANSWER_MAGIC;
      std::memcpy(f.data(), &magic, 4);
      f[12] = (unsigned char)len;
      f[14] = (unsigned char)len;
      send(c, f.data(), f.size(), MSG_NOSIGNAL);
      close(c);
    });
  }
  ~CWrongLengthPeer() {
    m_thread.join();
    close(m_listen);
  }
  int Port() const { return m_port; }

private:
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

TEST_F(ProbeTest, AnswerOfAnotherLengthFails) {
  CWrongLengthPeer peer(100);
  host_probe_result r;
  EXPECT_EQ(0, ProbeHost("127.0.0.1", peer.Port(), &r, 1, 0));
  EXPECT_EQ("接收数据失败!", GetProbeText());
  EXPECT_EQ(-1, r.load);
}

TEST_F(ProbeTest, SpeedTestChoosesTheBestAnsweringHost) {
  auto busy = StartSim(95, 100, 50);    // 95% load
  auto good = StartSim(20, 100, 0);
  auto other = StartSim(60, 100, 0);
  ASSERT_TRUE(busy && good && other);
  CSilentPeer silent;   // accepts and never answers
  host_list list;
  const int ports[] = {busy->Port(), 1, silent.Port(), good->Port(), other->Port()};
  list.count = 5;
  for (int i = 0; i < list.count; ++i) {
    std::snprintf(list.name[i], sizeof list.name[i], "host %d", i);
    std::strcpy(list.address[i], "127.0.0.1");
    list.port[i] = (std::uint16_t)ports[i];
  }
  std::thread taker([&] { silent.Take(3000); });
  EXPECT_EQ(3, SpeedTestList(list, 0));
  taker.join();
  EXPECT_EQ(20, g_ProbeResults[3].load);
  EXPECT_EQ(-1, g_ProbeResults[1].load);   // nothing listens there
  EXPECT_EQ(-1, g_ProbeResults[2].load);   // silent: cancelled

  // The weight can turn the choice.
  list.weight[4] = 90;
  EXPECT_EQ(4, SpeedTestList(list, 0));
}

// A host that reports no capacity cannot be rated: an answering host with
// a capacity is chosen before it, even a slow and busy one; alone it is
// still the one that answered.
TEST_F(ProbeTest, AHostWithoutACapacityIsNotRatedBest) {
  auto none = StartSim(0, 0, 0);
  auto busy = StartSim(95, 100, 0);
  ASSERT_TRUE(none && busy);
  host_list list;
  list.count = 3;   // the speed test waits for two answers
  const int ports[] = {none->Port(), busy->Port(), 1};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(list.address[i], "127.0.0.1");
    list.port[i] = (std::uint16_t)ports[i];
  }
  EXPECT_EQ(1, SpeedTestList(list, 0));
  EXPECT_EQ(0, g_ProbeResults[0].capacity);
  list.count = 1;
  EXPECT_EQ(0, SpeedTestList(list, 0));
}

// A refused connect fails at once; it must not end the wait for the host
// that answers a little later.
TEST_F(ProbeTest, AFailedProbeDoesNotEndTheWait) {
  auto slow = StartSim(30, 100, 200);
  ASSERT_TRUE(slow);
  host_list list;
  list.count = 2;
  std::strcpy(list.address[0], "127.0.0.1");
  list.port[0] = 1;
  std::strcpy(list.address[1], "127.0.0.1");
  list.port[1] = (std::uint16_t)slow->Port();
  EXPECT_EQ(1, SpeedTestList(list, 0));
}

TEST_F(ProbeTest, SpeedTestWithoutAnAnsweringHost) {
  host_list list;
  list.count = 2;
  for (int i = 0; i < 2; ++i) {
    std::strcpy(list.address[i], "127.0.0.1");
    list.port[i] = 1;
  }
  EXPECT_EQ(-1, SpeedTestList(list, 0));
  host_list empty;
  EXPECT_EQ(-1, SpeedTestList(empty, 0));
}

// A trading centre: reads the 14-byte probe and answers one frame whose body
// is len bytes, load 5 and capacity 50 in front.
class CTradePeer {
public:
  explicit CTradePeer(int len) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 1);
    socklen_t alen = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &alen);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this, len] {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      size_t have = 0;
      while (have < sizeof request) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = recv(c, request + have, sizeof request - have, 0);
        if (n <= 0) break;
        have += (size_t)n;
      }
      received = (int)have;
      std::vector<unsigned char> f(HQ_ANSWER_HEADER_SIZE + (size_t)len, 0);
      const std::uint32_t magic = HQ_ANSWER_MAGIC;
      std::memcpy(f.data(), &magic, 4);
      f[12] = (unsigned char)(len & 0xFF);
      f[13] = (unsigned char)(len >> 8);
      f[14] = (unsigned char)(len & 0xFF);
      f[15] = (unsigned char)(len >> 8);
      const std::int32_t v[2] = {5, 50};
      std::memcpy(f.data() + HQ_ANSWER_HEADER_SIZE, v, sizeof v);
      send(c, f.data(), f.size(), MSG_NOSIGNAL);
      close(c);
    });
  }
  ~CTradePeer() {
    m_thread.join();
    close(m_listen);
  }
  int Port() const { return m_port; }
  unsigned char request[14] = {};
  int received = 0;

private:
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

// The trading-centre probe: kind 0x0E, code 3000 and two zero bytes; only a
// 12-byte answer counts.
TEST_F(ProbeTest, TradingCentreProbe) {
  {
    CTradePeer peer(12);
    host_probe_result r;
    EXPECT_EQ(1, ProbeTradeHost("127.0.0.1", peer.Port(), &r, 7));
    EXPECT_EQ(5, r.load);
    EXPECT_EQ(50, r.capacity);
    EXPECT_GE(r.delay, 0);
    EXPECT_EQ("处理成功!", GetProbeText());
    ASSERT_EQ(14, peer.received);
    const unsigned char want[14] = {0x0E, 0, 0, 0, 0, 0, 2, 0, 2, 0, 3000 & 0xFF, 3000 >> 8, 0, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(want[i], peer.request[i]) << "byte " << i;
  }
  {
    CTradePeer peer(427);   // a quote host's answer length
    host_probe_result r;
    EXPECT_EQ(0, ProbeTradeHost("127.0.0.1", peer.Port(), &r, 7));
    EXPECT_EQ("接收数据失败!", GetProbeText());
    EXPECT_EQ(-1, r.load);
  }
  // A centre that never answers: cancelling the probe of its position ends it.
  CSilentPeer silent;
  std::thread taker([&] { silent.Take(1500); });
  std::thread cancel([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseProbeSocket(8);
  });
  host_probe_result r;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, ProbeTradeHost("127.0.0.1", silent.Port(), &r, 8));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  cancel.join();
  taker.join();
  EXPECT_EQ(0, ProbeTradeHost("127.0.0.1", 1, &r, 150));   // no such position
}

// The premium (1) and VIP (3) kinds probe their own lists.
TEST_F(ProbeTest, PremiumAndVipListKinds) {
  auto sim = StartSim(10, 100);
  ASSERT_TRUE(sim);
  const host_list savedL2 = g_L2HostList, savedVip = g_VipHostList, savedHq = g_HqHostList;
  auto fill = [&](host_list& l, int answering) {
    l = host_list{};
    l.count = 2;
    for (int i = 0; i < 2; ++i) {
      std::strcpy(l.address[i], "127.0.0.1");
      l.port[i] = (std::uint16_t)(i == answering ? sim->Port() : 1);
    }
  };
  fill(g_HqHostList, -1);
  fill(g_L2HostList, 1);
  fill(g_VipHostList, 0);
  EXPECT_EQ(1, SpeedTestHosts(1));
  EXPECT_EQ(0, SpeedTestHosts(3));
  EXPECT_EQ(-1, SpeedTestHosts(0));
  EXPECT_EQ(-1, SpeedTestHosts(9));   // other kinds are the quote list
  g_L2HostList = savedL2;
  g_VipHostList = savedVip;
  g_HqHostList = savedHq;
}

}  // namespace
