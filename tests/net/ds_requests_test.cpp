// The extended-market builders and readers: the login body and its
// deciphered fields, refusal and acceptance, quote lists of short and long
// entries, bars with zero prices, broker queues over the maximum, and every
// reader held to its capacity and to the records its body holds.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "common/blowfish.h"
#include "common/globals.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "net/ds_market_tables.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "tests/support/relation_file.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/net/net_fixture.h"

namespace {

using Body = std::vector<unsigned char>;

void SetDsAnswer(const Body& body) {
  std::memset(g_DsAnswerBuf, 0, sizeof g_DsAnswerBuf);
  const size_t n = std::min(body.size(), sizeof g_DsAnswerBuf);
  if (n) std::memcpy(g_DsAnswerBuf, body.data(), n);
  g_DsAnswerHeader = hq_answer_header{};
  g_DsAnswerHeader.unpacked_len = (std::uint16_t)n;
}

template <class T>
void Put(Body& b, const T& v) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}
void PutU16At(Body& b, size_t off, int v) {
  if (b.size() < off + 2) b.resize(off + 2, 0);
  b[off] = (unsigned char)v;
  b[off + 1] = (unsigned char)(v >> 8);
}

// Builders go to g_DsConnection: here the peer's connection.
class DsBuilders : public RequestBuilderTest {
protected:
  void SetUp() override {
    RequestBuilderTest::SetUp();
    g_DsConnection = m_conn.get();
  }
  void TearDown() override {
    g_DsConnection = nullptr;
    RequestBuilderTest::TearDown();
  }
};

TEST_F(DsBuilders, LoginBlockDeciphersToItsFields) {
  m_proto.SetDsLoginExtras(1, 0x0203);
  ASSERT_EQ(m_proto.ReqDsLogin("user01", "secret", 7, 9), 1);
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  Body b = bodies[0];
  ASSERT_EQ(b.size(), 82u);
  EXPECT_EQ(LoadU16(b.data()), 9300);
  EXPECT_EQ(std::memcmp(b.data() + 2, "user01", 6) != 0, true);   // enciphered on the wire
  CBlowfish cipher("VORTEX58274916_MNQLB", 20);
  ASSERT_EQ(cipher.Decrypt(b.data() + 2, 80), 1);
  const unsigned char* blk = b.data() + 2;
  EXPECT_STREQ(reinterpret_cast<const char*>(blk), "user01");        // body byte 2
  EXPECT_STREQ(reinterpret_cast<const char*>(blk + 50), "secret");   // body byte 52
  EXPECT_EQ(blk[70], 0);                                              // body byte 72
  float version = 0;
  std::memcpy(&version, blk + 71, 4);                                 // body byte 73
  EXPECT_FLOAT_EQ(version, 1.02f);
  EXPECT_EQ(blk[75], 1);   // trading login
  EXPECT_EQ(blk[76], 7);
  EXPECT_EQ(blk[77], 9);
  EXPECT_EQ(LoadU16(blk + 78), 0x0203);   // body byte 80
}

TEST_F(DsBuilders, LoginKeyComesFromTheSetting) {
  m_proto.SetDsLoginKey("OTHER_KEY_1234");
  ASSERT_EQ(m_proto.ReqDsLogin("u", "p"), 1);
  m_proto.SetDsLoginKey("");   // an empty setting keeps the agreed key
  EXPECT_EQ(m_proto.DsLoginKey(), "VORTEX58274916_MNQLB");
  ASSERT_EQ(m_proto.ReqDsLogin("u", "p"), 1);
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  CBlowfish other("OTHER_KEY_1234", 14), agreed("VORTEX58274916_MNQLB", 20);
  other.Decrypt(bodies[0].data() + 2, 80);
  agreed.Decrypt(bodies[1].data() + 2, 80);
  EXPECT_EQ(bodies[0][2], 'u');
  EXPECT_EQ(bodies[1][2], 'u');
}

