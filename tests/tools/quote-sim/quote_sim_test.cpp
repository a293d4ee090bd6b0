// The simulator as a strict peer: what it hangs up on, what it answers, and
// the faults it plays on a chosen answer, seen from a plain socket.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "net/wire/hq_frame.h"
#include "tests/tools/quote-sim/sim_client_util.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A request as it goes on the wire; the header fields may be spoiled.
struct Wire {
  // The tests fill this struct by position as kind, mode, lenDelta, body. Since the first three
  // are all integers, a changed order could compile and still send different requests.
  unsigned char kind = HQ_KIND_QUOTE;
  unsigned char mode = 1;
  int lenDelta = 0;   // added to the second length field
  Bytes body;
};

Bytes Body(unsigned short code, std::size_t len) {
  Bytes b(len, 0);
  // The code takes the first two bytes and the rest stays zero, so Body(13, 3) is the code and one
  // zero byte. A length below 2 leaves no room for a code.
  if (len >= 2) StoreU16(b.data(), code);
  return b;
}

// The same with a 16-bit value at an offset.
Bytes Body(unsigned short code, std::size_t len, std::size_t at, int value) {
  Bytes b = Body(code, len);
  // The offset is not checked: at + 2 must not exceed len. Body(1102, 8, 2, 1) puts the 1 into
  // bytes 2 and 3.
  StoreU16(&b[at], (std::uint16_t)value);
  return b;
}

// A key list body: code, count n at head - 2, `items` items of itemSize bytes.
Bytes KeyList(unsigned short code, int head, int n, int items, int itemSize) {
  Bytes b = Body(code, (std::size_t)(head + items * itemSize));
  // The count is written as given and not derived from items, which lets a test send a list that
  // contradicts itself. KeyList(16, 4, 3, 2, 7) is 4 + 2 * 7 = 18 bytes long and claims three
  // items at offset 2.
  StoreU16(&b[(std::size_t)head - 2], (std::uint16_t)n);
  for (int i = 0; i < items; ++i) {
    // An item is a zero byte and six digits, so itemSize must be at least 7. With 11 the last four
    // bytes stay zero. All items of a list hold the same key.
    b[(std::size_t)(head + i * itemSize)] = 0;
    std::memcpy(&b[(std::size_t)(head + i * itemSize + 1)], "000001", 6);
  }
  return b;
}

// One connection to the simulator, closed with the object. Frame and HungUp are both built on
// Read, whose result tells whether the peer closed and not whether data came. After a hang-up a
// test needs a new Client.
class Client {
public:
  explicit Client(int port) : m_fd(simtest::ConnectLoopback(port)) {}
  ~Client() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Send(const Wire& w) {
    hq_request_header h{};
    h.kind = w.kind;
    h.req_id = 0x1801;
    h.tag = 147;
    h.mode = w.mode;
    h.len = (std::uint16_t)w.body.size();
    // With a 38-byte body and lenDelta 2 the header says 38 and 40, while 38 bytes follow it. Both
    // fields are 16 bits wide, so bodies must stay below 65536 bytes.
    h.len2 = (std::uint16_t)(w.body.size() + (std::size_t)w.lenDelta);
    return simtest::SendFramed(m_fd, h, w.body);
  }
  // Reads until `want` bytes arrived, the peer hung up or silenceMs passed
  // without a byte. True when it hung up.
  bool Read(Bytes* got, std::size_t want = SIZE_MAX, int silenceMs = 5000) {
    unsigned char buf[4096];
    // want is the total size of *got, including what it held before the call. The result may be
    // longer than want, since recv takes whatever has arrived up to the buffer's size.
    while (got->size() < want) {
      pollfd p = {m_fd, POLLIN, 0};
      // The wait starts anew after each chunk, so silenceMs limits a pause and not the whole read.
      if (poll(&p, 1, silenceMs) <= 0) return false;
      const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
      // An orderly close (0) and a socket error such as a reset (negative) both count as hanging
      // up.
      if (n <= 0) return true;
      got->insert(got->end(), buf, buf + n);
    }
    return false;
  }
  // One whole answer frame (header and body as sent); empty when the peer hung up first.
  Bytes Frame() {
    Bytes f;
    if (Read(&f, HQ_ANSWER_HEADER_SIZE) || f.size() < (std::size_t)HQ_ANSWER_HEADER_SIZE) return {};
    // The body's length as sent stands at offset 12 of the header. Bytes of a following answer
    // that were read along stay at the end of f and are lost to the next Frame call, so this suits
    // one outstanding request at a time.
    const std::size_t len = HQ_ANSWER_HEADER_SIZE + LoadU16(&f[12]);
    if (f.size() < len) Read(&f, len);
    return f.size() >= len ? f : Bytes();
  }
  // True when the peer hangs up without a byte.
  bool HungUp() {
    Bytes got;
    // Without a want, Read ends on a hang-up or after five silent seconds. A peer that keeps the
    // connection open therefore gives false after that wait, and one that answers before closing
    // gives false too.
    return Read(&got) && got.empty();
  }
  // Any whole answer passes, a refusal included, because the result byte is not looked at.
  bool LogIn() { return Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(12, 38)}) && !Frame().empty(); }

