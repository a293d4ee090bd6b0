// The quote panel of extended-market securities: rows by category, drawn
// with the item list.
#include <cmath>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/panels/hq_unit.h"
#include "units/panels/panel_settings.h"

namespace {

// Copies the bit pattern of kItemMissingBits into a float. A numeric cast would give a large
// ordinary number instead of the marker.
float Missing() {
  float f;
  const std::uint32_t bits = kItemMissingBits;
  std::memcpy(&f, &bits, 4);
  return f;
}
// The integer marker has the same bits as Missing(), so a row can carry "no value" in either its
// ivalue or its fvalue slot.
constexpr std::int32_t kMissingInt = (std::int32_t)kItemMissingBits;
constexpr std::int32_t kDashVolume = (std::int32_t)kItemDashVolume;

// Appends rows to an array owned by the caller. The text pointer is stored as given and the
// characters are not copied, so the string must outlive the drawing of the rows.
struct Rows {
  item_row* out;
  int max;
  int n = 0;
  void Add(const char* label, int kind, int col, std::int32_t iv, float fv, const char* text = nullptr) {
    // Once the array is full, further rows are dropped silently, so max has to cover the longest
    // layout.
    if (n >= max) return;
    item_row& r = out[n++];
    // The row is zeroed before the copy. Since strncpy writes at most sizeof label - 1 bytes, the
    // last byte stays zero and an overlong label is cut but still terminated.
    r = item_row{};
    std::strncpy(r.label, label, sizeof r.label - 1);
    r.kind = (std::uint8_t)kind;
    r.second_column = (std::uint8_t)col;
    r.ivalue = iv;
    r.fvalue = fv;
    r.text = text;
  }
  void Line() { Add("", 0, 0, 0, 0); }
  void F(const char* l, int kind, int col, float v) { Add(l, kind, col, 0, v); }
  void I(const char* l, int kind, int col, std::int32_t v) { Add(l, kind, col, v, 0); }
};

// Prices and amounts at or below 0.0001 become the missing marker. A NaN fails the comparison too
// and ends up the same way.
float Above(float v) { return v > 0.0001f ? v : Missing(); }
const char* const kAsk[5] = {"卖①", "卖②", "卖③", "卖④", "卖⑤"};
const char* const kBid[5] = {"买①", "买②", "买③", "买④", "买⑤"};

}  // namespace

