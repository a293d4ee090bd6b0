// The proxy and fast-channel handshakes against a scripted peer: the bytes
// each one sends, the replies it accepts, the texts of its failures, and that
// no byte after the proxy's reply is taken from the tunnel.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/proxy_handshake.h"
#include "net/proxy_settings.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A literal reaches this through const char*, so the copy stops at the first zero byte; a request
// that ends in one needs it added with Cat.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The first argument is taken by value and grown, so the caller's vector stays as it was and calls
// can be nested, as in the SOCKS5 requests with a host name.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One exchange: the peer reads exactly expect.size() bytes, then sends reply.
struct Step {
  // Only the size matters to the peer, which waits for that many bytes; the contents are compared
  // later by the test, so a wrong request is still answered.
  Bytes expect;
  // Empty means that nothing is sent and the peer goes straight on to the next step.
  Bytes reply;
};

// A loopback peer that plays the steps on its one connection and records
// what it read. After the last step it sends the tunnel byte 'Q' and keeps
// the link open until it is destroyed.
class CScriptedPeer {
public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back.
  // The socket listens before the thread starts, so a client may connect as soon as the
  // constructor returns: the backlog holds the connection until Run accepts it.
  explicit CScriptedPeer(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 1);
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  // The shutdowns wake a Run that is blocked in poll or recv, so the join does not have to wait
  // out its time limits. The descriptors are closed only after the join; closed earlier, their
  // numbers could be given to another socket while the thread still uses them.
  ~CScriptedPeer() {
    shutdown(m_listen, SHUT_RDWR);
    if (m_conn >= 0) shutdown(m_conn, SHUT_RDWR);
    m_thread.join();
    if (m_conn >= 0) close(m_conn);
    close(m_listen);
  }
  int Port() const { return m_port; }
  // One entry for each step read in full. Run adds the entry before it sends that step's reply, so
  // a client that has the reply can count on finding the entry here.
  std::vector<Bytes> got;

private:
  // Plays the steps in order and gives up without a word when no client comes within 5 seconds,
  // when the next bytes take longer than 3 seconds, or when the client closes. A step that was cut
  // short leaves no entry in got.
  void Run() {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    m_conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_conn < 0) return;
    for (const Step& s : m_steps) {
      Bytes in(s.expect.size());
      size_t have = 0;
      while (have < in.size()) {
        pollfd q{m_conn, POLLIN, 0};
        if (poll(&q, 1, 3000) <= 0) return;
        // TCP may deliver a request in pieces, so the loop collects them. The length limit keeps
        // bytes beyond this step in the socket, where the next step reads them.
        const ssize_t n = recv(m_conn, in.data() + have, in.size() - have, 0);
        if (n <= 0) return;
        have += (size_t)n;
      }
      got.push_back(in);
      // MSG_NOSIGNAL matters when the client has already closed: a plain send could raise SIGPIPE
      // and end the whole test program.
      if (!s.reply.empty()) send(m_conn, s.reply.data(), s.reply.size(), MSG_NOSIGNAL);
    }
    // The tunnel byte follows the last reply without a pause, so both may arrive together; a
    // handshake that reads more than its reply swallows the 'Q' and the test's RecvExact no longer
    // finds it.
    send(m_conn, "Q", 1, MSG_NOSIGNAL);
    char c;
    recv(m_conn, &c, 1, 0);   // until the client closes or the peer goes
  }

  std::vector<Step> m_steps;
  int m_listen = -1;
  int m_conn = -1;
  int m_port = 0;
  std::thread m_thread;
};

// Type 0 is SOCKS4, 1 is SOCKS5 and 2 is HTTP CONNECT, as the requests in Cases show. The fast
// channel stays off through the zeroed record, and the proxy port stays 0 because the tests
// connect the socket themselves.
proxy_settings Settings(int type, const char* user = "", const char* pass = "") {
  proxy_settings s{};
  s.hasProxy = 1;
  s.sockType = (std::int8_t)type;
  std::strcpy(s.ip, "127.0.0.1");
  std::strcpy(s.user, user);
  std::strcpy(s.password, pass);
  s.relayCount = 1;
  return s;
}