private:
  int m_fd = -1;
};

class StrictSimTest : public ::testing::Test {
protected:
  void Start(const SimOptions& o = SimOptions()) {
    // Tests call Start themselves so that they can choose the options first. A second call
    // replaces the simulator of the first.
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
  }
  void TearDown() override {
    // A test may have stopped the simulator already, so Stop has to bear a second call.
    if (m_sim) m_sim->Stop();
  }
  std::unique_ptr<CQuoteSim> m_sim;
};

TEST_F(StrictSimTest, HangsUpOnWhatTheTerminalNeverSends) {
  Start();
  struct Case {
    const char* what;
    bool login;
    Wire wire;
    bool answered;
  };
  // Many refused rows differ from an accepted one in a single property, which pins the limit on
  // both sides: 100 keys are answered and 101 are not, a page starting at 300 is answered and one
  // at 301 is not. A new row should keep the rest of its request acceptable, or the hang-up proves
  // nothing about the property it names.
  const Case cases[] = {
      {"login of 38 bytes", false, {HQ_KIND_QUOTE, 1, 0, Body(12, 38)}, true},
      {"login of 37 bytes", false, {HQ_KIND_QUOTE, 1, 0, Body(12, 37)}, false},
      {"user login of 32 bytes", false, {HQ_KIND_QUOTE, 1, 0, Body(30, 32)}, true},
      {"user login of 33 bytes", false, {HQ_KIND_QUOTE, 1, 0, Body(30, 33)}, false},
      {"two lengths that differ", false, {HQ_KIND_QUOTE, 1, 2, Body(12, 38)}, false},
      {"the extended markets' kind", false, {HQ_KIND_DS, 1, 0, Body(12, 38)}, false},
      {"upper bits in the kind", false, {0x1C, 1, 0, Body(12, 38)}, false},
      {"mode 3", false, {HQ_KIND_QUOTE, 3, 0, Body(12, 38)}, false},
      {"server information before a login", false, {HQ_KIND_QUOTE, 1, 0, Body(13, 3)}, false},
      {"a count before a login", false, {HQ_KIND_QUOTE, 1, 0, Body(1102, 8)}, false},
      {"server information", true, {HQ_KIND_QUOTE, 1, 0, Body(13, 3)}, true},
      {"server information of 4 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(13, 4)}, false},
      {"client version", true, {HQ_KIND_QUOTE, 1, 0, Body(4059, 32)}, true},
      {"client version of 31 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(4059, 31)}, false},
      {"list count", true, {HQ_KIND_QUOTE, 1, 0, Body(1102, 8)}, true},
      {"list count of 4 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(1102, 4)}, false},
      {"list page", true, {HQ_KIND_QUOTE, 1, 0, Body(1104, 6)}, true},
      {"list page of 8 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(1104, 8)}, false},
      {"mode 2", true, {HQ_KIND_QUOTE, 2, 0, Body(1104, 6)}, true},
      {"financial data of two", true, {HQ_KIND_QUOTE, 1, 0, KeyList(16, 4, 2, 2, 7)}, true},
      {"financial data of none", true, {HQ_KIND_QUOTE, 1, 0, KeyList(16, 4, 0, 0, 7)}, true},
      {"a count beyond its items", true, {HQ_KIND_QUOTE, 1, 0, KeyList(16, 4, 3, 2, 7)}, false},
      {"items beyond their count", true, {HQ_KIND_QUOTE, 1, 0, KeyList(15, 4, 1, 2, 7)}, false},
      {"a count beyond any request", true, {HQ_KIND_QUOTE, 1, 0, KeyList(15, 4, 300, 0, 7)}, false},
      {"incremental quotes of key11 items", true, {HQ_KIND_QUOTE, 1, 0, KeyList(1318, 4, 2, 2, 11)}, true},
      {"incremental quotes of key7 items", true, {HQ_KIND_QUOTE, 1, 0, KeyList(1318, 4, 2, 2, 7)}, false},
      {"wide grid page", true, {HQ_KIND_QUOTE, 1, 0, KeyList(1342, 12, 1, 1, 7)}, true},
      {"sorted page of 12 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(1316, 12)}, true},
      {"wide sorted page of 12 bytes", true, {HQ_KIND_QUOTE, 1, 0, Body(1341, 12)}, false},
      {"Shanghai's count", true, {HQ_KIND_QUOTE, 1, 0, Body(1102, 8, 2, 1)}, true},
      {"a count of market 2", true, {HQ_KIND_QUOTE, 1, 0, Body(1102, 8, 2, 2)}, false},
      {"a list page at its end", true, {HQ_KIND_QUOTE, 1, 0, Body(1104, 6, 4, 300)}, true},
      {"a list page beyond its end", true, {HQ_KIND_QUOTE, 1, 0, Body(1104, 6, 4, 301)}, false},
      {"financial data of 100", true, {HQ_KIND_QUOTE, 1, 0, KeyList(16, 4, 100, 100, 7)}, true},
      {"financial data of 101", true, {HQ_KIND_QUOTE, 1, 0, KeyList(16, 4, 101, 101, 7)}, false},
      {"an extended-market code", true, {HQ_KIND_QUOTE, 1, 0, Body(9200, 2)}, false},
      {"an unknown code", true, {HQ_KIND_QUOTE, 1, 0, Body(7777, 2)}, false},
      {"a second kind on one connection", true, {HQ_KIND_DS, 1, 0, Body(9200, 2)}, false},
      {"an empty body", true, {HQ_KIND_QUOTE, 1, 0, Bytes()}, false},
      {"notice reader's urgent notice", false, {0, 0, 0, Body(10, 56)}, true},
      {"notice reader's client version", false, {0, 0, 0, Body(4059, 32)}, true},
      {"notice reader's server information", false, {0, 0, 0, Body(13, 3)}, false},
      {"notice reader in mode 1", false, {0, 1, 0, Body(10, 56)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own connection, since a refused request ends it. The simulator is
    // shared, so it must also go on serving after the hang-ups of earlier rows.
    Client client(m_sim->Port());
    if (c.login) {
      ASSERT_TRUE(client.LogIn());
    }
    ASSERT_TRUE(client.Send(c.wire));
    if (c.answered) {
      EXPECT_FALSE(client.Frame().empty());
    } else {
      EXPECT_TRUE(client.HungUp());
    }
  }
}

TEST_F(StrictSimTest, ARefusedLoginOpensNoSession) {
  SimOptions o;
  o.refuseLogin = 1;
  Start(o);
  Client client(m_sim->Port());
  ASSERT_TRUE(client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(12, 38)}));
  const Bytes f = client.Frame();
  ASSERT_EQ((std::size_t)HQ_ANSWER_HEADER_SIZE + 1, f.size());
  EXPECT_EQ(1, f[HQ_ANSWER_HEADER_SIZE]);
  // The same request is answered after a good login in the table above, so the hang-up here comes
  // from the missing session. The refusal itself leaves the connection open long enough to send
  // it.
  ASSERT_TRUE(client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(13, 3)}));
  EXPECT_TRUE(client.HungUp());
}

TEST_F(StrictSimTest, ATestAddsItsOwnCodeWithARule) {
  Start();
  m_sim->SetHandler(9000, [](CQuoteSim&, const SimRequest&, SimReply& r) {
    r.Add(Bytes{7});
    return true;
  });
  Client unruled(m_sim->Port());
  ASSERT_TRUE(unruled.LogIn());
  ASSERT_TRUE(unruled.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(9000, 2)}));
  // A handler alone does not admit a code: without a body rule the request is refused before any
  // answer.
  EXPECT_TRUE(unruled.HungUp());
  SimBodyRule rule;
  rule.code = 9000;
  // With no items in the rule, head is the whole body's size, which is why the second request has
  // 4 bytes where the first had 2.
  rule.head = 4;
  m_sim->SetRule(rule);
  Client client(m_sim->Port());
  ASSERT_TRUE(client.LogIn());
  ASSERT_TRUE(client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(9000, 4)}));
  EXPECT_EQ(7, client.Frame().back());
}