TEST_F(DsBuilders, BodiesOfTheSeriesAndTableRequests) {
  security_record s{};
  s.market = 31;
  std::memcpy(s.code, "00700", 5);
  ASSERT_EQ(m_proto.ReqDsCodes(500, 500), 1);
  ASSERT_EQ(m_proto.ReqDsBars(&s, 4, 1, 140, 280), 0);
  ASSERT_EQ(m_proto.ReqDsHistoryTicks(&s, 20260105, 10, 200), 1);
  ASSERT_EQ(m_proto.ReqDsBrokerQueue(&s, 1, 2), 1);
  ds_key10 k[2] = {{31, "00700"}, {27, "HSI"}};
  g_DsIdleCounter = 5;
  ASSERT_EQ(m_proto.ReqDsQuotes(k, 2), 1);
  EXPECT_EQ(g_DsIdleCounter.load(), 0);
  auto b = Bodies();
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0], (Body{0xF5, 0x23, 0xF4, 0x01, 0, 0, 0xF4, 0x01}));
  ASSERT_EQ(b[1].size(), 22u);
  EXPECT_EQ(b[1][2], 31);
  EXPECT_EQ(std::memcmp(b[1].data() + 3, "00700\0", 6), 0);
  EXPECT_EQ(LoadU16(b[1].data() + 12), 4);
  EXPECT_EQ(LoadU16(b[1].data() + 14), 1);
  EXPECT_EQ(LoadI32(b[1].data() + 16), 140);
  EXPECT_EQ(LoadU16(b[1].data() + 20), 280);
  ASSERT_EQ(b[2].size(), 22u);
  EXPECT_EQ(LoadI32(b[2].data() + 2), 20260105);
  EXPECT_EQ(b[2][6], 31);
  EXPECT_EQ(std::memcmp(b[2].data() + 7, "00700", 5), 0);
  EXPECT_EQ(LoadI32(b[2].data() + 16), 10);
  EXPECT_EQ(LoadU16(b[2].data() + 20), 200);
  ASSERT_EQ(b[3].size(), 14u);
  EXPECT_EQ(b[3][2], 1);
  EXPECT_EQ(b[3][3], 2);
  EXPECT_EQ(b[3][4], 31);
  EXPECT_EQ(std::memcmp(b[3].data() + 5, "00700", 5), 0);
  ASSERT_EQ(b[4].size(), 24u);
  EXPECT_EQ(LoadU16(b[4].data() + 2), 2);
  EXPECT_EQ(b[4][4], 31);
  EXPECT_EQ(b[4][14], 27);
  EXPECT_EQ(std::memcmp(b[4].data() + 15, "HSI\0", 4), 0);
}

// The readers over the sample market's extended rows (HSI and 00700 of market 31).
class DsReaders : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    g_DsEnabled = 1;
    g_DsMustInGui = 0;
    g_GuiMarketCount = 0;
    dir.WriteSampleMarket();
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(0), 1);
    conn = std::make_unique<CHqConnection>(1);
    g_DsConnection = conn.get();
  }
  void TearDown() override {
    g_DsConnection = nullptr;
    g_StockTable = nullptr;
    table.reset();
    g_DsEnabled = 0;
    g_DsMarketCount = 0;
    g_GuiMarketCount = 0;
    SetMessageBoxBackend(nullptr);
    SetDsAnswer({});
  }
  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CHqConnection> conn;
  CHqProtocol proto;
};

TEST_F(DsReaders, RefusedLoginCopiesTheTextAndKeepsNoKey) {
  Body b = {0, 0, 0};
  const char text[] = "\xD3\xC3\xBB\xA7\xCE\xB4\xCA\xDA\xC8\xA8";   // 用户未授权
  b.insert(b.end(), text, text + sizeof text);
  SetDsAnswer(b);
  char msg[64] = "x";
  EXPECT_EQ(proto.ParseDsLogin(msg, sizeof msg), 0);
  EXPECT_STREQ(msg, text);
  EXPECT_EQ(conn->GetSessionCipher(), nullptr);
  // A refusal text longer than the caller's room is cut to it.
  char small[4];
  EXPECT_EQ(proto.ParseDsLogin(small, sizeof small), 0);
  EXPECT_EQ(std::strlen(small), 3u);
}

