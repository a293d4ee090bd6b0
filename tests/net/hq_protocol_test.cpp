// The answer readers and the quote decoders on hand-made answers: bounds,
// caps and the edge cases of the session, list and capital-change answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/blowfish.h"
#include "common/globals.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes at an offset and grows the body with zeros as needed, so a test sets only the fields it
// is about. Bytes already there are kept. I32 does the same with four bytes.
void U16(Bytes& b, size_t off, int v) {
  if (b.size() < off + 2) b.resize(off + 2);
  StoreU16(&b[off], (std::uint16_t)v);
}
void I32(Bytes& b, size_t off, int v) {
  if (b.size() < off + 4) b.resize(off + 4);
  StoreI32(&b[off], v);
}

// The folder is declared before the protocol object, so it is set up first and removed last, after
// whatever might still use its files.
class ProtocolTest : public ::testing::Test {
protected:
  CTempDataFolder m_folder;
  CHqProtocol m_proto;
};

TEST_F(ProtocolTest, ServerInfoProviderCountAndShortAnswers) {
  // 1 to 3 are taken as they are; 0 and 4 lie outside the range and both fall back to 1.
  for (int count : {0, 1, 3, 4}) {
    SCOPED_TRACE(count);
    // 159 bytes of fixed fields, then room for the provider text. The '#' at 159 opens an entry
    // and is not part of the stored name.
    Bytes b(159 + 30);
    b[64] = (unsigned char)count;
    I32(b, 42, 20240105);
    b[159] = '#';
    std::memcpy(&b[160], "ABCDEFGHIJK", 11);   // longer than the 9 characters kept
    SetAnswer(b);
    int d1, d2, s1, s2;
    char refused;
    ASSERT_EQ(1, m_proto.ParseServerInfo(&d1, &d2, &s1, &s2, &refused));
    EXPECT_EQ(count >= 1 && count <= 3 ? count : 1, g_ServerOptions.f10_provider_count);
    EXPECT_STREQ("ABCDEFGHI", g_ServerOptions.f10_providers[0]);
    EXPECT_EQ(20240105, d1);
  }
  // Forty bytes end before the date at offset 42, so the parse fails. The flag goes in as 1 to
  // prove that it is cleared on failure too.
  SetAnswer(Bytes(40, 0));
  int d;
  char refused = 1;
  EXPECT_EQ(0, m_proto.ParseServerInfo(&d, &d, &d, &d, &refused));
  EXPECT_EQ(0, refused);
  // A refusal shorter than the list dates is still a refusal, read as such.
  const server_options before = g_ServerOptions;
  // A non-zero first byte is the refusal. It has to be looked at before the length check, or this
  // one-byte answer would count as a failed parse and the refusal would be lost.
  SetAnswer(Bytes{1});
  refused = 0;
  EXPECT_EQ(1, m_proto.ParseServerInfo(&d, &d, &d, &d, &refused));
  EXPECT_EQ(1, refused);
  EXPECT_EQ(before.f10_provider_count, g_ServerOptions.f10_provider_count);
}

TEST_F(ProtocolTest, MessageConfigKeepsTwelveAndMapsKinds) {
  const int n = 14;
  Bytes b;
  U16(b, 0, n);
  // The count is followed by all titles, 22 bytes each, and only then by all kinds, 2 bytes each.
  // The kinds therefore start at an offset that depends on the count in the answer, 14, and not on
  // the 12 entries kept.
  b.resize(2 + 22 * n + 2 * n);
  for (int i = 0; i < n; ++i) {
    std::memcpy(&b[2 + 22 * i], "Title  ", 7);
    U16(b, 2 + 22 * n + 2 * i, i == 1 ? 117 : 5 + i);
  }
  SetAnswer(b);
  EXPECT_EQ(1, m_proto.ParseMessageConfig());
  EXPECT_EQ(12, g_MessageKindCount);
  // Kind 5 is stored as 124 while 117 is kept unchanged. The title loses its trailing blanks.
  EXPECT_EQ(124, g_MessageKinds[0].kind);
  EXPECT_EQ(117, g_MessageKinds[1].kind);
  EXPECT_STREQ("Title", g_MessageKinds[0].title);
  // A count the answer does not hold is cut to what it holds.
  Bytes shortAnswer;
  U16(shortAnswer, 0, 500);
  // An entry takes 22 + 2 = 24 bytes, so the 48 bytes after the count hold 2 entries, whatever the
  // count claims.
  shortAnswer.resize(2 + 24 * 2);
  SetAnswer(shortAnswer);
  m_proto.ParseMessageConfig();
  EXPECT_EQ(2, g_MessageKindCount);
}