TEST(SimFaults, ParsesEachForm) {
  struct Case {
    const char* text;
    bool ok;
    SimFault::Kind kind;
    int answer, seconds;
  };
  // Answers are numbered from 1, so "cut:0" is refused. A stall needs its seconds as a third part,
  // and trailing characters as in "2x" are not ignored. In the refused rows the last three values
  // are fillers that the loop never compares.
  const Case cases[] = {
      {"cut:3", true, SimFault::cut, 3, 0},          {"stall:2:5", true, SimFault::stall, 2, 5},
      {"flip-zlib:1", true, SimFault::flipZlib, 1, 0}, {"oversize:4", true, SimFault::oversize, 4, 0},
      {"junk:9", true, SimFault::junk, 9, 0},        {"cut:0", false, SimFault::cut, 0, 0},
      {"cut:", false, SimFault::cut, 0, 0},          {"cut:2x", false, SimFault::cut, 0, 0},
      {"stall:2", false, SimFault::cut, 0, 0},       {"stall:2:-1", false, SimFault::cut, 0, 0},
      {"melt:2", false, SimFault::cut, 0, 0},        {"cut", false, SimFault::cut, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimFault f;
    ASSERT_EQ(c.ok, ParseSimFault(c.text, &f));
    if (!c.ok) continue;
    EXPECT_EQ(c.kind, f.kind);
    EXPECT_EQ(c.answer, f.answer);
    EXPECT_EQ(c.seconds, f.seconds);
  }
}

// The faults act on the second answer (the first is the login's).
class FaultTest : public StrictSimTest {
protected:
  // Returns the raw bytes that follow the login's answer, faults included, and reports through
  // hungUp whether the peer closed. Raw bytes are needed because Frame trusts the header, which
  // some faults spoil.
  Bytes SecondAnswer(SimFault::Kind kind, bool* hungUp, bool bytewise = false) {
    SimOptions o;
    o.faults.push_back(SimFault{kind, 2, 0});
    o.bytewise = bytewise;
    Start(o);
    Client client(m_sim->Port());
    EXPECT_TRUE(client.LogIn());
    EXPECT_TRUE(client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(4059, 32)}));   // 2,224 bytes, compressed
    // A list count behind it: its 18-byte answer ends what the test reads.
    (void)client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(1102, 8)});   // fails once the server hung up
    Bytes got;
    const std::size_t tail = HQ_ANSWER_HEADER_SIZE + 2;
    for (;;) {
      // Asking for one byte more than is there returns after each chunk, so the end can be tested
      // each time. No growth without a hang-up means that the five seconds of silence ran out.
      const std::size_t before = got.size();
      *hungUp = client.Read(&got, got.size() + 1);
      if (*hungUp || got.size() == before) break;
      // The count's answer is recognised at the very end of the data by its magic and by a length
      // of 2 both as sent (offset 12) and unpacked (offset 14). It is cut off so that the caller
      // sees just the faulted answer, and finding it spares the wait for silence. The size test
      // must come first, as the subtractions would wrap around on shorter data.
      if (got.size() >= tail && IsAnswerMagic(&got[got.size() - tail]) && LoadU16(&got[got.size() - tail + 12]) == 2 &&
          LoadU16(&got[got.size() - tail + 14]) == 2) {
        got.resize(got.size() - tail);
        break;
      }
    }
    return got;
  }
};