// Computes the shared figures first, then picks one layout by category and market. Each branch
// sets the layout number and both step sizes; the return value is the number of rows. DrawDsPanel
// uses the layout number to place its rectangles, so the two must change together.
int CHqUnit::BuildDsRows(item_row* out, int max, int* layout, int* rowStep, int* lineStep) {
  Rows r{out, max};
  const quote_record& q = quote;
  const ds_quote_record& x = dsQuote;
  const int category = m_sec.category, mkt = m_sec.market;
  const bool traded = q.last > 0.0001f;
  const bool futures = category == 3;
  // Futures outside market 47 use only the first book level, and the ratio and difference below
  // are summed over the same number of levels.
  const int levels = futures && mkt != 47 ? 1 : 5;
  std::int64_t total = 0, diff = 0;
  for (int i = 0; i < levels; ++i) {
    // The cast widens the sum to 64 bits before adding, so large book volumes cannot wrap. The
    // second cast below likewise lets the difference go negative.
    total += (std::int64_t)q.bid_volume[i] + q.ask_volume[i];
    diff += (std::int64_t)q.bid_volume[i] - (std::int64_t)q.ask_volume[i];
  }
  // With 300 bid and 100 ask, diff is 200 and total 400, giving 50 percent. A traded security with
  // an empty book shows 0, while an untraded one shows missing.
  const float ratio = traded ? (total ? (float)(diff * 100.0 / (double)total) : 0.f) : Missing();
  const std::int32_t difference = traded ? (std::int32_t)diff : kMissingInt;
  // The base for percentages is the previous close, or the open if there is none. It stays 0
  // without a trade, which turns pct and amp into missing. With a base of 10 and a last price of
  // 10.5, pct is 5.
  float ref = 0;
  if (q.prev_close > 0.0001f && traded) ref = q.prev_close;
  else if (q.open > 0.0001f && traded) ref = q.open;
  const float pct = ref > 0 ? (q.last - ref) * 100.f / ref : Missing();
  const float amp = ref > 0 && q.high > 0.0001f && q.low > 0.0001f ? (q.high - q.low) * 100.f / ref : Missing();
  const float change = traded ? q.last - q.prev_close : Missing();
  float avg;
  std::memcpy(&avg, x.head, 4);
  // Written as a negated comparison so that a NaN in the record also takes the fallback.
  if (!(avg >= 0.0001f)) {
    if (q.volume) {
      // Amount over volume is scaled by 0.01: 105000 over 100 gives 10.5. A result outside the
      // day's low to high range is replaced by the previous close.
      avg = q.amount / q.volume * 0.01f;
      if (avg > q.high || avg < q.low) avg = q.prev_close;
    }
  }
  // With zero volume a NaN gets past the fallback, and infinity passes the test above. Both become
  // 0 here, which Above() then shows as missing.
  if (!std::isfinite(avg)) avg = 0;
  trading_sessions ses{};
  if (security_record* s = Current()) GetSecuritySessions(s, &ses);
  const int minutes = CurrentTradeMinute(ses);
  std::int32_t refVol = 0;
  std::memcpy(&refVol, x.bytes32 + 4, 4);   // DS+36
  // Volume per elapsed minute against the reference volume: 12000 over 60 minutes with a reference
  // of 100 gives 2. Both divisors are checked to be positive first.
  const float volRatio = minutes > 0 && refVol > 0 ? (float)((double)q.volume / minutes / refVol) : Missing();
  const auto vol = [&](std::uint32_t v) { return traded ? (std::int32_t)v : kMissingInt; };
  // A book price counts only when its volume is nonzero as well, so a stale price on an empty
  // level is not shown.
  const auto bookPrice = [&](float p, std::uint32_t v) { return p > 0.0001f && v ? p : Missing(); };
  const auto bookVol = [&](std::uint32_t v, bool hk) { return v ? (std::int32_t)v : (hk ? kDashVolume : kMissingInt); };
  // Static because the row added by market() keeps a pointer to its characters after this function
  // returns. The next call overwrites it, so rows must be drawn before another build.
  static std::string typeText;
  typeText = GetDsStockTypeText(&m_sec);
  const auto market = [&]() {
    r.Add("市场", 14, 0, 0, 0);
    r.Add("", 11, 1, 0, 0, typeText.c_str());
    r.Line();
  };
  const auto dayRows = [&](const char* lastLabel) {
    r.F(lastLabel, 1, 0, Above(q.last));
    r.F("今开", 1, 1, Above(q.open));
    r.F("涨跌", 2, 0, change);
    r.F("最高", 1, 1, Above(q.high));
    r.F("涨幅", 3, 0, pct);
    r.F("最低", 1, 1, Above(q.low));
  };
  // Asks are added from the deepest level to the best and bids from the best down, so the two best
  // prices meet at the dividing line. When hk is set without hkRight, only level one is filled;
  // deeper levels get a missing price and a dash volume.
  const auto book = [&](int n, bool hk, bool hkRight) {
    for (int i = n - 1; i >= 0; --i) {
      const bool shown = !hk || hkRight || i == 0;
      r.Add(kAsk[i], 12, 0, 0, shown ? bookPrice(q.ask_price[i], q.ask_volume[i]) : Missing());
      r.I("", 4, 1, shown ? bookVol(q.ask_volume[i], hk) : kDashVolume);
    }
    r.Line();
    for (int i = 0; i < n; ++i) {
      const bool shown = !hk || hkRight || i == 0;
      r.Add(kBid[i], 12, 0, 0, shown ? bookPrice(q.bid_price[i], q.bid_volume[i]) : Missing());
      r.I("", 4, 1, shown ? bookVol(q.bid_volume[i], hk) : kDashVolume);
    }
    r.Line();
  };
  std::int32_t openInterest;
  // For these securities the four bytes hold an integer, so they are copied bit for bit. The same
  // approach serves the next field and the settlement price, which is read as a float.
  std::memcpy(&openInterest, &q.index_average, 4);   // Q+56
  std::int32_t addInterest;
  std::memcpy(&addInterest, &q.tick_change, 4);      // Q+52
  std::int32_t opened = (std::int32_t)q.stamp_raw;   // Q+24
  // Reads an integer at a byte offset from the start of dsQuote, so changing the layout of that
  // record changes what the callers get.
  const auto dsInt = [&](int off) {
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&x) + off, 4);
    return v;
  };
  // The market number is looked up by name. The gdId >= 0 test below keeps a failed lookup from
  // matching a market.
  const int gdId = GetDsMarketIdByName("GD");
  int lay;
  if (futures && mkt != 47) {
    lay = 1;
    *rowStep = 22, *lineStep = 6;
    r.F("委比", 3, 0, ratio);
    r.I("委差", 4, 1, difference);
    r.Line();
    r.Add("卖①", 12, 0, 0, bookPrice(q.ask_price[0], q.ask_volume[0]));
    r.I("", 4, 1, bookVol(q.ask_volume[0], false));
    r.Add("买①", 12, 0, 0, bookPrice(q.bid_price[0], q.bid_volume[0]));
    r.I("", 4, 1, bookVol(q.bid_volume[0], false));
    r.Line();
    dayRows("最新");
    r.I("现量", 4, 0, vol(q.last_volume));
    r.F("昨结", 1, 1, Above(x.prev_settlement));
    r.I("总量", 7, 0, vol(q.volume));
    r.F("均价", 1, 1, Above(avg));
    r.I("持仓", 7, 0, vol((std::uint32_t)openInterest));
    r.I("仓差", 7, 1, traded ? openInterest - x.prev_open_interest : kMissingInt);
    r.F("振幅", 9, 0, amp);
    r.I("增仓", 7, 1, traded ? addInterest : kMissingInt);
    r.Line();
    r.I("开仓", 7, 0, vol((std::uint32_t)opened));
    // Closed volume is the total less the opened part: 1000 traded with 600 opened leaves 400.
    r.I("平仓", 7, 1, traded ? (std::int32_t)q.volume - opened : kMissingInt);
    r.I("多开", 7, 0, dsInt(32));
    r.I("多平", 7, 1, dsInt(36));
    r.I("空开", 7, 0, dsInt(40));
    r.I("空平", 7, 1, dsInt(44));
    r.Line();
    r.I("外盘", 5, 0, vol(q.outer_volume));
    r.I("内盘", 6, 1, vol(q.inner_volume));
    r.Line();
    market();
  } else if (futures) {
    lay = 2;
    *rowStep = 19, *lineStep = 6;
    book(5, false, true);
    dayRows("最新");
    float settle;
    std::memcpy(&settle, &q.ext1, 4);
    r.F("结算", 1, 0, Above(settle));
    r.F("昨结", 1, 1, Above(x.prev_settlement));
    r.I("总量", 7, 0, vol(q.volume));
    r.F("均价", 1, 1, Above(avg));
    r.I("持仓", 7, 0, vol((std::uint32_t)openInterest));
    r.I("仓差", 7, 1, traded ? openInterest - x.prev_open_interest : kMissingInt);
    r.Line();
    r.I("开仓", 7, 0, vol((std::uint32_t)opened));
    r.I("平仓", 7, 1, traded ? (std::int32_t)q.volume - opened : kMissingInt);
    r.I("外盘", 5, 0, vol(q.outer_volume));
    r.I("内盘", 6, 1, vol(q.inner_volume));
    r.Line();
  } else if (category == 6 && mkt == 38) {
    lay = 3;
    *rowStep = 23, *lineStep = 8;
    r.F("委比", 3, 0, ratio);
    r.I("委差", 4, 1, difference);
    r.Line();
    // Shows three levels, although the ratio and difference above are computed from five.
    book(3, false, true);
    dayRows("现价");
    r.I("总量", 4, 0, vol(q.volume));
    r.I("现量", 4, 1, vol(q.last_volume));
    r.F("总额", 13, 0, Above(q.amount));
    r.F("均价", 1, 1, Above(avg));
    r.F("量比", 3, 0, volRatio);
    r.F("振幅", 3, 1, amp);
    r.Line();
    r.I("外盘", 5, 0, vol(q.outer_volume));
    r.I("内盘", 6, 1, vol(q.inner_volume));
    r.Line();
  } else if (category == 4) {
    lay = 4;
    *rowStep = 30, *lineStep = 8;
    const auto lv = [&](const char* l, int kind, float v) {
      r.Add(l, 14, 0, 0, 0);
      r.F("", kind, 1, v);
    };
    lv("现价", 1, Above(q.last));
    lv("涨跌", 2, change);
    lv("涨幅", 3, pct);
    lv("振幅", 3, amp);
    r.Line();
    lv("前收", 1, Above(q.prev_close));
    lv("今开", 1, Above(q.open));
    lv("最高", 1, Above(q.high));
    lv("最低", 1, Above(q.low));
    r.Line();
    lv("买入", 1, Above(q.bid_price[0]));
    lv("卖出", 1, Above(q.ask_price[0]));
    r.Line();
    market();
  } else if (category == 2) {
    lay = 5;
    *rowStep = 19, *lineStep = 5;
    r.F("委比", 3, 0, ratio);
    r.I("委差", 4, 1, difference);
    r.Line();
    book(5, true, g_HqHkLevel2Right != 0);
    dayRows("现价");
    r.I("总量", 4, 0, vol(q.volume));
    r.F("总额", 13, 1, Above(q.amount));
    const float hkCapital = HShareCapital(m_sec);
    // Capital is counted in units of 10000 shares, so dividing by capital times 100 already yields
    // a percentage. A volume of 5000000 with a capital of 100000 gives 0.5.
    const float turnover = hkCapital > 1.f ? (float)(q.volume / (hkCapital * 100.0)) : Missing();
    r.F("换手", 9, 0, turnover);
    r.F("振幅", 9, 1, amp);
    r.I("外盘", 5, 0, vol(q.outer_volume));
    r.I("内盘", 6, 1, vol(q.inner_volume));
    r.Line();
    // Before the first trade the market value is based on the previous close.
    const float p = traded ? q.last : q.prev_close;
    r.F("市值", 13, 0, p * hkCapital * 10000.f);
    r.I("单位", 10, 1, x.trade_unit);
    r.Line();
  } else if (category == 5 || IsIndexSecurity(&m_sec) || category == 6) {
    lay = 8;
    *rowStep = 34, *lineStep = 8;
    const auto lv = [&](const char* l, int kind, float v) {
      r.Add(l, 14, 0, 0, 0);
      r.F("", kind, 1, v);
    };
    lv("现价", 1, Above(q.last));
    lv("涨跌", 2, change);
    lv("涨幅", 3, pct);
    lv("振幅", 3, amp);
    r.Line();
    lv("前收", 1, Above(q.prev_close));
    lv("今开", 1, Above(q.open));
    lv("最高", 1, Above(q.high));
    lv("最低", 1, Above(q.low));
    lv("成交额", 13, Above(q.amount));
    r.Line();
    market();
  } else if (gdId >= 0 && mkt == gdId) {
    lay = 6;
    *rowStep = 30, *lineStep = 8;
    r.F("委比", 3, 0, ratio);
    r.I("委差", 4, 1, difference);
    r.Line();
    r.Add("卖①", 12, 0, 0, bookPrice(q.ask_price[0], q.ask_volume[0]));
    r.I("", 4, 1, bookVol(q.ask_volume[0], false));
    r.Add("买①", 12, 0, 0, bookPrice(q.bid_price[0], q.bid_volume[0]));
    r.I("", 4, 1, bookVol(q.bid_volume[0], false));
    r.Line();
    r.F("现价", 1, 0, Above(q.last));
    r.F("前收", 1, 1, Above(q.prev_close));
    r.F("涨跌", 2, 0, change);
    r.F("最高", 1, 1, Above(q.high));
    r.F("涨幅", 3, 0, pct);
    r.F("最低", 1, 1, Above(q.low));
    r.F("振幅", 3, 0, amp);
    r.F("今开", 1, 1, Above(q.open));
    r.I("总量", 4, 0, vol(q.volume));
    r.I("现量", 4, 1, vol(q.last_volume));
    // Takes the average straight from the record, without the amount and volume fallback used for
    // avg.
    float ds0;
    std::memcpy(&ds0, x.head, 4);
    r.F("均价", 1, 0, Above(ds0));
    r.F("总额", 13, 1, Above(q.amount));
    // In this layout the fields that futures use for previous settlement and open interest carry
    // the yield and the interest.
    r.F("收益率", 1, 0, Above(x.prev_settlement));
    r.F("利息", 1, 1, Above((float)(std::uint32_t)x.prev_open_interest));
    r.Line();
    market();
  } else {
    lay = 7;
    *rowStep = 20, *lineStep = 6;
    r.F("委比", 3, 0, ratio);
    r.I("委差", 4, 1, difference);
    r.Line();
    book(5, false, true);
    r.F("现价", 1, 0, Above(q.last));
    r.F("前收", 1, 1, Above(q.prev_close));
    r.F("涨跌", 2, 0, change);
    r.F("最高", 1, 1, Above(q.high));
    r.F("涨幅", 3, 0, pct);
    r.F("最低", 1, 1, Above(q.low));
    r.F("振幅", 3, 0, amp);
    r.F("今开", 1, 1, Above(q.open));
    r.I("总量", 4, 0, vol(q.volume));
    r.I("现量", 4, 1, vol(q.last_volume));
    r.Line();
    market();
  }
  *layout = lay;
  return r.n;
}

