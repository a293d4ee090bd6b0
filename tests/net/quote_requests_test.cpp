// The quote readers on hand-made answers against a loaded securities table:
// what reaches the table, what stays in the caller's array, caps, cut
// answers, scrambled answers, the trade-window and status hooks; and the
// bytes of the quote builders in their modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tools/quote-sim/sim_market.h"

namespace {

using Bytes = std::vector<unsigned char>;

// XOR with one byte is its own inverse, so a reader applying the same key gets the plain bytes
// back.
void Scramble(Bytes& b, unsigned char key) {
  for (unsigned char& c : b) c ^= key;
}

// A security of the simulator's model with a settled quote.
SimSecurity Sim(int market, const char* code, int decimals, double last) {
  SimSecurity s;
  s.market = market;
  s.code = code;
  s.decimals = decimals;
  // Any code that begins with 39 is marked as an index, whatever its market.
  s.isIndex = code[0] == '3' && code[1] == '9';
  // The settled prices hang on last by fixed offsets, so tests can work out expected values: last
  // 10.12 gives a previous close of 9.62 and a high of 11.12.
  s.prevClose = last - 0.5;
  s.open = last - 0.25;
  s.high = last + 1;
  s.low = last - 1;
  s.last = last;
  s.volume = 12345;
  s.lastVolume = 7;
  s.amount = 987654;
  s.inner = 5000;
  s.outer = 7345;
  s.tradeCount = 42;
  // The book steps by one price unit of the security. With last 10.12 and two decimals the bids
  // run 10.11 down to 10.07 and the asks 10.13 up to 10.17; with three decimals the step is 0.001.
  const double tick = decimals == 3 ? 0.001 : 0.01;
  for (int k = 0; k < 5; ++k) {
    s.bid[k] = last - tick * (k + 1);
    s.ask[k] = last + tick * (k + 1);
    // Each level has its own volume, 10 to 14 for bids and 20 to 24 for asks, so a swapped side or
    // a shifted level shows up in a check.
    s.bidVol[k] = 10 + k;
    s.askVol[k] = 20 + k;
  }
  return s;
}

// A full-quote answer (codes 1311/1313: count at byte 2, items from byte 4).
Bytes QuotesAnswer(const std::vector<SimSecurity>& secs) {
  const SimMarket model(1, 0, 0);
  // Bytes 0 and 1 stay zero; only the count is filled in before the items are appended behind the
  // header.
  Bytes b(4, 0);
  StoreU16(&b[2], (std::uint16_t)secs.size());
  for (const SimSecurity& s : secs) model.AppendQuoteItem(b, s, true, false);
  return b;
}

// Appends the value's bytes as they lie in memory, so T must be trivially copyable and the byte
// order is that of the host.
template <typename T>
void Raw(Bytes& b, T v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}
// Seven bytes: the market, then six code characters without a terminator. The code passed in must
// have at least six characters.
void Key(Bytes& b, int market, const char* code) {
  b.push_back((unsigned char)market);
  b.insert(b.end(), code, code + 6);
}

// One item of the incremental answer with the deeper book; prices in
// hundredths around a last price of 10.00.
void AppendSinceItem(Bytes& b, int market, const char* code, std::uint32_t stamp) {
  // The fields have no tags or lengths, so the order of these calls is the format. One call
  // dropped or moved shifts everything after it, including the next item.
  Key(b, market, code);
  Raw<std::uint16_t>(b, 3);
  Packed(b, 1000);                                  // last 10.00
  // Prices after the last one are sent as differences from it: 0, -10, -20 and -30 stand for
  // 10.00, 9.90, 9.80 and 9.70.
  for (int i = 0; i < 4; ++i) Packed(b, -10 * i);   // previous close, open, high, low
  Raw<std::uint32_t>(b, stamp);
  Packed(b, 1500);                                  // byte 28 x 0.001
  Packed(b, 800);                                   // volume
  Packed(b, 8);
  Raw<float>(b, 8000.f);
  Packed(b, 300);
  Packed(b, 500);
  Packed(b, 1);
  Packed(b, 2000);
  // Levels 1 to 5 are again differences from the last price: bids 9.99 down to 9.95, asks 10.01 up
  // to 10.05. The volumes start at 0 on the first level.
  for (int k = 0; k < 5; ++k) {
    Packed(b, -1 - k);
    Packed(b, 1 + k);
    Packed(b, 10 * k);
    Packed(b, 20 * k);
  }
  Raw<std::uint16_t>(b, 0);
  Raw<std::uint32_t>(b, 0);
  Raw<std::uint32_t>(b, 0);
  for (int k = 0; k < 5; ++k) {   // levels 6-10
    // At k = 4 this writes level 10: bid 9.90, ask 10.10, volumes 64 and 74. The ask side of that
    // level is what the incremental test looks up.
    Packed(b, -6 - k);
    Packed(b, 6 + k);
    Packed(b, 60 + k);
    Packed(b, 70 + k);
  }
  Packed(b, -3);
  Packed(b, 3);
  // The last two values come back as the totals of the deeper book, 9000 for bids and 9100 for
  // asks.
  Packed(b, 9000);
  Packed(b, 9100);
}

// Feeds answers straight to the readers and looks at the effects in a table of four securities.
// The readers also work through globals (login state, server options, followed security, hooks),
// so each test starts and ends with these reset.
class QuoteReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The login state is saved and put back rather than reset, because its value before the test
    // is not known here.
    m_online = g_Online;
    g_Online = 1;
    g_ServerOptions = server_options{};
    g_TradeFollow = trade_follow{};
    HqQuoteHooksRef() = HqQuoteHooks{};
    // The first list is market 0 and the second market 1. The loaded prices differ from those the
    // tests send, so a stored quote can be told from a loaded one.
    ASSERT_TRUE(m_table.Load({CTestStockTable::Stock("399001", 2, 10500.f), CTestStockTable::Stock("000001", 2, 9.5f)},
                             {CTestStockTable::Stock("600000", 2, 7.f), CTestStockTable::Stock("510050", 3, 2.5f)}));
  }
  void TearDown() override {
    g_Online = m_online;
    g_ServerOptions = server_options{};
    g_TradeFollow = trade_follow{};
    // Hooks set by a test capture its local variables by reference. They must be dropped here, or
    // a later answer would call into variables that no longer exist.
    HqQuoteHooksRef() = HqQuoteHooks{};
    // The key table outlives the fixture, so it is wiped to keep keys set by one test out of the
    // next.
    std::memset(g_AnswerKeys, 0, sizeof g_AnswerKeys);
  }
  // Reads back from the table, not from the caller's array, which is what proves that a reader
  // stored something. A failed lookup is recorded, but the test goes on.
  quote_record Stored(int market, const char* code, quote_aux_record* aux = nullptr) {
    quote_record q;
    EXPECT_EQ(1, m_table->GetQuoteByCode(&q, code, market, aux));
    return q;
  }

  int m_online = 0;
  // Declared before the table, so it is constructed first and destroyed after it.
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  CHqProtocol m_proto;
};

