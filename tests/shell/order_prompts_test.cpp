// The order prompts of the fast-trading login against a fake trading module:
// follow orders after complete fills, stop orders of held warrants, the
// merged order list and the bounds on what the module returns.
#include "shell/order_prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "shell/login_dlg.h"
#include "shell/outside_modules.h"
#include "tests/data/stock_table_fixture.h"

namespace {

// Holds the bytes the trading module is to answer with: one settings block, and three lists of
// packed records. A test swaps a vector between two rounds to change what the next query sees, and
// an empty vector answers with length 0 but still counts as success.
struct fake_module {
  std::vector<unsigned char> settings = std::vector<unsigned char>(kStrategySettingsSize, 0);
  std::vector<unsigned char> fills, orders, holdings;
  int status = TC_STATUS_LOGGED_IN;
  int overReport = 0;   // bytes the module claims beyond its answer
  // Function numbers in the order they were asked for. The login test clears the list and then
  // expects it to stay empty, which shows that no query was made at all.
  std::vector<int> calls;
};
fake_module* g_fake = nullptr;

// Without an installed fake the status is 0, the same value the login test uses for a trading
// login that is gone.
int FakeStatus(int, int, int) { return g_fake ? g_fake->status : 0; }

// Picks the answer by function number and copies it out. On entry *outLen is the room in the
// caller's buffer, on return the length claimed, so the room has to be read before it is
// overwritten. An unknown function reports length 0 and returns 0.
int FakeDo(int function, const void*, int, void* out, int* outLen, int) {
  if (!g_fake || !outLen) return 0;
  g_fake->calls.push_back(function);
  const std::vector<unsigned char>* src = nullptr;
  switch (function) {
    case 0: src = &g_fake->settings; break;
    case 3: src = &g_fake->orders; break;
    case 4: src = &g_fake->fills; break;
    case 5: src = &g_fake->holdings; break;
    default: *outLen = 0; return 0;
  }
  // Never copies more than the caller has room for; overReport is added to the reported length
  // afterwards, so a false length can be tested without writing past the buffer.
  const int n = std::min<int>(*outLen, (int)src->size());
  // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
  // bytes.
  if (n > 0) std::memcpy(out, src->data(), (std::size_t)n);
  *outLen = n + g_fake->overReport;
  return 1;
}

// One order as the placeOrder hook received it. Price and quantity stay text, so the tests also
// check the number of decimals; the hook's second string after the code is not kept.
struct order_call {
  int direction, market;
  std::string code, price, quantity;
  int kind;
};

// Builds a fill whose account keys are the same in all tests, so two fills differ only in what the
// caller passes. Direction 0 is a buy and 1 a sell; the fill is complete when filled equals
// quantity. Order price and fill price start out equal, and a test that needs them apart changes
// the record afterwards.
trade_record Fill(const char* contract, int market, const char* code, int direction, float price, int filled,
                  int quantity, int time) {
  trade_record r;
  r.key0 = "A";
  r.fundAccount = "F1";
  r.key37 = "K";
  r.contract = contract;
  r.market = market;
  r.code = code;
  r.direction = direction;
  r.time = time;
  r.orderPrice = price;
  r.fillPrice = price;
  r.filled = filled;
  r.quantity = quantity;
  return r;
}

// Packs the records back to back as the module returns them: record i starts at i *
// kTradeRecordSize. An empty list gives an empty vector.
std::vector<unsigned char> Records(const std::vector<trade_record>& list) {
  std::vector<unsigned char> out(list.size() * kTradeRecordSize);
  for (std::size_t i = 0; i < list.size(); ++i) StoreTradeRecord(list[i], out.data() + i * kTradeRecordSize);
  return out;
}

// Builds one holding record: market in two bytes at 68, code from 70, the available quantity in
// four bytes at 87. The values go in with memcpy because an offset such as 87 is not aligned for
// an int. The rest stays zero, which also ends the code.
std::vector<unsigned char> Holding(int market, const char* code, int available) {
  std::vector<unsigned char> h(kHoldingRecordSize, 0);
  const std::int16_t m = (std::int16_t)market;
  std::memcpy(h.data() + 68, &m, 2);
  std::memcpy(h.data() + 70, code, std::strlen(code));
  std::memcpy(h.data() + 87, &available, 4);
  return h;
}

// Runs the order prompts without a window or a real module. A round packs the fills into the fake,
// CheckOrderStrategies reads them back through g_Wendal, and the replaced hooks note what was
// asked, opened and ordered. The table, module, hooks and login flag are globals, so SetUp points
// them at this object and TearDown has to undo that before the members are destroyed.
class OrderPromptsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_dir.WriteTnf(0, {kvtest::MakeSecurity(0, "000001", "PA", 10.f), kvtest::MakeSecurity(0, "030001", "WA", 1.f)});
    m_dir.WriteTnf(1, {kvtest::MakeSecurity(1, "580001", "WB", 1.f)});
    m_table = std::make_unique<CStockTable>();
    g_StockTable = m_table.get();
    ASSERT_EQ(1, m_table->Load(0));
    m_savedModule = g_Wendal;
    g_Wendal.TC_DoRevuvGN = FakeDo;
    g_Wendal.TC_GetJyStatus = FakeStatus;
    g_fake = &m_fake;
    g_FastTradeLogin = 1;
    // The known fills and the prompted contracts live outside the fixture. Left over from an
    // earlier test, they would make the first round here an ordinary one.
    FreeOrderStrategyState();
    m_savedHooks = OrderPromptHooks();
    // Notes the question and answers with m_answer in place of the user. The reference captures
    // tie the hook to this fixture object, so it must not outlive the test.
    OrderPromptHooks().ask = [this](HWND, const std::string& text, int kind) {
      m_asked.push_back(text);
      m_kinds.push_back(kind);
      if (m_nested) CheckOrderStrategies(nullptr);   // a timer tick while the prompt is open
      return m_answer;
    };
    OrderPromptHooks().openSecurity = [this](const char* code, int) { m_opened.push_back(code); };
    OrderPromptHooks().placeOrder = [this](int direction, int market, const char* code, const char*,
                                           const std::string& price, const std::string& quantity, int kind) {
      m_orders.push_back({direction, market, code, price, quantity, kind});
      return 1;
    };
  }
  void TearDown() override {
    // The installed hooks hold a pointer to this fixture, so they are replaced while it still
    // exists.
    OrderPromptHooks() = m_savedHooks;
    FreeOrderStrategyState();
    g_Wendal = m_savedModule;
    g_fake = nullptr;
    g_FastTradeLogin = 0;
    g_TradeStrategy = trade_strategy_settings{};
    g_StockTable = nullptr;
  }
  // Writes the settings block byte by byte and has it fetched, so the tests go through the real
  // decoding. Four 4-byte values fill 8 to 23, the stop switch is the single byte 24, and the two
  // floats after it therefore start at the odd offsets 25 and 29.
  void Settings(int followBuy, float up, int followSell, float down, int stop, float loss, float profit) {
    unsigned char* r = m_fake.settings.data();
    std::memcpy(r + 8, &followBuy, 4);
    std::memcpy(r + 12, &up, 4);
    std::memcpy(r + 16, &followSell, 4);
    std::memcpy(r + 20, &down, 4);
    r[24] = (unsigned char)stop;
    std::memcpy(r + 25, &loss, 4);
    std::memcpy(r + 29, &profit, 4);
    ASSERT_EQ(1, FetchTradeStrategySettings());
  }
  // Gives a security its last price and best bid, with the rest of the quote zero. The two are
  // passed separately because the stop order is priced from the bid. The security must be in the
  // table loaded by SetUp.
  void Last(int market, const char* code, float last, float bid) {
    security_record* s = m_table->FindStock(code, market);
    ASSERT_NE(s, nullptr);
    quote_record q{};
    q.last = last;
    q.bid_price[0] = bid;
    ASSERT_EQ(1, m_table->SetQuote(market, s->position, &q));
  }
  // The first round only records the list; a dummy fill makes it non-empty.
  void Prime(std::vector<trade_record> list = {}) {
    // Round adds this same fill again, so it is already known there and never the reason for a
    // prompt.
    list.push_back(Fill("old", 0, "000001", 0, 10.f, 100, 100, 90000));
    m_fake.fills = Records(list);
    CheckOrderStrategies(nullptr);
  }
  // The module returns its whole list each time, not just the news. A fill counts as new only if
  // the list of the round before did not have it, so a test repeats earlier fills to keep them
  // known.
  void Round(std::vector<trade_record> list) {
    list.push_back(Fill("old", 0, "000001", 0, 10.f, 100, 100, 90000));
    m_fake.fills = Records(list);
    CheckOrderStrategies(nullptr);
  }

  // Declared before the table, so the directory is removed only after the table has been
  // destroyed.
  kvtest::MarketCacheDir m_dir;
  std::unique_ptr<CStockTable> m_table;
  wendal_module m_savedModule;
  order_prompt_hooks m_savedHooks;
  fake_module m_fake;
  std::vector<std::string> m_asked, m_opened;
  std::vector<int> m_kinds;
  std::vector<order_call> m_orders;
  // What the prompt returns: 1 accepts the order, 0 cancels it.
  int m_answer = 1;
  bool m_nested = false;
};

