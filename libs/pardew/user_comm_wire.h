// The user server's protocol, shared by the library and the simulator.
//
// Over one TCP connection per session, every message is a frame:
//   "PU" (2 bytes), u8 type, u8 0, u16 payload length (little-endian), payload.
// A payload is at most kMaxPayload bytes; integers are little-endian, texts
// a u16 length and that many GBK bytes (no terminator), each with a limit of
// its own. A reader takes a payload only when every field lies inside it and
// nothing is left over.
//
// The check of an account never sends its password:
//   client  BEGIN     user, version, mode text, two flags, first-login flag,
//                     trading flag, 32-byte client nonce
//   server  CHALLENGE 32-byte server nonce, salt (16..64 bytes), iterations
//   client  PROOF     HMAC-SHA-256(key, "kivw-usercomm client" | server nonce |
//                     client nonce | user), key = PBKDF2-HMAC-SHA-256(password,
//                     salt, iterations, 32)
//   server  RESULT    code (1 accepted), message; when accepted also the
//                     rights letters, account type, two level bytes, rights
//                     count and HMAC-SHA-256(key, "kivw-usercomm server" |
//                     client nonce | server nonce | user), with which the
//                     client knows the server holds the account's key.
// After an accepted check the connection is the session: POLL / POLL_ANSWER,
// PUBLISH / PUBLISH_ANSWER, and BYE (no answer) before the client closes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/pardew/sha256.h"

namespace pardew {

constexpr std::size_t kFrameHeader = 6;
constexpr std::size_t kMaxPayload = 4096;
constexpr std::size_t kNonceSize = 32;
constexpr std::size_t kMinSalt = 16, kMaxSalt = 64;
constexpr std::uint32_t kMaxIterations = 200000;   // a client does no more work than this for a server
constexpr std::size_t kMaxName = 64;               // user, mode text, account type
constexpr std::size_t kMaxVersion = 16;
constexpr std::size_t kMaxMessage = 255;
constexpr std::size_t kMaxRights = 32;
constexpr std::size_t kMaxNotice = 2048;

enum : std::uint8_t {
  MSG_BEGIN = 1, MSG_PROOF = 2, MSG_POLL = 3, MSG_PUBLISH = 4, MSG_BYE = 5,
  MSG_CHALLENGE = 0x81, MSG_RESULT = 0x82, MSG_POLL_ANSWER = 0x83, MSG_PUBLISH_ANSWER = 0x84,
};

// A frame of type around payload (the caller keeps payload within kMaxPayload).
std::vector<std::uint8_t> Frame(std::uint8_t type, const std::vector<std::uint8_t>& payload);
// Reads the header at p (kFrameHeader bytes): false when the magic is wrong
// or the length is above kMaxPayload.
bool ParseFrameHeader(const std::uint8_t* p, std::uint8_t* type, std::size_t* length);

// Appends fields to a payload.
class CWireWriter {
public:
  void U8(std::uint8_t v) { m_out.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void Bytes(const void* p, std::size_t n);
  // The text cut to max bytes.
  void Text(const std::string& s, std::size_t max);
  std::vector<std::uint8_t>& Out() { return m_out; }

private:
  std::vector<std::uint8_t> m_out;
};

// Reads fields of a payload; every read past the end (or a text above its
// limit) marks the reader bad and yields 0 / empty.
class CWireReader {
public:
  CWireReader(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(n) {}
  explicit CWireReader(const std::vector<std::uint8_t>& v) : m_p(v.data()), m_n(v.size()) {}
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  bool Bytes(void* out, std::size_t n);
  std::string Text(std::size_t max);
  // True when every read was inside and the payload is used up.
  bool Done() const { return m_ok && m_pos == m_n; }
  bool Ok() const { return m_ok; }

private:
  bool Need(std::size_t n);
  const std::uint8_t* m_p;
  std::size_t m_n;
  std::size_t m_pos = 0;
  bool m_ok = true;
};

// The check's two proofs.
Digest ClientProof(const std::uint8_t key[32], const std::uint8_t* serverNonce, const std::uint8_t* clientNonce,
                   const std::string& user);
Digest ServerProof(const std::uint8_t key[32], const std::uint8_t* clientNonce, const std::uint8_t* serverNonce,
                   const std::string& user);
// The account's key (32 bytes into key).
void DeriveKey(const std::string& password, const std::uint8_t* salt, std::size_t saltLen, std::uint32_t iterations,
               std::uint8_t key[32]);

// Blocking whole-buffer I/O on a socket with a deadline: each returns false
// on an error, a closed connection or when timeoutMs passed.
bool SendFull(int fd, const void* data, std::size_t len, int timeoutMs);
bool RecvFull(int fd, void* data, std::size_t len, int timeoutMs);
// One frame: FRAME_OK, or why not. The payload's length is checked against
// kMaxPayload before anything of it is read.
enum { FRAME_OK = 1, FRAME_CLOSED = 0, FRAME_TIMEOUT = -1, FRAME_BAD = -2 };
int RecvFrame(int fd, int timeoutMs, std::uint8_t* type, std::vector<std::uint8_t>* payload);
bool SendFrame(int fd, std::uint8_t type, const std::vector<std::uint8_t>& payload, int timeoutMs);

}  // namespace pardew
