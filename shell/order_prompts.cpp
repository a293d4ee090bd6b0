// Order prompts and follow strategies of the fast-trading login.
#include "shell/order_prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "common/app_msgbox.h"
#include "shell/login_dlg.h"
#include "shell/outside_modules.h"

// Turns the trading module's raw answers into prompts that offer follow-up orders. A periodic
// check fetches holdings and fills through one bounded call wrapper, compares the fills with those
// of the last check, may offer a counter-order for a new complete fill and watches the price of
// held warrants for stop orders. The dialog, the chart jump and the order entry are reached
// through replaceable hooks. The order, fill and cancel queries use the same wrapper. What the
// check remembers lives in one static state, while the percentages come from g_TradeStrategy,
// which has to be fetched beforehand.
trade_strategy_settings g_TradeStrategy;

namespace {

// Right and bottom are scaled from the unscaled sums, so neighbouring controls round alike: Du(8,
// 8, 24, 24) gives left 12, top 13, right 32 * 3 / 2 = 48 and bottom 32 * 13 / 8 = 52.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

template <class T>
T Load(const unsigned char* p) {
  // Copied bytewise because fields lie at unaligned offsets such as 25, 29 and 99, where a cast
  // pointer must not be dereferenced.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
std::string Text(const unsigned char* p, std::size_t width) {
  const char* c = reinterpret_cast<const char*>(p);
  return std::string(c, strnlen(c, width));
}
void PutText(unsigned char* p, std::size_t width, const std::string& s) {
  std::memset(p, 0, width);
  // At most width - 1 bytes are copied over the zeroed field, so the text stays terminated; a code
  // field of 9 bytes takes 8 characters.
  std::memcpy(p, s.data(), std::min(s.size(), width - 1));
}

// Widths of the key texts and the code of a trade record.
constexpr std::size_t kKeyAt[4] = {0, 6, 37, 68};
constexpr std::size_t kKeyWidth[4] = {6, 31, 31, 31};
constexpr std::size_t kCodeAt = 101, kCodeWidth = 9;

// One call of the trading module with the answer bounded by the buffer.
int CallModule(int function, const void* in, int inLen, std::vector<unsigned char>* out, int capacity) {
  out->assign((std::size_t)capacity, 0);
  int len = capacity;
  // -1 means the call could not be made or was refused, while 0 is a successful empty answer;
  // callers rely on that difference.
  if (!g_Wendal.TC_DoRevuvGN || !g_Wendal.TC_DoRevuvGN(function, in, inLen, out->data(), &len, 0)) {
    out->clear();
    return -1;
  }
  if (len < 0) len = 0;
  if (len > capacity) len = capacity;   // never trust a length beyond what the module was given
  out->resize((std::size_t)len);
  return len;
}

// The 20-byte request of the order and fill lists.
void BuildListRequest(unsigned char* req20, int market, const char* code) {
  std::memset(req20, 0, 20);
  Store<std::int16_t>(req20, (std::int16_t)market);
  // The code fills bytes 2 to 10 at most and so cannot reach the byte at 11; a null code leaves
  // the field zero, as QueryTradeFills uses it.
  if (code) std::memcpy(req20 + 2, code, strnlen(code, 9));
  req20[11] = 1;
  Store<std::int32_t>(req20 + 12, g_ListDate);
  Store<std::int32_t>(req20 + 16, g_ListDate);
}

// Cuts the answer to whole records: 300 bytes of 140-byte records give a count of 2 and the 20
// trailing bytes are dropped, so callers can index the list up to count without a further check.
int RecordList(int function, const unsigned char* req, int reqLen, int recordSize, int max, int* count,
               std::vector<unsigned char>* list) {
  *count = 0;
  const int len = CallModule(function, req, reqLen, list, recordSize * max);
  if (len < 0) {
    list->clear();
    return 0;
  }
  *count = std::min(len / recordSize, max);
  list->resize((std::size_t)*count * (std::size_t)recordSize);
  return 1;
}

struct strategy_state {
  bool running = false;
  std::vector<unsigned char> previous;   // the fill list of the last check
  int previousCount = 0;
  std::vector<std::string> prompted;     // contracts already asked about for stop orders
};
strategy_state& State() {
  static strategy_state s;
  return s;
}

std::string FormatWithDecimals(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 6), v);
  return buf;
}

}  // namespace