TEST_F(FaultTest, CutSendsHalfAnAnswerThenHangsUp) {
  bool hungUp = false;
  const Bytes got = SecondAnswer(SimFault::cut, &hungUp);
  EXPECT_TRUE(hungUp);
  ASSERT_GE(got.size(), (std::size_t)HQ_ANSWER_HEADER_SIZE);
  // The header arrives whole and promises more body than follows.
  EXPECT_LT(got.size(), (std::size_t)HQ_ANSWER_HEADER_SIZE + LoadU16(&got[12]));
}

TEST_F(FaultTest, FlippedZlibDoesNotInflate) {
  // Starts as the opposite of what is expected, so the check below also fails if the helper leaves
  // it unset.
  bool hungUp = true;
  const Bytes got = SecondAnswer(SimFault::flipZlib, &hungUp);
  EXPECT_FALSE(hungUp);
  ASSERT_GE(got.size(), (std::size_t)HQ_ANSWER_HEADER_SIZE);
  ASSERT_EQ(HQ_FLAG_COMPRESSED, got[4]);
  const std::size_t packed = LoadU16(&got[12]);
  // The frame keeps its full length, so the fault lies in the packed bytes and not in the framing.
  ASSERT_EQ(HQ_ANSWER_HEADER_SIZE + packed, got.size());
  Bytes out(LoadU16(&got[14]));
  // uncompress takes the buffer's capacity in outLen and returns the size through it. The capacity
  // is the unpacked length that the header states.
  uLongf outLen = out.size();
  EXPECT_NE(Z_OK, uncompress(out.data(), &outLen, &got[HQ_ANSWER_HEADER_SIZE], packed));
}