// The four percentages all differ, so a value read from a neighbour's offset fails the test.
TEST_F(OrderPromptsTest, SettingsDecodeTheirOffsets) {
  Settings(1, 2.f, 0, 1.5f, 1, 5.f, 8.f);
  EXPECT_TRUE(g_TradeStrategy.valid);
  EXPECT_EQ(g_TradeStrategy.followAfterBuy, 1);
  EXPECT_FLOAT_EQ(g_TradeStrategy.markUpPercent, 2.f);
  EXPECT_EQ(g_TradeStrategy.followAfterSell, 0);
  EXPECT_FLOAT_EQ(g_TradeStrategy.markDownPercent, 1.5f);
  EXPECT_EQ(g_TradeStrategy.stopOn, 1);
  EXPECT_FLOAT_EQ(g_TradeStrategy.stopLossPercent, 5.f);
  EXPECT_FLOAT_EQ(g_TradeStrategy.takeProfitPercent, 8.f);
  m_fake.settings.resize(20);   // a short answer leaves the settings as they were
  EXPECT_EQ(0, FetchTradeStrategySettings());
  EXPECT_FLOAT_EQ(g_TradeStrategy.takeProfitPercent, 8.f);
}

// With a mark-up of 2 percent, the buy at 1.000 leads to a sell (direction 1) at 1.000 * 1.02 =
// 1.020 for the full 1000. The contract c1 was missing from the primed list, which is what makes
// it new in this round.
TEST_F(OrderPromptsTest, CompleteWarrantBuyAsksOnceAndPlacesTheMarkedUpSell) {
  Settings(1, 2.f, 0, 0, 0, 0, 0);
  Prime();
  EXPECT_TRUE(m_asked.empty());
  const trade_record buy = Fill("c1", 0, "030001", 0, 1.0f, 1000, 1000, 93000);
  Round({buy});
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_NE(m_asked[0].find("买卖跟随策略"), std::string::npos);
  EXPECT_NE(m_asked[0].find("[030001 WA]在[1.000]价位上已经买入成功了[1000]股"), std::string::npos);
  EXPECT_EQ(m_kinds[0], 2);
  ASSERT_EQ(m_orders.size(), 1u);
  EXPECT_EQ(m_orders[0].direction, 1);
  EXPECT_EQ(m_orders[0].price, "1.020");
  EXPECT_EQ(m_orders[0].quantity, "1000");
  EXPECT_EQ(m_orders[0].kind, 3);
  EXPECT_EQ(m_opened, std::vector<std::string>{"030001"});
  Round({buy});   // the same fill is known now
  EXPECT_EQ(m_asked.size(), 1u);
}