TEST_F(QuoteReaderTest, ListAnswerGoesIntoTheTableAndUnknownStaysInTheArray) {
  // One known security for each market, with the unknown one between them, so the item after an
  // unknown one must still be decoded from the right position.
  const SimSecurity a = Sim(0, "000001", 2, 10.12), b = Sim(0, "999999", 2, 5), c = Sim(1, "510050", 3, 2.718);
  SetAnswer(QuotesAnswer({a, b, c}));
  quote_entry out[4] = {};
  ASSERT_EQ(3, m_proto.ParseStockQuotes(out, 4));
  EXPECT_STREQ("999999", out[1].code);
  EXPECT_FLOAT_EQ(5.f, +out[1].quote.last);   // decoded, not stored: the table has no such security
  EXPECT_EQ(nullptr, m_table->FindStock("999999", 0));
  const quote_record qa = Stored(0, "000001"), qc = Stored(1, "510050");
  // The unary plus makes a plain value of the field, so the macro does not bind a reference to the
  // member itself.
  EXPECT_FLOAT_EQ(10.12f, +qa.last);
  EXPECT_NEAR(9.62, qa.prev_close, 1e-4);
  EXPECT_NEAR(11.12, qa.high, 1e-4);
  EXPECT_EQ(12345u, (std::uint32_t)qa.volume);
  EXPECT_FLOAT_EQ(987654.f, +qa.amount);
  EXPECT_NEAR(10.11, qa.bid_price[0], 1e-4);
  EXPECT_NEAR(10.17, qa.ask_price[4], 1e-4);
  // Fifth ask level: 20 + 4.
  EXPECT_EQ(24u, (std::uint32_t)qa.ask_volume[4]);
  EXPECT_FLOAT_EQ(2.718f, +qc.last);   // three decimals from the table's record
  // One step of 0.001 below 2.718. The narrow tolerance would catch a price rounded to two
  // decimals.
  EXPECT_NEAR(2.717, qc.bid_price[0], 1e-5);

  // The caller's maximum caps the entries and what is stored.
  SetAnswer(QuotesAnswer({Sim(1, "600000", 2, 7.5), Sim(1, "510050", 3, 3.001)}));
  EXPECT_EQ(1, m_proto.ParseStockQuotes(out, 1));
  EXPECT_FLOAT_EQ(7.5f, +Stored(1, "600000").last);
  // Still the price from the first answer: the 3.001 of the item beyond the maximum must not get
  // into the table.
  EXPECT_FLOAT_EQ(2.718f, +Stored(1, "510050").last);
  // An answer cut inside its second item: the first is taken, the cut one is not.
  Bytes cut = QuotesAnswer({Sim(1, "600000", 2, 7.6), Sim(1, "510050", 3, 3.002)});
  // The header still announces two items, so the reader has to notice the end of the bytes itself.
  cut.resize(cut.size() - 5);
  SetAnswer(cut);
  EXPECT_EQ(1, m_proto.ParseStockQuotes(out, 4));
  EXPECT_FLOAT_EQ(7.6f, +Stored(1, "600000").last);
  EXPECT_FLOAT_EQ(2.718f, +Stored(1, "510050").last);
  EXPECT_EQ(0, m_proto.ParseStockQuotes(nullptr, 4));
}