TEST_F(ProtocolTest, StatusMessageNoticeSerialAndClientVersion) {
  Bytes b(169);
  // A message is dropped by leaving end_date at 0. The first is dropped for its date; the second
  // has a date far ahead and is dropped for its text alone.
  I32(b, 0, 20000101);   // long past
  std::memcpy(&b[4], "Market open", 11);
  SetAnswer(b);
  m_proto.ParseStatusMessage();
  EXPECT_EQ(0, g_StatusMessage.end_date);
  I32(b, 0, 29991231);
  std::memcpy(&b[4], "ab\0", 3);   // two characters
  SetAnswer(b);
  m_proto.ParseStatusMessage();
  EXPECT_EQ(0, g_StatusMessage.end_date);

  // Only a serial above the stored one is news. Reporting it also stores it, which is why the same
  // answer with 4 gives 1 once and 0 the second time.
  g_ServerOptions.notice_serial = 3;
  Bytes s(10);
  U16(s, 0, 3);
  SetAnswer(s);
  int v1, v2;
  EXPECT_EQ(0, m_proto.CheckNoticeSerial(&v1, &v2));
  U16(s, 0, 4);
  SetAnswer(s);
  EXPECT_EQ(1, m_proto.CheckNoticeSerial(&v1, &v2));
  EXPECT_EQ(0, m_proto.CheckNoticeSerial(&v1, &v2));
  // A new login (a reconnect to a server whose serials are lower) counts from 0
  // again: its serial 2 is news; within the session the serial only grows.
  for (int user = 0; user < 2; ++user) {
    // The stored 4 is above the 2 that follows, so without the reset at login the notice would be
    // missed. Both kinds of login have to do it.
    g_ServerOptions.notice_serial = 4;
    if (user) m_proto.ReqUserLogin("newjy", "");
    else m_proto.ReqLogin("newjy", "");
    EXPECT_EQ(0, g_ServerOptions.notice_serial);
    U16(s, 0, 2);
    SetAnswer(s);
    EXPECT_EQ(1, m_proto.CheckNoticeSerial(&v1, &v2));
    U16(s, 0, 1);
    SetAnswer(s);
    EXPECT_EQ(0, m_proto.CheckNoticeSerial(&v1, &v2));
    EXPECT_EQ(2, g_ServerOptions.notice_serial);
  }

  Bytes v(178 + 2046);
  v[0] = 1;
  v[53] = 2;
  const float tiny = 0.0005f;
  std::memcpy(&v[54], &tiny, 4);
  SetAnswer(v);
  char msg[128];
  EXPECT_EQ(1, m_proto.ParseClientVersion(msg, 0));
  std::string file;
  // The record is written even when there is nothing to upgrade to; its first byte then tells the
  // reader so.
  ASSERT_TRUE(ReadWholeFile(g_HomePath + "tmp/needautoup.dat", &file));
  ASSERT_EQ(sizeof(new_version_record), file.size());
  EXPECT_EQ(0, file[0]);   // newest version below 0.001: no upgrade
  // A first byte of 0 means the version is refused, and the reason is read from offset 3.
  Bytes refused(60);
  std::memcpy(&refused[3], "too old", 8);
  SetAnswer(refused);
  EXPECT_EQ(0, m_proto.ParseClientVersion(msg, 0));
  EXPECT_STREQ("too old", msg);
}