// Version 5 with two methods on offer, 0 (no authentication) and 2 (user and password). The same
// greeting is expected with and without a user name; the proxy's choice decides what follows.
const Bytes kSocks5Greeting{0x05, 0x02, 0x00, 0x02};
const Bytes kSocks5Ok{0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x1F, 0x90};
// 0x5A grants the request; the refused case answers 0x5B in the same 8-byte form.
const Bytes kSocks4Ok{0x00, 0x5A, 0, 0, 0, 0, 0, 0};

struct Case {
  const char* name;
  proxy_settings ps;
  // The quote host to reach; with the fast channel on, the proxy is asked for the relay's address
  // instead.
  std::string host;
  int port;
  std::vector<Step> steps;
  int ok;
  const char* status;   // on failure
};

class HandshakeTable : public ::testing::TestWithParam<int> {};

// Ports go out high byte first: 7709 is 0x1E 0x1D and 443 is 0x01 0xBB. A SOCKS5 name is preceded
// by its length, 10 for "hq.example". The reply naming "host" has 11 bytes instead of 10, so its
// length must be worked out from the reply itself. For the 36-byte limit, "HTTP/1.1 200" and two
// spaces make 14 bytes and the phrase 22, which just fits; after "X: " it would end at byte 42.
std::vector<Case> Cases() {
  // Succeeds after the SOCKS5 steps alone: the relay's own CONNECT exchange is not part of
  // RunProxyHandshake.
  proxy_settings relayByName = Settings(1);
  relayByName.fastChannelOn = 1;
  std::strcpy(relayByName.relayIp[0], "relay.example");
  relayByName.relayPort[0] = 443;
  // A refusal on the way to the relay is reported with the fast channel's text, not the proxy's.
  proxy_settings httpRelay = Settings(2);
  httpRelay.fastChannelOn = 1;
  std::strcpy(httpRelay.relayIp[0], "10.0.0.9");
  httpRelay.relayPort[0] = 8443;
  return {
      {"socks4", Settings(0), "10.1.2.3", 7709,
       {{{0x04, 0x01, 0x1E, 0x1D, 10, 1, 2, 3, 0x00}, kSocks4Ok}}, 1, ""},
      {"socks4 refused", Settings(0), "10.1.2.3", 7709,
       {{{0x04, 0x01, 0x1E, 0x1D, 10, 1, 2, 3, 0x00}, {0x00, 0x5B, 0, 0, 0, 0, 0, 0}}}, 0, "通过代理连接行情主站不成功!"},
      {"socks5 without authentication", Settings(1), "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x00}}, {{0x05, 0x01, 0x00, 0x01, 10, 1, 2, 3, 0x1E, 0x1D}, kSocks5Ok}}, 1, ""},
      {"socks5 proxy skips the password", Settings(1, "u", "p"), "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x00}}, {{0x05, 0x01, 0x00, 0x01, 10, 1, 2, 3, 0x1E, 0x1D}, kSocks5Ok}}, 1, ""},
      {"socks5 user and password", Settings(1, "ab", "xyz"), "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x02}},
        {{0x01, 2, 'a', 'b', 3, 'x', 'y', 'z'}, {0x01, 0x00}},
        {{0x05, 0x01, 0x00, 0x01, 10, 1, 2, 3, 0x1E, 0x1D}, kSocks5Ok}},
       1, ""},
      {"socks5 password refused", Settings(1, "ab", "xyz"), "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x02}}, {{0x01, 2, 'a', 'b', 3, 'x', 'y', 'z'}, {0x01, 0x01}}}, 0,
       "代理服务器用户验证不成功!"},
      {"socks5 no acceptable method", Settings(1), "10.1.2.3", 7709, {{kSocks5Greeting, {0x05, 0xFF}}}, 0,
       "通过代理连接行情主站不成功!"},
      {"socks5 host by name", Settings(1), "hq.example", 7709,
       {{kSocks5Greeting, {0x05, 0x00}},
        {Cat({0x05, 0x01, 0x00, 0x03, 10}, Cat(B("hq.example"), {0x1E, 0x1D})),
         {0x05, 0x00, 0x00, 0x03, 4, 'h', 'o', 's', 't', 0x00, 0x50}}},
       1, ""},
      {"socks5 relay by name", relayByName, "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x00}},
        {Cat({0x05, 0x01, 0x00, 0x03, 13}, Cat(B("relay.example"), {0x01, 0xBB})), kSocks5Ok}},
       1, ""},
      {"socks5 connect refused", Settings(1), "10.1.2.3", 7709,
       {{kSocks5Greeting, {0x05, 0x00}},
        {{0x05, 0x01, 0x00, 0x01, 10, 1, 2, 3, 0x1E, 0x1D}, {0x05, 0x05, 0x00, 0x01, 0, 0, 0, 0, 0, 0}}},
       0, "通过代理连接行情主站不成功!"},
      // The tunnel is open only when the answer says "Connection established",
      // in this case of letters, within its first 36 bytes.
      {"http 200 without the phrase", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.1 200 OK\r\nVia: x\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http phrase in another case", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.1 200 connection Established\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http phrase past the 36th byte", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.1 200 OK\r\nX: Connection established\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http phrase ending at the 36th byte", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.1 200  Connection established\r\n\r\n")}},
       1, ""},
      {"http phrase with a refusing status", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.1 403 Connection established\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http not an http answer", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("Connection established\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http established", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.0 200 Connection established\r\nProxy-agent: p/1\r\n\r\n")}},
       1, ""},
      {"http basic authorisation", Settings(2, "user", "pw"), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nProxy-Authorization:Basic dXNlcjpwdw==\r\n\r\n"),
         B("HTTP/1.0 200 Connection established\r\n\r\n")}},
       1, ""},
      {"http needs a password", Settings(2), "10.1.2.3", 7709,
       {{B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n"),
         B("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n")}},
       0, "通过代理连接行情主站不成功!"},
      {"http toward the relay", httpRelay, "10.1.2.3", 7709,
       {{B("CONNECT 10.0.0.9:8443 HTTP/1.0\r\nUser-Agent: kivproxy/1.0\r\n\r\n"), B("HTTP/1.0 403 Forbidden\r\n\r\n")}},
       0, "通过绿色通道连接主站不成功!"},
  };
}