TEST_F(QuoteReaderTest, FollowedSecurityAndFundHoldingHooks) {
  std::vector<std::pair<HWND, float>> sent;
  int refreshed = 0;
  HqQuoteHooks& h = HqQuoteHooksRef();
  // Keeps the window and the price of each call, so that both the number of calls and their
  // content can be checked.
  h.sendToTradeWindow = [&](HWND w, const security_record*, const quote_record* q) { sent.push_back({w, q->last}); };
  h.isFundHolding = [](const security_record* s) { return std::strcmp(s->code, "510050") == 0 ? 1 : 0; };
  h.refreshStatusWnd = [&] { ++refreshed; };
  CRecorderWnd target;
  g_TradeFollow.market = 0;
  // Seven bytes, to take the terminator along with the six characters.
  std::memcpy(g_TradeFollow.code, "000001", 7);
  g_TradeFollow.target = target.GetSafeHwnd();

  // The fund holding comes twice on purpose: two matching items in one answer must still give a
  // single refresh.
  SetAnswer(QuotesAnswer({Sim(0, "000001", 2, 10), Sim(1, "510050", 3, 2.6), Sim(1, "510050", 3, 2.7)}));
  quote_entry out[3];
  ASSERT_EQ(3, m_proto.ParseStockQuotes(out, 3));
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(target.GetSafeHwnd(), sent[0].first);
  EXPECT_FLOAT_EQ(10.f, sent[0].second);
  EXPECT_EQ(1, g_TradeFollow.sent);
  EXPECT_EQ(1, refreshed);   // once per answer

  // One security: a quote of another security clears the followed window.
  const Bytes one = QuotesAnswer({Sim(1, "600000", 2, 8)});
  // The one-security answer has no header and starts at the item itself, so the four header bytes
  // are cut off.
  SetAnswer(Bytes(one.begin() + 4, one.end()));
  quote_record q;
  // Without a security the reader returns 0 although a good answer is waiting.
  EXPECT_EQ(0, m_proto.ParseStockQuote(nullptr, &q, nullptr));
  ASSERT_EQ(1, m_proto.ParseStockQuote(m_table->FindStock("600000", 1), &q, nullptr));
  EXPECT_FLOAT_EQ(8.f, +q.last);
  EXPECT_FLOAT_EQ(8.f, +Stored(1, "600000").last);
  EXPECT_EQ(nullptr, g_TradeFollow.target);
  // Still the one call from the list answer: the quote of 600000 cleared the target and was not
  // sent to it.
  EXPECT_EQ(1u, sent.size());
  // A cut answer leaves the table alone and gives a cleared quote.
  SetAnswer(Bytes(one.begin() + 4, one.end() - 3));
  // The result is 1 even for a cut answer, so a caller cannot tell from it that the quote is real.
  ASSERT_EQ(1, m_proto.ParseStockQuote(m_table->FindStock("600000", 1), &q, nullptr));
  EXPECT_FLOAT_EQ(0.f, +q.last);
  // The cleared quote is not zero throughout: the previous close is 0.0001.
  EXPECT_FLOAT_EQ(0.0001f, +q.prev_close);
  EXPECT_FLOAT_EQ(8.f, +Stored(1, "600000").last);
}

