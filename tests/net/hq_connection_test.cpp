// Send rules of a connection against a peer that never answers, and the
// exact bytes of the login, server-information and stock-count requests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "net/hq_protocol.h"
#include "tests/net/net_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ConnectionTest : public PeerConnectionTest {
protected:
  int SendTagged(int tag, const Bytes& body) {
    g_ReqId = 0x1801;
    g_ReqTag = (unsigned short)tag;
    return m_conn->Send(body.data(), (unsigned)body.size());
  }
};

TEST_F(ConnectionTest, RequestBytesOfLoginServerInfoAndStockCount) {
  CHqProtocol proto;
  g_ReqId = 0x1801;
  g_ReqTag = 116;
  ASSERT_EQ(1, proto.ReqLogin("newjy", ""));
  g_ReqId = 0x1802;
  g_ReqTag = 147;
  ASSERT_EQ(1, proto.ReqServerInfo());
  g_ReqId = 0x1803;
  g_ReqTag = 107;
  ASSERT_EQ(1, proto.ReqStockCount(1, 20240105));
  const Bytes got = m_peer.Take();
  Bytes want = {0x0C, 0x01, 0x18, 116, 0, 1, 38, 0, 38, 0,   // header
                12, 0, 2, 2, 'n', 'e', 'w', 'j', 'y'};
  want.resize(10 + 38, 0);
  const Bytes info = {0x0C, 0x02, 0x18, 147, 0, 1, 3, 0, 3, 0, 13, 0, 1};
  want.insert(want.end(), info.begin(), info.end());
  const Bytes count = {0x0C, 0x03, 0x18, 107, 0, 1, 8, 0, 8, 0, 0x4E, 0x04, 1, 0, 0xE9, 0xD6, 0x34, 0x01};
  want.insert(want.end(), count.begin(), count.end());
  EXPECT_EQ(want, got);
}

TEST_F(ConnectionTest, ClassLimitsAndRefusals) {
  const Bytes body = {1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, SendTagged(100 + i, body));
  EXPECT_EQ(5, m_conn->GetOutstanding());
  EXPECT_EQ(-1, SendTagged(140, body));   // class 3 at 5 outstanding
  EXPECT_EQ(-1, SendTagged(41, body));    // class 2 as well
  EXPECT_EQ(0, SendTagged(10, body));     // class 1 goes on to 8
  EXPECT_EQ(1, m_conn->GetHoldState());

  Bytes big(HQ_MAX_REQUEST_BODY + 1, 7);
  EXPECT_EQ(-1, SendTagged(MakeUnitTag(0, 0), big));   // no slot holds it
  Bytes full(HQ_MAX_REQUEST_BODY, 7);
  EXPECT_EQ(0, SendTagged(MakeUnitTag(0, 0), full));
  EXPECT_EQ(1, m_conn->GetQueueCount());
}

TEST_F(ConnectionTest, QueueFullDropsSilently) {
  const Bytes body = {9, 9};
  for (int i = 0; i < CHqConnection::kQueueSlots; ++i) ASSERT_EQ(0, SendTagged(MakeUnitTag(1, i % 256), body));
  EXPECT_EQ(CHqConnection::kQueueSlots, m_conn->GetQueueCount());
  const std::uint64_t out = g_BytesOut.load();
  EXPECT_EQ(0, SendTagged(MakeUnitTag(1, 0), body));
  EXPECT_EQ(out, g_BytesOut.load());
  EXPECT_TRUE(m_peer.Take(50).empty());   // nothing leaves until the sender is woken
  m_conn->WakeSender();
  EXPECT_EQ(12u, m_peer.Take().size());   // one queued request in flight
  EXPECT_EQ(CHqConnection::kQueueSlots - 1, m_conn->GetQueueCount());
  EXPECT_EQ(0, m_conn->GetAnswerReady());
}