trade_strategy_settings DecodeStrategySettings(const unsigned char* raw) {
  trade_strategy_settings s;
  std::memcpy(s.raw, raw, sizeof s.raw);
  s.valid = true;
  s.followAfterBuy = Load<std::int32_t>(raw + 8);
  s.markUpPercent = Load<float>(raw + 12);
  s.followAfterSell = Load<std::int32_t>(raw + 16);
  s.markDownPercent = Load<float>(raw + 20);
  s.stopOn = raw[24];
  s.stopLossPercent = Load<float>(raw + 25);
  s.takeProfitPercent = Load<float>(raw + 29);
  return s;
}

int FetchTradeStrategySettings() {
  std::vector<unsigned char> out;
  if (CallModule(0, nullptr, 0, &out, kStrategySettingsSize) != kStrategySettingsSize) return 0;
  g_TradeStrategy = DecodeStrategySettings(out.data());
  return 1;
}

trade_record ParseTradeRecord(const unsigned char* p) {
  trade_record r;
  r.key0 = Text(p + kKeyAt[0], kKeyWidth[0]);
  r.fundAccount = Text(p + kKeyAt[1], kKeyWidth[1]);
  r.key37 = Text(p + kKeyAt[2], kKeyWidth[2]);
  r.contract = Text(p + kKeyAt[3], kKeyWidth[3]);
  r.market = Load<std::int16_t>(p + 99);
  r.code = Text(p + kCodeAt, kCodeWidth);
  r.direction = Load<std::int16_t>(p + 110);
  r.time = Load<std::int32_t>(p + 120);
  r.orderPrice = Load<float>(p + 124);
  r.fillPrice = Load<float>(p + 128);
  r.filled = Load<std::int32_t>(p + 132);
  r.quantity = Load<std::int32_t>(p + 136);
  return r;
}

void StoreTradeRecord(const trade_record& r, unsigned char* p) {
  // Bytes that no field covers, such as 112 to 119, become zero, so parsing a record and storing
  // it again doesn't restore the original bytes.
  std::memset(p, 0, kTradeRecordSize);
  PutText(p + kKeyAt[0], kKeyWidth[0], r.key0);
  PutText(p + kKeyAt[1], kKeyWidth[1], r.fundAccount);
  PutText(p + kKeyAt[2], kKeyWidth[2], r.key37);
  PutText(p + kKeyAt[3], kKeyWidth[3], r.contract);
  Store<std::int16_t>(p + 99, (std::int16_t)r.market);
  PutText(p + kCodeAt, kCodeWidth, r.code);
  Store<std::int16_t>(p + 110, (std::int16_t)r.direction);
  Store<std::int32_t>(p + 120, r.time);
  Store<float>(p + 124, r.orderPrice);
  Store<float>(p + 128, r.fillPrice);
  Store<std::int32_t>(p + 132, r.filled);
  Store<std::int32_t>(p + 136, r.quantity);
}

bool SameTradeKeys(const unsigned char* a, const unsigned char* b) {
  for (int k = 0; k < 4; ++k)
    if (Text(a + kKeyAt[k], kKeyWidth[k]) != Text(b + kKeyAt[k], kKeyWidth[k])) return false;
  return true;
}

int TradeQueriesAllowed() {
  if (!g_FastTradeLogin || !g_Wendal.TC_DoRevuvGN || !g_Wendal.TC_GetJyStatus) return 0;
  return (g_Wendal.TC_GetJyStatus(0, 0, 0) & TC_STATUS_LOGGED_IN) ? 1 : 0;
}

