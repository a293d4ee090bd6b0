// The bytes of the series, premium, monitor and popularity builders, one
// request a case, against a peer that never answers; and the builders that
// send nothing (premium off, null security, periods the server lacks).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/local_stock_store.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "tests/net/net_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The record starts zeroed and only six characters are copied, so fields not set here are zero.
security_record Sec(int market, const char* code) {
  security_record s{};
  std::memcpy(s.code, code, 6);
  s.market = (std::int8_t)market;
  s.price_decimals = 2;
  return s;
}

// The builders take these by pointer and the expected bodies are made from them too, so both sides
// of a comparison name the same security.
const security_record kSz = Sec(0, "000001");
const security_record kSh = Sec(1, "600000");
const security_record kFund = Sec(0, "159901");

// One row of the table: a call, the exact bytes it must send, and the switches it needs. The
// switches stand last and default to 0, so a row lists them only up to the last one it turns on: a
// closing 1 is etf, and 0, 1 is premium.
struct BuilderCase {
  const char* name;
  std::function<int(CHqProtocol&)> build;
  Bytes body;
  int etf = 0, premium = 0, wide = 0, stamp = 0;
};

// Little-endian pieces of an expected body.
Bytes U16(int v) { return {(unsigned char)v, (unsigned char)(v >> 8)}; }
// Lowest byte first, written out by shifts so that the expectation does not depend on the host:
// 0x01020304 gives 4, 3, 2, 1.
Bytes U32(std::uint32_t v) { return {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)}; }
// The terminator is left out, as codes travel without one.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }
// Joins the pieces in order. A braced list among them is taken as raw bytes, so {1} is a single
// byte with value 1 and {3, 10} is two bytes.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Eight bytes: the market in two, then the six code characters. Requests that carry the market in
// one byte spell it out in their row instead.
Bytes M16(const security_record& s) { return Cat({U16(s.market), Bytes(s.code, s.code + 6)}); }