// Both follow switches are on, so a row without a question owes that to the fill itself: 600 of
// 1000 is not complete, and a bought plain share is not followed, unlike a bought warrant. After a
// sale both kinds are followed, by a buy. Direction -1 only fills the column where no order is
// expected.
TEST_F(OrderPromptsTest, FollowCasesByFill) {
  struct row {
    const char* name;
    trade_record fill;
    size_t asks;
    int direction;
  } rows[] = {
      {"partly filled", Fill("p", 0, "030001", 0, 1.f, 600, 1000, 93000), 0, -1},
      {"share bought", Fill("s", 0, "000001", 0, 10.f, 500, 500, 93000), 0, -1},
      {"share sold", Fill("t", 0, "000001", 1, 10.f, 500, 500, 93000), 1, 0},
      {"warrant sold", Fill("u", 1, "580001", 1, 1.f, 300, 300, 93000), 1, 0},
  };
  Settings(1, 2.f, 1, 1.f, 0, 0, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Makes the next Prime a first round again, so each row starts with nothing known but the
    // dummy fill.
    FreeOrderStrategyState();
    m_asked.clear();
    m_orders.clear();
    Prime();
    Round({r.fill});
    EXPECT_EQ(m_asked.size(), r.asks);
    if (r.asks) {
      ASSERT_EQ(m_orders.size(), 1u);
      EXPECT_EQ(m_orders[0].direction, r.direction);
      EXPECT_NE(m_asked[0].find("是否立即生成买单?"), std::string::npos);
      EXPECT_EQ(m_kinds[0], 1);
    }
  }
}