TEST_F(ProtocolTest, StockListAnswerIsBoundedAndTransferStopsOnEmpty) {
  Bytes b;
  U16(b, 0, 50);   // claims 50, holds 3
  // 2 + 29 * 3 bytes: the number of entries is the least of what the answer claims (50), what it
  // holds (3) and what the caller has room for (10, then 2).
  b.resize(2 + 29 * 3, 'x');
  SetAnswer(b);
  security_list_entry e[10];
  EXPECT_EQ(3, m_proto.GetStockListAnswer(e, 10));
  EXPECT_EQ(2, m_proto.GetStockListAnswer(e, 2));

  CStockListTransfer t;
  ASSERT_EQ(1, t.Begin(0, 4));
  // OnAnswer returns the position to ask from next, or -1 when nothing more is to be asked. The
  // same three-entry answer is read twice here; the second time only one entry is still wanted.
  EXPECT_EQ(3, t.OnAnswer(m_proto));   // 3 of 4, ask again from 3
  EXPECT_EQ(-1, t.OnAnswer(m_proto));  // 1 more taken, never past the count
  EXPECT_TRUE(t.Complete());
  ASSERT_EQ(1, t.Begin(0, 10));
  Bytes none;
  U16(none, 0, 0);
  SetAnswer(none);
  // Without this stop the position would not move and the same request would be repeated
  // endlessly. Since -1 also ends a finished transfer, Complete is what tells the two apart.
  EXPECT_EQ(-1, t.OnAnswer(m_proto));  // a zero-entry answer ends the transfer
  EXPECT_FALSE(t.Complete());
  EXPECT_EQ(0, t.Begin(0, 0));
}

TEST_F(ProtocolTest, CapitalChangesMergeByRunAndEncipher) {
  // Builds an answer: for each security its market, code and a 16-bit record count k, then k
  // records of 29 bytes that repeat market and code before 22 bytes of data.
  auto answer = [](std::vector<std::pair<std::string, int>> secs) {
    Bytes b;
    U16(b, 0, (int)secs.size());
    for (auto& [code, k] : secs) {
      b.push_back(code[0] == '6' ? 1 : 0);
      b.insert(b.end(), code.begin(), code.end());
      b.push_back((unsigned char)k);
      b.push_back(0);
      for (int j = 0; j < k; ++j) {
        b.push_back(code[0] == '6' ? 1 : 0);
        b.insert(b.end(), code.begin(), code.end());
        for (int f = 0; f < 22; ++f) b.push_back((unsigned char)(j + 1));
      }
    }
    return b;
  };
  auto codes = [&]() {
    std::string f;
    EXPECT_TRUE(ReadWholeFile(g_PrivatePath + "hq_cache/gbbq", &f));
    std::vector<std::string> out;
    const CBlowfish bf(kGbbqBuiltinKey, 12);
    // The file has 4 bytes in front and then records of 29. Blowfish works on blocks of 8, so 24
    // bytes are deciphered and the last 5 left alone; the code at bytes 1 to 6 lies in the
    // deciphered part.
    for (size_t off = 4; off + 29 <= f.size(); off += 29) {
      unsigned char r[29];
      std::memcpy(r, f.data() + off, 29);
      bf.Decrypt(r, 24);
      out.push_back(std::string((const char*)r + 1, 6));
    }
    return out;
  };
  short n = 0;
  SetAnswer(answer({{"000001", 2}, {"600000", 1}}));
  ASSERT_EQ(1, m_proto.SaveCapitalChanges(&n));
  // Counts securities, not records: two securities with three records between them.
  EXPECT_EQ(2, n);
  EXPECT_EQ((std::vector<std::string>{"000001", "000001", "600000"}), codes());
  SetAnswer(answer({{"000002", 1}, {"000001", 0}}));   // appended; k = 0 removes
  ASSERT_EQ(1, m_proto.SaveCapitalChanges(&n));
  // The answer replaces a security's whole run: 000001 loses both its records, 600000 is not
  // mentioned and stays, 000002 is new and goes to the end.
  EXPECT_EQ((std::vector<std::string>{"600000", "000002"}), codes());
  Bytes lying;
  U16(lying, 0, 3);   // announces more securities than it holds
  SetAnswer(lying);
  // Still a success, with no securities taken, and the two records already in the file survive.
  ASSERT_EQ(1, m_proto.SaveCapitalChanges(&n));
  EXPECT_EQ(0, n);
  EXPECT_EQ(2u, codes().size());
}