// BuildDsRows works from quote and dsQuote, so LoadQuote has to run before it. The rectangles at
// the end are fixed pixel positions, not derived from the drawn rows; a change to steps or row
// order means updating them by hand.
void CHqUnit::DrawDsPanel(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (h < 20 || !Current()) return;
  ClearCells();
  LoadQuote();
  if (relatedCount > 0) relatedIconRect = RECT{2, 4, 18, 20};
  CFont* old = g_DrawKit.SelectFont(dc, 7);
  const std::string code(FieldText(m_sec.code, sizeof m_sec.code));
  Text(dc, 20, 6, SchemeColor(7), code + " ");
  // The name starts where the code plus one space ends, measured while the title font is still
  // selected.
  const int nx = 20 + dc->GetTextExtent(code + " ").cx;
  Text(dc, nx, 6, SchemeColor(7), GbkToUtf8(FieldText(m_sec.name, sizeof m_sec.name)));
  g_DrawKit.RestoreFont(dc, old);
  HLine(dc, 28);
  item_row rows[41];
  int lay = 0, step = 20, line = 6;
  const int n = BuildDsRows(rows, 41, &lay, &step, &line);
  DrawItemList(dc, w, h, 31, n, rows, (std::int16_t)decimals, quote.prev_close, step, line);
  // Layouts 1 and 2 set their rectangles only for codes of five or six characters; layout 5
  // depends on the level-two flag instead.
  const bool codeOk = code.size() == 5 || code.size() == 6;
  const int r = w / 2 - 2;
  if (lay == 1 && codeOk) {
    askRects[0] = RECT{3, 59, r, 77};
    bidRects[0] = RECT{3, 87, r, 105};
    lastPriceRect = RECT{3, 115, r, 133};
  } else if (lay == 2 && codeOk) {
    for (int i = 0; i < 5; ++i) {
      // Index 0 is the best level and the asks run downwards to it: askRects[4] starts at 31 and
      // askRects[0] at 103, just above bidRects[0] at 127.
      askRects[4 - i] = RECT{3, 31 + 18 * i, r, 49 + 18 * i};
      bidRects[i] = RECT{3, 127 + 18 * i, r, 145 + 18 * i};
    }
    lastPriceRect = RECT{3, 223, r, 241};
  } else if (lay == 5 && g_HqHkLevel2Right) {
    // Both tables are indexed from the best level, so ask positions decrease with the index while
    // bid positions increase.
    static const int kAskY[5] = {135, 116, 97, 78, 59};
    static const int kBidY[5] = {160, 179, 198, 217, 236};
    for (int i = 0; i < 5; ++i) {
      askRects[i] = RECT{3, kAskY[i], r, kAskY[i] + 18};
      bidRects[i] = RECT{3, kBidY[i], r, kBidY[i] + 18};
    }
    lastPriceRect = RECT{3, 261, r, 279};
  }
}