// Runs one table entry on a socket already connected to the peer, then checks the result, the text
// or tunnel byte, and the bytes the peer read.
TEST_P(HandshakeTable, BytesAndResult) {
  Case c = Cases()[(size_t)GetParam()];
  SCOPED_TRACE(c.name);
  CScriptedPeer peer(c.steps);
  const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
  ASSERT_NE(INVALID_SOCKET, s);
  std::string status;
  EXPECT_EQ(c.ok, RunProxyHandshake(s, c.ps, c.host, c.port, &status));
  if (c.ok) {
    // The next byte is the tunnel's, not a left-over of the reply.
    char q = 0;
    EXPECT_EQ(1, RecvExact(s, &q, 1));
    EXPECT_EQ('Q', q);
  } else {
    EXPECT_EQ(c.status, status);
  }
  CloseSocket(s);
  // The peer saw exactly the bytes of each step that was reached.
  for (size_t i = 0; i < peer.got.size(); ++i) EXPECT_EQ(c.steps[i].expect, peer.got[i]) << "step " << i;
  if (c.ok) {
    EXPECT_EQ(c.steps.size(), peer.got.size());
  }
}

// The upper bound is excluded and counted from the table, so a new case runs without a change
// here. Test names carry only the index, which shifts when a case is inserted; the trace gives the
// case's name.
INSTANTIATE_TEST_SUITE_P(Proxy, HandshakeTable, ::testing::Range(0, (int)Cases().size()));