TEST_F(DsReaders, AcceptedLoginSetsClockOffsetAndSessionKey) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  Body b(183, 0);
  b[0] = 1;
  const int serverSeconds = (t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec + 3600) % 86400;
  b[58] = (unsigned char)(serverSeconds / 3600);
  b[57] = (unsigned char)(serverSeconds / 60 % 60);
  b[60] = (unsigned char)(serverSeconds % 60);
  std::memcpy(b.data() + 143, "SESSIONKEY-0123456789-0123456789-012345", 40);   // read up to 39
  SetDsAnswer(b);
  g_DsClockOffset = 0;
  char msg[64];
  ASSERT_EQ(proto.ParseDsLogin(msg, sizeof msg), 1);
  // One hour ahead (the day's wrap gives one hour behind the other way round).
  const int off = g_DsClockOffset;
  EXPECT_TRUE((off >= 3598 && off <= 3600) || (off <= -82798 && off >= -82800)) << off;
  EXPECT_NE(conn->GetSessionCipher(), nullptr);
  // An acceptance too short to hold the server clock is no acceptance.
  SetDsAnswer(Body(40, 1));
  EXPECT_EQ(proto.ParseDsLogin(msg, sizeof msg), 0);
}

// An entry: market, 9-byte code, the quote and, when ext2 is set, the extended part.
void Entry(Body& b, int market, const char* code, float last, const ds_quote_record* ext) {
  b.push_back((unsigned char)market);
  char c[9] = {};
  std::memcpy(c, code, std::strlen(code));
  b.insert(b.end(), c, c + 9);
  quote_record q{};
  q.prev_close = last - 1;
  q.last = last;
  q.ext2 = ext ? 7 : 0;
  Put(b, q);
  if (ext) Put(b, *ext);
}

TEST_F(DsReaders, QuoteListOfShortAndLongEntries) {
  ds_quote_record ext{};
  ext.year_high = 500.f;
  ext.value105 = 0x40490FDB;   // 3.14159f
  ext.value109 = 12345;
  Body b;
  PutU16At(b, 0, 3);
  Entry(b, 31, "HSI", 20001.f, nullptr);   // 160 bytes
  Entry(b, 31, "00700", 301.f, &ext);      // 300 bytes
  Entry(b, 31, "99999", 5.f, nullptr);     // unknown: skipped, its key still read
  ASSERT_EQ(b.size(), 2u + 160 + 300 + 160);
  SetDsAnswer(b);
  ds_key10 keys[8];
  ASSERT_EQ(proto.ParseDsQuotes(keys, 8), 3);
  EXPECT_STREQ(keys[1].code, "00700");
  security_record* hsi = table->FindDsStock(31, "HSI");
  security_record* tx = table->FindDsStock(31, "00700");
  quote_record q;
  ds_quote_record e;
  ASSERT_EQ(table->GetDsQuote(hsi, &q, &e), 1);
  EXPECT_FLOAT_EQ((float)q.last, 20001.f);
  ASSERT_EQ(table->GetDsQuote(tx, &q, &e), 1);
  EXPECT_FLOAT_EQ((float)q.last, 301.f);
  EXPECT_FLOAT_EQ((float)e.year_high, 500.f);
  EXPECT_FLOAT_EQ((float)tx->rise_speed, 3.1415927f);
  EXPECT_EQ((int)tx->avg_minute_volume, 12345);
  // Keys of the first max only; every entry is still stored.
  Entry(b, 31, "00700", 0, nullptr);
  SetDsAnswer(b);
  EXPECT_EQ(proto.ParseDsQuotes(keys, 1), 1);
  // An entry cut by the end of the answer ends the list unread.
  Body cut(b.begin(), b.begin() + 2 + 160 + 299);
  SetDsAnswer(cut);
  EXPECT_EQ(proto.ParseDsQuotes(keys, 8), 1);
}

