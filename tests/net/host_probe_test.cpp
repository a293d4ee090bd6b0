// Host probes and the speed test: the rating table, probes against the
// simulator (directly and through the fast-channel relay), answers of the
// wrong length, and a speed test over fake hosts of which some are dead or
// silent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
      {7, 0, 300, 0, 0},        // no capacity: no division, rating 0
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

}  // namespace
