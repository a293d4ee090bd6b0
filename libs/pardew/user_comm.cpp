// The user communication module: the account check and its session.
#include "libs/pardew/user_comm.h"

#include <cerrno>
#include <new>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "libs/pardew/user_comm_wire.h"
#include "platform/core/gbk.h"
#include "platform/core/secret_store.h"

// Checks an account against a user server by challenge and answer, then keeps the connection as a
// session for polls and notices. Login copies the settings, tries the servers in turn, and stores
// the results only if nobody ended the session meanwhile. Two locks share the work: m_io is held
// for a whole exchange, m_state only briefly around shared fields. Where both are needed m_io is
// taken first, and m_state is never held during network traffic, so getters and EndSession stay
// responsive. SetServers must come before Login, and Poll and Publish need an accepted login.
IUserComm* CreateUserCommModule() { return new (std::nothrow) pardew::CUserCommModule(); }

// Accepts a null comm and a pointer to null. Deleting runs the virtual destructor, which ends any
// open session.
void DelUserCommModule(IUserComm** comm) {
  if (!comm) return;
  delete *comm;
  *comm = nullptr;
}

namespace pardew {

const char* const kNoServerText = "没有设置用户服务器!";
const char* const kConnectFailText = "不能连接到用户服务器!";
const char* const kBadAnswerText = "用户服务器的应答有误!";
const char* const kTimeoutText = "用户服务器应答超时!";
const char* const kClosedText = "与用户服务器的连接已断开!";
const char* const kNoSessionText = "尚未登录用户服务器!";
const char* const kCancelledText = "用户验证已取消!";
const char* const kServerProofText = "用户服务器的身份验证失败!";

namespace {

const char* const kRefusedText = "用户名或密码错误!";

// Any status other than closed or timed out, including a frame of the wrong type, reads as a bad
// answer.
const char* FrameFailText(int status) {
  switch (status) {
    case FRAME_CLOSED: return kClosedText;
    case FRAME_TIMEOUT: return kTimeoutText;
    default: return kBadAnswerText;
  }
}

// The payload of a frame of type want; FRAME_BAD for another type.
int Expect(int fd, int timeoutMs, std::uint8_t want, std::vector<std::uint8_t>* payload) {
  std::uint8_t type = 0;
  const int r = RecvFrame(fd, timeoutMs, &type, payload);
  if (r != FRAME_OK) return r;
  return type == want ? FRAME_OK : FRAME_BAD;
}

}  // namespace

int PlainConnect(const std::string& host, int port, int timeoutMs) {
  if (host.empty() || port <= 0 || port > 65535) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return -1;
  int fd = -1;
  // The loop ends at the first address that connects; a failed one is closed and fd reset to -1 so
  // that the next is tried.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int r = connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // A writable socket only means that the attempt has finished. SO_ERROR tells whether it
      // succeeded, so a refused connection is caught here.
      r = poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0 ? 0 : -1;
    }
    if (r != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  // Non-blocking mode served only to bound the connect; callers are promised a blocking socket.
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Holds the server's answer outside the shared fields, so a cancelled or failed check never shows
// half its values to the getters.
struct CUserCommModule::Result {
  int code = 0;
  std::string message, rights, type;
  unsigned char level[2] = {0, 0};
  int rightsCount = 0;
};

CUserCommModule::CUserCommModule() : m_connect(PlainConnect) {}

CUserCommModule::~CUserCommModule() {
  EndSession();
  // EndSession does not wait for a running exchange, so the destructor takes m_io itself and
  // closes whatever is left.
  std::lock_guard<std::mutex> io(m_io);
  CloseLocked(false);
}

int CUserCommModule::Init(int*, int*, int*, int tradingModule) {
  // No program hands this module an account at start-up: the start-up
  // values stay as the terminal set them.
  std::lock_guard<std::mutex> lk(m_state);
  m_trading = tradingModule ? 1 : 0;
  return 1;
}

void CUserCommModule::SetServers(const UserCommConnector& connect, const usercomm_host* hosts, int count) {
  std::lock_guard<std::mutex> lk(m_state);
  // An empty connector falls back to the plain TCP one, so m_connect can be called at any time.
  m_connect = connect ? connect : UserCommConnector(PlainConnect);
  m_hostCount = 0;
  // Hosts past the third are dropped, and a null array leaves the list empty, which makes Login
  // fail with kNoServerText.
  for (int i = 0; i < count && i < 3 && hosts; ++i) m_hosts[m_hostCount++] = hosts[i];
}

void CUserCommModule::SetRights(const char* branch, int shPremium, int szPremium) {
  std::lock_guard<std::mutex> lk(m_state);
  m_mode = Utf8ToGbk(branch ? branch : "");
  m_flag1 = shPremium ? 1 : 0;
  m_flag2 = szPremium ? 1 : 0;
}

void CUserCommModule::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lk(m_state);
  m_error = text;
}

std::string CUserCommModule::GetErrorText() {
  std::lock_guard<std::mutex> lk(m_state);
  return m_error;
}

void CUserCommModule::GetLevel(unsigned char level[2]) {
  std::lock_guard<std::mutex> lk(m_state);
  level[0] = m_level[0];
  level[1] = m_level[1];
}

int CUserCommModule::GetRightsCount() {
  std::lock_guard<std::mutex> lk(m_state);
  return m_rightsCount;
}

void CUserCommModule::GetUserRights(std::string* rights, std::string* accountType) {
  std::lock_guard<std::mutex> lk(m_state);
  if (rights) *rights = m_rights;
  if (accountType) *accountType = m_accountType;
}

bool CUserCommModule::SessionOpen() {
  std::lock_guard<std::mutex> lk(m_state);
  return m_session;
}

// The caller must hold m_io and must not hold m_state, which is locked here twice. Without a
// socket this does nothing, so repeated calls are harmless.
void CUserCommModule::CloseLocked(bool sayBye) {
  int fd;
  bool session;
  {
    std::lock_guard<std::mutex> lk(m_state);
    fd = m_fd;
    session = m_session;
  }
  if (fd < 0) return;
  // The farewell goes out with m_state released, so getters do not wait for it; its result is
  // ignored because the socket closes either way.
  if (sayBye && session) SendFrame(fd, MSG_BYE, {}, 200);
  std::lock_guard<std::mutex> lk(m_state);
  // Closing and clearing m_fd under one lock keeps EndSession from shutting down a number the
  // system has already given to another socket.
  close(m_fd);
  m_fd = -1;
  m_session = false;
}

void CUserCommModule::EndSession() {
  // Failing to get m_io means that an exchange is running. That thread owns the close, so this one
  // only disturbs its socket.
  std::unique_lock<std::mutex> io(m_io, std::try_to_lock);
  {
    std::lock_guard<std::mutex> lk(m_state);
    // The count rises even when there is no socket yet, so a Login still connecting finds out
    // afterwards that it was cancelled.
    ++m_endCount;
    // An exchange running on another thread fails at once and closes.
    if (!io.owns_lock() && m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
  }
  if (io.owns_lock()) CloseLocked(true);
}

// Returns 0 when no connection was made, so the next server may be tried; -1 when a connected
// exchange failed, with the error set and the socket closed; 1 when the server gave a complete
// answer, accepted or refused. The caller holds m_io.
int CUserCommModule::TryHost(const UserCommConnector& connect, const usercomm_host& host, const std::string& userGbk,
                             const std::string& passwordGbk, const std::string& version, int firstLogin,
                             Result* out) {
  const int fd = connect(host.address, host.port, connectTimeoutMs);
  if (fd < 0) return 0;
  std::string mode;
  int flag1, flag2, trading;
  {
    std::lock_guard<std::mutex> lk(m_state);
    // From here on EndSession can reach the socket and break a blocked read or write.
    m_fd = fd;
    mode = m_mode;
    flag1 = m_flag1;
    flag2 = m_flag2;
    trading = m_trading;
  }
  auto fail = [&](const char* text) {
    CloseLocked(false);
    SetError(text);
    return -1;
  };
  std::uint8_t clientNonce[kNonceSize];
  // A fresh nonce for each check ties the server's proof to this exchange, so an earlier recorded
  // answer does not fit.
  if (!RandomBytes(clientNonce, sizeof clientNonce)) return fail(kConnectFailText);
  CWireWriter begin;
  begin.Text(userGbk, kMaxName);
  begin.Text(version, kMaxVersion);
  begin.Text(mode, kMaxName);
  begin.U8((std::uint8_t)flag1);
  begin.U8((std::uint8_t)flag2);
  begin.U8(firstLogin ? 1 : 0);
  begin.U8((std::uint8_t)trading);
  begin.Bytes(clientNonce, sizeof clientNonce);
  if (!SendFrame(fd, MSG_BEGIN, begin.Out(), answerTimeoutMs)) return fail(kClosedText);

  std::vector<std::uint8_t> payload;
  int r = Expect(fd, answerTimeoutMs, MSG_CHALLENGE, &payload);
  if (r != FRAME_OK) return fail(FrameFailText(r));
  std::uint8_t serverNonce[kNonceSize];
  std::uint8_t salt[kMaxSalt];
  CWireReader challenge(payload);
  challenge.Bytes(serverNonce, sizeof serverNonce);
  const std::size_t saltLen = challenge.U8();
  // The salt length is checked before the bytes are read, because the one-byte length comes from
  // the server and salt holds only kMaxSalt bytes.
  if (!challenge.Ok() || saltLen < kMinSalt || saltLen > kMaxSalt) return fail(kBadAnswerText);
  challenge.Bytes(salt, saltLen);
  const std::uint32_t iterations = challenge.U32();
  // The upper bound limits how much key derivation work a server can demand; Done also refuses a
  // payload with bytes left over.
  if (!challenge.Done() || iterations < 1 || iterations > kMaxIterations) return fail(kBadAnswerText);
  // A server that sends back the client's own nonce replays it: refused.
  if (EqualDigests(serverNonce, clientNonce, kNonceSize)) return fail(kBadAnswerText);

  std::uint8_t key[32];
  DeriveKey(passwordGbk, salt, saltLen, iterations, key);
  Digest proof = ClientProof(key, serverNonce, clientNonce, userGbk);
  CWireWriter proofOut;
  proofOut.Bytes(proof.data(), proof.size());
  SecureWipe(proof.data(), proof.size());
  const bool sent = SendFrame(fd, MSG_PROOF, proofOut.Out(), answerTimeoutMs);
  // The proof is wiped before the send result is looked at, so both outcomes are covered.
  SecureWipe(proofOut.Out().data(), proofOut.Out().size());
  if (!sent) {
    SecureWipe(key, sizeof key);
    return fail(kClosedText);
  }
  r = Expect(fd, answerTimeoutMs, MSG_RESULT, &payload);
  if (r != FRAME_OK) {
    SecureWipe(key, sizeof key);
    return fail(FrameFailText(r));
  }
  CWireReader result(payload);
  out->code = result.U8();
  out->message = GbkToUtf8(result.Text(kMaxMessage));
  // Only an accepted answer carries rights, type, levels, count and server proof; for any other
  // code the payload must end after the message.
  if (out->code == 1) {
    out->rights = result.Text(kMaxRights);
    out->type = GbkToUtf8(result.Text(kMaxName));
    out->level[0] = result.U8();
    out->level[1] = result.U8();
    out->rightsCount = result.U16();
    std::uint8_t serverProof[32];
    result.Bytes(serverProof, sizeof serverProof);
    if (!result.Done()) {
      SecureWipe(key, sizeof key);
      return fail(kBadAnswerText);
    }
    // The nonces are passed in the reverse order of the client proof. Acceptance counts only if
    // the server can compute this value from the same key, and until then a code of 1 is not
    // believed.
    const Digest expected = ServerProof(key, clientNonce, serverNonce, userGbk);
    SecureWipe(key, sizeof key);
    if (!EqualDigests(expected.data(), serverProof, expected.size())) return fail(kServerProofText);
    // The socket stays open in m_fd, but m_session is still false; Login turns it into a session.
    return 1;
  }
  SecureWipe(key, sizeof key);
  if (!result.Done()) return fail(kBadAnswerText);
  CloseLocked(false);   // a refused check leaves no session
  return 1;
}

int CUserCommModule::Login(const char* user, const char* password, const char* version, int* code, int* value2,
                           int* value3, int firstLogin) {
  // Outputs are cleared before anything can fail, so each early return leaves zeros behind.
  if (code) *code = 0;
  if (value2) *value2 = 0;
  if (value3) *value3 = 0;
  std::lock_guard<std::mutex> io(m_io);
  CloseLocked(true);   // an old session ends before the new check
  UserCommConnector connect;
  std::vector<usercomm_host> hosts;
  unsigned endsBefore;
  {
    std::lock_guard<std::mutex> lk(m_state);
    connect = m_connect;
    // Working on copies lets SetServers run during the check without changing the hosts in use.
    hosts.assign(m_hosts, m_hosts + m_hostCount);
    endsBefore = m_endCount;
  }
  bool anyHost = false;
  for (const usercomm_host& h : hosts) anyHost = anyHost || !h.address.empty();
  if (!anyHost) {
    SetError(kNoServerText);
    return 0;
  }
  const std::string userGbk = Utf8ToGbk(user ? user : "");
  std::string passwordGbk = Utf8ToGbk(password ? password : "");
  Result res;
  int r = 0;
  for (const usercomm_host& h : hosts) {
    if (h.address.empty()) continue;
    r = TryHost(connect, h, userGbk, passwordGbk, version ? version : "", firstLogin, &res);
    // Only a failed connection moves on to the next server. With three hosts and the first
    // unreachable, a refusal by the second is final and the third is never asked.
    if (r != 0) break;
  }
  SecureWipe(&passwordGbk);
  if (r == 0) {
    SetError(kConnectFailText);
    return 0;
  }
  // TryHost has already set a more exact error text, so none is set here.
  if (r < 0) return 0;
  std::lock_guard<std::mutex> lk(m_state);
  // If EndSession ran after the count was copied, say 4 then and 5 now, even an accepted answer is
  // thrown away and its socket closed. Test and commit share one lock, so an end cannot slip in
  // between.
  if (m_endCount != endsBefore) {
    // The session was ended while the check ran.
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_error = kCancelledText;
    return 0;
  }
  if (res.code == 1) {
    m_session = true;
    m_rights = res.rights;
    m_accountType = res.type;
    m_level[0] = res.level[0];
    m_level[1] = res.level[1];
    m_rightsCount = res.rightsCount;
    m_error.clear();
    if (value2) *value2 = res.rightsCount;
    if (value3) *value3 = res.level[0];
  } else {
    // A refusal clears the results of an earlier account, so the getters do not report its rights.
    m_rights.clear();
    m_accountType.clear();
    m_level[0] = m_level[1] = 0;
    m_rightsCount = 0;
    m_error = res.message.empty() ? kRefusedText : res.message;
  }
  if (code) *code = res.code;
  // A refused account also returns 1, because the server did answer; callers must look at code.
  return 1;
}

int CUserCommModule::SessionSocket() {
  int fd;
  {
    std::lock_guard<std::mutex> lk(m_state);
    fd = m_session ? m_fd : -1;
  }
  // SetError locks m_state itself, so the lock above has to be released first; std::mutex is not
  // recursive.
  if (fd < 0) SetError(kNoSessionText);
  return fd;
}

int CUserCommModule::Poll(int* value1, int* value2, int* inUseElsewhere) {
  if (value1) *value1 = 0;
  if (value2) *value2 = 0;
  if (inUseElsewhere) *inUseElsewhere = 0;
  std::lock_guard<std::mutex> io(m_io);
  const int fd = SessionSocket();
  if (fd < 0) return 0;
  // After a failed exchange the stream position is unknown, so the session is closed and a new
  // Login is needed.
  if (!SendFrame(fd, MSG_POLL, {}, answerTimeoutMs)) {
    CloseLocked(false);
    SetError(kClosedText);
    return 0;
  }
  std::vector<std::uint8_t> payload;
  const int r = Expect(fd, answerTimeoutMs, MSG_POLL_ANSWER, &payload);
  CWireReader a(payload);
  const std::uint32_t v1 = a.U32(), v2 = a.U32();
  const std::uint8_t elsewhere = a.U8();
  // The values are read before this test but handed out only after it. A flag above 1 counts as a
  // malformed answer.
  if (r != FRAME_OK || !a.Done() || elsewhere > 1) {
    CloseLocked(false);
    SetError(r != FRAME_OK ? FrameFailText(r) : kBadAnswerText);
    return 0;
  }
  if (value1) *value1 = (int)v1;
  if (value2) *value2 = (int)v2;
  if (inUseElsewhere) *inUseElsewhere = elsewhere;
  return 1;
}

int CUserCommModule::Publish(const char*, const char*, const char* text) {
  // The open session stands for the account: the password is not sent again.
  std::lock_guard<std::mutex> io(m_io);
  const int fd = SessionSocket();
  if (fd < 0) return 0;
  const std::string gbk = Utf8ToGbk(text ? text : "");
  CWireWriter w;
  w.Text(gbk.substr(0, GbkSafeLength(gbk, kMaxNotice)), kMaxNotice);
  if (!SendFrame(fd, MSG_PUBLISH, w.Out(), answerTimeoutMs)) {
    CloseLocked(false);
    SetError(kClosedText);
    return 0;
  }
  std::vector<std::uint8_t> payload;
  const int r = Expect(fd, answerTimeoutMs, MSG_PUBLISH_ANSWER, &payload);
  CWireReader a(payload);
  const std::uint8_t ok = a.U8();
  const std::string message = GbkToUtf8(a.Text(kMaxMessage));
  if (r != FRAME_OK || !a.Done()) {
    CloseLocked(false);
    SetError(r != FRAME_OK ? FrameFailText(r) : kBadAnswerText);
    return 0;
  }
  // A refused notice is a valid answer, so the session stays open, unlike after a broken exchange.
  if (ok != 1) {
    SetError(message.empty() ? std::string("发布通告被拒绝!") : message);
    return 0;
  }
  return 1;
}

}  // namespace pardew