TEST_F(ConnectionTest, GridRequestsAreHeldAndReleased) {
  auto tagOf = [](const Bytes& b) { return b.size() >= 5 ? (int)LoadU16(&b[3]) : -1; };
  auto lastByte = [](const Bytes& b) { return b.empty() ? -1 : (int)b.back(); };
  EXPECT_EQ(0, SendTagged(10, {1}));
  EXPECT_EQ(1, m_conn->GetHoldState());
  Bytes sent = m_peer.Take();
  EXPECT_EQ(10, tagOf(sent));
  EXPECT_EQ(0, SendTagged(11, {2}));
  EXPECT_EQ(2, m_conn->GetHoldState());
  EXPECT_EQ(0, SendTagged(11, {3}));   // replaces the held one
  EXPECT_TRUE(m_peer.Take(50).empty());
  m_conn->ReleaseHeld();
  EXPECT_EQ(1, m_conn->GetHoldState());
  sent = m_peer.Take();
  EXPECT_EQ(11u, sent.size());
  EXPECT_EQ(3, lastByte(sent));
  m_conn->ReleaseHeld();
  EXPECT_EQ(0, m_conn->GetHoldState());

  // Request mode 2 while the last immediate request is unanswered: refused, kept.
  g_ProtocolMode = 2;
  EXPECT_EQ(0, m_conn->GetAnswered());
  EXPECT_EQ(-1, SendTagged(10, {4}));
  EXPECT_TRUE(m_peer.Take(50).empty());
  g_ProtocolMode = 1;
}

// The receive thread may take an answer before Send has returned; the
// connection must not be left waiting for it (in request mode 2 every later
// request would be refused for good).
TEST_F(ConnectionTest, AnAnswerThatComesBeforeSendReturnsIsCounted) {
  const Bytes body = {1, 2, 3};
  const struct { int tag; int mode; } cases[] = {{10, 2}, {10, 1}, {140, 2}, {140, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag * 10 + c.mode);
    g_ProtocolMode = c.mode;
    m_conn->onBytesSent = [&] { m_conn->NoteAnswer(GetTagClass((short)c.tag)); };
    ASSERT_EQ(0, SendTagged(c.tag, body));
    EXPECT_EQ(1, m_conn->GetAnswered());
    EXPECT_EQ(0, m_conn->GetOutstanding());
    m_conn->onBytesSent = nullptr;
    m_conn->ReleaseHeld();
    EXPECT_EQ(0, SendTagged(c.tag, body));   // the next one is not refused
    m_conn->NoteAnswer(GetTagClass((short)c.tag));
    m_conn->ReleaseHeld();
    EXPECT_EQ(0, m_conn->GetOutstanding());
    m_peer.Take(50);
  }
  g_ProtocolMode = 1;
}

TEST_F(ConnectionTest, CloseKeepsTheQueueAndRefusesSends) {
  EXPECT_EQ(0, SendTagged(MakeUnitTag(2, 1), {5}));
  m_conn->Close();
  EXPECT_EQ(0, m_conn->IsConnected());
  EXPECT_EQ(-1, SendTagged(MakeUnitTag(2, 1), {5}));
  EXPECT_EQ(1, m_conn->GetQueueCount());
  EXPECT_EQ(1, m_conn->Close());
}

TEST(Connection, NotConnectedRefuses) {
  CHqConnection c(1);
  EXPECT_EQ("就绪", c.GetStatusText());
  EXPECT_EQ(7709, c.GetPort());
  g_ReqTag = 116;
  const unsigned char b[2] = {12, 0};
  EXPECT_EQ(-1, c.Send(b, 2));
  EXPECT_EQ(-1, c.SendNextQueued());
  c.SetHost(nullptr, 1);
  EXPECT_EQ(7709, c.GetPort());
}

TEST(Connection, RequestIdsOfTheWireHeader) {
  // The header is taken from the process-wide values at the time of Send.
  hq_request_header h;
  BuildRequestHeader(&h, 1, 0x1801, 9211, 1, 14);
  EXPECT_EQ(HQ_KIND_DS, h.kind);
}

}  // namespace
