// The simulator's web service: its pages by path and query, and what it
// answers to requests it does not serve.
#include "tools/quote-sim/sim_web.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends bytes to the service and reads its whole answer ("" when it hung up at once).
std::string Ask(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::string();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons((uint16_t)port);
  std::string out;
  if (::connect(fd, (sockaddr*)&a, sizeof a) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += (std::size_t)n;
    }
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, (std::size_t)n);
    }
  }
  ::close(fd);
  return out;
}

std::string Get(int port, const std::string& target) {
  return Ask(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST(SimWebTest, ServesItsPagesWithTheQueryInTheTitle) {
  struct row {
    const char* target;
    const char* title;
  } rows[] = {
      {"/view.aspx?gpdm=600000", "<title>研究报告 600000</title>"},
      {"/web/list.aspx?code=000001", "<title>公司新闻 000001</title>"},
      {"/usercenter/login.aspx", "<title>用户中心</title>"},
      {"/ggqh/", "<title>期权</title>"},
      {"/calendar/?year=26", "<title>交易日历 26</title>"},
      // Only plain characters of a value are kept: nothing of it becomes markup.
      {"/view.aspx?gpdm=<script>x", "<title>研究报告 scriptx</title>"},
  };
  CWebSim web;
  ASSERT_TRUE(web.Start());
  ASSERT_GT(web.Port(), 0);
  for (const row& r : rows) {
    const std::string answer = Get(web.Port(), r.target);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.target;
    EXPECT_NE(answer.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << r.target;
    EXPECT_NE(answer.find(r.title), std::string::npos) << r.target << "\n" << answer;
    EXPECT_EQ(answer.find("<script>"), std::string::npos) << r.target;
  }
  const std::vector<std::string> asked = web.Requests();
  ASSERT_EQ(asked.size(), std::size(rows));
  EXPECT_EQ(asked[0], "/view.aspx?gpdm=600000");
}

TEST(SimWebTest, RefusesWhatItDoesNotServe) {
  CWebSim web;
  ASSERT_TRUE(web.Start());
  EXPECT_EQ(Get(web.Port(), "/etc/passwd").rfind("HTTP/1.1 404 ", 0), 0u);
  EXPECT_EQ(Get(web.Port(), "/../x").rfind("HTTP/1.1 404 ", 0), 0u);
  EXPECT_EQ(Ask(web.Port(), "POST /ggqh/ HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 405 ", 0), 0u);
  EXPECT_EQ(Get(web.Port(), "http://elsewhere/ggqh/").rfind("HTTP/1.1 400 ", 0), 0u);
  EXPECT_EQ(Get(web.Port(), "/" + std::string(3000, 'a')).rfind("HTTP/1.1 400 ", 0), 0u);
  // A head without end beyond the bound is hung up on, and the service goes on.
  EXPECT_EQ(Ask(web.Port(), "GET /" + std::string(40000, 'a')), "");
  const std::string head = Ask(web.Port(), "HEAD /ggqh/ HTTP/1.1\r\n\r\n");
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(head.find("<html>"), std::string::npos);
}

}  // namespace
