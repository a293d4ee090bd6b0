// The user communication module against a scripted user server on
// loopback: the accepted check and its session, refusals, and every kind of
// bad answer (short, oversize, a replayed or wrong nonce, a wrong server
// proof, a closed connection, silence), the hosts tried in turn, and the
// password that never goes on the wire.
#include "libs/pardew/user_comm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "libs/pardew/user_comm_wire.h"

namespace {

using namespace pardew;

// A server on 127.0.0.1 that runs the script on each connection, one after another.
class ScriptServer {
public:
  using Script = std::function<void(int fd)>;
  // Port 0 in the zeroed address lets the system choose a free port, which getsockname then reads
  // back. The thread starts last, when the socket and port are set.
  explicit ScriptServer(Script script) : m_script(std::move(script)) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    EXPECT_EQ(0, listen(m_fd, 4));
    socklen_t len = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
      while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // Waits at most 20 ms at a time, so the loop sees m_stop soon; a blocking accept could
        // hold up the destructor for good.
        if (poll(&p, 1, 20) != 1) continue;
        const int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        ++connections;
        // Runs on the server's one thread, so a second client waits until the script returns. The
        // script must not close the descriptor, which happens here.
        m_script(c);
        close(c);
      }
    });
  }
  ~ScriptServer() {
    // The thread must have ended before the socket is closed, since it still polls it. The join
    // also waits for a running script.
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  int Port() const { return m_port; }
  std::atomic<int> connections{0};

private:
  Script m_script;
  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// How the scripted server answers the check.
enum class Fault {
  // The values up to trailingBytes, apart from none and refuse, spoil the challenge; the later
  // ones strike at different steps of the conversation.
  none, refuse, shortChallenge, oversizeChallenge, replayNonce, manyIterations, shortSalt, trailingBytes,
  wrongServerProof, closeAfterBegin, closeAfterProof, silent, wrongType, badPoll, randomChallenge,
};

// Shared by the server's thread and the test. Texts, flags and lists are used under the lock,
// while the counters are atomic so that tests can wait on them.
struct Played {
  std::mutex lock;
  std::vector<std::uint8_t> received;   // every payload the client sent
  std::string user, version, mode;
  int flag1 = -1, flag2 = -1, firstLogin = -1, trading = -1;
  std::atomic<int> polls{0}, byes{0}, checks{0};
  // Set by the test during a session; the next poll answer carries it.
  std::atomic<int> elsewhere{0};
  std::vector<std::string> published;
};

// Sent in the challenge and used again to derive the key, so both sides must work with this one
// number.
constexpr std::uint32_t kIterations = 50;

// Plays one connection: begin, challenge, proof, result, then polls and notices until the client
// says goodbye. Each fault departs from this at its own step, and returning makes ScriptServer
// close the connection.
void Serve(int fd, Fault fault, const std::string& password, Played* played) {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> p;
  // Called after each awaited message, so that the password test can search all those payloads.
  auto keep = [&] {
    std::lock_guard<std::mutex> lk(played->lock);
    played->received.insert(played->received.end(), p.begin(), p.end());
  };
  if (RecvFrame(fd, 5000, &type, &p) != FRAME_OK || type != MSG_BEGIN) return;
  keep();
  ++played->checks;
  CWireReader b(p);
  // The fields are read in the order in which the client writes them. The user name is kept in a
  // local because both proofs below need it.
  std::string user = b.Text(kMaxName);
  {
    std::lock_guard<std::mutex> lk(played->lock);
    played->user = user;
    played->version = b.Text(kMaxVersion);
    played->mode = b.Text(kMaxName);
    played->flag1 = b.U8();
    played->flag2 = b.U8();
    played->firstLogin = b.U8();
    played->trading = b.U8();
  }
  std::uint8_t cn[kNonceSize];
  b.Bytes(cn, sizeof cn);
  if (!b.Done()) return;
  if (fault == Fault::closeAfterBegin) return;
  if (fault == Fault::silent) {
    // Says nothing until the client goes.
    std::vector<std::uint8_t> rest;
    // Waits longer than any client timeout in these tests, but ends early when the client closes.
    RecvFrame(fd, 30000, &type, &rest);
    return;
  }
  std::uint8_t sn[kNonceSize];
  RandomBytes(sn, sizeof sn);
  // Sends the client's own nonce back; the client must refuse it, as a server has to choose its
  // own.
  if (fault == Fault::replayNonce) std::memcpy(sn, cn, sizeof sn);
  const std::uint8_t salt[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  CWireWriter c;
  c.Bytes(sn, sizeof sn);
  // The shortened salt is announced with its true length, so the message is well formed and only
  // the salt size can be the reason to refuse it.
  c.U8(fault == Fault::shortSalt ? 8 : 16);
  c.Bytes(salt, fault == Fault::shortSalt ? 8 : 16);
  // One above the limit, the smallest count that must be refused.
  c.U32(fault == Fault::manyIterations ? kMaxIterations + 1 : kIterations);
  if (fault == Fault::shortChallenge) c.Out().resize(10);
  if (fault == Fault::trailingBytes) c.U8(0);
  if (fault == Fault::randomChallenge) {
    // Bytes of no protocol: a random header and payload.
    std::uint8_t junk[64];
    RandomBytes(junk, sizeof junk);
    // Sets the same first two letters and zero byte as the oversize header below, so the answer is
    // not turned down at once for these. The type byte stays random.
    junk[0] = 'P';
    junk[1] = 'U';
    junk[3] = 0;
    junk[5] &= 0x0f;
    // Sends 6 to 63 bytes, within the 64 of the array, and often fewer or more than the header
    // announces.
    SendFull(fd, junk, 6 + (junk[6] % 58), 1000);
    return;
  }
  if (fault == Fault::oversizeChallenge) {
    // A header announcing more than any payload may hold.
    const std::uint8_t head[6] = {'P', 'U', MSG_CHALLENGE, 0, 0xff, 0xff};
    SendFull(fd, head, sizeof head, 1000);
    SendFull(fd, c.Out().data(), c.Out().size(), 1000);
    return;
  }
  // For wrongType the payload is a correct challenge, so only the type gives it away.
  SendFrame(fd, fault == Fault::wrongType ? MSG_RESULT : MSG_CHALLENGE, c.Out(), 1000);
  if (RecvFrame(fd, 5000, &type, &p) != FRAME_OK || type != MSG_PROOF || p.size() != 32) return;
  keep();
  if (fault == Fault::closeAfterProof) return;
  std::uint8_t key[32];
  // The server derives the key from its own copy of the password, with the salt and count it sent.
  // The keys match only if the client used the same password.
  DeriveKey(password, salt, 16, kIterations, key);
  // The client's proof takes the server's nonce first, the server's proof below the client's
  // first. Both sides must keep these orders.
  const Digest want = ClientProof(key, sn, cn, user);
  // With refuse, even a correct proof is turned down.
  const bool ok = fault != Fault::refuse && EqualDigests(want.data(), p.data(), 32);
  CWireWriter r;
  r.U8(ok ? 1 : 0);
  r.Text(ok ? "welcome" : "\xd3\xc3\xbb\xa7\xc3\xfb\xb4\xed\xce\xf3", kMaxMessage);   // 用户名错误 in GBK
  if (ok) {
    r.Text("AC", kMaxRights);
    r.Text("SDS", kMaxName);
    r.U8(5);
    r.U8(7);
    r.U16(2);
    std::uint8_t other[kNonceSize];
    std::memcpy(other, sn, sizeof other);
    // One changed bit gives a proof of the right size that does not match the client's nonces.
    if (fault == Fault::wrongServerProof) other[0] ^= 1;   // a proof over another nonce
    const Digest proof = ServerProof(key, cn, other, user);
    r.Bytes(proof.data(), proof.size());
  }
  SendFrame(fd, MSG_RESULT, r.Out(), 1000);
  // A refused check has no session, so the connection ends with the result.
  if (!ok) return;
  for (;;) {
    if (RecvFrame(fd, 5000, &type, &p) != FRAME_OK) return;
    keep();
    if (type == MSG_BYE) {
      ++played->byes;
      return;
    }
    if (type == MSG_POLL) {
      ++played->polls;
      CWireWriter a;
      a.U32(11);
      a.U32(22);
      // Normal answers carry 0 or 1 here; 7 is the value the client must reject.
      a.U8(fault == Fault::badPoll ? 7 : (std::uint8_t)played->elsewhere.load());
      SendFrame(fd, MSG_POLL_ANSWER, a.Out(), 1000);
    } else if (type == MSG_PUBLISH) {
      CWireReader t(p);
      {
        std::lock_guard<std::mutex> lk(played->lock);
        played->published.push_back(t.Text(kMaxNotice));
      }
      CWireWriter a;
      a.U8(1);
      a.Text("", kMaxMessage);
      SendFrame(fd, MSG_PUBLISH_ANSWER, a.Out(), 1000);
    }
  }
}

class UserCommTest : public ::testing::Test {
protected:
  // The server has to exist before SetServers, which needs its port. The script holds copies of
  // fault and password because it runs after this method has returned.
  void Start(Fault fault, const std::string& password = "s3cret-pw") {
    server = std::make_unique<ScriptServer>([this, fault, password](int fd) { Serve(fd, fault, password, &played); });
    usercomm_host h{"127.0.0.1", server->Port()};
    comm.SetServers(nullptr, &h, 1);
    comm.answerTimeoutMs = 2000;
  }
  // The return value tells whether the check was carried through, code whether the user was
  // accepted. A wrong password therefore gives 1 with code 0, a broken connection 0 with code 0.
  int Login(const char* password, int* code) {
    int v2 = -1, v3 = -1;
    return comm.Login("l2user", password, "5.66", code, &v2, &v3, 1);
  }
  template <class F>
  static bool WaitFor(F cond) {
    // Up to 500 waits of 10 ms, about five seconds, then one last try.
    for (int i = 0; i < 500; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
  }
  // Declared before the server, so it is destroyed after it: the server's thread writes here until
  // it is joined.
  Played played;
  std::unique_ptr<ScriptServer> server;
  CUserCommModule comm;
};

TEST_F(UserCommTest, AcceptedCheckOpensTheSession) {
  Start(Fault::none);
  comm.Init(nullptr, nullptr, nullptr, 1);
  // Must come before the login, since these values travel in its first message and are checked
  // below as mode, flag1 and flag2.
  comm.SetRights("kivlevel2", 1, 0);
  int code = 0, v2 = 0, v3 = 0;
  ASSERT_EQ(1, comm.Login("l2user", "s3cret-pw", "5.66", &code, &v2, &v3, 1)) << comm.GetErrorText();
  EXPECT_EQ(1, code);
  EXPECT_EQ(2, v2);   // the rights count
  EXPECT_EQ(5, v3);   // the first level byte
  EXPECT_TRUE(comm.SessionOpen());
  EXPECT_EQ("", comm.GetErrorText());
  unsigned char level[2] = {};
  comm.GetLevel(level);
  EXPECT_EQ(5, level[0]);
  EXPECT_EQ(7, level[1]);
  EXPECT_EQ(2, comm.GetRightsCount());
  std::string rights, type;
  comm.GetUserRights(&rights, &type);
  EXPECT_EQ("AC", rights);
  EXPECT_EQ("SDS", type);
  {
    // The server's thread is still running, so what it recorded is read under the lock.
    std::lock_guard<std::mutex> lk(played.lock);
    EXPECT_EQ("l2user", played.user);
    EXPECT_EQ("5.66", played.version);
    EXPECT_EQ("kivlevel2", played.mode);
    EXPECT_EQ(1, played.flag1);
    EXPECT_EQ(0, played.flag2);
    EXPECT_EQ(1, played.firstLogin);
    EXPECT_EQ(1, played.trading);
  }
  // Polls, then the account logs in elsewhere.
  int a = 0, b = 0, elsewhere = -1;
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(11, a);
  EXPECT_EQ(22, b);
  EXPECT_EQ(0, elsewhere);
  played.elsewhere = 1;
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(1, elsewhere);
  // A notice through the session, in GBK on the wire.
  ASSERT_EQ(1, comm.Publish("l2user", "s3cret-pw", "今日通告"));
  {
    std::lock_guard<std::mutex> lk(played.lock);
    ASSERT_EQ(1u, played.published.size());
    EXPECT_EQ("\xbd\xf1\xc8\xd5\xcd\xa8\xb8\xe6", played.published[0]);
  }
  comm.EndSession();
  EXPECT_FALSE(comm.SessionOpen());
  // The goodbye is counted on the server's thread and may arrive after EndSession has returned.
  EXPECT_TRUE(WaitFor([&] { return played.byes.load() == 1; }));
  EXPECT_EQ(0, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(kNoSessionText, comm.GetErrorText());
  EXPECT_EQ(0, comm.Publish("l2user", "", "x"));
}

TEST_F(UserCommTest, ThePasswordNeverGoesOnTheWire) {
  Start(Fault::none, "Pw-9f3Kq");
  int code = 0;
  ASSERT_EQ(1, Login("Pw-9f3Kq", &code));
  ASSERT_EQ(1, code);
  // The notice call is also given the password, so it must keep it off the wire as well.
  ASSERT_EQ(1, comm.Publish("l2user", "Pw-9f3Kq", "notice"));
  comm.EndSession();
  // Once the goodbye is counted, the server has recorded all it will receive, and the search
  // covers the whole conversation.
  ASSERT_TRUE(WaitFor([&] { return played.byes.load() == 1; }));
  std::lock_guard<std::mutex> lk(played.lock);
  const std::string wire(played.received.begin(), played.received.end());
  EXPECT_EQ(wire.find("Pw-9f3Kq"), std::string::npos);
  // Shows that the search works on real data: an empty record would pass the check above too.
  EXPECT_NE(wire.find("l2user"), std::string::npos);
}

TEST_F(UserCommTest, AWrongPasswordIsRefusedWithTheServersText) {
  Start(Fault::none);
  int code = -1;
  ASSERT_EQ(1, Login("wrong", &code));
  EXPECT_EQ(0, code);
  // The server sent GBK bytes; the error text comes back in the encoding of this source.
  EXPECT_EQ("用户名错误", comm.GetErrorText());
  EXPECT_FALSE(comm.SessionOpen());
  EXPECT_EQ(0, comm.GetRightsCount());
  // The next check with the right password is accepted.
  ASSERT_EQ(1, Login("s3cret-pw", &code));
  EXPECT_EQ(1, code);
}

TEST_F(UserCommTest, BadAnswersFailTheCheck) {
  struct Case {
    Fault fault;
    const char* text;
  };
  // A malformed answer, a wrong server proof, a closed connection and silence have separate texts,
  // so the caller can tell them apart.
  const Case cases[] = {
      {Fault::shortChallenge, kBadAnswerText},   {Fault::oversizeChallenge, kBadAnswerText},
      {Fault::replayNonce, kBadAnswerText},      {Fault::manyIterations, kBadAnswerText},
      {Fault::shortSalt, kBadAnswerText},        {Fault::trailingBytes, kBadAnswerText},
      {Fault::wrongType, kBadAnswerText},        {Fault::wrongServerProof, kServerProofText},
      {Fault::closeAfterBegin, kClosedText},     {Fault::closeAfterProof, kClosedText},
      {Fault::silent, kTimeoutText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.fault);
    // The old server is stopped first. Assigning a new one directly would start it while the old
    // thread could still write to played.
    server.reset();
    Start(c.fault);
    // Has to follow Start, which sets 2000. The silent case waits this time out in full.
    comm.answerTimeoutMs = 300;
    int code = -1;
    EXPECT_EQ(0, Login("s3cret-pw", &code));
    // Starts at -1, so 0 shows that a failed check writes the code.
    EXPECT_EQ(0, code);
    EXPECT_EQ(c.text, comm.GetErrorText());
    EXPECT_FALSE(comm.SessionOpen());
    int a, b, e;
    EXPECT_EQ(0, comm.Poll(&a, &b, &e));
  }
}

TEST_F(UserCommTest, RandomBytesNeverOpenASession) {
  // The bytes differ in each round, so the client may fail at different points. The error text
  // depends on them and is not checked.
  for (int i = 0; i < 40; ++i) {
    server.reset();
    Start(Fault::randomChallenge);
    comm.answerTimeoutMs = 200;
    int code = -1;
    EXPECT_EQ(0, Login("s3cret-pw", &code)) << i;
    EXPECT_EQ(0, code);
    EXPECT_FALSE(comm.SessionOpen());
  }
}

TEST_F(UserCommTest, ABadPollAnswerEndsTheSession) {
  Start(Fault::badPoll);
  int code = 0;
  ASSERT_EQ(1, Login("s3cret-pw", &code));
  ASSERT_EQ(1, code);
  int a = -1, b = -1, elsewhere = -1;
  EXPECT_EQ(0, comm.Poll(&a, &b, &elsewhere));
  // The bad value 7 must not reach the caller, who would take it for a login elsewhere.
  EXPECT_EQ(0, elsewhere);
  EXPECT_EQ(kBadAnswerText, comm.GetErrorText());
  EXPECT_FALSE(comm.SessionOpen());
}

TEST_F(UserCommTest, NoServerOrNoneReachable) {
  int code = -1, v2, v3;
  // No servers have been set yet, so this fails without a connection.
  EXPECT_EQ(0, comm.Login("u", "p", "5.66", &code, &v2, &v3, 0));
  EXPECT_EQ(kNoServerText, comm.GetErrorText());
  // A port nobody listens on (bound, not listening).
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Staying bound keeps other programs off the port, while connecting to it is refused. That is
  // why fd is closed only at the end.
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  usercomm_host dead{"127.0.0.1", ntohs(a.sin_port)};
  comm.SetServers(nullptr, &dead, 1);
  EXPECT_EQ(0, comm.Login("u", "p", "5.66", &code, &v2, &v3, 0));
  EXPECT_EQ(kConnectFailText, comm.GetErrorText());
  // The backup host answers when the first cannot be reached; the
  // connector handed over is the one used.
  ScriptServer live([this](int c) { Serve(c, Fault::none, "p", &played); });
  // The empty host in the middle is passed over without a call to the connector, so two connects
  // are expected: the dead host and the live one.
  const usercomm_host hosts[3] = {dead, {"", 0}, {"127.0.0.1", live.Port()}};
  std::atomic<int> connects{0};
  comm.SetServers(
      [&](const std::string& h, int port, int ms) {
        ++connects;
        return PlainConnect(h, port, ms);
      },
      hosts, 3);
  ASSERT_EQ(1, comm.Login("u", "p", "5.66", &code, &v2, &v3, 0)) << comm.GetErrorText();
  EXPECT_EQ(1, code);
  EXPECT_EQ(2, connects.load());
  // Ends the script now; otherwise the destructor of live would wait until the script's
  // five-second receive ran out.
  comm.EndSession();
  close(fd);
}

TEST_F(UserCommTest, EndingTheSessionStopsACheckInFlight) {
  Start(Fault::silent);
  // Far longer than the test should take, so an early end comes from EndSession and not from the
  // timeout.
  comm.answerTimeoutMs = 20000;
  std::atomic<int> result{-1};
  std::thread t([&] {
    int code = 0;
    result = Login("s3cret-pw", &code);
  });
  // Once the server has read the first message, the login is certain to be waiting for the
  // challenge.
  ASSERT_TRUE(WaitFor([&] { return played.checks.load() == 1; }));
  comm.EndSession();   // from another thread: never waits for the network
  t.join();
  EXPECT_EQ(0, result.load());
  // Cut off, not timed out.
  EXPECT_EQ(kClosedText, comm.GetErrorText());
  EXPECT_FALSE(comm.SessionOpen());
}

TEST(UserCommModuleTest, CreateAndDelete) {
  IUserComm* m = CreateUserCommModule();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(1, m->Init(nullptr, nullptr, nullptr, 0));
  m->EndSession();   // nothing to end
  // Values other than 0 show that GetLevel writes zeros when nobody is logged in.
  unsigned char level[2] = {9, 9};
  m->GetLevel(level);
  EXPECT_EQ(0, level[0]);
  EXPECT_EQ(0, m->GetRightsCount());
  // Takes the address of the pointer so that it can set it to null, which makes the second call
  // below harmless.
  DelUserCommModule(&m);
  EXPECT_EQ(m, nullptr);
  DelUserCommModule(&m);   // null: nothing
}

}  // namespace