// Fetches the orders, then the fills for the same request, and merges the fills with equal keys
// into each order's filled quantity, fill price, time and direction. The rows stay raw records, so
// callers read them like those of QueryTradeFills.
int QueryTradeOrders(int market, const char* code, int* count, std::vector<unsigned char>* list) {
  *count = 0;
  list->clear();
  if (!TradeQueriesAllowed()) return 0;
  unsigned char req[20];
  BuildListRequest(req, market, code);
  if (!RecordList(3, req, 20, kTradeRecordSize, kTradeRecordMax, count, list)) return 0;
  std::vector<unsigned char> fills;
  int nf = 0;
  // A failure here leaves nf at 0: the orders are still returned, with a filled quantity and fill
  // price of zero.
  RecordList(4, req, 20, kTradeRecordSize, kTradeRecordMax, &nf, &fills);
  for (int i = 0; i < *count; ++i) {
    unsigned char* o = list->data() + (std::size_t)i * kTradeRecordSize;
    std::int32_t sum = 0;
    bool negative = false;
    Store<float>(o + 128, 0.0f);
    for (int j = 0; j < nf; ++j) {
      const unsigned char* f = fills.data() + (std::size_t)j * kTradeRecordSize;
      if (!SameTradeKeys(o, f)) continue;
      const std::int32_t q = Load<std::int32_t>(f + 132);
      // Added in 64 bits and clamped, since quantities from the module could overflow a 32-bit
      // sum.
      sum = (std::int32_t)std::clamp<std::int64_t>((std::int64_t)sum + q, INT32_MIN, INT32_MAX);
      if (q > 0) {
        Store<float>(o + 128, Load<float>(f + 128));
        Store<std::int32_t>(o + 120, Load<std::int32_t>(f + 120));
      } else if (q < 0) {
        negative = true;
      }
    }
    Store<std::int32_t>(o + 132, sum);
    // Fills of 300 and -100 leave 200 as the quantity and mark the order with -1, while price and
    // time stay those of the 300 fill; among several positive fills the last one wins.
    if (negative) Store<std::int16_t>(o + 110, (std::int16_t)-1);
  }
  return 1;
}

int QueryTradeHoldings(int* count, std::vector<unsigned char>* list) {
  *count = 0;
  list->clear();
  if (!TradeQueriesAllowed()) return 0;
  unsigned char req[2] = {0, 0};
  return RecordList(5, req, 2, kHoldingRecordSize, kHoldingRecordMax, count, list);
}

int QueryTradeRecords(const char* code, int* count, std::vector<unsigned char>* list) {
  *count = 0;
  list->clear();
  if (!code || !TradeQueriesAllowed()) return 0;
  std::vector<unsigned char> all;
  int n = 0;
  if (!RecordList(1, nullptr, 0, kTradeFunc1RecordSize, kTradeFunc1RecordMax, &n, &all)) return 0;
  const std::string want(code, strnlen(code, 9));
  for (int i = 0; i < n; ++i) {
    const unsigned char* r = all.data() + (std::size_t)i * kTradeFunc1RecordSize;
    if (Text(r, kTradeFunc1RecordSize) != want) continue;
    list->insert(list->end(), r, r + kTradeFunc1RecordSize);
    ++*count;
  }
  return 1;
}

int QueryTradeFills(int* count, std::vector<unsigned char>* list) {
  *count = 0;
  list->clear();
  if (!TradeQueriesAllowed()) return 0;
  unsigned char req[20];
  BuildListRequest(req, 0, nullptr);
  return RecordList(4, req, 20, kTradeRecordSize, kTradeRecordMax, count, list);
}

int CancelTradeOrder(HWND owner, const unsigned char* rec) {
  if (!rec || !TradeQueriesAllowed()) return 0;
  // The 68 bytes pack three keys as 6 + 31 + 31; key37 isn't sent, so the contract moves from
  // offset 68 of the record to 37 of the request.
  unsigned char req[68] = {};
  PutText(req + 0, 6, Text(rec + kKeyAt[0], kKeyWidth[0]));
  PutText(req + 6, 31, Text(rec + kKeyAt[1], kKeyWidth[1]));
  PutText(req + 37, 31, Text(rec + kKeyAt[3], kKeyWidth[3]));
  std::vector<unsigned char> answer;
  const int len = CallModule(2, req, (int)sizeof req, &answer, 158);
  if (len < 0) return 0;
  const std::string text = Text(answer.data(), (std::size_t)len);
  // The answer is GBK and the message box takes UTF-8. An empty answer still counts as success,
  // only without a box.
  if (!text.empty()) AppMessageBox(owner, GbkToUtf8(text).c_str(), MB_ICONINFORMATION);
  return 1;
}