// Every row must send exactly one request and return 1. ReqBars reports a sent request as 0,
// because its result is the number of bars it already has, so its rows turn 0 into 1. Pairs of
// rows such as trend and trend of a fund show how a switch changes the request code while the rest
// keeps its layout.
const std::vector<BuilderCase>& Cases() {
  // Built once on the first call and kept, so the references handed out stay valid for the whole
  // run.
  static const std::vector<BuilderCase> cases = {
      {"trend", [](CHqProtocol& p) { short c = 0; return p.ReqTrend(&kSz, 1, &c, nullptr, nullptr); },
       Cat({U16(1309), M16(kSz), U16(1), U16(0)})},
      {"trend of a fund", [](CHqProtocol& p) { short c = 5; return p.ReqTrend(&kFund, 0, &c, nullptr, nullptr); },
       Cat({U16(1326), M16(kFund), U16(0), U16(0)}), 1},
      {"history trend", [](CHqProtocol& p) { return p.ReqHistoryTrend(&kSh, 20251230); },
       Cat({U16(4020), U32(20251230), {1}, Text("600000")})},
      {"history trend of a fund", [](CHqProtocol& p) { return p.ReqHistoryTrend(&kFund, 20251230); },
       Cat({U16(4036), U32(20251230), {0}, Text("159901")}), 1},
      {"buy sell force", [](CHqProtocol& p) { return p.ReqBuySellForce(&kSh); }, Cat({U16(1307), M16(kSh)})},
      {"volume ratio", [](CHqProtocol& p) { return p.ReqVolumeRatio(&kSh); }, Cat({U16(1308), M16(kSh)})},
      {"total bid ask", [](CHqProtocol& p) { return p.ReqTotalBidAsk(&kSh); }, Cat({U16(1380), M16(kSh)})},
      {"order flow", [](CHqProtocol& p) { return p.ReqOrderFlow(&kSh); }, Cat({U16(1381), M16(kSh)})},
      {"big order cause", [](CHqProtocol& p) { return p.ReqBigOrderCause(&kSh); }, Cat({U16(1392), M16(kSh)})},
      {"active trades", [](CHqProtocol& p) { return p.ReqActiveTrades(&kSh); }, Cat({U16(1393), M16(kSh)})},
      {"lhkp", [](CHqProtocol& p) { return p.ReqLhkpData(&kSh); }, Cat({U16(1394), M16(kSh)})},
      {"auction", [](CHqProtocol& p) { return p.ReqAuction(&kSz, 7, 0x01020304); },
       Cat({U16(1385), M16(kSz), U32(7), U32(0x01020304)})},
      {"ticks", [](CHqProtocol& p) { return p.ReqTicks(&kSz, 30, 200, 0); }, Cat({U16(1327), M16(kSz), U16(30), U16(200)})},
      {"ticks alternative", [](CHqProtocol& p) { return p.ReqTicks(&kSz, 0, 20, 1); },
       Cat({U16(4037), M16(kSz), U16(0), U16(20)})},
      {"history ticks", [](CHqProtocol& p) { return p.ReqHistoryTicks(&kSh, 20251230, 10, 100); },
       Cat({U16(4021), U32(20251230), M16(kSh), U16(10), U16(100)})},
      {"history ticks of a fund", [](CHqProtocol& p) { return p.ReqHistoryTicks(&kFund, 20251230, 0, 50); },
       Cat({U16(4038), U32(20251230), M16(kFund), U16(0), U16(50)}), 1},
      {"price volume", [](CHqProtocol& p) { return p.ReqPriceVolume(&kSz); }, Cat({U16(1306), M16(kSz)})},
      {"price volume of a day", [](CHqProtocol& p) { return p.ReqPriceVolumeOfDay(&kSz, 20251230); },
       Cat({U16(4024), U32(20251230), M16(kSz)})},
      {"book", [](CHqProtocol& p) { return p.ReqBidAskDetail(&kSz, 0, 20); }, Cat({U16(4013), M16(kSz), U16(0), U16(20)})},
      {"book of a day", [](CHqProtocol& p) { return p.ReqBidAskDetailOfDay(&kSz, 20251230, 5, 20); },
       Cat({U16(4023), U32(20251230), M16(kSz), U16(5), U16(20)})},
      {"bars", [](CHqProtocol& p) { return p.ReqBars(&kSh, 140, 280, 5, 1, nullptr) == 0 ? 1 : 0; },
       Cat({U16(1324), M16(kSh), U16(5), U16(1), U16(140), U16(280)})},
      {"bars of an etf fund", [](CHqProtocol& p) { return p.ReqBars(&kFund, 0, 100, 11, 1, nullptr) == 0 ? 1 : 0; },
       Cat({U16(1325), M16(kFund), U16(11), U16(1), U16(0), U16(100)}), 1},
      {"ranking", [](CHqProtocol& p) { return p.ReqRanking(3, 10); }, Cat({U16(1205), {3, 10}})},
      {"ranking wide", [](CHqProtocol& p) { return p.ReqRanking(3, 10); },
       Cat({U16(1343), {3}, U16(15), U16(1), U32(0), {10}}), 0, 1, 1},
      {"market stats", [](CHqProtocol& p) { return p.ReqMarketStats(&kSh); }, Cat({U16(1322), M16(kSh)})},
      {"extra records brief", [](CHqProtocol& p) { stock_key11 k{1, {'6', '0', '0', '0', '0', '0'}, 9}; return p.ReqL2Quotes(&k, 1, 1); },
       Cat({U16(1390), U16(1), {1}, Text("600000"), U32(9)}), 0, 1},
      {"extra records stat", [](CHqProtocol& p) { stock_key11 k{0, {'0', '0', '0', '0', '0', '1'}, 3}; return p.ReqL2Quotes(&k, 1, 0); },
       Cat({U16(1395), U16(1), {0}, Text("000001"), U32(3)}), 0, 1},
      {"tick by tick", [](CHqProtocol& p) { return p.ReqTickByTick(&kSh, 77); }, Cat({U16(1360), M16(kSh), U32(77), U16(0)}), 0, 1},
      {"tick by tick forward", [](CHqProtocol& p) { return p.ReqTickByTickMore(&kSh, 77, 300, 1); },
       Cat({U16(1361), M16(kSh), U32(77), U16(300)}), 0, 1},
      {"tick by tick back", [](CHqProtocol& p) { return p.ReqTickByTickMore(&kSh, 77, 300, 0); },
       Cat({U16(1362), M16(kSh), U32(77), U16(300)}), 0, 1},
      {"order ranking", [](CHqProtocol& p) { return p.ReqOrderRanking(2, 9); }, Cat({U16(1370), U16(2), U16(9), U32(0)}), 0, 1},
      {"cancel ranking", [](CHqProtocol& p) { return p.ReqCancelRanking(2, 9); }, Cat({U16(1371), U16(2), U16(9), U32(0)}), 0, 1},
      {"cancel ranking 2", [](CHqProtocol& p) { return p.ReqCancelRanking2(2, 9); }, Cat({U16(1372), U16(2), U16(9), U32(0)}), 0, 1},
      {"industry ranking", [](CHqProtocol& p) { return p.ReqIndustryRanking(4); }, Cat({U16(1373), U16(4), U32(0)}), 0, 1},
      {"monitor", [](CHqProtocol& p) { return p.ReqMonitorEvents(1, 250, 100); }, Cat({U16(1379), U16(1), U32(250), U32(100)})},
      {"monitor basic", [](CHqProtocol& p) { return p.ReqMonitorEventsBasic(40); }, Cat({U16(4055), U32(40), U32(500), U32(0)})},
      {"online count", [](CHqProtocol& p) { return p.ReqOnlineCount(); }, Cat({U16(4051), U16(0)})},
  };
  return cases;
}