TEST_F(QuoteReaderTest, AStatusBarSecurityRefreshesTheStatusWindowOncePerAnswer) {
  int refreshed = 0;
  HqQuoteHooks& h = HqQuoteHooksRef();
  h.isStatusBarSecurity = [](const security_record* s) { return std::strcmp(s->code, "000001") == 0 ? 1 : 0; };
  h.refreshStatusWnd = [&] { ++refreshed; };
  // The status bar's security stands at both ends with another between them, so a refresh per
  // matching item would count 2.
  SetAnswer(QuotesAnswer({Sim(0, "000001", 2, 10), Sim(1, "600000", 2, 8), Sim(0, "000001", 2, 11)}));
  quote_entry out[3];
  ASSERT_EQ(3, m_proto.ParseStockQuotes(out, 3));
  EXPECT_EQ(1, refreshed);
  // The counter is not reset, so it must stay at 1 after an answer without a match.
  SetAnswer(QuotesAnswer({Sim(1, "600000", 2, 9)}));
  ASSERT_EQ(1, m_proto.ParseStockQuotes(out, 3));
  EXPECT_EQ(1, refreshed) << "no security of the status bar";
}

TEST_F(QuoteReaderTest, IncrementalAnswerIsUnscrambledAndKeepsTheDeeperBook) {
  SetAnswerKeys();
  // Makes a fresh answer for each stamp. The items differ only in their key, so the stamp shows
  // which answer the table last took.
  auto answer = [](std::uint32_t stamp) {
    Bytes b(2, 0);
    // Here the count stands at byte 0, not at byte 2 as in the full-quote answer.
    StoreU16(b.data(), 2);
    AppendSinceItem(b, 0, "000001", stamp);
    AppendSinceItem(b, 1, "600009", stamp);   // unknown
    // Must come last: the key covers the whole answer, the count included.
    Scramble(b, kHqAnswerKeys[2]);
    return b;
  };
  SetAnswer(answer(777));
  quote_entry out[2];
  ASSERT_EQ(2, m_proto.ParseQuotesSince(out, 2));
  EXPECT_STREQ("600009", out[1].code);
  quote_aux_record aux;
  const quote_record q = Stored(0, "000001", &aux);
  EXPECT_FLOAT_EQ(10.f, +q.last);
  // 10.00 less the difference of 20 hundredths.
  EXPECT_FLOAT_EQ(9.8f, +q.high);
  EXPECT_EQ(777u, (std::uint32_t)q.stamp_raw);
  // The packed 1500 times 0.001. This is a separate field from stamp_raw, which holds the 777 as
  // sent.
  EXPECT_FLOAT_EQ(1.5f, +q.stamp);
  EXPECT_FLOAT_EQ(2.f, +q.index_average);
  EXPECT_FLOAT_EQ(10.1f, +aux.ask_price[4]);   // level 10: 10.00 + 0.10
  EXPECT_EQ(74u, (std::uint32_t)aux.ask_volume[4]);
  EXPECT_EQ(9100u, (std::uint32_t)aux.ask_total);

  // The stamp mode: the one-security reader goes through the incremental
  // answer and returns what the table holds, the deeper book included.
  g_ServerOptions.stamp_quotes = 1;
  // The answer has the incremental layout with two items although one security is asked for. The
  // new stamp 778 tells this answer from the 777 already in the table.
  SetAnswer(answer(778));
  quote_record one;
  quote_aux_record oneAux;
  ASSERT_EQ(1, m_proto.ParseStockQuote(m_table->FindStock("000001", 0), &one, &oneAux));
  EXPECT_EQ(778u, (std::uint32_t)one.stamp_raw);
  EXPECT_EQ(9000u, (std::uint32_t)oneAux.bid_total);

  // Not logged in: all-zero entries, nothing consumed, nothing stored.
  g_Online = 0;
  SetAnswer(answer(779));
  // Filled with ones first, so the zeros found afterwards must have been written by the reader.
  std::memset(out, 1, sizeof out);
  EXPECT_EQ(2, m_proto.ParseQuotesSince(out, 2));
  const quote_entry zero{};
  EXPECT_EQ(0, std::memcmp(&out[0], &zero, sizeof zero));
  // The table keeps 778; a 779 here would mean that the reader took the answer while logged out.
  EXPECT_EQ(778u, (std::uint32_t)Stored(0, "000001").stamp_raw);
}