// The same complete warrant buy that leads to a question elsewhere is here already in the first
// list. It is recorded as known, and the second round finds nothing new.
TEST_F(OrderPromptsTest, FirstRoundNeverOffersAFollowOrder) {
  Settings(1, 2.f, 1, 1.f, 0, 0, 0);
  const trade_record buy = Fill("c1", 0, "030001", 0, 1.0f, 1000, 1000, 93000);
  Prime({buy});
  Round({buy});
  EXPECT_TRUE(m_asked.empty());
}

// Bought at 1.0 with a limit of 5 percent: a last price of 0.960 is a loss of 4 percent and asks
// nothing, 0.940 is 6 percent and asks. The contract is marked as prompted even when the user
// cancels, which keeps the question from coming back on the next tick.
TEST_F(OrderPromptsTest, StopLossAsksBeyondItsPercentOnlyOnce) {
  Settings(0, 0, 0, 0, 1, 5.f, 0);
  m_fake.holdings = Holding(0, "030001", 1000);
  const trade_record buy = Fill("c9", 0, "030001", 0, 1.0f, 1000, 1000, 93000);
  Prime({buy});
  Last(0, "030001", 0.960f, 0.959f);
  Round({buy});
  EXPECT_TRUE(m_asked.empty());
  Last(0, "030001", 0.940f, 0.939f);
  m_answer = 0;   // cancelled: still never asked again
  Round({buy});
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_NE(m_asked[0].find("亏损比率达到[5.00%]"), std::string::npos);
  EXPECT_TRUE(m_orders.empty());
  EXPECT_EQ(PromptedContractCount(), 1);
  Round({buy});
  EXPECT_EQ(m_asked.size(), 1u);
}

// A last price of 1.05 is 5 percent above the buy, beyond the limit of 3. The order goes out at
// the bid of 1.049 and not at the last price, and its kind is 5 where a follow sell has 3.
TEST_F(OrderPromptsTest, TakeProfitSellsAtTheBestBid) {
  Settings(0, 0, 0, 0, 1, 0, 3.f);
  m_fake.holdings = Holding(1, "580001", 500);
  const trade_record buy = Fill("c2", 1, "580001", 0, 1.0f, 500, 500, 93000);
  Prime({buy});
  Last(1, "580001", 1.05f, 1.049f);
  Round({buy});
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_NE(m_asked[0].find("止赢卖单"), std::string::npos);
  ASSERT_EQ(m_orders.size(), 1u);
  EXPECT_EQ(m_orders[0].price, "1.049");
  EXPECT_EQ(m_orders[0].quantity, "500");
  EXPECT_EQ(m_orders[0].kind, 5);
}

// At 0.90 both fills are beyond 5 percent, about 9 for the one at 0.99 and 10 for the one at 1.0.
// One question and one prompted contract show that only the fill of 94000 was looked at.
TEST_F(OrderPromptsTest, OnlyTheLaterOfTwoFillsIsCheckedForStops) {
  Settings(0, 0, 0, 0, 1, 5.f, 0);
  m_fake.holdings = Holding(0, "030001", 2000);
  const trade_record early = Fill("e1", 0, "030001", 0, 1.0f, 1000, 1000, 93000);
  const trade_record late = Fill("l1", 0, "030001", 0, 0.99f, 1000, 1000, 94000);
  Prime({early, late});
  Last(0, "030001", 0.90f, 0.899f);
  Round({early, late});
  ASSERT_EQ(m_asked.size(), 1u);
  EXPECT_EQ(PromptedContractCount(), 1);
  Round({early, late});
  EXPECT_EQ(m_asked.size(), 1u);   // l1 is prompted, e1 is not the latest
}

