// End to end over loopback against the quote simulator: connect, log in,
// server information, both securities lists, a quote answer decoded; and an
// answer that does not inflate is dropped without stalling the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/globals.h"
#include "common/trading_time.h"
#include "net/hq_protocol.h"
#include "net/answer_reader.h"
#include "net/quote_decoders.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "tests/net/net_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

class SessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    SimOptions o;
    o.date = 20240105;
    o.seed = 7;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    ASSERT_GT(m_sim->Port(), 0);
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
  }
  void TearDown() override {
    m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }
  // Sends with the given tag and waits for the answer with that tag.
  bool Ask(int tag, const std::function<int()>& build, const std::function<void()>& read) {
    g_ReqId = MakeRequestId(&m_counter, 6);
    g_ReqTag = (unsigned short)tag;
    m_wnd.onAnswer = [&, tag](const AnswerSeen& a) {
      if (a.tag == tag) read();
    };
    const size_t before = CountTag(tag);
    if (build() != 1) return false;
    if (GetTagClass((short)tag) == 0) m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] { return CountTag(tag) > before; });
    m_wnd.onAnswer = nullptr;
    return ok;
  }
  size_t CountTag(int tag) const {
    size_t n = 0;
    for (const AnswerSeen& a : m_wnd.answers) n += a.tag == tag;
    return n;
  }

  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  short m_counter = 0;
};

TEST_F(SessionTest, LoginServerInfoListsAndAQuote) {
  int accepted = -1;
  ASSERT_TRUE(Ask(116, [&] { return m_proto.ReqLogin("newjy", ""); }, [&] { accepted = m_proto.IsLoginAccepted(); }));
  EXPECT_EQ(1, accepted);
  EXPECT_EQ(6, GetRequestIdOwner(m_wnd.answers.back().reqId));

  int dateSz = 0, dateSh = 0, stampSz = 0, stampSh = 0, parsed = 0;
  char refused = 1;
  ASSERT_TRUE(Ask(147, [&] { return m_proto.ReqServerInfo(); },
                  [&] { parsed = m_proto.ParseServerInfo(&dateSz, &dateSh, &stampSz, &stampSh, &refused); }));
  EXPECT_EQ(1, parsed);
  EXPECT_EQ(0, refused);
  EXPECT_EQ(20240105, dateSz);
  EXPECT_EQ(20240105, dateSh);
  EXPECT_EQ(20240105, g_ServerDate);
  EXPECT_EQ(701, stampSz);
  EXPECT_EQ(570, g_Sessions.open1);
  EXPECT_EQ(900, g_Sessions2.close2);
  EXPECT_EQ(2, g_ServerOptions.f10_provider_count);
  EXPECT_EQ("模拟主站", GbkToUtf8(g_ServerOptions.server_name));

  for (int market = 0; market < 2; ++market) {
    SCOPED_TRACE(market);
    int count = 0;
    ASSERT_TRUE(Ask(107 + market, [&] { return m_proto.ReqStockCount(market, g_ServerDate); },
                    [&] { count = m_proto.GetStockCountAnswer(); }));
    ASSERT_EQ(300, count);
    CStockListTransfer t;
    ASSERT_EQ(1, t.Begin(market, count));
    int next = 0, requests = 0;
    while (next >= 0 && requests < 10) {
      ++requests;
      ASSERT_TRUE(Ask(109 + market, [&] { return m_proto.ReqStockList(market, next); },
                      [&] { next = t.OnAnswer(m_proto); }));
    }
    ASSERT_TRUE(t.Complete());
    EXPECT_EQ(2, requests);   // 150 entries an answer
    security_record rec;
    DecodeSecurityEntry(&t.Entries()[0], &rec);
    EXPECT_STREQ(market == 0 ? "399001" : "000001", rec.code);
    EXPECT_EQ(market == 0 ? "深证成指" : "上证指数", GbkToUtf8(rec.name));
    EXPECT_STREQ(market == 0 ? "SZCZ" : "SZZS", rec.pinyin);
    DecodeSecurityEntry(&t.Entries()[5], &rec);
    EXPECT_EQ(100.0f, rec.volume_unit);
    EXPECT_GT(rec.prev_close, 2.9f);
    EXPECT_EQ(0, rec.code[6]);
  }

  // A quote answer of three securities, queued under a unit tag.
  const stock_key7 items[3] = {{0, {'0', '0', '0', '0', '0', '1'}}, {1, {'6', '0', '0', '0', '0', '3'}},
                               {1, {'5', '1', '0', '0', '5', '0'}}};
  unsigned char body[4 + 21];
  StoreU16(body, 1313);
  StoreU16(body + 2, 3);
  std::memcpy(body + 4, items, sizeof items);
  quote_entry q[3] = {};
  int decoded = 0;
  SetStockDecimalsLookup([](const char* code, int market) { return market == 1 && !std::strcmp(code, "510050") ? 3 : 2; });
  ASSERT_TRUE(Ask(MakeUnitTag(1, 3), [&] { return m_proto.SendBody(body, sizeof body, 1313); }, [&] {
    const CAnswerReader a = CAnswerReader::Quote();
    short pos = 4;
    for (int i = 0; i < a.U16(2) && i < 3; ++i) decoded += DecodeQuoteEntry(a.Data(), a.Length(), &q[i], &pos, 1, 0);
  }));
  SetStockDecimalsLookup(nullptr);
  ASSERT_EQ(3, decoded);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SimSecurity* s = m_sim->Market().Find(q[i].market, std::string(q[i].code, 6));
    ASSERT_NE(nullptr, s);
    EXPECT_NEAR(s->last, q[i].quote.last, 1e-4);
    EXPECT_NEAR(s->prevClose, q[i].quote.prev_close, 1e-3);
    EXPECT_NEAR(s->bid[0], q[i].quote.bid_price[0], 1e-3);
    EXPECT_EQ((std::uint32_t)s->volume, (std::uint32_t)q[i].quote.volume);
  }
  EXPECT_EQ(1, m_conn->GetAnswerReady());
}