TEST(FastChannel, RequestCarriesTheZeroByteAndNeedsTheExactText) {
  // The peer answers only after the full length has arrived, so a request without the closing zero
  // byte would get no reply at all.
  const Bytes req = Cat(B("CONNECT 10.1.2.3:7709 HTTP/1.0\r\nUser-Agent: DudeZ/0.1\r\n\r\n"), {0x00});
  {
    CScriptedPeer peer({{req, B("HTTP/1.0 200 Connection established\r\n\r\n")}});
    const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
    std::string status;
    EXPECT_EQ(1, RunFastChannelHandshake(s, "10.1.2.3", 7709, &status));
    char q = 0;
    EXPECT_EQ(1, RecvExact(s, &q, 1));
    EXPECT_EQ('Q', q);
    CloseSocket(s);
    ASSERT_EQ(1u, peer.got.size());
    EXPECT_EQ(req, peer.got[0]);
  }
  // The phrase in another case of letters, no phrase, and the phrase in a later header line: a
  // status of 200 alone does not open the channel.
  for (const char* answer : {"HTTP/1.0 200 connection established\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\n",
                             "HTTP/1.0 200 OK\r\nVia: a Connection established\r\n\r\n"}) {
    CScriptedPeer peer({{req, B(answer)}});
    const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
    std::string status;
    EXPECT_EQ(0, RunFastChannelHandshake(s, "10.1.2.3", 7709, &status));
    EXPECT_EQ("通过绿色通道连接主站不成功!", status);
    CloseSocket(s);
  }
}

TEST(ProxyTimeout, SilentProxyAndRelayEndWithinTheLimit) {
  // This limit outlives the test, so the last line puts 15000 back for the tests that follow.
  SetProxyReplyTimeoutMs(300);
  struct T {
    int type;
    int fast;
    const char* status;
  };
  // The text depends on the target as well as on the proxy: the same silent HTTP proxy is reported
  // as a fast-channel timeout once the relay is switched on.
  for (const T& t : {T{0, 0, "代理服务器超时!"}, T{1, 0, "代理服务器超时!"}, T{2, 0, "代理服务器超时!"},
                     T{2, 1, "绿色通道超时!"}}) {
    // 1000 bytes is more than any of these requests, so the step never completes and no 'Q' is
    // sent. The peer waits 3 seconds for more, longer than the 300 ms limit, so the client gives
    // up first and sees a timeout instead of a closed link.
    CScriptedPeer peer({{Bytes(1000), {}}});   // reads, never answers
    const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
    proxy_settings ps = Settings(t.type);
    ps.fastChannelOn = t.fast;
    std::strcpy(ps.relayIp[0], "10.0.0.9");
    ps.relayPort[0] = 443;
    std::string status;
    EXPECT_EQ(0, RunProxyHandshake(s, ps, "10.1.2.3", 7709, &status));
    EXPECT_EQ(t.status, status);
    CloseSocket(s);
  }
  // The same silence met by the fast-channel handshake when no proxy stands in front of it.
  CScriptedPeer peer({{Bytes(1000), {}}});
  const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
  std::string status;
  EXPECT_EQ(0, RunFastChannelHandshake(s, "10.1.2.3", 7709, &status));
  EXPECT_EQ("绿色通道超时!", status);
  CloseSocket(s);
  SetProxyReplyTimeoutMs(15000);
}

// The SOCKS4 request here carries a four-byte address, so a name has to be resolved before
// anything can be sent, while SOCKS5 passes the name on. The .invalid domain is reserved and does
// not resolve, and the failure has a text of its own.
TEST(ProxyTarget, Socks4NameThatDoesNotResolve) {
  CScriptedPeer peer({});
  const SOCKET s = ConnectSocket("127.0.0.1", peer.Port(), 3000);
  std::string status;
  EXPECT_EQ(0, RunProxyHandshake(s, Settings(0), "no-such-host.invalid", 7709, &status));
  EXPECT_EQ("代理失败!", status);
  CloseSocket(s);
}

}  // namespace
