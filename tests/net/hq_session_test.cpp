// End to end over loopback against the quote simulator: connect, log in,
// server information, both securities lists into the securities table,
// quote answers decoded into the table and compared with the simulator's
// model; and an answer that does not inflate is dropped without stalling
// the queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"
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
  // The table's quote of a security equals the simulator's model of it
  // (to within half a price step); same = false expects it to differ.
  void ExpectStored(int market, const std::string& code, bool same = true) {
    const SimSecurity* s = m_sim->Market().Find(market, code);
    ASSERT_NE(nullptr, s);
    quote_record q;
    ASSERT_EQ(1, g_StockTable->GetQuoteByCode(&q, code.c_str(), market));
    const double half = s->decimals == 3 ? 0.0005 : 0.005;
    if (!same) {
      EXPECT_NE((std::uint32_t)s->volume, +q.volume);
      return;
    }
    EXPECT_NEAR(s->last, q.last, half);
    EXPECT_NEAR(s->prevClose, q.prev_close, half);
    EXPECT_NEAR(s->open, q.open, half);
    EXPECT_NEAR(s->high, q.high, half);
    EXPECT_NEAR(s->low, q.low, half);
    EXPECT_EQ((std::uint32_t)s->volume, +q.volume);
    EXPECT_EQ((std::uint32_t)s->lastVolume, +q.last_volume);
    EXPECT_EQ((std::uint32_t)s->inner, +q.inner_volume);
    EXPECT_EQ((std::uint32_t)s->outer, +q.outer_volume);
    EXPECT_FLOAT_EQ((float)s->amount, +q.amount);
    EXPECT_EQ((std::uint32_t)(s->tradeCount & 0xFFFF), +q.trade_count);
    if (s->isIndex) return;   // the book of an index carries other values
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(s->bid[k], q.bid_price[k], half);
      EXPECT_NEAR(s->ask[k], q.ask_price[k], half);
      EXPECT_EQ((std::uint32_t)s->bidVol[k], +q.bid_volume[k]);
      EXPECT_EQ((std::uint32_t)s->askVol[k], +q.ask_volume[k]);
    }
  }
  // Logs in as the login dialog does; the server takes nothing else before it.
  void LogIn() {
    int accepted = -1;
    ASSERT_TRUE(Ask(116, [&] { return m_proto.ReqLogin("newjy", ""); }, [&] { accepted = m_proto.IsLoginAccepted(); }));
    ASSERT_EQ(1, accepted);
  }
  size_t CountTag(int tag) const {
    size_t n = 0;
    for (const AnswerSeen& a : m_wnd.answers) n += a.tag == tag;
    return n;
  }

  CTempDataFolder m_folder;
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

  // Both lists, decoded into records, stored as the list files and loaded
  // into the securities table as the login does.
  std::vector<security_record> lists[2];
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
    lists[market].resize((size_t)count);
    ASSERT_EQ(count, t.Decode(lists[market].data(), count));
    const security_record& first = lists[market][0];
    EXPECT_STREQ(market == 0 ? "399001" : "999999", first.code);
    EXPECT_EQ(market == 0 ? "深证成指" : "上证指数", GbkToUtf8(first.name));
    EXPECT_STREQ(market == 0 ? "SZCZ" : "SZZS", first.pinyin);
    EXPECT_EQ(market, +first.market);
    EXPECT_EQ(100.0f, +lists[market][5].volume_unit);
    EXPECT_GT(+lists[market][5].prev_close, 2.9f);
    EXPECT_EQ(0, lists[market][5].code[6]);
  }
  tnf_header head{};
  std::strcpy(head.server, "127.0.0.1");
  head.port = (std::uint16_t)m_sim->Port();
  head.list_date = dateSz;
  head.list_stamp = stampSz;
  CTestStockTable table;
  ASSERT_TRUE(table.Load(lists[0], lists[1], head));
  EXPECT_EQ(600, table->GetCount(10));
  EXPECT_EQ(0, g_ListNotCurrent);   // the list is of the server's date
  EXPECT_EQ(3, GetStockDecimals("510050", 1));

  // Quotes of a list under a unit tag (queued), read into the table: each
  // stored quote is the simulator's own.
  const stock_key7 items[5] = {{0, {'0', '0', '0', '0', '0', '1'}}, {0, {'3', '9', '9', '0', '0', '1'}},
                               {1, {'6', '0', '0', '0', '0', '3'}}, {1, {'5', '1', '0', '0', '5', '0'}},
                               {1, {'6', '0', '9', '9', '9', '9'}}};   // unknown to both
  quote_entry q[5] = {};
  parsed = -1;
  ASSERT_TRUE(Ask(MakeUnitTag(1, 3), [&] { return m_proto.ReqStockQuotes(items, 5); },
                  [&] { parsed = m_proto.ParseStockQuotes(q, 5); }));
  ASSERT_EQ(4, parsed);   // the simulator leaves the unknown one out
  for (int i = 0; i < 4; ++i) {
    const std::string code(items[i].code, 6);
    SCOPED_TRACE(code);
    EXPECT_EQ(code, q[i].code);
    ExpectStored(items[i].market, code);
  }
  // One security (code 1311), immediately after: the table follows the model.
  const security_record* one = table->FindStock("000150", 0);
  ASSERT_NE(nullptr, one);
  quote_record single{};
  ASSERT_TRUE(Ask(MakeUnitTag(1, 4), [&] { return m_proto.ReqStockQuote(one); },
                  [&] { parsed = m_proto.ParseStockQuote(one, &single, nullptr); }));
  EXPECT_EQ(1, parsed);
  ExpectStored(0, "000150");
  ExpectStored(0, "000001", false);   // moved on in the model, not asked again
  EXPECT_EQ(1, m_conn->GetAnswerReady());

  // The financial data of two stocks: the base table's figures, the share
  // capital above the tradable shares.
  const stock_key7 stocks[2] = {{0, {'0', '0', '0', '0', '0', '1'}}, {1, {'6', '0', '0', '0', '0', '3'}}};
  security_record sz = *table->FindStock("000001", 0), sh = *table->FindStock("600003", 1);
  ASSERT_TRUE(Ask(MakeUnitTag(1, 5), [&] { return m_proto.ReqFinanceData(2, stocks); },
                  [&] { parsed = m_proto.ParseFinanceData(1, 1, &sz, &sh); }));
  EXPECT_EQ(2, parsed);
  const std::map<std::string, SimFinance> figures = MakeFinanceTable(m_sim->Market(), m_sim->Options().seed);
  for (const security_record* r : {&sz, &sh}) {
    const std::string code(r->code, 6);
    SCOPED_TRACE(code);
    const SimFinance& f = figures.at(std::to_string(r->market) + code);
    const float floatShares = r->float_shares, total = r->finance[0], months = r->report_months;
    const float netAssets = r->finance[15];
    EXPECT_FLOAT_EQ((float)f.tradable, floatShares);
    EXPECT_FLOAT_EQ((float)f.figures[0], total);
    EXPECT_GT(total, floatShares);
    EXPECT_FLOAT_EQ((float)f.figures[15], netAssets);   // the base table's unit, as the login writes it
    EXPECT_FLOAT_EQ(3.f, months);
  }
}