// ---- the prompt dialog ----

CPromptDlg::CPromptDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(230 * 3 / 2, 110 * 13 / 8); }

BOOL CPromptDlg::OnInitDialog() {
  SetWindowText(caption);
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_kind.Create(kind == 2 ? "卖" : kind == 1 ? "买" : "", vis | SS_CENTER, Du(8, 8, 24, 24), this, IDC_KIND);
  m_kind.SetTextColor(kind == 2 ? RGB(0, 160, 0) : RGB(224, 0, 0));
  m_text.Create(vis | ES_MULTILINE | ES_READONLY, Du(38, 8, 184, 72), this, IDC_TEXT);
  m_text.SetText(text);
  m_ok.Create("确定", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(110, 88, 50, 15), this, IDOK);
  m_cancel.Create("取消", vis | WS_TABSTOP, Du(166, 88, 50, 15), this, IDCANCEL);
  SetDefID(IDOK);
  const BOOL r = CDialog::OnInitDialog();
  GotoDlgCtrl(&m_ok);
  return r;
}

int AskOrderPrompt(HWND owner, const std::string& textUtf8, int kind) {
  CPromptDlg dlg(CWnd::FromHandle(owner));
  dlg.caption = "盘面下单提示";
  dlg.text = textUtf8;
  dlg.kind = kind;
  return dlg.DoModal() == IDOK ? 1 : 0;
}

// Built with the defaults on the first call; the reference is to the one shared object, so an
// assigned hook stays in force for later checks.
order_prompt_hooks& OrderPromptHooks() {
  static order_prompt_hooks h = [] {
    order_prompt_hooks d;
    d.ask = AskOrderPrompt;
    d.openSecurity = [](const char* code, int market) { OpenSecurity(code, (std::int16_t)market, 0); };
    d.placeOrder = [](int direction, int market, const char* code, const char* name, const std::string& price,
                      const std::string& quantity, int orderKind) {
      if (!g_Wendal.VI_DiZazavIz || !g_StockTable) return 0;
      security_record* s = g_StockTable->FindStock(code, market);
      return g_Wendal.VI_DiZazavIz(direction, -1, market, s, name, price.c_str(), quantity.c_str(), orderKind);
    };
    return d;
  }();
  return h;
}

int IsWarrantSecurity(int market, const char* code) {
  const int c = GetSecurityClass(market, code);
  return c == kClassSzWarrant || c == kClassShWarrant ? 1 : 0;
}

int PromptedContractCount() { return (int)State().prompted.size(); }

void FreeOrderStrategyState() {
  strategy_state& s = State();
  s.previous.clear();
  s.previous.shrink_to_fit();
  s.previousCount = 0;
  s.prompted.clear();
  s.prompted.shrink_to_fit();
  s.running = false;
}

