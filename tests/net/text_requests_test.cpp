// The text, F10, server-file and after-hours requests: their bytes, and their
// readers on the simulator's answers (whole and cut at every byte), the
// table counts, the length rules and the caller's room for the texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Low byte first: U16(702), which is 0x02BE, gives BE 02. Bits above the sixteenth are dropped
// without notice.
Bytes U16(int v) { return {(unsigned char)v, (unsigned char)(v >> 8)}; }
// Same order over four bytes, so U32(30000), 0x7530, gives 30 75 00 00.
Bytes U32(std::uint32_t v) { return {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)}; }
// A fixed-width field padded with zeros. Text as long as the field fills it with no terminator, as
// Str("600000", 6) does, and longer text is cut at the field's width.
Bytes Str(const std::string& s, size_t field) {
  Bytes b(field, 0);
  std::memcpy(b.data(), s.data(), std::min(field, s.size()));
  return b;
}
// Joins the parts with no padding between them, so each part must already have its exact width. A
// bare {1} among the arguments is a single byte of value 1, not an empty vector of that size.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies six bytes whatever the string holds, so the code needs at least six characters. The rest
// of the record stays zero.
security_record Sec(int market, const char* code) {
  security_record s{};
  std::memcpy(s.code, code, 6);
  s.market = (std::int8_t)market;
  return s;
}
const security_record kSh = Sec(1, "600000");

// build returns 1 when the request was accepted, and body is the whole expected request body,
// starting with its two-byte code.
struct Case {
  const char* name;
  std::function<int(CHqProtocol&)> build;
  Bytes body;
};

// The table is built on the first call, so the suite's parameter range can ask for its size
// without depending on the order in which globals are initialised.
const std::vector<Case>& Cases() {
  // Static so that the lambdas can use it without a capture. At 120 characters it overruns both
  // the 40 and the 100 byte name fields; the expected bodies keep 39 and 99 characters, which
  // leaves a zero at the end of each.
  static const std::string longName(120, 'n');
  // The expected bodies follow the wire order, which is not always the argument order:
  // ReqF10Text(code, 3000, 120, 0) puts 120 first as four bytes, then 3000 as two, and
  // ReqDayStats(1, 2, 3, 4) sends the 4 first.
  static const std::vector<Case> cases = {
      {"news list", [](CHqProtocol& p) { return p.ReqNewsList(3, 40); }, Cat({U16(702), U16(3), U16(40)})},
      {"news text", [](CHqProtocol& p) { return p.ReqNewsText(3, 7); }, Cat({U16(710), U16(3), U16(7)})},
      {"news part", [](CHqProtocol& p) { return p.ReqNewsTextPart(3, 7, 2048); }, Cat({U16(706), U16(3), U16(7), U32(2048)})},
      {"file info", [](CHqProtocol& p) { return p.ReqFileInfo("zhb.zip"); }, Cat({U16(709), Str("zhb.zip", 40)})},
      {"file info of a long name", [](CHqProtocol& p) { return p.ReqFileInfo(longName.c_str()); },
       Cat({U16(709), Str(std::string(39, 'n'), 40)})},
      {"file chunk", [](CHqProtocol& p) { return p.ReqFileChunk("zhb.zip", 60000); },
       Cat({U16(1721), U32(60000), U32(30000), Str("zhb.zip", 100)})},
      {"file chunk of a long name", [](CHqProtocol& p) { return p.ReqFileChunk(longName.c_str(), 0); },
       Cat({U16(1721), U32(0), U32(30000), Str(std::string(99, 'n'), 100)})},
      {"f10 catalog", [](CHqProtocol& p) { return p.ReqF10Catalog("600000", 2); }, Cat({U16(711), U16(2), Str("600000", 6)})},
      {"f10 text", [](CHqProtocol& p) { return p.ReqF10Text("600000", 3000, 120, 0); },
       Cat({U16(707), U32(120), U16(3000), Str("600000", 6)})},
      {"f10 text alternative", [](CHqProtocol& p) { return p.ReqF10Text("600000", 3000, 120, 1); },
       Cat({U16(715), U32(120), U16(3000), Str("600000", 6)})},
      {"f10 titles", [](CHqProtocol& p) { return p.ReqF10Titles("000001", 1); }, Cat({U16(714), U16(1), Str("000001", 6)})},
      {"f10 index", [](CHqProtocol& p) { return p.ReqF10Index("000001", 1, 9); },
       Cat({U16(719), U16(1), Str("000001", 6), U16(9), U16(0)})},
      {"f10 search", [](CHqProtocol& p) { return p.ReqF10Search(&kSh, 4, 5, "profit", 1, 2, 3); },
       Cat({U16(720), U16(4), Str("600000", 6), U16(5), Str("profit", 80), U32(1), U32(2), U16(3), U16(0)})},
      {"day data", [](CHqProtocol& p) { return p.ReqDayData(&kSh, 20250101, 20251231, 300); },
       Cat({U16(4040), U16(1), Str("600000", 6), U32(20250101), U32(20251231), U16(300)})},
      {"day stats", [](CHqProtocol& p) { return p.ReqDayStats(1, 2, 3, 4); }, Cat({U16(4043), U16(4), U32(1), U32(2), U32(3)})},
      {"download list", [](CHqProtocol& p) { stock_key7 k{1, {'6', '0', '0', '0', '0', '0'}}; return p.ReqDownloadList(&k, 1); },
       Cat({U16(4029), U16(1), {1}, Str("600000", 6)})},
  };
  return cases;
}