TEST_F(FaultTest, OversizeAndJunkComeInFrontOfTheAnswer) {
  for (SimFault::Kind kind : {SimFault::oversize, SimFault::junk}) {
    SCOPED_TRACE(kind);
    bool hungUp = true;
    const Bytes got = SecondAnswer(kind, &hungUp);
    EXPECT_FALSE(hungUp);
    ASSERT_GE(got.size(), 4u);
    // The real answer is the last frame: its magic, its length to the end.
    std::size_t last = 0;
    // Starts at 1 because the oversize fault puts a frame with a magic of its own at 0. The last
    // match wins, and its length must then reach exactly to the end of the data.
    for (std::size_t i = 1; i + 4 <= got.size(); ++i)
      if (IsAnswerMagic(&got[i])) last = i;
    ASSERT_GT(last, 0u);
    EXPECT_EQ(got.size(), last + HQ_ANSWER_HEADER_SIZE + LoadU16(&got[last + 12]));
    if (kind == SimFault::oversize) {
      EXPECT_TRUE(IsAnswerMagic(got.data()));
      // The false frame is recognisable by its length alone, which lies above the largest packed
      // body.
      EXPECT_GT(LoadU16(&got[12]), HQ_MAX_PACKED_BODY);
    } else {
      EXPECT_FALSE(IsAnswerMagic(got.data()));
    }
    m_sim->Stop();
  }
}

TEST_F(FaultTest, BytewiseAndStalledAnswersArriveWhole) {
  SimOptions o;
  // The login is answer 1, so the one-second stall falls on the server information. It must stay
  // below the five seconds of silence that Read allows, or Frame comes back empty.
  o.faults.push_back(SimFault{SimFault::stall, 2, 1});
  o.bytewise = true;
  Start(o);
  Client client(m_sim->Port());
  ASSERT_TRUE(client.LogIn());
  ASSERT_TRUE(client.Send(Wire{HQ_KIND_QUOTE, 1, 0, Body(13, 3)}));
  const Bytes f = client.Frame();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(HQ_ANSWER_HEADER_SIZE + LoadU16(&f[12]), f.size());
  // One login and one server information: sending the answers byte by byte must not make a request
  // count twice.
  EXPECT_EQ(2, m_sim->RequestCount(13) + m_sim->RequestCount(12));
}

}  // namespace

TEST(SimPremium, TheServerInformationGrantsPremiumQuotesOnlyWithTheFlag) {
  for (int premium : {0, 1}) {
    SimOptions o;
    o.premium = premium;
    // Answer is called directly, so the simulator is never started and neither a socket nor a
    // login is involved.
    CQuoteSim sim(o);
    SimRequest r;
    r.code = 13;
    r.body = Body(13, 3);
    SimReply reply;
    ASSERT_TRUE(sim.Answer(r, &reply));
    ASSERT_EQ(1u, reply.bodies.size());
    ASSERT_GT(reply.bodies[0].size(), 59u);
    // Just the lowest bit of byte 59 is compared, so the other bits may change freely. The size
    // check above keeps the index in range.
    EXPECT_EQ(premium, reply.bodies[0][59] & 1);
  }
}