// Packed quote item: market, code, then the fields of the full quote.
Bytes QuoteItem(int market, const char* code, double lastScaled, bool five) {
  Bytes b = {(unsigned char)market};
  b.insert(b.end(), code, code + 6);
  b.push_back(7);
  b.push_back(0);                      // trades
  Packed(b, lastScaled);               // last
  for (int i = 0; i < 4; ++i) Packed(b, -10);   // prev, open, high, low
  Packed(b, 0);
  Packed(b, 0);
  Packed(b, 1000);                     // volume
  Packed(b, 5);
  b.insert(b.end(), 4, 0);             // amount
  Packed(b, 1);
  Packed(b, 2);
  Packed(b, 0);
  Packed(b, 0);
  // The short form ends after three price levels. Bid volumes are 100 and ask volumes 200, so a
  // mix-up of the two sides shows.
  for (int k = 0; k < (five ? 5 : 3); ++k) {
    Packed(b, -1 - k);
    Packed(b, 1 + k);
    Packed(b, 100);
    Packed(b, 200);
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

TEST_F(ProtocolTest, QuoteDecodingScalesAndBounds) {
  auto table = std::make_unique<CTestStockTable>();
  ASSERT_TRUE(table->Load({CTestStockTable::Stock("000001", 2, 10.f)}, {CTestStockTable::Stock("510050", 3, 2.5f)}));
  EXPECT_EQ(3, GetStockDecimals("510050", 1));
  EXPECT_EQ(2, GetStockDecimals("510051", 1));   // unknown
  struct Case { int market; const char* code; double scaled; float last; int five; };
  // The same scaled 12345 becomes 12.345 with the 3 decimals of 510050 and 123.45 with 2. 009999
  // is not in the table and gets 2 as well.
  const Case cases[] = {{1, "510050", 12345, 12.345f, 1}, {0, "000001", 12345, 123.45f, 1},
                        {0, "009999", 12345, 123.45f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Bytes item = QuoteItem(c.market, c.code, c.scaled, c.five);
    quote_entry e;
    std::memset(&e, 0x7F, sizeof e);   // stale values must not survive
    short pos = 0;
    ASSERT_EQ(1, DecodeQuoteEntry(item.data(), (int)item.size(), &e, &pos, c.five, 0));
    EXPECT_EQ((short)item.size(), pos);
    EXPECT_STREQ(c.code, e.code);
    EXPECT_FLOAT_EQ(c.last, (float)e.quote.last);
    EXPECT_EQ(1000u, (std::uint32_t)e.quote.volume);
    EXPECT_EQ(100u, (std::uint32_t)e.quote.bid_volume[0]);
    // With three levels the fourth and fifth must be zeroed, not left at the filler.
    EXPECT_EQ(c.five ? 100u : 0u, (std::uint32_t)e.quote.bid_volume[4]);
    EXPECT_EQ(c.five ? 200u : 0u, (std::uint32_t)e.quote.ask_volume[3]);
    // Cut anywhere: never reads past the end, reports it.
    for (size_t cut = 0; cut < item.size(); ++cut) {
      short p = 0;
      EXPECT_EQ(0, DecodeQuoteEntry(item.data(), (int)cut, &e, &p, c.five, 0));
      // On a cut item the position is moved to the end of the data, so a caller that walks through
      // several items has nothing left to read.
      EXPECT_EQ((short)cut, p);
    }
  }
  table.reset();
  EXPECT_EQ(2, GetStockDecimals("510050", 1));   // no table

  // Not logged in: the incremental decoder yields an all-zero entry.
  const int wasOnline = g_Online;
  g_Online = 0;
  const Bytes item = QuoteItem(0, "000001", 100, true);
  quote_entry e;
  // The filler and the memcmp over the whole struct require every byte to be cleared. The position
  // stays 0, as nothing is consumed.
  std::memset(&e, 1, sizeof e);
  short pos = 0;
  DecodeQuoteSinceEntry(item.data(), (int)item.size(), &e, &pos);
  EXPECT_EQ(0, pos);
  const quote_entry zero{};
  EXPECT_EQ(0, std::memcmp(&e, &zero, sizeof e));
  g_Online = wasOnline;
}

// The session builders' bodies.
class SessionBuilderTest : public RequestBuilderTest {
protected:
  // A fixed-width text field: cut at n, padded with zeros, with no terminator of its own. The
  // separate {0} parts in the expected bodies are the bytes that follow it.
  static Bytes Field(const char* text, size_t n) {
    Bytes b(n, 0);
    std::memcpy(b.data(), text, std::min(n, std::strlen(text)));
    return b;
  }
  static Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(SessionBuilderTest, LoginServerInfoAndUrgentNotice) {
  EXPECT_EQ(1, m_proto.ReqLogin("account12345678", "secret"));   // the account is cut to 12
  EXPECT_EQ(1, m_proto.ReqUserLogin("user", "second"));
  EXPECT_EQ(1, m_proto.ReqServerInfo());
  EXPECT_EQ(1, m_proto.ReqUrgentNotice("ignored"));   // switch off: code 5
  g_ServerOptions.urgent_switch = 1;
  EXPECT_EQ(1, m_proto.ReqUrgentNotice("8888"));
  const std::vector<Bytes> got = Bodies();
  ASSERT_EQ(5u, got.size());
  // 4 + 12 + 1 + 20 + 1 = 38 bytes. The user login below has only 12 bytes for its second text, so
  // the two layouts cannot be swapped.
  EXPECT_EQ(Cat({{12, 0, 2, 2}, Field("account12345", 12), {0}, Field("secret", 20), {0}}), got[0]);
  EXPECT_EQ(Cat({{30, 0}, Field("user", 12), {0}, Field("second", 12), Bytes(5, 0)}), got[1]);
  EXPECT_EQ((Bytes{13, 0, 1}), got[2]);
  EXPECT_EQ((Bytes{5, 0}), got[3]);
  EXPECT_EQ(Cat({{10, 0}, Field("8888", 54)}), got[4]);
}

TEST_F(SessionBuilderTest, ClientVersionOfEachEdition) {
  // The settings stay in m_proto and add up from request to request, so the order of these calls
  // matters: the premium request is built with the edition switch still on.
  m_proto.SetAutoUpKind(2);
  EXPECT_EQ(1, m_proto.ReqClientVersion("KIVW", 5.66f));
  m_proto.SetPelmEdition(1);
  EXPECT_EQ(1, m_proto.ReqClientVersion("KIVW", 5.66f));
  const unsigned char level[2] = {7, 9};
  m_proto.SetPremiumLogin(1, level, 1, "L2UPGRADE-ID-LONG");
  EXPECT_EQ(1, m_proto.ReqClientVersion("KIVW", 5.66f));
  EXPECT_EQ(1, m_proto.ReqServerInfo());
  const std::vector<Bytes> got = Bodies();
  ASSERT_EQ(4u, got.size());
  Bytes plain(32, 0);
  plain[0] = 0xDB;
  plain[1] = 0x0F;   // 4059
  std::memcpy(&plain[2], "KIVW", 4);
  const float v = 5.66f;
  std::memcpy(&plain[13], &v, 4);
  plain[17] = 1;   // the auto-upgrade kind minus 1
  plain[18] = 84;
  plain[31] = 1;
  EXPECT_EQ(plain, got[0]);
  Bytes pelm = plain;
  // In GBK the four characters take 8 bytes, 20 to 27. As UTF-8 they would take 12 and overwrite
  // the byte set at 31.
  const std::string edition = Utf8ToGbk("禾川翠玺");
  std::memcpy(&pelm[20], edition.data(), edition.size());
  EXPECT_EQ(pelm, got[1]);
  // Starts from plain, not pelm: a premium login puts its upgrade id, cut to 10 characters, where
  // the edition name was, and 4 replaces the auto-upgrade kind.
  Bytes premium = plain;
  premium[17] = 4;
  premium[19] = 9;
  std::memcpy(&premium[20], "L2UPGRADE-", 10);
  EXPECT_EQ(premium, got[2]);
  // The first level byte, 7, takes the place of the 1 that a login without premium sends; the
  // second, 9, went into the version request.
  EXPECT_EQ((Bytes{13, 0, 7}), got[3]);
}

}  // namespace