// The incremental quotes (scrambled, with the deeper book), a grid page, a
// sorted page and the premium order queues, each read into the table and
// compared with the simulator's model.
TEST_F(SessionTest, IncrementalGridAndOrderQueueAnswers) {
  LogIn();
  auto stock = [&](int market, const char* code) {
    const SimSecurity* s = m_sim->Market().Find(market, code);
    return CTestStockTable::Stock(code, s ? s->decimals : 2, s ? (float)s->prevClose : 0.f);
  };
  CTestStockTable table;
  ASSERT_TRUE(table.Load({stock(0, "399001"), stock(0, "000001")}, {stock(1, "600000"), stock(1, "510050")}));
  const int wasOnline = g_Online;
  g_Online = 1;
  SetAnswerKeys();
  g_ServerOptions = server_options{};
  g_ServerOptions.stamp_quotes = 1;
  const stock_key7 items[4] = {{0, {'0', '0', '0', '0', '0', '1'}}, {0, {'3', '9', '9', '0', '0', '1'}},
                               {1, {'5', '1', '0', '0', '5', '0'}},
                               {1, {'6', '0', '0', '0', '0', '1'}}};   // known to the simulator only
  quote_entry q[4] = {};
  int parsed = -1;
  ASSERT_TRUE(Ask(MakeUnitTag(2, 1), [&] { return m_proto.ReqStockQuotes(items, 4); },
                  [&] { parsed = m_proto.ParseStockQuotes(q, 4); }));
  EXPECT_EQ(1, m_sim->RequestCount(1318));
  ASSERT_EQ(4, parsed);
  for (int i = 0; i < 3; ++i) {
    const std::string code(items[i].code, 6);
    SCOPED_TRACE(code);
    ExpectStored(items[i].market, code);
    quote_record held;
    quote_aux_record aux;
    ASSERT_EQ(1, g_StockTable->GetQuoteByCode(&held, code.c_str(), items[i].market, &aux));
    const SimSecurity* s = m_sim->Market().Find(items[i].market, code);
    EXPECT_EQ((std::uint32_t)s->tradeCount, held.stamp_raw);   // sent back by the next request
    EXPECT_EQ((std::uint32_t)(s->bidVol[0] + 5), +aux.bid_volume[0]);
    if (!s->isIndex) {
      EXPECT_NEAR(s->bid[4] - 0.001 * (s->decimals == 3 ? 1 : 10), aux.bid_price[0], 0.0005);
    }
  }

  // A grid page and a sorted page of Shanghai by code (full quotes, no stamps).
  g_ServerOptions.stamp_quotes = 0;
  grid_quote_entry g[8] = {};
  ASSERT_TRUE(Ask(MakeUnitTag(2, 2), [&] { return m_proto.ReqGridQuotes(items, 4); },
                  [&] { parsed = m_proto.ParseGridQuotes(g, 8); }));
  ASSERT_EQ(4, parsed);
  ExpectStored(0, "000001");
  const SimSecurity* sz1 = m_sim->Market().Find(0, "000001");
  EXPECT_EQ(sz1->tradeCount & 0xFFFF, +table->FindStock("000001", 0)->activity);
  const float target = g[0].prices[2];
  EXPECT_NEAR(sz1->last * 1.05, target, 0.005);
  // Shanghai A shares (category 0) by code: no index and no fund among them.
  ASSERT_TRUE(Ask(MakeUnitTag(2, 3), [&] { return m_proto.ReqSortedPage(0, 0, 0, 5, 0); },
                  [&] { parsed = m_proto.ParseGridQuotes(g, 8); }));
  ASSERT_EQ(5, parsed);
  const char* sorted[5] = {"600000", "600001", "600002", "600003", "600004"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(sorted[i]), std::string(g[i].code, 6));
  ExpectStored(1, "600000");
  // The indexes (category 11) of both exchanges.
  ASSERT_TRUE(Ask(MakeUnitTag(2, 3), [&] { return m_proto.ReqSortedPage(11, 0, 0, 8, 0); },
                  [&] { parsed = m_proto.ParseGridQuotes(g, 8); }));
  ASSERT_GT(parsed, 2);
  for (int i = 0; i < parsed; ++i) EXPECT_TRUE(m_sim->Market().Find(g[i].market, std::string(g[i].code, 6))->isIndex) << i;
  // A page sorted by the last price (column 6) or the volume (9) follows that column.
  for (int column : {6, 9}) {
    ASSERT_TRUE(Ask(MakeUnitTag(2, 3), [&] { return m_proto.ReqSortedPage(6, column, 0, 8, 1); },
                    [&] { parsed = m_proto.ParseGridQuotes(g, 8); }));
    ASSERT_EQ(8, parsed);
    for (int i = 1; i < 8; ++i) {
      const float a = column == 6 ? g[i - 1].quote.last : (float)g[i - 1].quote.volume;
      const float b = column == 6 ? g[i].quote.last : (float)g[i].quote.volume;
      EXPECT_GE(a, b) << column << " " << i;
    }
  }

  // The premium order queues.
  const int granted = g_ServerL2Granted, permSh = g_L2PermSh;
  g_ServerL2Granted = 1;
  g_L2PermSh = 1;
  const stock_key11 keys[2] = {{1, {'6', '0', '0', '0', '0', '0'}, 0}, {0, {'0', '0', '0', '0', '0', '1'}, 0}};
  order_queue_entry o[2] = {};
  ASSERT_TRUE(Ask(MakeUnitTag(2, 4), [&] { return m_proto.ReqOrderQueue(keys, 2); },
                  [&] { parsed = m_proto.ParseOrderQueue(o, 2); }));
  g_ServerL2Granted = granted;
  g_L2PermSh = permSh;
  ASSERT_EQ(2, parsed);
  const SimSecurity* sh = m_sim->Market().Find(1, "600000");
  order_queue_record r;
  ASSERT_EQ(1, table->GetOrderQueue(table->FindStock("600000", 1), &r));
  // The single orders at the best prices of the same book.
  const std::vector<int> bids = SimOrderQueue(*sh, 0), asks = SimOrderQueue(*sh, 1);
  ASSERT_GE(bids.size(), 3u);
  ASSERT_GE(asks.size(), 1u);
  EXPECT_EQ((int)bids.size(), +r.bid_count);
  EXPECT_EQ((int)asks.size(), +r.ask_count);
  EXPECT_NEAR(sh->bid[0], +r.bid_price, 0.005);
  EXPECT_EQ(bids[2], +r.bid_volumes[2]);
  EXPECT_EQ(asks[0], +r.ask_volumes[0]);
  g_ServerOptions = server_options{};
  std::memset(g_AnswerKeys, 0, sizeof g_AnswerKeys);
  g_Online = wasOnline;
}

