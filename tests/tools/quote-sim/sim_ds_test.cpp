// The simulator's extended-market server as a strict peer, seen from a plain
// socket: it takes only the extended-market connection, nothing before a
// login whose block deciphers with the agreed key, and answers the tables in
// parts and the series of its securities.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "data/records.h"
#include "net/wire/hq_frame.h"
#include "tests/tools/quote-sim/sim_client_util.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_ds.h"

#define CBlowfish SimBlowfish   // the simulator's copy of the cipher
#include "common/blowfish.h"
#undef CBlowfish

namespace {

using Bytes = std::vector<unsigned char>;

// The body as it was before the server doubled each answer magic in it.
Bytes Unstuff(const Bytes& in) {
  Bytes out;
  for (std::size_t i = 0; i < in.size();) {
    out.push_back(in[i]);
    if (i + 8 <= in.size() && IsAnswerMagic(&in[i]) && IsAnswerMagic(&in[i + 4])) {
      out.insert(out.end(), in.begin() + (long)i + 1, in.begin() + (long)i + 4);
      i += 8;
    } else {
      ++i;
    }
  }
  return out;
}

class DsClient {
public:
  explicit DsClient(int port) : m_fd(simtest::ConnectLoopback(port)) {}
  ~DsClient() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Send(const Bytes& body, unsigned char kind = HQ_KIND_DS) {
    hq_request_header h{};
    h.kind = kind;
    h.req_id = 0x4801;
    h.tag = 101;
    h.mode = 1;
    h.len = h.len2 = (std::uint16_t)body.size();
    return simtest::SendFramed(m_fd, h, body);
  }
  // The unpacked body of the next answer; empty when the peer hung up.
  Bytes Answer(bool* hungUp = nullptr) {
    Bytes f;
    if (hungUp) *hungUp = false;
    if (!Read(&f, HQ_ANSWER_HEADER_SIZE, hungUp)) return {};
    const std::size_t packed = LoadU16(&f[12]), unpacked = LoadU16(&f[14]);
    if (!Read(&f, HQ_ANSWER_HEADER_SIZE + packed, hungUp)) return {};
    Bytes body(f.begin() + HQ_ANSWER_HEADER_SIZE, f.end());
    Bytes unstuffed = Unstuff(body);
    if (!(f[4] & HQ_FLAG_COMPRESSED)) return unstuffed;
    Bytes out(unpacked);
    uLongf len = (uLongf)unpacked;
    if (uncompress(out.data(), &len, unstuffed.data(), (uLong)unstuffed.size()) != Z_OK) return {};
    out.resize(len);
    return out;
  }

private:
  bool Read(Bytes* got, std::size_t want, bool* hungUp) {
    unsigned char buf[4096];
    while (got->size() < want) {
      pollfd p = {m_fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      const ssize_t n = recv(m_fd, buf, std::min(sizeof buf, want - got->size()), 0);
      if (n <= 0) {
        if (hungUp) *hungUp = true;
        return false;
      }
      got->insert(got->end(), buf, buf + n);
    }
    return true;
  }
  int m_fd = -1;
};

Bytes Login(const char* user, const char* key = "VORTEX58274916_MNQLB", float version = 1.02f) {
  Bytes b(82, 0);
  StoreU16(b.data(), 9300);
  std::memcpy(b.data() + 2, user, std::strlen(user));
  std::memcpy(b.data() + 2 + 71, &version, 4);
  SimBlowfish c;
  c.SetKey(key, (short)std::strlen(key));
  c.Encrypt(b.data() + 2, 80);
  return b;
}

Bytes Req(unsigned short code, std::size_t len) {
  Bytes b(len, 0);
  StoreU16(b.data(), code);
  return b;
}

class DsSimTest : public ::testing::Test {
protected:
  void Start(SimOptions o = SimOptions()) {
    o.serves = 'D';
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
  }
  void TearDown() override {
    if (m_sim) m_sim->Stop();
  }
  std::unique_ptr<CQuoteSim> m_sim;
};

TEST_F(DsSimTest, TakesOnlyTheExtendedConnectionAndNothingBeforeItsLogin) {
  Start();
  {
    DsClient c(m_sim->Port());   // the quote connection's login: hung up on
    ASSERT_TRUE(c.Send(Req(12, 38), HQ_KIND_QUOTE));
    bool hung = false;
    EXPECT_TRUE(c.Answer(&hung).empty());
    EXPECT_TRUE(hung);
  }
  {
    DsClient c(m_sim->Port());   // the server record before a login
    ASSERT_TRUE(c.Send(Req(9200, 2)));
    bool hung = false;
    EXPECT_TRUE(c.Answer(&hung).empty());
    EXPECT_TRUE(hung);
  }
  {
    DsClient c(m_sim->Port());   // a block under another key is refused, and opens no session
    ASSERT_TRUE(c.Send(Login("demo", "SOME_OTHER_KEY")));
    const Bytes a = c.Answer();
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[0], 0);
    ASSERT_TRUE(c.Send(Req(9200, 2)));
    bool hung = false;
    EXPECT_TRUE(c.Answer(&hung).empty());
    EXPECT_TRUE(hung);
  }
  {
    DsClient c(m_sim->Port());   // a login body of the wrong length
    ASSERT_TRUE(c.Send(Req(9300, 81)));
    bool hung = false;
    EXPECT_TRUE(c.Answer(&hung).empty());
    EXPECT_TRUE(hung);
  }
}

TEST_F(DsSimTest, TablesInPartsAndTheServerRecord) {
  SimOptions o;
  o.dsCodeCount = 1000;
  Start(o);
  DsClient c(m_sim->Port());
  ASSERT_TRUE(c.Send(Login("demo")));
  const Bytes login = c.Answer();
  ASSERT_EQ(login.size(), 183u);
  EXPECT_EQ(login[0], 1);
  EXPECT_EQ(std::string((const char*)login.data() + 143), "SIMDS1KEY");
  ASSERT_TRUE(c.Send(Req(9200, 2)));
  const Bytes info = c.Answer();
  ASSERT_EQ(info.size(), 32u);
  EXPECT_EQ(std::string((const char*)info.data()), "SIMDS");
  EXPECT_EQ(LoadI32(info.data() + 19), 1000);   // code records
  EXPECT_EQ(LoadI32(info.data() + 23), 5);      // time records
  ASSERT_TRUE(c.Send(Req(9204, 2)));
  const Bytes markets = c.Answer();
  ASSERT_EQ(markets.size(), 2u + 5u * 64u);
  EXPECT_EQ(markets[2 + 33], 27);
  EXPECT_EQ(markets[2 + 4 * 64 + 33], 5);   // the old market below 12
  for (int start : {0, 500, 1000}) {
    Bytes r = Req(9205, 8);
    StoreU32(r.data() + 2, (std::uint32_t)start);
    StoreU16(r.data() + 6, 500);
    ASSERT_TRUE(c.Send(r));
    const Bytes part = c.Answer();
    const int n = start < 1000 ? 500 : 0;
    ASSERT_EQ(part.size(), 6u + (std::size_t)n * 64u) << start;
    EXPECT_EQ(LoadU16(part.data() + 4), n);
  }
  // A quote list of one short (index) and one long (stock) entry.
  Bytes q = Req(9211, 24);
  StoreU16(q.data() + 2, 2);
  q[4] = 27;
  std::memcpy(q.data() + 5, "HSI", 3);
  q[14] = 31;
  std::memcpy(q.data() + 15, "00700", 5);
  ASSERT_TRUE(c.Send(q));
  const Bytes quotes = c.Answer();
  ASSERT_EQ(quotes.size(), 2u + 160u + 300u);
  EXPECT_EQ(LoadU16(quotes.data()), 2);
  // A list without items breaks the rule: hung up on.
  Bytes none = Req(9211, 4);
  ASSERT_TRUE(c.Send(none));
  bool hung = false;
  EXPECT_TRUE(c.Answer(&hung).empty());
  EXPECT_TRUE(hung);
}

TEST_F(DsSimTest, SeriesOfASecurity) {
  SimOptions o;
  o.date = 20260105;
  o.clockMinute = 10 * 60 + 30;
  Start(o);
  DsClient c(m_sim->Port());
  ASSERT_TRUE(c.Send(Login("demo")));
  ASSERT_FALSE(c.Answer().empty());
  auto security = [](unsigned short code, std::size_t len, std::size_t at) {
    Bytes b = Req(code, len);
    b[at] = 31;
    std::memcpy(b.data() + at + 1, "00700", 5);
    return b;
  };
  ASSERT_TRUE(c.Send(security(9213, 12, 2)));
  const Bytes trend = c.Answer();
  ASSERT_GE(trend.size(), 12u);
  const int points = LoadU16(trend.data() + 10);
  EXPECT_EQ(points, SimElapsedMinutes(10 * 60 + 30));   // the minutes complete at the clock
  EXPECT_EQ(trend.size(), 12u + (std::size_t)points * 26u);
  Bytes bars = security(9215, 22, 2);
  StoreU16(bars.data() + 12, 4);
  StoreU16(bars.data() + 14, 1);
  StoreU16(bars.data() + 20, 50);
  ASSERT_TRUE(c.Send(bars));
  const Bytes b = c.Answer();
  ASSERT_GE(b.size(), 20u);
  EXPECT_EQ(LoadU16(b.data() + 18), 50);
  EXPECT_EQ(b.size(), 20u + 50u * 32u);
  ASSERT_TRUE(c.Send(security(9218, 14, 4)));
  const Bytes queue = c.Answer();
  ASSERT_GE(queue.size(), 13u);
  EXPECT_EQ(queue.size(), 13u + (std::size_t)(queue[11] + queue[12]) * 38u);
}

// Each market keeps its own trading times: the time record the terminal
// reads them from, and the minutes, ticks, quote and day bar of its
// securities. At 15:30 Hong Kong still trades; the financial futures' one
// session has closed.
TEST_F(DsSimTest, MarketsTradeInTheirOwnSessions) {
  SimOptions o;
  o.date = 20260105;
  o.clockMinute = 15 * 60 + 30;
  Start(o);
  DsClient c(m_sim->Port());
  ASSERT_TRUE(c.Send(Login("demo")));
  ASSERT_FALSE(c.Answer().empty());
  Bytes times = Req(9203, 8);
  StoreU16(times.data() + 6, 500);
  ASSERT_TRUE(c.Send(times));
  const Bytes t = c.Answer();
  ASSERT_EQ(t.size(), 6u + 5u * 26u);
  struct Case {
    int market;
    const char* code;
    int slot;             // its time record
    int open1, close1, open2, close2;
    int unit;             // a day bar's volume per lot (an index counts lots)
  };
  const Case cases[] = {{27, "HSI", 0, 570, 720, 780, 960, 1},      {31, "00700", 1, 570, 720, 780, 960, 100},
                        {38, "HSI2601", 2, 555, 720, 780, 990, 100}, {47, "IF2601", 3, 570, 900, 0, 0, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const unsigned char* rec = t.data() + 6 + 26 * k.slot;
    EXPECT_EQ(rec[0], k.market);
    EXPECT_EQ(LoadU16(rec + 6), k.open1);
    EXPECT_EQ(LoadU16(rec + 14), k.close1);
    EXPECT_EQ(LoadU16(rec + 8), k.open2);
    EXPECT_EQ(LoadU16(rec + 16), k.close2);
    EXPECT_EQ(LoadU16(rec + 24), k.close2 ? k.close2 : k.close1);   // the latest close
    const int total = (k.close1 - k.open1) + (k.close2 - k.open2);
    const int clock = 15 * 60 + 30;
    const int elapsed = std::min(total, std::max(0, std::min(clock, k.close1) - k.open1) +
                                            (k.close2 ? std::max(0, std::min(clock, k.close2) - k.open2) : 0));
    auto security = [&](unsigned short code, std::size_t len, std::size_t at) {
      Bytes b = Req(code, len);
      b[at] = (unsigned char)k.market;
      std::memcpy(b.data() + at + 1, k.code, std::strlen(k.code));
      return b;
    };
    // The trend: one point per minute complete, each at its session's minute.
    ASSERT_TRUE(c.Send(security(9213, 12, 2)));
    const Bytes trend = c.Answer();
    ASSERT_GE(trend.size(), 12u);
    const int points = LoadU16(trend.data() + 10);
    ASSERT_EQ(points, elapsed);
    ASSERT_EQ(trend.size(), 12u + (std::size_t)points * 26u);
    std::int64_t volume = 0;
    for (int i = 0; i < points; ++i) {
      const unsigned char* p = trend.data() + 12 + 26 * i;
      const int first = k.close1 - k.open1;
      EXPECT_EQ(LoadU16(p), i < first ? k.open1 + i : k.open2 + i - first) << i;
      volume += LoadI32(p + 10);
    }
    // The newest tick lies in the last minute complete.
    Bytes ticks = security(9212, 18, 2);
    StoreU16(ticks.data() + 16, 1);
    ASSERT_TRUE(c.Send(ticks));
    const Bytes tk = c.Answer();
    ASSERT_EQ(tk.size(), 16u + 16u);
    const int lastMinute = LoadU16(trend.data() + 12 + 26 * (points - 1));
    EXPECT_EQ(LoadU16(tk.data() + 16), lastMinute);
    // The quote has traded what the minutes traded.
    ASSERT_TRUE(c.Send(security(9210, 12, 2)));
    const Bytes q = c.Answer();
    ASSERT_GE(q.size(), 10u + 150u);
    quote_record rec150;
    std::memcpy(&rec150, q.data() + 10, sizeof rec150);
    EXPECT_EQ((std::int64_t)rec150.volume, volume);
    float lastPrice = 0;
    std::memcpy(&lastPrice, trend.data() + 12 + 26 * (points - 1) + 2, 4);
    EXPECT_FLOAT_EQ(rec150.last, lastPrice);
    // Today's day bar too.
    Bytes bars = security(9215, 22, 2);
    StoreU16(bars.data() + 12, 4);
    StoreU16(bars.data() + 14, 1);
    StoreU16(bars.data() + 20, 1);
    ASSERT_TRUE(c.Send(bars));
    const Bytes b = c.Answer();
    ASSERT_EQ(b.size(), 20u + 32u);
    EXPECT_EQ(LoadI32(b.data() + 20), 20260105);
    EXPECT_EQ(LoadI32(b.data() + 20 + 24), volume * k.unit);
  }
}

}  // namespace