namespace {

// Compares all 140 bytes, so a record whose filled quantity or time has changed counts as new.
bool InList(const std::vector<unsigned char>& list, int count, const unsigned char* rec) {
  for (int i = 0; i < count; ++i)
    if (std::memcmp(list.data() + (std::size_t)i * kTradeRecordSize, rec, kTradeRecordSize) == 0) return true;
  return false;
}

bool Valid(const trade_record& r) { return r.fillPrice >= 0.0001f && r.filled > 0; }

// The format must match the arguments: two texts and a floating-point value, then an int when
// withQuantity is set; a mismatch is undefined behaviour. Longer results are cut at the buffer.
std::string Question(const char* format, const std::string& code, const std::string& name, double v, int n,
                     bool withQuantity) {
  char buf[512];
  if (withQuantity) std::snprintf(buf, sizeof buf, format, code.c_str(), name.c_str(), v, n);
  else std::snprintf(buf, sizeof buf, format, code.c_str(), name.c_str(), v);
  return buf;
}

// Offers the counter-order to one new fill: a sell after a buy, for warrants only, or a buy after
// a sell, for any security. Agreeing opens the security and then enters the order for the filled
// quantity.
void FollowCheck(HWND owner, const trade_record& r, security_record* s, const std::string& name, int decimals) {
  const trade_strategy_settings& st = g_TradeStrategy;
  order_prompt_hooks& h = OrderPromptHooks();
  // A partial fill is passed over; if the record later changes to complete, InList no longer finds
  // it and it gets its turn.
  if (r.filled != r.quantity) return;
  const bool warrant = IsWarrantSecurity(r.market, r.code.c_str()) != 0;
  if (r.direction == 0 && st.followAfterBuy && warrant) {
    const std::string q = Question(
        "买卖跟随策略:\r\n\r\n检测到[%s %s]在[%.3f]价位上已经买入成功了[%d]股,\r\n\r\n是否立即生成卖单?",
        r.code, name, r.fillPrice, r.filled, true);
    if (h.ask && h.ask(owner, q, 2) == 1) {
      if (h.openSecurity) h.openSecurity(r.code.c_str(), r.market);
      // A fill at 1.000 with a mark-up of 2 gives 1.000 * (1 + 2 * 0.01) = 1.020.
      const double price = (double)r.fillPrice * (1.0 + (double)st.markUpPercent * 0.01);
      if (h.placeOrder)
        h.placeOrder(1, r.market, r.code.c_str(), s->name, FormatWithDecimals(price, decimals), std::to_string(r.filled),
                     3);
    }
  } else if (r.direction == 1 && st.followAfterSell) {
    const std::string q = Question(
        "买卖跟随策略:\r\n\r\n检测到[%s %s]在[%.3f]价位上已经卖出成功了[%d]股,\r\n\r\n是否立即生成买单?",
        r.code, name, r.fillPrice, r.filled, true);
    if (h.ask && h.ask(owner, q, 1) == 1) {
      if (h.openSecurity) h.openSecurity(r.code.c_str(), r.market);
      const double price = (double)r.fillPrice * (1.0 - (double)st.markDownPercent * 0.01);
      if (h.placeOrder)
        h.placeOrder(0, r.market, r.code.c_str(), s->name, FormatWithDecimals(price, decimals), std::to_string(r.filled),
                     3);
    }
  }
}

// Runs for old and new fills alike, because the price can cross a limit long after the fill. The
// tests go in turn: switch and warrant, a holding, not asked before, the latest fill of the code,
// a usable quote and a buy.
void StopCheck(HWND owner, int index, const trade_record& r, security_record* s, const std::string& name,
               int decimals, const std::vector<unsigned char>& fills, int n, const std::vector<unsigned char>& holdings,
               int nh) {
  const trade_strategy_settings& st = g_TradeStrategy;
  order_prompt_hooks& h = OrderPromptHooks();
  strategy_state& state = State();
  if (!st.stopOn || !IsWarrantSecurity(r.market, r.code.c_str()) || nh < 1) return;
  bool held = false;
  for (int i = 0; i < nh; ++i) {
    const unsigned char* p = holdings.data() + (std::size_t)i * kHoldingRecordSize;
    // The first holding of this market and code decides: a quantity below 1 counts as not held,
    // and later records aren't looked at.
    if (Load<std::int16_t>(p + 68) == r.market && Text(p + 70, 9) == r.code) {
      held = Load<std::int32_t>(p + 87) >= 1;
      break;
    }
  }
  if (!held) return;
  if (std::find(state.prompted.begin(), state.prompted.end(), r.contract) != state.prompted.end()) return;
  for (int j = 0; j < n; ++j) {
    if (j == index) continue;
    const trade_record o = ParseTradeRecord(fills.data() + (std::size_t)j * kTradeRecordSize);
    if (Valid(o) && o.code == r.code && o.time > r.time) return;   // only the latest fill counts
  }
  quote_record q{};
  if (!g_StockTable->GetQuote(s, &q)) return;
  // The negated comparison also refuses a NaN price, which a plain <= would let through.
  if (!(q.last > 0.0001f) || r.direction != 0) return;
  bool asked = false;
  const double loss = (double)r.fillPrice - q.last, gain = (double)q.last - r.fillPrice;
  const double base = (double)r.fillPrice * 0.01;
  // With a fill at 2.000 base is 0.02, so a limit of 5 allows a loss of 0.10: a last price of 1.89
  // triggers the question, 1.95 doesn't. A limit of zero switches this half off.
  if (st.stopLossPercent > 0.0001f && loss > st.stopLossPercent * base) {
    asked = true;
    const std::string text = Question(
        "止损止赢策略:\r\n\r\n检测到[%s %s]最近成交单的亏损比率达到[%.2f%%],\r\n\r\n是否立即生成止损卖单?", r.code,
        name, st.stopLossPercent, 0, false);
    if (h.ask && h.ask(owner, text, 2) == 1) {
      if (h.openSecurity) h.openSecurity(r.code.c_str(), r.market);
      if (h.placeOrder)
        h.placeOrder(1, r.market, r.code.c_str(), s->name, FormatWithDecimals(q.bid_price[0], decimals),
                     std::to_string(r.filled), 4);
    }
  } else if (st.takeProfitPercent > 0.0001f && gain > st.takeProfitPercent * base) {
    asked = true;
    const std::string text = Question(
        "止损止赢策略:\r\n\r\n检测到[%s %s]最近成交单的盈利比率达到[%.2f%%],\r\n\r\n是否立即生成止赢卖单?", r.code,
        name, st.takeProfitPercent, 0, false);
    if (h.ask && h.ask(owner, text, 2) == 1) {
      if (h.openSecurity) h.openSecurity(r.code.c_str(), r.market);
      if (h.placeOrder)
        h.placeOrder(1, r.market, r.code.c_str(), s->name, FormatWithDecimals(q.bid_price[0], decimals),
                     std::to_string(r.filled), 5);
    }
  }
  // Recorded on refusal too, or the same question would return at the next check. Once the list is
  // full, further contracts aren't remembered.
  if (asked && (int)state.prompted.size() < kPromptedContractMax) state.prompted.push_back(r.contract);
}

}  // namespace