// The parameter is an index into Cases(), not a case itself. RequestBuilderTest has to bring in
// ::testing::Test, because WithParamInterface does not.
class TextBuilderTest : public RequestBuilderTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(TextBuilderTest, BodyIsByteExact) {
  const Case& c = Cases()[GetParam()];
  EXPECT_EQ(1, c.build(m_proto)) << c.name;
  const std::vector<Bytes> got = Bodies();
  // Must stop the test here on a wrong count, since the next check reads got[0].
  ASSERT_EQ(1u, got.size()) << c.name;
  EXPECT_EQ(c.body, got[0]) << c.name;
}
// Range leaves out its upper end, so indexes 0 to size - 1 run and a case added to the table is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P(Codes, TextBuilderTest, ::testing::Range<size_t>(0, Cases().size()));

// The readers take no answer as an argument: each test hands one over with SetAnswer and then
// calls the reader. Answers come from calling the simulator object directly, with no connection
// made.
class TextReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    SimOptions o;
    // The seed, date and clock minute (15 * 60 + 10 = 910) are repeated in
    // DownloadListSetsTheDayQuotes, which computes the expected quote from them. Change both
    // places together.
    o.seed = 3;
    o.date = 20260105;
    o.clockMinute = 15 * 60 + 10;
    o.szCount = o.shCount = 100;
    m_sim = std::make_unique<CQuoteSim>(o);
    std::vector<security_record> lists[2];
    for (int m = 0; m < 2; ++m)
      for (const SimSecurity& s : m_sim->Market().List(m)) lists[m].push_back(CTestStockTable::Stock(s.code.c_str(), s.decimals, (float)s.prevClose));
    ASSERT_TRUE(m_table.Load(lists[0], lists[1]));
  }
  // Returns the first body of the simulator's reply, or an empty vector when it refuses the
  // request or replies without a body.
  Bytes Ask(const Bytes& body) {
    SimRequest req;
    req.body = body;
    // Reads the code from the first two bytes of the body, so the body has to be set before this.
    req.code = (unsigned short)req.U16(0);
    SimReply reply;
    if (!m_sim->Answer(req, &reply) || reply.bodies.empty()) return {};
    return reply.bodies[0];
  }
  CTempDataFolder m_folder;
  CTestStockTable m_table;
  std::unique_ptr<CQuoteSim> m_sim;
  CHqProtocol m_proto;
};

TEST_F(TextReaderTest, TitleAndIndexCountsAreBoundedByFortyAndTheBody) {
  struct CountCase {
    int count, bytes, expect;
  };
  // A body of 2 + 24 * 5 + 3 = 125 bytes holds five whole 24-byte titles after its two-byte head,
  // so a claimed 12 becomes 5. With 2000 bytes there is room for 83, and 55 is held to 40 instead.
  for (const CountCase c : {CountCase{-3, 2000, 0}, CountCase{55, 2000, 40}, CountCase{12, 2000, 12},
                            CountCase{12, 2 + 24 * 5 + 3, 5}}) {
    // The second byte stays 'x', so the expected counts hold only if the reader takes the first
    // byte alone, and as signed: -3 is stored as 253 and must give 0.
    Bytes b((size_t)c.bytes, 'x');
    b[0] = (unsigned char)(signed char)c.count;
    SetAnswer(b);
    EXPECT_EQ(c.expect, m_proto.ParseF10Titles()) << c.count << "/" << c.bytes;
    EXPECT_EQ(c.expect, g_F10Count);
  }
  SetAnswer(Ask(Cat({U16(719), U16(1), Str("000001", 6), U16(0), U16(0)})));
  EXPECT_EQ(12, m_proto.ParseF10Index());
  EXPECT_EQ(0, std::memcmp(g_F10Index[3], "title 3 000001", 14));
}

