// A plain loopback socket to the simulator for the tests that play the
// terminal by hand: connecting and sending one framed request.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "net/wire/hq_frame.h"

namespace simtest {

// A socket connected to 127.0.0.1:port, -1 when the connection failed.
inline int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Sends the header h followed by body in one write; false on -1 or a short send.
inline bool SendFramed(int fd, const hq_request_header& h, const std::vector<unsigned char>& body) {
  std::vector<unsigned char> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  out.insert(out.end(), body.begin(), body.end());
  return fd >= 0 && send(fd, out.data(), out.size(), MSG_NOSIGNAL) == (ssize_t)out.size();
}

}  // namespace simtest