// Runs one row per test. The switches are globals, so they are saved before a row sets them and
// put back afterwards; otherwise the result of a row would depend on the one before it.
class SeriesBuilderTest : public RequestBuilderTest, public ::testing::WithParamInterface<size_t> {
protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so this class's own work happens while
    // the base is ready.
    RequestBuilderTest::SetUp();
    m_etf = g_EtfFeature;
    m_granted = g_ServerL2Granted;
    m_permSz = g_L2PermSz;
    m_online = g_Online;
  }
  void TearDown() override {
    g_EtfFeature = m_etf;
    g_ServerL2Granted = m_granted;
    g_L2PermSz = m_permSz;
    g_Online = m_online;
    // Set to 5 rather than to a saved value: the tests here treat 5 as the normal period.
    g_SpeedMinutes = 5;
    RequestBuilderTest::TearDown();
  }
  int m_etf = 0, m_granted = 0, m_permSz = 0, m_online = 0;
};

TEST_P(SeriesBuilderTest, BodyIsByteExact) {
  // GetParam is only an index, and the row is looked up here. The name goes into the failure
  // messages, because an index alone says little.
  const BuilderCase& c = Cases()[GetParam()];
  // The fund requests are tested with the local feature and the server's option both on, or both
  // off.
  g_EtfFeature = c.etf;
  g_ServerOptions.etf_quotes = c.etf;
  g_ServerOptions.wide_sorting = c.wide;
  // Premium likewise takes two switches, the server's grant and the permission for Sz, set
  // together from the row.
  g_ServerL2Granted = c.premium;
  g_L2PermSz = c.premium;
  // The 15 appears in the body of the wide ranking row, so this value and that row must change
  // together.
  g_SpeedMinutes = c.wide ? 15 : 5;
  g_Online = 1;
  EXPECT_EQ(1, c.build(m_proto)) << c.name;
  const std::vector<Bytes> got = Bodies();
  // Checked before got[0] is read; it also catches a builder that returns 1 but sends nothing or
  // sends twice.
  ASSERT_EQ(1u, got.size()) << c.name;
  EXPECT_EQ(c.body, got[0]) << c.name;
}

// The range ends before the size, so a new row in the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Codes, SeriesBuilderTest, ::testing::Range<size_t>(0, Cases().size()));

class QuietBuilderTest : public RequestBuilderTest {};