// One pass fetches both lists and then walks the fills. If either query fails, the kept list stays
// as it was, so the next pass compares with the last good one.
void CheckOrderStrategies(HWND owner) {
  strategy_state& state = State();
  if (!g_FastTradeLogin || !g_Wendal.TC_DoRevuvGN || state.running) return;
  state.running = true;
  std::vector<unsigned char> holdings, fills;
  int nh = 0, n = 0;
  if (QueryTradeHoldings(&nh, &holdings) && QueryTradeFills(&n, &fills)) {
    // With no earlier fills the pass only stores the list; otherwise fills from before the start
    // would all count as new.
    if (state.previousCount > 0 && g_StockTable) {
      for (int i = 0; i < n; ++i) {
        const unsigned char* p = fills.data() + (std::size_t)i * kTradeRecordSize;
        const trade_record r = ParseTradeRecord(p);
        if (!Valid(r)) continue;
        security_record* s = g_StockTable->FindStock(r.code.c_str(), r.market);
        if (!s) continue;
        const int decimals = GetPriceDecimals(s);
        const std::string name = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
        // The strings of the questions are UTF-8; the code is ASCII.
        if (!InList(state.previous, state.previousCount, p)) FollowCheck(owner, r, s, name, decimals);
        StopCheck(owner, i, r, s, name, decimals, fills, n, holdings, nh);
      }
    }
    // Stored after the prompts, but from the list fetched at the start, so fills that arrive while
    // a prompt is open are new to the next pass.
    state.previous = fills;
    state.previousCount = n;
  }
  state.running = false;
}