TEST_F(SessionTest, AnswerThatDoesNotInflateIsDroppedAndTheQueueGoesOn) {
  LogIn();
  SimBodyRule own;
  own.code = 9000;
  m_sim->SetRule(own);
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

// The receiver against the server's faults: what it cannot read (a broken
// zlib stream, a frame longer than its buffers, bytes without the magic) is
// dropped, the answer behind it is announced once and whole, and the link
// stays; so does it when every byte comes on its own.
TEST_F(SessionTest, WhatCannotBeReadIsDroppedAndTheLinkStays) {
  LogIn();
  for (SimFault::Kind kind : {SimFault::flipZlib, SimFault::oversize, SimFault::junk}) {
    SCOPED_TRACE(kind);
    const int tag = 150 + (int)kind;
    m_sim->AddFault(SimFault{kind, 1, 0});
    g_ReqId = MakeRequestId(&m_counter, 6);
    g_ReqTag = (unsigned short)tag;
    ASSERT_EQ(1, m_proto.ReqStockCount(1, 20240105));
    // A second request behind it is always answered.
    int count = 0;
    ASSERT_TRUE(Ask(tag + 10, [&] { return m_proto.ReqStockCount(0, 20240105); },
                    [&] { count = m_proto.GetStockCountAnswer(); }));
    EXPECT_EQ((int)m_sim->Market().List(0).size(), count);
    EXPECT_EQ(kind == SimFault::flipZlib ? 0u : 1u, CountTag(tag));
    for (const AnswerSeen& a : m_wnd.answers) {
      if (a.tag == tag) {
        EXPECT_EQ(2u, a.body.size());
      }
    }
    EXPECT_EQ(1, m_conn->IsConnected());
  }
}

// Answers that cannot be read are told one by one; a link whose answers
// are all unreadable is closed as lost after a bound, and a readable answer
// in between starts the count again.
TEST_F(SessionTest, ALinkOfUnreadableAnswersIsClosedAfterABound) {
  LogIn();
  int lost = 0;
  static int* s_lost = nullptr;
  s_lost = &lost;
  const HqDisconnectHandler before = GetHqDisconnectHandler();
  SetHqDisconnectHandler([](int) { ++*s_lost; });
  auto badOne = [&](int tag) {
    m_sim->AddFault(SimFault{SimFault::flipZlib, 1, 0});
    const std::size_t seen = m_wnd.badAnswers.size();
    g_ReqId = MakeRequestId(&m_counter, 6);
    g_ReqTag = (unsigned short)tag;
    if (m_proto.ReqStockCount(1, 20240105) != 1) return false;
    return PumpUntil(m_ui, [&] {
      m_conn->WakeSender();
      return m_wnd.badAnswers.size() > seen;
    });
  };
  for (int i = 0; i < kUnreadableAnswerLimit - 1; ++i) ASSERT_TRUE(badOne(170 + i)) << i;
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), m_wnd.badAnswers);
  EXPECT_EQ(1, m_conn->IsConnected());
  // A readable answer: the count starts again.
  int count = 0;
  ASSERT_TRUE(Ask(180, [&] { return m_proto.ReqStockCount(0, 20240105); }, [&] { count = m_proto.GetStockCountAnswer(); }));
  EXPECT_GT(count, 0);
  EXPECT_EQ(0, m_conn->UnreadableAnswers());
  m_wnd.badAnswers.clear();
  for (int i = 0; i < kUnreadableAnswerLimit; ++i) ASSERT_TRUE(badOne(190 + i)) << i;
  EXPECT_EQ(kUnreadableAnswerLimit, m_wnd.badAnswers.back());
  // The fifth in a row: the link is closed as a lost one.
  EXPECT_TRUE(PumpUntil(m_ui, [&] { return lost == 1 && m_conn->IsConnected() == 0; }));
  SetHqDisconnectHandler(before);
  s_lost = nullptr;
}

