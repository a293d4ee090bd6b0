// The user server's frames, fields, proofs and socket I/O.
#include "libs/pardew/user_comm_wire.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "platform/core/secret_store.h"

namespace pardew {

// Packs and unpacks the messages exchanged with the user server and moves them over a socket
// against a deadline. To send, SendFrame checks a payload's size, has Frame put the header before
// it and passes the result to SendFull. To receive, RecvFrame reads the header, lets
// ParseFrameHeader check it and only then makes room for the payload. Fields carry no tags, so a
// reader must take them in the order the writer appended them. Frame stores just the low 16 bits
// of the size: 300 bytes (0x012C) are written as 0x2C, 0x01.
std::vector<std::uint8_t> Frame(std::uint8_t type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out(kFrameHeader + payload.size());
  out[0] = 'P';
  out[1] = 'U';
  out[2] = type;
  out[3] = 0;
  out[4] = (std::uint8_t)payload.size();
  out[5] = (std::uint8_t)(payload.size() >> 8);
  if (!payload.empty()) std::memcpy(out.data() + kFrameHeader, payload.data(), payload.size());
  return out;
}

bool ParseFrameHeader(const std::uint8_t* p, std::uint8_t* type, std::size_t* length) {
  if (p[0] != 'P' || p[1] != 'U' || p[3] != 0) return false;
  const std::size_t n = (std::size_t)p[4] | (std::size_t)p[5] << 8;
  // Two length bytes can announce up to 65535, so the limit is applied before a caller allocates
  // for it. On a false return neither type nor length has been written.
  if (n > kMaxPayload) return false;
  *type = p[2];
  *length = n;
  return true;
}

void CWireWriter::U16(std::uint16_t v) {
  m_out.push_back((std::uint8_t)v);
  m_out.push_back((std::uint8_t)(v >> 8));
}

void CWireWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_out.push_back((std::uint8_t)(v >> (8 * i)));
}

void CWireWriter::Bytes(const void* p, std::size_t n) {
  const std::uint8_t* b = static_cast<const std::uint8_t*>(p);
  m_out.insert(m_out.end(), b, b + n);
}

void CWireWriter::Text(const std::string& s, std::size_t max) {
  const std::size_t n = std::min(s.size(), max);
  // The prefix is the length after the cut, so it matches the bytes that follow; max itself has to
  // fit in 16 bits.
  U16((std::uint16_t)n);
  Bytes(s.data(), n);
}

bool CWireReader::Need(std::size_t n) {
  // m_pos never passes m_n, so the subtraction cannot wrap, while m_pos + n could. With m_n 10 and
  // m_pos 8, a read of 4 fails because 4 > 2. A failure sticks: later reads fail too, so a caller
  // may read all fields and test Done() once.
  if (!m_ok || n > m_n - m_pos) {
    m_ok = false;
    return false;
  }
  return true;
}

std::uint8_t CWireReader::U8() { return Need(1) ? m_p[m_pos++] : 0; }

std::uint16_t CWireReader::U16() {
  if (!Need(2)) return 0;
  const std::uint16_t v = (std::uint16_t)(m_p[m_pos] | m_p[m_pos + 1] << 8);
  m_pos += 2;
  return v;
}

std::uint32_t CWireReader::U32() {
  if (!Need(4)) return 0;
  std::uint32_t v = 0;
  // The cast comes before the shift so that a top byte of 0x80 or more does not land in the sign
  // bit of an int.
  for (int i = 0; i < 4; ++i) v |= (std::uint32_t)m_p[m_pos + (std::size_t)i] << (8 * i);
  m_pos += 4;
  return v;
}

bool CWireReader::Bytes(void* out, std::size_t n) {
  if (!Need(n)) return false;
  if (n) std::memcpy(out, m_p + m_pos, n);
  m_pos += n;
  return true;
}

std::string CWireReader::Text(std::size_t max) {
  const std::size_t n = U16();
  // U16 yields 0 both for an empty text and for a failed read; only m_ok tells them apart.
  if (!m_ok) return {};
  if (n > max) {
    m_ok = false;
    return {};
  }
  if (!Need(n)) return {};
  std::string s(reinterpret_cast<const char*>(m_p + m_pos), n);
  m_pos += n;
  return s;
}