// A quote list with a security of the status bar refreshes the status
// window once; a list without one leaves it alone.
TEST_F(DsReaders, AStatusBarSecurityRefreshesTheStatusWindowOnce) {
  int refreshed = 0;
  HqQuoteHooks& h = HqQuoteHooksRef();
  h.isStatusBarSecurity = [](const security_record* s) { return std::strcmp(s->code, "HSI") == 0 ? 1 : 0; };
  h.refreshStatusWnd = [&] { ++refreshed; };
  Body b;
  PutU16At(b, 0, 2);
  Entry(b, 31, "HSI", 20001.f, nullptr);
  Entry(b, 31, "00700", 301.f, nullptr);
  SetDsAnswer(b);
  ds_key10 keys[8];
  ASSERT_EQ(proto.ParseDsQuotes(keys, 8), 2);
  EXPECT_EQ(1, refreshed);
  Body other;
  PutU16At(other, 0, 1);
  Entry(other, 31, "00700", 302.f, nullptr);
  SetDsAnswer(other);
  ASSERT_EQ(proto.ParseDsQuotes(keys, 8), 1);
  EXPECT_EQ(1, refreshed);
  Body one;
  Entry(one, 31, "HSI", 20002.f, nullptr);
  SetDsAnswer(one);
  quote_record q;
  ASSERT_EQ(proto.ParseDsQuote(&q, nullptr), 1);
  EXPECT_EQ(2, refreshed);
  HqQuoteHooksRef() = HqQuoteHooks{};
}

TEST_F(DsReaders, SingleQuoteStoresTheExtendedPartOnlyWhenAsked) {
  ds_quote_record ext{};
  ext.year_low = 77.f;
  Body b;
  Entry(b, 31, "00700", 302.f, &ext);
  SetDsAnswer(b);
  quote_record q;
  EXPECT_EQ(proto.ParseDsQuote(&q, nullptr), 1);
  ds_quote_record e{};
  table->GetDsQuote(table->FindDsStock(31, "00700"), &q, &e);
  EXPECT_FLOAT_EQ((float)e.year_low, 0.f);
  EXPECT_EQ(proto.ParseDsQuote(&q, &e), 1);
  EXPECT_FLOAT_EQ((float)e.year_low, 77.f);
  SetDsAnswer(Body(b.begin(), b.begin() + 200));   // the extended part cut
  EXPECT_EQ(proto.ParseDsQuote(&q, &e), 0);
}

TEST_F(DsReaders, BarsWithZeroPricesBecomeFlatFromTheThirdOn) {
  Body b(18, 0);
  PutU16At(b, 18, 4);
  auto bar = [&](float o, float h, float l, float c) {
    bar_record r{};
    r.date = 20260105;
    r.open = o;
    r.high = h;
    r.low = l;
    r.close = c;
    Put(b, r);
  };
  bar(10, 11, 0, 10.5f);   // the first two keep a zero low
  bar(10, 10.2f, 9, 10.8f);   // close above high: high raised
  bar(10, 12, 0, 11);         // third with a zero low: flat at 10.8
  bar(11, 12, 11.5f, 11.2f);  // close below low: low lowered
  SetDsAnswer(b);
  bar_record out[8];
  ASSERT_EQ(proto.ParseDsBars(nullptr, out, 8, 0, 0), 4);
  EXPECT_FLOAT_EQ((float)out[0].low, 0.f);
  EXPECT_FLOAT_EQ((float)out[1].high, 10.8f);
  EXPECT_FLOAT_EQ((float)out[2].open, 10.8f);
  EXPECT_FLOAT_EQ((float)out[2].high, 10.8f);
  EXPECT_FLOAT_EQ((float)out[2].low, 10.8f);
  EXPECT_FLOAT_EQ((float)out[2].close, 10.8f);
  EXPECT_FLOAT_EQ((float)out[3].low, 11.2f);
  EXPECT_EQ(proto.ParseDsBars(nullptr, out, 2, 0, 0), 2);   // the caller's room
}