TEST_F(QuietBuilderTest, PremiumOffNullSecurityAndMissingPeriodsSendNothing) {
  const int granted = g_ServerL2Granted;
  // The calls below have a real record or security, so the premium switch is what stops them.
  g_ServerL2Granted = 0;
  stock_key11 k{};
  EXPECT_EQ(0, m_proto.ReqL2Quotes(&k, 1, 1));
  EXPECT_EQ(0, m_proto.ReqTickByTick(&kSz, 1));
  EXPECT_EQ(0, m_proto.ReqTickByTickMore(&kSz, 1, 1, 1));
  EXPECT_EQ(0, m_proto.ReqOrderRanking(1, 1));
  EXPECT_EQ(0, m_proto.ReqIndustryRanking(1));
  // Put back before the next group, so that those zeros are tied to the null security or the
  // period and not to the switch.
  g_ServerL2Granted = granted;
  EXPECT_EQ(0, m_proto.ReqTrend(nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, m_proto.ReqTicks(nullptr, 0, 1, 0));
  EXPECT_EQ(0, m_proto.ReqBars(nullptr, 0, 1, 4, 1, nullptr));
  EXPECT_EQ(0, m_proto.ReqBars(&kSz, 0, 1, kPeriodQuarter, 1, nullptr));   // no quarters without the extended fields
  EXPECT_EQ(0, m_proto.ReqBars(&kSz, 0, 1, kPeriodYear, 1, nullptr));
  // While this flag is set, even a day request for a good security is held back. It is cleared
  // straight after so later tests can send.
  g_DebugNameEdited = 1;
  EXPECT_EQ(0, m_proto.ReqBars(&kSz, 0, 1, kPeriodDay, 1, nullptr));
  g_DebugNameEdited = 0;
  // The check that counts for the bars: ReqBars returns 0 for a sent request too, so only the
  // empty list proves silence.
  EXPECT_TRUE(Bodies().empty());
}

// A delisted local code asks for the bars of the instrument it stands for,
// days only and only in the stamp mode.
TEST_F(QuietBuilderTest, DelistedCodeAsksForItsFormerInstrument) {
  // Zeroed first, so the copied texts are followed by zero bytes without copying a terminator.
  local_delisted_record r{};
  std::memcpy(r.code, "394001", 6);
  std::memcpy(r.name, "OLD", 3);
  r.former_market = 1;
  std::memcpy(r.former_code, "600123", 6);
  // The folder has to exist before the file is opened, since ofstream does not create directories.
  std::filesystem::create_directories(m_folder.Path() / "lc");
  {
    std::ofstream f(m_folder.Path() / "lc" / "lcpts.lpi", std::ios::binary);
    // The file is the record's bytes as they lie in memory, so a change to the struct changes this
    // file as well.
    f.write(reinterpret_cast<const char*>(&r), sizeof r);
  }
  CLocalStockStore store;
  ASSERT_EQ(1, store.Load(0));
  // Makes sure the one record was read, so that a later miss points at the builder and not at the
  // file.
  ASSERT_EQ(1, store.GetDelistedCount());
  // A global pointer to a local object: it must be cleared before the test returns. No ASSERT
  // stands between here and the clearing, as its early return would leave the pointer dangling.
  g_LocalStockStore = &store;
  auto saved = CodeRuleData().localInstrumentCount;
  // The count hook is replaced for this test to report one local instrument, and restored
  // afterwards.
  CodeRuleData().localInstrumentCount = [] { return 1; };
  const security_record delisted = Sec(0, "394001");
  EXPECT_EQ(0, m_proto.ReqBars(&delisted, 0, 100, kPeriodDay, 1, nullptr));   // not in the stamp mode
  g_ServerOptions.stamp_quotes = 1;
  EXPECT_EQ(0, m_proto.ReqBars(&delisted, 0, 100, kPeriodWeek, 1, nullptr));   // days only
  // This call returns 0 like the two before it. The start of 20 appears in no other call, so the
  // body shows which of the three was sent.
  EXPECT_EQ(0, m_proto.ReqBars(&delisted, 20, 100, kPeriodDay, 1, nullptr));    // sent
  g_ServerOptions.stamp_quotes = 0;
  CodeRuleData().localInstrumentCount = saved;
  g_LocalStockStore = nullptr;
  const std::vector<Bytes> got = Bodies();
  // One body for three calls proves that the first two sent nothing.
  ASSERT_EQ(1u, got.size());
  // The body names market 1 and 600123, not the delisted code. Unlike the ordinary bars request it
  // carries no period, only the start and the count.
  EXPECT_EQ(Cat({U16(1323), U16(1), Text("600123"), U16(20), U16(100)}), got[0]);
}

}  // namespace