TEST_F(SessionTest, AnswerThatDoesNotInflateIsDroppedAndTheQueueGoesOn) {
  m_sim->SetHandler(9000, [](CQuoteSim&, const SimRequest&, SimReply& r) {
    r.Add(std::vector<unsigned char>(600, 1));
    r.corruptCompressed = true;
    return true;
  });
  const unsigned char bad[2] = {0x28, 0x23};   // code 9000
  g_ReqId = MakeRequestId(&m_counter, 2);
  g_ReqTag = (unsigned short)MakeUnitTag(0, 1);
  ASSERT_EQ(0, m_conn->Send(bad, 2));
  const unsigned char count[8] = {0x4E, 0x04, 0, 0, 0, 0, 0, 0};   // 1102 behind it
  g_ReqTag = (unsigned short)MakeUnitTag(0, 2);
  ASSERT_EQ(0, m_conn->Send(count, 8));
  m_conn->WakeSender();
  // The broken answer counts as answered: the next queued request goes out
  // on the next wake-up and its answer is announced; the broken one never is.
  ASSERT_TRUE(PumpUntil(m_ui, [&] {
    m_conn->WakeSender();
    return CountTag(MakeUnitTag(0, 2)) > 0;
  }));
  EXPECT_EQ(0u, CountTag(MakeUnitTag(0, 1)));
  EXPECT_EQ(1, m_sim->RequestCount(9000));
}

TEST_F(SessionTest, ClosingInsideTheAnswerHandlerReturnsPromptly) {
  bool handled = false;
  ASSERT_TRUE(Ask(116, [&] { return m_proto.ReqLogin("newjy", ""); }, [&] {
    m_conn->Close();   // as the login dialog does on a refusal
    handled = true;
  }));
  EXPECT_TRUE(handled);
  EXPECT_EQ(0, m_conn->IsConnected());
}

TEST(SessionRecv, BlockingReaderAgainstTheSimulator) {
  SimOptions o;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  const SOCKET s = ConnectSocket("127.0.0.1", sim.Port(), 2000);
  ASSERT_NE(INVALID_SOCKET, s);
  unsigned char req[10 + 32] = {};
  hq_request_header h;
  BuildRequestHeader(&h, 0, 0x0401, 153, 1, 32);
  std::memcpy(req, &h, 10);
  StoreU16(req + 10, 4059);
  ASSERT_EQ(0, SendAll(s, req, sizeof req));
  std::vector<char> buf(HQ_PACKET_BUF_SIZE);
  EXPECT_EQ(178 + 2046, RecvAnswerFrame(s, buf.data()));   // compressed on the wire
  EXPECT_EQ(1, buf[0]);
  CloseSocket(s);
  sim.Stop();
}

}  // namespace