TEST_F(TextReaderTest, NewsPartsAndTextsFitTheCallersRoom) {
  // Parts of 2,048 characters until a shorter one ends the text.
  std::string text;
  std::vector<char> part(4096);
  // Each answer's length moves the offset on: 2048 characters, then 1052, which is short and ends
  // the loop. The limit of ten parts keeps a text that never ends from hanging the test.
  for (int offset = 0, parts = 0; parts < 10; ++parts) {
    SetAnswer(Ask(Cat({U16(706), U16(0), U16(2), U32((std::uint32_t)offset)})));
    const int n = m_proto.GetAnswerText(part.data(), (int)part.size());
    text += part.data();
    offset += n;
    if (n < kNewsPartChars) break;
  }
  EXPECT_EQ(3100u, text.size());   // market news item 2: 2,500 + 600 characters
  // A caller's room smaller than the text: cut, terminated, nothing past it.
  SetAnswer(Ask(Cat({U16(706), U16(0), U16(2), U32(0)})));
  std::vector<char> small(20, '#');
  // The return value is the length of the text in the answer, not of what was stored: with room
  // for 10, nine characters and a terminator are written.
  EXPECT_EQ(2048, m_proto.GetAnswerText(small.data(), 10));
  EXPECT_EQ(9u, std::strlen(small.data()));
  EXPECT_EQ('#', small[10]);
  SetAnswer(Ask(Cat({U16(1721), U32(0), U32(30000), Str("base.zip", 100)})));
  EXPECT_GT(m_proto.GetAnswerTextAfterDword(small.data(), 10), 0);
  EXPECT_EQ('#', small[10]);
  char status = 0;
  char digest[33];
  SetAnswer(Ask(Cat({U16(709), Str("base.zip", 40)})));
  EXPECT_GT(m_proto.GetAnswerFlagText(&status, digest), 1000);
  EXPECT_EQ(1, status);
  EXPECT_EQ(32u, std::strlen(digest));
}

TEST_F(TextReaderTest, SearchLengthDayStatsAndDayData) {
  std::vector<char> out(64, '#');
  SetAnswer(Ask(Cat({U16(720), U16(4), Str("600000", 6), U16(5), Str("cash", 80), U32(1), U32(2), U16(3), U16(0)})));
  EXPECT_EQ(20, m_proto.GetF10SearchText(out.data(), (int)out.size()));
  EXPECT_STREQ("found cash in 600000", out.data());
  // The length sits at bytes 10 and 11 of the answer. A refused one returns 0 and leaves the
  // caller's buffer untouched, without even a terminator.
  for (int len : {0, -1, 30721}) {
    Bytes b(40, 'z');
    StoreU16(&b[10], (std::uint16_t)len);
    SetAnswer(b);
    std::fill(out.begin(), out.end(), '#');
    EXPECT_EQ(0, m_proto.GetF10SearchText(out.data(), (int)out.size())) << len;
    EXPECT_EQ('#', out[0]);
  }

  short kind = -1;
  int value = 0, length = 0;
  std::vector<unsigned char> blob(1000);
  SetAnswer(Ask(Cat({U16(4043), U16(1), U32(20260105), U32(0), U32(600)})));   // a Monday
  EXPECT_EQ(1, m_proto.ParseDayStats(&kind, &value, &length, blob.data(), (int)blob.size()));
  EXPECT_EQ(1, kind);
  EXPECT_EQ(600, length);
  // Reads the same answer again, as parsing does not use it up; 600 bytes do not fit in 100, so
  // the result is 0.
  EXPECT_EQ(0, m_proto.ParseDayStats(&kind, &value, &length, blob.data(), 100));   // no room for it
  SetAnswer(Ask(Cat({U16(4043), U16(2), U32(5), U32(6), U32(7)})));
  blob.assign(1000, 0xEE);
  EXPECT_EQ(0, m_proto.ParseDayStats(&kind, &value, &length, blob.data(), (int)blob.size()));   // kind 2
  EXPECT_EQ(0xEE, blob[0]);

  // Day bars of a range go into the day file; fewer than 32 bytes merge nothing.
  const security_record* s = m_table->FindStock("600002", 1);
  SetAnswer(Ask(Cat({U16(4040), U16(1), Str("600002", 6), U32(20251201), U32(20251231), U16(4)})));   // day bars
  EXPECT_EQ(1, m_proto.ParseDayData(s));
  std::vector<bar_record> bars(40);
  const int n = m_table->ReadBarFile(s, bars.data(), 40, 4, 1);
  // December 2025 begins on a Monday: four full weeks give 20 weekdays, and the 29th to the 31st
  // add three.
  ASSERT_EQ(23, n);   // the weekdays of December 2025
  EXPECT_EQ(20251231, bars[(size_t)n - 1].date);
  Bytes shortAnswer = Cat({U16(4), U32(20)});
  // Six bytes of head and 20 of data. The reader still returns 1, so that result alone does not
  // mean that bars were stored.
  shortAnswer.resize(26, 1);
  SetAnswer(shortAnswer);
  const security_record* other = m_table->FindStock("600003", 1);
  EXPECT_EQ(1, m_proto.ParseDayData(other));
  EXPECT_EQ(0, m_table->ReadBarFile(other, bars.data(), 40, 4, 1));
}