// Two different gates. With the module's status at 0 the new buy brings no question; with
// g_FastTradeLogin at 0 the round ends before the module is called at all.
TEST_F(OrderPromptsTest, WithoutHoldingOrLoginNothingIsAsked) {
  Settings(1, 2.f, 1, 1.f, 1, 5.f, 0);
  const trade_record buy = Fill("c1", 0, "030001", 0, 1.0f, 1000, 1000, 93000);
  m_fake.status = 0;   // the trading login is gone
  Prime();
  Round({buy});
  EXPECT_TRUE(m_asked.empty());
  m_fake.status = TC_STATUS_LOGGED_IN;
  g_FastTradeLogin = 0;
  // Fetching the settings has already been noted here, so the list is emptied before the round
  // that must make no call.
  m_fake.calls.clear();
  Round({buy});
  EXPECT_TRUE(m_fake.calls.empty());
}

// The ask hook calls CheckOrderStrategies again before it returns. If that inner call went on to
// look at the fills, it could ask about the same one from within its own prompt.
TEST_F(OrderPromptsTest, ATickWhileThePromptIsOpenReturnsAtOnce) {
  Settings(1, 2.f, 0, 0, 0, 0, 0);
  Prime();
  m_nested = true;
  Round({Fill("c1", 0, "030001", 0, 1.0f, 1000, 1000, 93000)});
  EXPECT_EQ(m_asked.size(), 1u);
}

TEST_F(OrderPromptsTest, ALengthBeyondTheBufferIsBounded) {
  m_fake.overReport = 1 << 20;   // the module claims far more than it was given
  m_fake.fills = Records({Fill("c1", 0, "030001", 0, 1.0f, 1000, 1000, 93000)});
  std::vector<unsigned char> list;
  int n = -1;
  ASSERT_EQ(1, QueryTradeFills(&n, &list));
  // One real record plus 1048576 claimed bytes: the count stops at kTradeRecordMax, and the list
  // is sized to match it.
  EXPECT_EQ(n, kTradeRecordMax);
  EXPECT_EQ(list.size(), (std::size_t)kTradeRecordMax * kTradeRecordSize);
  m_fake.overReport = -1000;   // a negative length gives nothing
  ASSERT_EQ(1, QueryTradeFills(&n, &list));
  EXPECT_EQ(n, 0);
}

// An order takes over the fills with its contract number: 400 and 600 add up to 1000, while price
// and time come from the later fill, 1.02 at 93200, and are not averaged. The fill of o2 is left
// out.
TEST_F(OrderPromptsTest, OrdersMergeTheirFills) {
  trade_record order = Fill("o1", 0, "030001", 0, 1.0f, 0, 1000, 93000);
  // A price that no fill has, so it shows if the order's own fill price were kept.
  order.fillPrice = 7.f;
  m_fake.orders = Records({order});
  trade_record f1 = Fill("o1", 0, "030001", 0, 1.01f, 400, 1000, 93100);
  trade_record f2 = Fill("o1", 0, "030001", 0, 1.02f, 600, 1000, 93200);
  trade_record other = Fill("o2", 0, "030001", 0, 1.5f, 50, 50, 93300);
  m_fake.fills = Records({f1, f2, other});
  std::vector<unsigned char> list;
  int n = 0;
  ASSERT_EQ(1, QueryTradeOrders(0, "030001", &n, &list));
  ASSERT_EQ(n, 1);
  trade_record merged = ParseTradeRecord(list.data());
  EXPECT_EQ(merged.filled, 1000);
  EXPECT_FLOAT_EQ(merged.fillPrice, 1.02f);
  EXPECT_EQ(merged.time, 93200);
  EXPECT_EQ(merged.direction, 0);
  // A negative quantity is subtracted, 400 - 100 = 300, and turns the direction to -1. The price
  // stays at the 1.01 of the positive fill.
  trade_record neg = Fill("o1", 0, "030001", 0, 1.0f, -100, 1000, 93400);
  m_fake.fills = Records({f1, neg});
  ASSERT_EQ(1, QueryTradeOrders(0, "030001", &n, &list));
  merged = ParseTradeRecord(list.data());
  EXPECT_EQ(merged.filled, 300);
  EXPECT_EQ(merged.direction, -1);
  EXPECT_FLOAT_EQ(merged.fillPrice, 1.01f);
}

}  // namespace
