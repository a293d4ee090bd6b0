// Proxy and fast-channel handshakes.
#include "net/proxy_handshake.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "libs/brenlo/base64.h"
#include "net/proxy_settings.h"

namespace {

// Process-wide and atomic, so it can be changed while handshakes run on other threads.
std::atomic<int> g_replyTimeoutMs{15000};
// Per thread, so one caller's limit does not shorten handshakes elsewhere; 0 means no limit of its
// own.
thread_local int t_waitMs = 0;   // a caller's shorter limit (DirectConnect)

const char kProxyFailed[] = "代理失败!";
const char kProxyTimeout[] = "代理服务器超时!";
const char kProxyAuthFailed[] = "代理服务器用户验证不成功!";
const char kProxyRefused[] = "通过代理连接行情主站不成功!";
const char kProxyBase64[] = "代理Base64编码错误!";
const char kRelayTimeout[] = "绿色通道超时!";
const char kRelayRefused[] = "通过绿色通道连接主站不成功!";

using Clock = std::chrono::steady_clock;

// Never negative, which matters because poll takes a negative time-out as waiting forever.
int LeftMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? (int)left : 0;
}

// Reads up to len bytes that are there (waiting until the deadline for the
// first); the count, 0 on a time-out, -1 on a closed socket or an error.
int RecvSome(SOCKET s, void* buf, int len, Clock::time_point end) {
  for (;;) {
    // Tries the read before looking at the clock, so bytes already received are taken even when
    // the deadline has passed.
    const ssize_t n = recv(s, buf, (size_t)len, MSG_DONTWAIT);
    if (n > 0) return (int)n;
    if (n == 0) return -1;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    const int left = LeftMs(end);
    if (left <= 0) return 0;
    pollfd p{s, POLLIN, 0};
    // An interrupted wait goes round again with the time left computed afresh, so signals do not
    // extend the deadline.
    const int r = poll(&p, 1, left);
    if (r < 0 && errno != EINTR) return -1;
    if (r == 0) return 0;
  }
}

// One deadline covers all the pieces together. A time-out and a closed connection both come back
// as false.
bool ReadExact(SOCKET s, unsigned char* buf, int len, Clock::time_point end) {
  int have = 0;
  while (have < len) {
    const int n = RecvSome(s, buf + have, len - have, end);
    if (n <= 0) return false;
    have += n;
  }
  return true;
}

// Counts from the moment of the call, so each reply that asks for its own deadline gets the full
// waiting time.
Clock::time_point Deadline() { return Clock::now() + std::chrono::milliseconds(ProxyReplyTimeoutMs()); }

// Reads an HTTP answer head one byte at a time up to its blank line, so no
// byte of the tunnel is taken. 1 read, 0 time-out or closed, -1 too long.
int ReadHttpHead(SOCKET s, std::string* head) {
  const Clock::time_point end = Deadline();
  head->clear();
  // The cap stops a peer that never sends a blank line from growing the head without end.
  while (head->size() < 8192) {
    unsigned char c;
    if (RecvSome(s, &c, 1, end) <= 0) return 0;
    head->push_back((char)c);
    const size_t n = head->size();
    if (n >= 4 && head->compare(n - 4, 4, "\r\n\r\n") == 0) return 1;
    if (n >= 2 && head->compare(n - 2, 2, "\n\n") == 0) return 1;
  }
  return -1;
}

// The status code of an HTTP answer head ("HTTP/1.x NNN ..."); -1 when it is not one.
int HttpStatus(const std::string& head) {
  if (head.compare(0, 5, "HTTP/") != 0) return -1;
  const size_t sp = head.find(' ');
  // The space must come early and be followed by at least three characters. In "HTTP/1.0 200 OK"
  // it is at 8 and the digits are at 9 to 11.
  if (sp == std::string::npos || sp > 12 || head.size() < sp + 4) return -1;
  int code = 0;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (head[i] < '0' || head[i] > '9') return -1;
    code = code * 10 + (head[i] - '0');
  }
  return code;
}