TEST_F(QuoteReaderTest, GridAnswerSetsTheRecordColumns) {
  const SimMarket model(1, 0, 0);
  Bytes b(4, 0);
  StoreU16(&b[2], 2);
  for (const char* code : {"600000", "600001"}) {
    // Each grid item is a full quote followed by the extra columns. 600001 is not in the table, so
    // the second item covers decoding without a record to set.
    model.AppendQuoteItem(b, Sim(1, code, 2, 7.25), true, false);
    b.push_back(0xFF);   // flag -1
    // Differences from the last price in hundredths. The first gives the balance price, 7.25 +
    // 0.10 = 7.35, and the third the target price, 7.25 + 0.30 = 7.55.
    for (int i = 1; i <= 3; ++i) Packed(b, 10 * i);
    // The speed travels in hundredths: -250 is read as -2.5.
    Raw<std::int16_t>(b, -250);
    Raw<std::uint16_t>(b, 4321);
  }
  SetAnswer(b);
  grid_quote_entry out[2];
  ASSERT_EQ(2, m_proto.ParseGridQuotes(out, 5));
  const security_record* s = m_table->FindStock("600000", 1);
  EXPECT_FLOAT_EQ(7.25f, +Stored(1, "600000").last);
  EXPECT_EQ(-1, +s->long_short_state);
  EXPECT_FLOAT_EQ(7.35f, +s->balance_price);
  EXPECT_FLOAT_EQ(7.55f, +s->target_price);
  EXPECT_FLOAT_EQ(-2.5f, +s->rise_speed);
  EXPECT_EQ(4321, +s->activity);
  // The same answer is read again without a new SetAnswer; this time the caller's maximum of 1
  // limits the result.
  EXPECT_EQ(1, m_proto.ParseGridQuotes(out, 1));
}

TEST_F(QuoteReaderTest, OrderQueueAnswerIsStoredPerSecurity) {
  SetAnswerKeys();
  Bytes b(2, 0);
  StoreU16(b.data(), 1);
  Key(b, 1, "600000");
  Raw<std::uint32_t>(b, 93000);
  // Bid and ask price in hundredths, then the number of bid and of ask volumes; the volumes follow
  // in that order.
  Packed(b, 725);
  Packed(b, 726);
  Packed(b, 3);
  Packed(b, 60);   // more than are kept
  for (int i = 0; i < 3; ++i) Packed(b, 100 + i);
  // All 60 must be written, since the count announces them. Each volume equals its index, which
  // makes a shift easy to see.
  for (int i = 0; i < 60; ++i) Packed(b, i);
  Scramble(b, kHqAnswerKeys[0]);
  SetAnswer(b);
  order_queue_entry out[1];
  ASSERT_EQ(1, m_proto.ParseOrderQueue(out, 1));
  order_queue_record r;
  ASSERT_EQ(1, m_table->GetOrderQueue(m_table->FindStock("600000", 1), &r));
  EXPECT_EQ(93000u, (std::uint32_t)r.stamp);
  EXPECT_FLOAT_EQ(7.25f, (float)r.bid_price);
  // The count stays at the 60 sent, while the last volume checked is index 49.
  EXPECT_EQ(60, +r.ask_count);
  EXPECT_EQ(102, +r.bid_volumes[2]);
  EXPECT_EQ(49, +r.ask_volumes[49]);
}

// The quote builders' bytes.
class QuoteBuilderTest : public RequestBuilderTest {};