TEST_F(TextReaderTest, DownloadListSetsTheDayQuotes) {
  // Each key is one market byte followed by six code characters, after a count of keys.
  SetAnswer(Ask(Cat({U16(4029), U16(2), {1}, Str("600004", 6), {0}, Str("000009", 6)})));
  EXPECT_EQ(2, m_proto.ParseDownloadList());
  const SimSecurity& sim = *m_sim->Market().Find(1, "600004");
  SimDayModel model(3, 20260105, 15 * 60 + 10);
  const SimSecurity q = model.QuoteAtClock(sim);
  quote_record stored;
  ASSERT_EQ(1, m_table->GetQuoteByCode(&stored, "600004", 1));
  EXPECT_NEAR(q.last, stored.last, 1e-4);
  EXPECT_NEAR(q.high, stored.high, 1e-4);
  // The unary plus gives EXPECT_EQ a temporary to bind its reference to, in place of the record's
  // own field.
  EXPECT_EQ((std::uint32_t)q.volume, +stored.volume);
}

TEST_F(TextReaderTest, EveryReaderOnEveryCut) {
  const security_record* s = m_table->FindStock("600005", 1);
  // Pairs a request with the reader of its answer. Apart from the bound on the title count,
  // results are not checked: the readers only have to return from every cut. The 8-byte search
  // buffer is also smaller than its text, "found x in 600005".
  const std::vector<std::pair<Bytes, std::function<void()>>> readers = {
      {Cat({U16(702), U16(1), U16(0)}), [&] { char t[64]; m_proto.GetAnswerText(t, sizeof t); }},
      {Cat({U16(710), U16(1), U16(0)}), [&] { char st, t[33]; m_proto.GetAnswerFlagText(&st, t); }},
      {Cat({U16(714), U16(1), Str("600005", 6)}), [&] { EXPECT_LE(m_proto.ParseF10Titles(), 40); }},
      {Cat({U16(720), U16(4), Str("600005", 6), U16(5), Str("x", 80), U32(1), U32(2), U16(3), U16(0)}),
       [&] { char t[8]; m_proto.GetF10SearchText(t, sizeof t); }},
      {Cat({U16(4043), U16(0), U32(1), U32(2), U32(3)}), [&] { short k; int v, l; char t[700]; m_proto.ParseDayStats(&k, &v, &l, t, sizeof t); }},
      {Cat({U16(4029), U16(1), {1}, Str("600005", 6)}), [&] { m_proto.ParseDownloadList(); }},
      {Cat({U16(4040), U16(1), Str("600005", 6), U32(20251220), U32(20251231), U16(0)}), [&] { m_proto.ParseDayData(s); }},
  };
  for (const auto& [request, read] : readers) {
    const Bytes whole = Ask(request);
    ASSERT_FALSE(whole.empty());
    // Runs from an empty answer up to and including the whole one, so an answer of n bytes is read
    // n + 1 times.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      SetAnswer(Bytes(whole.begin(), whole.begin() + (long)cut));
      read();
    }
  }
}

}  // namespace