// The proxy's answer opens the tunnel when its head is a 2xx status line
// and "Connection established" (in exactly this case) lies within its first
// `within` bytes: a proxy that answers "200 OK", or spells the phrase
// otherwise, has not said it opened the tunnel.
constexpr std::size_t kProxyPhraseWithin = 36;   // HTTP proxy
constexpr std::size_t kRelayPhraseWithin = 39;   // fast-channel relay
bool TunnelOpened(const std::string& head, std::size_t within) {
  const int code = HttpStatus(head);
  if (code < 200 || code > 299) return false;
  static const char kPhrase[] = "Connection established";
  const std::size_t at = head.find(kPhrase);
  // The end of the phrase counts, not its start: in "HTTP/1.0 200 Connection established" it
  // begins at 13 and ends at 35, within both limits.
  return at != std::string::npos && at + sizeof kPhrase - 1 <= within;
}

bool IsDottedIPv4(const std::string& text, in_addr* out) { return inet_pton(AF_INET, text.c_str(), out) == 1; }

bool ResolveName(const std::string& text, in_addr* out) {
  if (IsDottedIPv4(text, out)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// Returns 0 so that a handshake step can report its text and fail in one statement; status may be
// null.
int Fail(std::string* status, const char* text) {
  if (status) *status = text;
  return 0;
}

int Socks4(SOCKET s, const std::string& host, int port, std::string* status) {
  in_addr a{};
  // The SOCKS4 request has room only for an IPv4 address, so a host name is looked up on this
  // side, before anything is sent.
  if (!ResolveName(host, &a)) return Fail(status, kProxyFailed);
  // The port goes high byte first: 8080 becomes 0x1F 0x90. The closing zero is an empty user id.
  unsigned char req[9] = {0x04, 0x01, (unsigned char)(port >> 8), (unsigned char)port, 0, 0, 0, 0, 0x00};
  std::memcpy(req + 4, &a.s_addr, 4);   // already in network order
  if (SendAll(s, req, sizeof req, ProxyReplyTimeoutMs()) != 0) return Fail(status, kProxyTimeout);
  // The whole 8-byte reply: version 0, the result, a port and an address.
  unsigned char rep[8];
  if (!ReadExact(s, rep, sizeof rep, Deadline())) return Fail(status, kProxyTimeout);
  if (rep[0] != 0x00 || rep[1] != 0x5A) return Fail(status, kProxyRefused);
  return 1;
}

int Socks5(SOCKET s, const proxy_settings& ps, const std::string& host, int port, std::string* status) {
  // Offers two methods, no login (0x00) and user name with password (0x02); the proxy's second
  // reply byte picks one.
  const unsigned char greet[4] = {0x05, 0x02, 0x00, 0x02};
  if (SendAll(s, greet, sizeof greet, ProxyReplyTimeoutMs()) != 0) return Fail(status, kProxyTimeout);
  unsigned char rep[2];
  if (!ReadExact(s, rep, 2, Deadline())) return Fail(status, kProxyTimeout);
  if (rep[0] != 0x05) return Fail(status, kProxyRefused);
  if (rep[1] == 0x02) {
    const size_t ul = strnlen(ps.user, sizeof ps.user), pl = strnlen(ps.password, sizeof ps.password);
    unsigned char auth[3 + sizeof ps.user + sizeof ps.password];
    size_t n = 0;
    auth[n++] = 0x01;
    auth[n++] = (unsigned char)ul;
    std::memcpy(auth + n, ps.user, ul);
    n += ul;
    auth[n++] = (unsigned char)pl;
    std::memcpy(auth + n, ps.password, pl);
    n += pl;
    const int sent = SendAll(s, auth, (int)n, ProxyReplyTimeoutMs());
    // Wiped before the send result is looked at, so the password leaves the stack buffer on the
    // failure path too.
    std::memset(auth, 0, sizeof auth);
    if (sent != 0) return Fail(status, kProxyTimeout);
    if (!ReadExact(s, rep, 2, Deadline())) return Fail(status, kProxyTimeout);
    if (rep[0] != 0x01 || rep[1] != 0x00) return Fail(status, kProxyAuthFailed);
  } else if (rep[1] != 0x00) {
    return Fail(status, kProxyRefused);
  }
  // Connect request: a dotted address as type 1, a host name as type 3.
  unsigned char req[7 + 255];
  size_t n = 0;
  req[n++] = 0x05;
  req[n++] = 0x01;
  req[n++] = 0x00;
  in_addr a{};
  // A name that is not a dotted address is passed on for the proxy to resolve, unlike in Socks4.
  if (IsDottedIPv4(host, &a)) {
    req[n++] = 0x01;
    std::memcpy(req + n, &a.s_addr, 4);
    n += 4;
  } else {
    // The length travels in one byte, hence the limit of 255.
    if (host.empty() || host.size() > 255) return Fail(status, kProxyRefused);
    req[n++] = 0x03;
    req[n++] = (unsigned char)host.size();
    std::memcpy(req + n, host.data(), host.size());
    n += host.size();
  }
  req[n++] = (unsigned char)(port >> 8);
  req[n++] = (unsigned char)port;
  if (SendAll(s, req, (int)n, ProxyReplyTimeoutMs()) != 0) return Fail(status, kProxyTimeout);
  // The reply: version, result, reserved, the bound address by its type, a port.
  unsigned char head[5];
  const Clock::time_point end = Deadline();
  // Four fixed bytes plus the first byte of the address, which for a host name is its length and
  // tells how much follows.
  if (!ReadExact(s, head, 5, end)) return Fail(status, kProxyTimeout);
  if (head[0] != 0x05 || head[1] != 0x00) return Fail(status, kProxyRefused);
  int rest = 0;
  // What remains is the address less the byte already read, plus the 2-byte port: 5 for IPv4, 17
  // for IPv6, 12 for a 10-character name. It must be drained, or the tunnel's first bytes would be
  // the rest of this reply.
  switch (head[3]) {
    case 0x01: rest = 4 - 1 + 2; break;
    case 0x03: rest = head[4] + 2; break;
    case 0x04: rest = 16 - 1 + 2; break;
    default: return Fail(status, kProxyRefused);
  }
  unsigned char tail[257 + 2];
  if (!ReadExact(s, tail, rest, end)) return Fail(status, kProxyTimeout);
  return 1;
}

int Http(SOCKET s, const proxy_settings& ps, const std::string& host, int port, std::string* status) {
  // With the fast channel on, the target is the relay, so failures are reported with the relay's
  // texts.
  const bool relay = ps.fastChannelOn != 0;
  const char* timeoutText = relay ? kRelayTimeout : kProxyTimeout;
  const char* refusedText = relay ? kRelayRefused : kProxyRefused;
  std::string req = "CONNECT " + host + ":" + std::to_string(port) + " HTTP/1.0\r\n";
  // Each of the three branches adds its own closing blank line, so exactly one of them must run.
  if (ps.user[0]) {
    std::string cred(ps.user, strnlen(ps.user, sizeof ps.user));
    cred += ':';
    cred.append(ps.password, strnlen(ps.password, sizeof ps.password));
    const std::string b64 = Base64Encode(cred.data(), cred.size());
    std::fill(cred.begin(), cred.end(), '\0');
    // The credentials hold at least the colon, so an empty result can only mean that the encoding
    // failed.
    if (b64.empty()) return Fail(status, kProxyBase64);
    req += "Proxy-Authorization:Basic " + b64 + "\r\n\r\n";
  } else if (relay) {
    req += "User-Agent: kivproxy/1.0\r\n\r\n";
  } else {
    req += "User-Agent: Mozilla/4.0\r\nConnection: Keep-Alive\r\n\r\n";
  }
  const int sent = SendAll(s, req.data(), (int)req.size(), ProxyReplyTimeoutMs());
  // The request may carry the encoded password, so it is cleared whether or not the send worked.
  std::fill(req.begin(), req.end(), '\0');
  if (sent != 0) return Fail(status, timeoutText);
  std::string head;
  const int r = ReadHttpHead(s, &head);
  if (r == 0) return Fail(status, timeoutText);
  if (r < 0 || !TunnelOpened(head, kProxyPhraseWithin)) return Fail(status, refusedText);
  return 1;
}

}  // namespace

void SetProxyReplyTimeoutMs(int ms) { g_replyTimeoutMs = ms > 0 ? ms : 15000; }
int ProxyReplyTimeoutMs() { return t_waitMs > 0 ? t_waitMs : g_replyTimeoutMs.load(); }

int RecvExact(SOCKET s, void* buf, short len) {
  // Nothing to read counts as success.
  if (len <= 0) return 1;
  return ReadExact(s, static_cast<unsigned char*>(buf), len, Deadline()) ? 1 : 0;
}

void ProxyTarget(const proxy_settings& ps, const std::string& host, int port, std::string* targetHost, int* targetPort) {
  if (ps.fastChannelOn) {
    // An index outside 0..9 falls back to the first relay.
    const int i = ps.relayPrimary >= 0 && ps.relayPrimary < 10 ? ps.relayPrimary : 0;
    *targetHost = std::string(ps.relayIp[i], strnlen(ps.relayIp[i], sizeof ps.relayIp[i]));
    *targetPort = ps.relayPort[i];
  } else {
    *targetHost = host;
    *targetPort = port;
  }
}

int RunProxyHandshake(SOCKET s, const proxy_settings& ps, const std::string& host, int port, std::string* status) {
  if (s == INVALID_SOCKET) return Fail(status, kProxyRefused);
  std::string th;
  int tp = 0;
  // Behind a proxy the tunnel leads to the relay when the fast channel is on, and to the host
  // itself otherwise.
  ProxyTarget(ps, host, port, &th, &tp);
  if (tp <= 0 || tp > 65535) return Fail(status, ps.fastChannelOn ? kRelayRefused : kProxyRefused);
  switch (ps.sockType) {
    case 0: return Socks4(s, th, tp, status);
    case 1: return Socks5(s, ps, th, tp, status);
    default: return Http(s, ps, th, tp, status);
  }
}

int RunFastChannelHandshake(SOCKET s, const std::string& host, int port, std::string* status) {
  if (s == INVALID_SOCKET) return Fail(status, kRelayRefused);
  // Names the real host: this runs over a socket that already reaches the relay, directly or
  // through the proxy's tunnel.
  std::string req = "CONNECT " + host + ":" + std::to_string(port) + " HTTP/1.0\r\nUser-Agent: DudeZ/0.1\r\n\r\n";
  // The relay expects the request with its terminating zero byte.
  if (SendAll(s, req.c_str(), (int)req.size() + 1, ProxyReplyTimeoutMs()) != 0) return Fail(status, kRelayTimeout);
  std::string head;
  const int r = ReadHttpHead(s, &head);
  if (r == 0) return Fail(status, kRelayTimeout);
  if (r < 0 || !TunnelOpened(head, kRelayPhraseWithin)) return Fail(status, kRelayRefused);
  return 1;
}

// Connects to the first hop, which is the proxy if there is one, else the relay, else the host,
// and then runs the handshakes over that one socket. With both in use the proxy opens the way to
// the relay first, and the relay then opens it to the host.
SOCKET DirectConnect(const proxy_settings& ps, const char* host, int port, int timeoutMs, std::string* status) {
  if (!host) return INVALID_SOCKET;
  std::string first;
  int firstPort = 0;
  if (ps.hasProxy) {
    first.assign(ps.ip, strnlen(ps.ip, sizeof ps.ip));
    firstPort = ps.port;
  } else {
    ProxyTarget(ps, host, port, &first, &firstPort);
  }
  const SOCKET s = ConnectSocket(first.c_str(), firstPort, timeoutMs);
  if (s == INVALID_SOCKET) {
    if (status) *status = ConnectFailureText(ps);
    return INVALID_SOCKET;
  }
  const int saved = ProxyReplyTimeoutMs();
  // The caller's limit can only shorten the wait: with 15000 set, 5000 gives 5000 and 20000 stays
  // 15000. It applies to each reply, not to the whole handshake.
  t_waitMs = timeoutMs > 0 && timeoutMs < saved ? timeoutMs : saved;
  std::string st;
  int ok = 1;
  if (ps.hasProxy) ok = RunProxyHandshake(s, ps, host, port, &st);
  if (ok && ps.fastChannelOn) ok = RunFastChannelHandshake(s, host, port, &st);
  // Reset before the result is tested, so a failed handshake does not leave its limit behind on
  // this thread.
  t_waitMs = 0;
  if (!ok) {
    // On failure the socket is closed here; on success it passes to the caller, who must close it.
    CloseSocket(s);
    if (status) *status = st;
    return INVALID_SOCKET;
  }
  return s;
}