TEST(SessionBytewise, AnswersByteByByteArriveWhole) {
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  CTempDataFolder folder;
  SimOptions o;
  o.bytewise = true;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  CRecorderWnd wnd;
  CHqConnection conn(0);
  g_HqConnection = &conn;
  ASSERT_TRUE(ConnectForTest(ui, wnd, conn, sim.Port()));
  CHqProtocol proto;
  short counter = 0;
  g_ReqId = MakeRequestId(&counter, 6);
  g_ReqTag = 116;
  ASSERT_EQ(1, proto.ReqLogin("newjy", ""));
  g_ReqId = MakeRequestId(&counter, 6);
  g_ReqTag = 153;
  ASSERT_EQ(1, proto.ReqClientVersion("kivw", 5.66f));   // compressed, 2,224 bytes unpacked
  ASSERT_TRUE(PumpUntil(ui, [&] { return wnd.answers.size() >= 2; }));
  EXPECT_EQ(178u + 2046u, wnd.answers[1].body.size());
  conn.Close();
  g_HqConnection = nullptr;
  sim.Stop();
  g_AnswerWnd = nullptr;
  g_ConnectDlg = nullptr;
  SetUiDispatcher(nullptr);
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
  unsigned char login[10 + 38] = {};
  hq_request_header h;
  BuildRequestHeader(&h, 0, 0x1801, 116, 1, 38);
  std::memcpy(login, &h, 10);
  StoreU16(login + 10, 12);
  ASSERT_EQ(0, SendAll(s, login, sizeof login));
  std::vector<char> first(HQ_PACKET_BUF_SIZE);
  ASSERT_EQ(1, RecvAnswerFrame(s, first.data()));
  unsigned char req[10 + 32] = {};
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