TEST_F(QuoteBuilderTest, BodiesOfEachMode) {
  CTestStockTable table;
  ASSERT_TRUE(table.Load({CTestStockTable::Stock("000001", 2, 9.5f)}, {CTestStockTable::Stock("600000", 2, 7.f)}));
  quote_record held{};
  // Four different bytes, so the expected 4, 3, 2, 1 in the request proves the byte order.
  held.stamp_raw = 0x01020304;
  // Market 1, index 0 is 600000, the only security in that list.
  table->SetQuote(1, 0, &held);
  // The first security is in the table and has a stamp; 000002 is not, so its stamp goes out as
  // zero.
  const stock_key7 items[2] = {{1, {'6', '0', '0', '0', '0', '0'}}, {0, {'0', '0', '0', '0', '0', '2'}}};

  EXPECT_EQ(0, m_proto.ReqStockQuote(nullptr));
  EXPECT_EQ(1, m_proto.ReqStockQuote(table->FindStock("000001", 0)));
  EXPECT_EQ(1, m_proto.ReqStockQuotes(items, 2));
  g_ServerOptions.stamp_quotes = 1;
  EXPECT_EQ(1, m_proto.ReqStockQuotes(items, 2));
  // Switched off before the next mode goes on, so that each request is shaped by one option.
  g_ServerOptions.stamp_quotes = 0;
  g_ServerOptions.etf_quotes = 1;
  EXPECT_EQ(1, m_proto.ReqStockQuote(table->FindStock("600000", 1)));
  EXPECT_EQ(0, m_proto.ReqOrderQueue(nullptr, 0));   // premium off: nothing sent
  const std::vector<Bytes> got = Bodies();
  // Four bodies for six calls: the null security and the order queue must leave nothing on the
  // wire.
  ASSERT_EQ(4u, got.size());
  // A single request writes the market as two bytes; the lists below use one byte per item.
  EXPECT_EQ((Bytes{0x1F, 0x05, 0, 0, '0', '0', '0', '0', '0', '1'}), got[0]);   // 1311
  Bytes list = {0x21, 0x05, 2, 0, 1, '6', '0', '0', '0', '0', '0', 0, '0', '0', '0', '0', '0', '2'};
  EXPECT_EQ(list, got[1]);                                                     // 1313
  Bytes since = {0x26, 0x05, 2, 0, 1, '6', '0', '0', '0', '0', '0', 4, 3, 2, 1,
                 0, '0', '0', '0', '0', '0', '2', 0, 0, 0, 0};
  EXPECT_EQ(since, got[2]);                                                    // 1318, stored stamps
  EXPECT_EQ(0x0530, LoadU16(got[3].data()));                                   // 1328
}

TEST_F(QuoteBuilderTest, GridAndSortedPageLayouts) {
  const stock_key7 item = {0, {'0', '0', '0', '0', '0', '1'}};
  // With the plain layouts the speed period is not sent: no 5 appears in the first two bodies.
  g_SpeedMinutes = 5;
  EXPECT_EQ(1, m_proto.ReqGridQuotes(&item, 1));
  EXPECT_EQ(1, m_proto.ReqSortedPage(6, 14, 20, 30, 1));
  g_ServerOptions.wide_sorting = 1;
  // A value other than 5, so that the period can be recognised in the wide bodies.
  g_SpeedMinutes = 15;
  EXPECT_EQ(1, m_proto.ReqGridQuotes(&item, 1));
  EXPECT_EQ(1, m_proto.ReqSortedPage(6, 14, 20, 30, 1));
  // Set back before the first ASSERT, which could leave the test early and pass 15 on to later
  // tests.
  g_SpeedMinutes = 5;
  const std::vector<Bytes> got = Bodies();
  ASSERT_EQ(4u, got.size());
  EXPECT_EQ((Bytes{0x23, 0x05, 1, 0, 0, '0', '0', '0', '0', '0', '1'}), got[0]);
  EXPECT_EQ((Bytes{0x24, 0x05, 6, 0, 14, 0, 20, 0, 30, 0, 1, 0}), got[1]);
  // The wide grid request puts the period and six zero bytes ahead of the count; the wide page
  // request below carries the same eight bytes at its end.
  EXPECT_EQ((Bytes{0x3E, 0x05, 15, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, '0', '0', '0', '0', '0', '1'}), got[2]);
  EXPECT_EQ((Bytes{0x3D, 0x05, 6, 0, 14, 0, 20, 0, 30, 0, 1, 0, 15, 0, 0, 0, 0, 0, 0, 0}), got[3]);
}

}  // namespace
