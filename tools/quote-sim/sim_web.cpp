// The simulator's web service (see sim_web.h).
#include "tools/quote-sim/sim_web.h"

#include "common/text_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kMostRequestBytes = 16384;
constexpr std::size_t kMostTargetBytes = 2048;
constexpr std::size_t kMostQueryValueBytes = 64;

// The value of a query key, cut short, with only plain characters kept.
std::string QueryValue(const std::string& query, const std::string& key) {
  // Walks the pairs between '&' signs and returns the first match. A trailing '&' leaves at equal
  // to the size, which substr still accepts and which gives an empty pair.
  std::size_t at = 0;
  while (at <= query.size()) {
    const std::size_t end = query.find('&', at);
    const std::string pair = query.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The '=' is part of the comparison, so the key "code" does not match "codes=1".
    if (pair.compare(0, key.size() + 1, key + "=") == 0) {
      // Nothing is percent-decoded; other characters are just dropped, so "a%20b" becomes "a20b".
      std::string v;
      for (char c : pair.substr(key.size() + 1))
        if (((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-') &&
            v.size() < kMostQueryValueBytes)
          v += c;
      return v;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string();
}

// One page of the service. The text goes into the HTML as it stands, so it must not hold bare
// markup characters.
struct sim_page {
  const char* path;
  const char* title;   // UTF-8
  const char* key;     // the query key shown in the title, or null
  const char* text;
};
// Paths are compared whole, so "/ggqh" without its last slash is not found.
const sim_page kPages[] = {
    {"/", "模拟站点", nullptr, "模拟行情主站的网页服务。"},
    {"/view.aspx", "研究报告", "gpdm", "该证券的研究报告列表(模拟)。"},
    {"/web/list.aspx", "公司新闻", "code", "该证券的公司新闻列表(模拟)。"},
    {"/usercenter/login.aspx", "用户中心", nullptr, "用户中心登录页(模拟)。"},
    {"/ggqh/", "期权", nullptr, "期权网页(模拟)。"},
    {"/calendar/", "交易日历", "year", "港股交易日历(模拟)。"},
    {"/video/", "财经视频", nullptr, "财经视频节目单(模拟)。"},
};

}  // namespace

// Looks the path up without its query and fills title and html, either of which may be null. Both
// stay untouched when the path is unknown.
bool SimWebPage(const std::string& target, std::string* title, std::string* html) {
  const std::size_t q = target.find('?');
  const std::string path = target.substr(0, q), query = q == std::string::npos ? std::string() : target.substr(q + 1);
  for (const sim_page& p : kPages) {
    if (path != p.path) continue;
    std::string t = p.title;
    if (p.key) {
      const std::string v = QueryValue(query, p.key);
      if (!v.empty()) t += " " + v;
    }
    if (title) *title = t;
    // The title and target carry text from the request, so they are escaped before they enter the
    // page.
    if (html)
      *html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(t) +
              "</title><style>body{font-family:sans-serif;margin:16px;background:#fff;color:#222}"
              "h1{font-size:18px;color:#c00}</style></head><body><h1>" + HtmlEscape(t) + "</h1><p>" + p.text +
              "</p><p>地址: " + HtmlEscape(target) + "</p></body></html>";
    return true;
  }
  return false;
}

CWebSim::~CWebSim() { Stop(); }

bool CWebSim::Start() {
  m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (m_fd < 0) return false;
  int one = 1;
  ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A port outside 1 to 65535 becomes 0, which lets the system choose.
  a.sin_port = htons((std::uint16_t)(m_port > 0 && m_port < 65536 ? m_port : 0));
  socklen_t len = sizeof a;
  if (::bind(m_fd, (sockaddr*)&a, sizeof a) != 0 || ::listen(m_fd, 16) != 0 ||
      ::getsockname(m_fd, (sockaddr*)&a, &len) != 0) {
    ::close(m_fd);
    m_fd = -1;
    return false;
  }
  // Keeps the port really bound, so a Start after a Stop asks for the same one again.
  m_port = ntohs(a.sin_port);
  // Cleared before the thread starts; left set by an earlier Stop, it would end Run at once.
  m_stop = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

// The thread is joined before the socket is closed, because Run still polls it. The wait lasts
// until the current connection is done or the poll times out.
void CWebSim::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

std::vector<std::string> CWebSim::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

// Serves one connection at a time and closes it here, so Serve may return at any point. The 50 ms
// timeout is how the loop gets to see m_stop.
void CWebSim::Run() {
  while (!m_stop) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int c = ::accept(m_fd, nullptr, nullptr);
    if (c < 0) continue;
    Serve(c);
    ::close(c);
  }
}

void CWebSim::Serve(int c) {
  std::string in;
  char buf[2048];
  while (in.find("\r\n\r\n") == std::string::npos) {
    // Tested before each read, so the head can pass the limit by up to one buffer.
    if (in.size() > kMostRequestBytes) return;   // a head this long is no request of ours
    pollfd p{c, POLLIN, 0};
    // The two seconds apply to each wait for data, not to the whole request.
    if (::poll(&p, 1, 2000) <= 0) return;
    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(buf, (std::size_t)n);
  }
  const std::size_t lineEnd = in.find("\r\n");
  const std::string line = in.substr(0, lineEnd);
  // For "GET /a HTTP/1.1" s1 is 3 and s2 is 6, so the target is the 2 characters "/a". Without a
  // second space the target stays empty and a GET gets 400.
  const std::size_t s1 = line.find(' '), s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
  const std::string method = s1 == std::string::npos ? std::string() : line.substr(0, s1);
  const std::string target = s2 == std::string::npos ? std::string() : line.substr(s1 + 1, s2 - s1 - 1);
  std::string head, body, title;
  // The method is tested first, so a POST gets 405 even for an unknown path.
  if (method != "GET" && method != "HEAD") {
    head = "HTTP/1.1 405 Method Not Allowed\r\n";
    body = "not allowed";
  } else if (target.empty() || target[0] != '/' || target.size() > kMostTargetBytes) {
    head = "HTTP/1.1 400 Bad Request\r\n";
    body = "bad request";
  } else if (SimWebPage(target, &title, &body)) {
    head = "HTTP/1.1 200 OK\r\n";
  } else {
    head = "HTTP/1.1 404 Not Found\r\n";
    body = "not here";
  }
  // Noted before the answer is sent, so a client that has it finds its target in Requests. Targets
  // answered with 404 or 405 are noted too.
  if (!target.empty() && target.size() <= kMostTargetBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(target);
  }
  // The length is in bytes, and for HEAD it is that of the body left out.
  head += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n";
  const std::string out = method == "HEAD" ? head : head + body;
  std::size_t sent = 0;
  while (sent < out.size()) {
    // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the peer into an error instead of a signal that would end the process.
    const ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += (std::size_t)n;
  }
}