namespace {

Digest Proof(const char* label, const std::uint8_t key[32], const std::uint8_t* first, const std::uint8_t* second,
             const std::string& user) {
  CHmacSha256 h(key, 32);
  h.Update(label);
  h.Update(first, kNonceSize);
  h.Update(second, kNonceSize);
  // The user name goes last because it is the part of variable length: the nonces before it are 32
  // bytes each, so the parts need no separators.
  h.Update(user);
  return h.Final();
}

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  // A deadline already passed becomes 0, since poll takes a negative timeout as waiting without
  // end.
  return left < 0 ? 0 : (int)left;
}

bool WaitFd(int fd, short events, Clock::time_point end) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, MsLeft(end));
    // A hang-up or socket error also counts as ready, so the caller's next send runs and reports
    // the actual failure.
    if (r > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Digest ClientProof(const std::uint8_t key[32], const std::uint8_t* serverNonce, const std::uint8_t* clientNonce,
                   const std::string& user) {
  return Proof("kivw-usercomm client", key, serverNonce, clientNonce, user);
}

Digest ServerProof(const std::uint8_t key[32], const std::uint8_t* clientNonce, const std::uint8_t* serverNonce,
                   const std::string& user) {
  return Proof("kivw-usercomm server", key, clientNonce, serverNonce, user);
}

void DeriveKey(const std::string& password, const std::uint8_t* salt, std::size_t saltLen, std::uint32_t iterations,
               std::uint8_t key[32]) {
  Pbkdf2HmacSha256(password.data(), password.size(), salt, saltLen, iterations, key, 32);
}

bool SendFull(int fd, const void* data, std::size_t len, int timeoutMs) {
  // The deadline is fixed once, so timeoutMs covers the whole buffer, however many partial sends
  // it takes.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t n = send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      len -= (std::size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFd(fd, POLLOUT, end)) return false;
      continue;
    }
    return false;
  }
  return true;
}

namespace {

// 1 done, FRAME_CLOSED, FRAME_TIMEOUT or FRAME_BAD (a socket error).
int RecvUntil(int fd, void* data, std::size_t len, Clock::time_point end) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    // Receiving is tried before polling, so bytes already waiting are taken even when no time is
    // left.
    const ssize_t n = recv(fd, p, len, MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      len -= (std::size_t)n;
      continue;
    }
    if (n == 0) return FRAME_CLOSED;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return FRAME_BAD;
    pollfd pf{fd, POLLIN, 0};
    const int r = poll(&pf, 1, MsLeft(end));
    if (r == 0) return FRAME_TIMEOUT;
    if (r < 0 && errno != EINTR) return FRAME_BAD;
  }
  return FRAME_OK;
}

}  // namespace

bool RecvFull(int fd, void* data, std::size_t len, int timeoutMs) {
  return RecvUntil(fd, data, len, Clock::now() + std::chrono::milliseconds(timeoutMs)) == FRAME_OK;
}

int RecvFrame(int fd, int timeoutMs, std::uint8_t* type, std::vector<std::uint8_t>* payload) {
  // Header and payload share this deadline. Any result but FRAME_OK may leave the stream in the
  // middle of a frame, as bytes already taken are not put back.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint8_t head[kFrameHeader];
  const int h = RecvUntil(fd, head, sizeof head, end);
  if (h != FRAME_OK) return h;
  std::size_t n = 0;
  if (!ParseFrameHeader(head, type, &n)) return FRAME_BAD;
  payload->assign(n, 0);
  return n == 0 ? FRAME_OK : RecvUntil(fd, payload->data(), n, end);
}

bool SendFrame(int fd, std::uint8_t type, const std::vector<std::uint8_t>& payload, int timeoutMs) {
  if (payload.size() > kMaxPayload) return false;
  std::vector<std::uint8_t> f = Frame(type, payload);
  const bool ok = SendFull(fd, f.data(), f.size(), timeoutMs);
  // The framed copy repeats the payload, which may carry a proof, so it is wiped whether or not
  // the send succeeded; the caller's payload is left as it was.
  SecureWipe(f.data(), f.size());
  return ok;
}

}  // namespace pardew