TEST_F(DsReaders, BrokerQueueOverTheMaximumReadsTheSecondListBehindTheFirst) {
  Body b(11, 0);
  b.push_back(5);
  b.push_back(3);
  for (int i = 0; i < 8; ++i) {
    Body item(38, (unsigned char)(i + 1));
    b.insert(b.end(), item.begin(), item.end());
  }
  SetDsAnswer(b);
  ds_broker_item one[2], two[2];
  EXPECT_EQ(proto.ParseDsBrokerQueue(one, two, 2), 4);
  EXPECT_EQ(one[1].bytes[0], 2);
  EXPECT_EQ(two[0].bytes[0], 6);   // behind all five of the first list
  EXPECT_EQ(two[1].bytes[37], 7);
  // Counts beyond the body: only whole items that came.
  SetDsAnswer(Body(b.begin(), b.begin() + 13 + 38 * 6 + 10));
  ds_broker_item big1[10], big2[10];
  EXPECT_EQ(proto.ParseDsBrokerQueue(big1, big2, 10), 5 + 1);
}

// Each counted reader: a count far above what the body holds gives the
// records that came; the caller's room caps it further.
TEST_F(DsReaders, CountsAreHeldToTheBodyAndTheCapacity) {
  struct Case {
    const char* name;
    int countOff, first, size;
    std::function<int(int max)> read;
  };
  std::vector<unsigned char> scratch(64 * 1024);
  const Case cases[] = {
      {"ticks", 14, 16, 16, [&](int m) { return proto.ParseDsTicks((tick_record*)scratch.data(), m); }},
      {"tick chart", 26, 28, 16,
       [&](int m) { short a; int v; return proto.ParseDsTickChart((tick_record*)scratch.data(), m, &a, &v); }},
      {"trend", 10, 12, 26, [&](int m) { return proto.ParseDsTrend((trend_point*)scratch.data(), m); }},
      {"history trend", 18, 20, 26,
       [&](int m) { short v; return proto.ParseDsHistoryTrend((trend_point*)scratch.data(), m, &v); }},
      {"bars", 18, 20, 32, [&](int m) { return proto.ParseDsBars(nullptr, (bar_record*)scratch.data(), m, 0, 0); }},
      {"price levels", 10, 12, 16, [&](int m) { return proto.ParseDsPriceVolume((price_level*)scratch.data(), m); }},
      {"codes", 4, 6, 64, [&](int m) { return proto.ParseDsCodes((ds_code_record*)scratch.data(), m); }},
      {"times", 4, 6, 26, [&](int m) { return proto.ParseDsTimes((ds_time_record*)scratch.data(), m); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Body b((size_t)c.first + 3 * (size_t)c.size + (size_t)c.size / 2, 0x11);   // three and a half records
    PutU16At(b, (size_t)c.countOff, 30000);
    SetDsAnswer(b);
    EXPECT_EQ(c.read(100), 3);
    EXPECT_EQ(c.read(2), 2);
    EXPECT_EQ(c.read(0), 0);
    PutU16At(b, (size_t)c.countOff, 1);
    SetDsAnswer(b);
    EXPECT_EQ(c.read(100), 1);
  }
  // A negative price-level count reads nothing.
  Body pv(12 + 32, 0);
  PutU16At(pv, 10, 0xFFFF);
  SetDsAnswer(pv);
  EXPECT_EQ(proto.ParseDsPriceVolume((price_level*)scratch.data(), 10), 0);
  // The broker track: a signed 32-bit count.
  Body tr(4 + 18 * 2, 0);
  tr[0] = 0xFF, tr[1] = 0xFF, tr[2] = 0xFF, tr[3] = 0xFF;
  SetDsAnswer(tr);
  EXPECT_EQ(proto.ParseDsBrokerTrack(scratch.data(), 10), 0);
  tr[0] = 50, tr[1] = tr[2] = tr[3] = 0;
  SetDsAnswer(tr);
  EXPECT_EQ(proto.ParseDsBrokerTrack(scratch.data(), 10), 2);
}

TEST_F(DsReaders, FileChunksAndTextsAreHeldToTheirRoom) {
  Body b;
  Put(b, (std::int32_t)60000);
  PutU16At(b, 4, 30000);
  b.resize(6 + 100, 'x');   // announces 30,000, brings 100
  SetDsAnswer(b);
  std::vector<unsigned char> out(50);
  int have = 0, value = 0;
  EXPECT_EQ(proto.ParseDsFileChunk(out.data(), (int)out.size(), &have, &value), 30000);
  EXPECT_EQ(have, 50);
  EXPECT_EQ(value, 60000);
  PutU16At(b, 4, 30001);   // longer than any chunk
  SetDsAnswer(b);
  EXPECT_EQ(proto.ParseDsFileChunk(out.data(), (int)out.size(), &have, &value), -1);
  EXPECT_EQ(have, 0);
  // The file information: size, check flag and MD5 text.
  Body info;
  Put(info, (std::int32_t)1234);
  info.push_back(1);
  const char md5[] = "0123456789abcdef0123456789abcdef";
  info.insert(info.end(), md5, md5 + 32);
  SetDsAnswer(info);
  char flag = 0, text[33];
  EXPECT_EQ(proto.ParseDsFileInfo(&flag, text), 1234);
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(text, md5);
  // The information text: a length beyond the body and beyond the room.
  Body it;
  Put(it, (std::int32_t)9);
  Put(it, (std::int32_t)100000);
  const char words[] = "some text";
  it.insert(it.end(), words, words + 9);
  SetDsAnswer(it);
  char t[6];
  std::int32_t v = 0;
  EXPECT_EQ(proto.ParseDsInfoText(t, sizeof t, &v), 5);
  EXPECT_STREQ(t, "some ");
  EXPECT_EQ(v, 9);
}

TEST_F(DsReaders, InformationListStopsAtAnItemThatDidNotCome) {
  Body b(4, 0);
  Put(b, (std::int32_t)3);
  auto item = [&](std::int32_t time, const char* text, int claimed) {
    Body head(152, 0);
    std::memcpy(head.data() + 2, "T1", 2);
    std::memcpy(head.data() + 66, "T2", 2);
    std::memcpy(head.data() + 134, &time, 4);
    b.insert(b.end(), head.begin(), head.end());
    PutU16At(b, b.size(), claimed);
    b.insert(b.end(), text, text + std::strlen(text));
    b.push_back(0);
  };
  item(930, "first", 5);
  item(1000, "second", 6);
  item(1100, "third", 500);   // claims more than came
  SetDsAnswer(b);
  std::vector<ds_info_entry> items;
  EXPECT_EQ(proto.ParseDsInfoList(&items, 10), 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].display, "930 - first");
  EXPECT_EQ(items[1].display, "1000 - second");
  EXPECT_EQ(items[1].Text1(), "T1");
  items.clear();
  EXPECT_EQ(proto.ParseDsInfoList(&items, 1), 1);
}

TEST_F(DsReaders, MarketListKeepsSixtyFourAndTheTableDropsLowIds) {
  Body b;
  PutU16At(b, 0, 70);
  for (int i = 0; i < 70; ++i) {
    ds_market_record m = kvtest::MakeDsMarket(i < 2 ? 5 + i : 12 + i, "M", "S", 2);
    if (i == 3) m.long_name[0] = 0;   // an empty name
    Put(b, m);
  }
  SetDsAnswer(b);
  ASSERT_EQ(proto.ParseDsMarkets(), 1);
  EXPECT_EQ(dir.Read("hq_cache/ds_mrk.dat").size(), 64u * 64u);
  ASSERT_EQ(LoadDsMarkets(), 1);
  EXPECT_EQ(g_DsMarketCount, 61);   // ids 5 and 6 and the empty name dropped
  EXPECT_EQ(FindDsMarket(5), -1);
  EXPECT_EQ(g_GuiMarketCount, 16);
  Body none;
  PutU16At(none, 0, 0xFFFF);
  SetDsAnswer(none);
  EXPECT_EQ(proto.ParseDsMarkets(), 0);
}

TEST_F(DsReaders, LinkedHShareOfAHomeSecurity) {
  const std::string file = kvtest::AhRelationFile();
  dir.Write("hq_cache/relation.dat", file);
  security_record* home = table->FindStock("600000", 1);
  ASSERT_NE(home, nullptr);
  security_record* h = table->FindDsStock(31, "00700");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindLinkedHShare(home), h);
  EXPECT_EQ(FindLinkedHShare(table->FindStock("000001", 0)), nullptr);   // no group of its own
  EXPECT_EQ(FindLinkedHShare(nullptr), nullptr);
}

}  // namespace
