// The market statistics panel.
#include "units/panels/cdp_unit.h"

#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/wire/hq_frame.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/panels/hq_panel_values.h"
#include "units/panels/panel_settings.h"

namespace {
// Draws a side panel for one security, choosing its rows by whether that is an index, a stock or
// fund, or a record of the separate DS table. ProcessMsg takes the messages: setting a stock
// stores its code, market and number, and a request or an answer runs Refresh, which fills the
// quote, totals and limits that the drawing methods read. Current looks the record up again on
// each use, so no pointer into the stock table is kept between messages. The stock has to be set
// first, and a quote change is taken only once hasAnswer has been set by an answer.
COLORREF C(int n) { return SchemeColor(n); }
std::string Fmt(const char* f, double v) {
  char t[64];
  std::snprintf(t, sizeof t, f, v);
  return t;
}
// Seven characters cover the six digits and the terminating zero, so this is an exact match: a
// longer code that merely begins with 399300 fails.
bool IsHs300(const char* code) { return std::strncmp(code, "399300", 7) == 0 || std::strncmp(code, "000300", 7) == 0; }
}  // namespace

CCdpUnit::CCdpUnit(const unit_create_info* info) : CUnit(info) {}
CUnit* CreateCdpUnit(const unit_create_info* info) { return new CCdpUnit(info); }

// The stored number is only a hint, because the table may have been reordered since it was taken.
// The record found there must still have the stored market and code; otherwise the security is
// searched by code and market, and stockNo is corrected for the next call. Null means no stock is
// set or it is no longer found, so callers have to test the result.
security_record* CCdpUnit::Current() {
  if (stockNo == -1 || m_market < 0 || !g_StockTable) return nullptr;
  // Numbers from 10000 up belong to the DS table: 10005 is its entry 5.
  security_record* s = m_isDs ? g_StockTable->GetDsStock(stockNo - 10000) : g_StockTable->GetStockByIndex(stockNo);
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  s = m_isDs ? g_StockTable->FindDsStock(m_market, m_code) : g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  stockNo = (std::int16_t)n;
  return s;
}

void CCdpUnit::Refresh(int fromAnswer, int send) {
  security_record* s = Current();
  if (!s) return;
  g_StockTable->GetQuote(s, &quote, nullptr, &dsQuote);
  // Both index codes accepted by IsHs300 pass 2 instead of their own market, as their statistics
  // span two exchanges.
  if (isIndex) MarketTotals(g_StockTable, IsHs300(m_code) ? 2 : m_market, &totals);
  // The limits need no server: they follow the previous close of the quote.
  limitUp = CalcLimitPrice(s, quote.prev_close, 1);
  limitDown = CalcLimitPrice(s, quote.prev_close, 0);
  if (!g_Online || !g_HqProtocol) return;
  if (fromAnswer) {
    // Levels are asked for only while the record has none, judged by cdp_prices[3], the same value
    // that DrawPanel tests before it prints them. An index or a DS security sends no request here.
    g_HqProtocol->ParseMarketStats(s);
  } else if (send && s->cdp_prices[3] <= 0.0001f && !isIndex && !m_isDs) {
    // The owner must set the request id before the request goes out. The tag holds this unit's
    // index, so that the answer can be led back to this unit.
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
    if (g_HqProtocol->ReqMarketStats(s)) ++requestsSent;
  }
}

LRESULT CCdpUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) {
    // The base class runs first because the lines below read the stockNo and security it leaves
    // behind.
    CUnit::ProcessMsg(message, wParam, lParam);
    std::memset(m_code, 0, sizeof m_code);
    m_market = -1;
    m_isDs = 0;
    hasAnswer = 0;
    if (stockNo != -1 && security) {
      // One byte less than the array is copied, so the last byte stays zero from the memset and
      // ends the code.
      std::memcpy(m_code, security->code, sizeof m_code - 1);
      m_market = security->market;
      m_isDs = stockNo >= 10000 ? 1 : 0;
    }
    // Dropping the pointer forces later access through Current, which checks the record before
    // using it.
    security = nullptr;
    return 1;
  }
  // Without a stock only painting is handled here, and it gives the empty frame background;
  // requests, answers and pushes go to the base class.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        hasAnswer = 1;
        Refresh(1, 1);
      }
      Paint();
      return 1;
    case WM_PAINT:
      // A paint with wParam 1 requests first. Its lParam becomes the request's wParam, where 0
      // allows sending to the server and other values refresh from local data only.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case UM_STOCK_PUSHED:
      // Current runs before the index comparison, so a security that has left the table is dropped
      // early. The pushed number is narrowed to 16 bits to match how stock numbers are stored.
      if (!m_isDs && g_StockTable && Current() && g_StockTable->FindIndex(m_code, m_market) == (int)(std::int16_t)wParam)
        ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    case UM_UNIT_REQUEST:
      // Clearing the flag holds back quote changes until the next answer arrives.
      hasAnswer = 0;
      Refresh(0, wParam == 0 ? 1 : 0);
      return 1;
    case UM_UNIT_QUOTE_CHANGED:
      if (hasAnswer) {
        // Only the quotes are read again; limits and totals stay as the last Refresh left them.
        if (security_record* s = Current()) g_StockTable->GetQuote(s, &quote, nullptr, &dsQuote);
        Paint();
      }
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CCdpUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CCdpUnit::Label(CDC* dc, int x, int y, COLORREF c, const std::string& t) {
  g_DrawKit.TextOutF(nullptr, dc, x, y, c, "%s", t.c_str());
  drawnLabels.push_back(t);
}

void CCdpUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawnLabels.clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  // Returning here is fine for the device context, since the font and pen are selected further
  // down and need no restoring yet.
  security_record* s = Current();
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  // A DS record of another category goes to DrawPanel, which returns at once for DS securities, so
  // just the background and frame lines appear.
  if (s->category == 2 && m_isDs) DrawDsPanel(dc);
  else DrawPanel(dc);
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CCdpUnit::DrawPanel(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  security_record* s = Current();
  if (h < 20 || w < 80 || m_isDs || !s) return;
  // Values are set right-aligned in the right half with a 3 pixel margin: a width of 200 gives vx
  // 103 and vw 94, ending at 197.
  const int vx = w / 2 + 3, vw = w / 2 - 6;
  const float prev = quote.prev_close;
  g_DrawKit.FillBar(dc, 1, 0, w - 1, 22, 10);
  Label(dc, 3, 2, C(9), "提示：以下数据仅供参考");
  DrawLine(dc, 0, 20, w, 20);
  Label(dc, 3, 24, C(9), "涨停价");
  // The label is drawn even when the price is not: without a previous close or a limit the value
  // stays blank.
  if (prev > 0.0001f && limitUp > 0.0001f) g_DrawKit.DrawPrice(nullptr, dc, vx, 24, limitUp, prev, decimals, vw, 0);
  if (h < 62) return;
  Label(dc, 3, 43, C(9), "跌停价");
  if (prev > 0.0001f && limitDown > 0.0001f) g_DrawKit.DrawPrice(nullptr, dc, vx, 43, limitDown, prev, decimals, vw, 0);
  if (h < 83) return;
  DrawLine(dc, 0, 62, w, 62);
  if (isIndex) {
    const char* where = IsHs300(m_code) ? "沪深" : m_market == 0 ? "深圳" : "上海";
    Label(dc, 1, 64, C(9), std::string(where) + "市场统计 含B股,除H股:");
    DrawLine(dc, 0, 83, w, 83);
    const auto row = [&](int y, const char* l, const std::string& v) {
      Label(dc, 3, y, C(9), l);
      g_DrawKit.TextOutRightF(nullptr, dc, vx, y, C(18), vw, "%s", v.c_str());
    };
    row(85, "总股本 ", FormatWanAmount((std::int32_t)totals.totalCapital));
    row(104, "总流通盘 ", FormatWanAmount((std::int32_t)totals.tradableCapital));
    row(123, "AB股总市值 ", FormatAmountFloat(totals.abMarketValue));
    row(142, "流通市值 ", FormatAmountFloat(totals.tradableMarketValue));
    row(163, "A股平均市盈率 ", Fmt("%.2f", totals.avgPE));
    row(182, "A股平均市净率 ", Fmt("%.2f", totals.avgPB));
    row(201, "A股平均净益率 ", Fmt("%.2f%%", totals.avgROE * 100.0));
    return;
  }
  // Before the first trade the last price is zero, and the previous close stands in for it.
  const float p = quote.last >= 0.0001f ? quote.last : s->prev_close;
  Label(dc, 3, 64, C(9), "AB股总市值 ");
  // Capital is counted in units of ten thousand shares, hence the factor: 5000 units at a price of
  // 12 give 600,000,000. H shares are taken off first.
  g_DrawKit.TextOutRightF(nullptr, dc, vx, 64, C(18), vw, "%s",
                          FormatAmountShort((TotalCapital(*s) - HShareCapital(*s)) * p * 10000.f).c_str());
  Label(dc, 3, 83, C(9), "流通市值 ");
  g_DrawKit.TextOutRightF(nullptr, dc, vx, 83, C(18), vw, "%s", FormatAmountShort(FloatCapital(*s) * p * 10000.f).c_str());
  if (h < 123) return;
  DrawLine(dc, 0, 102, w, 102);
  const bool levels = s->cdp_prices[3] > 0.0001f;
  const bool isLong = s->long_short_state != 0;
  struct Level {
    int y;
    const char* label;
    float value;
    int need;
  };
  // The rows run from the highest level to the lowest, which is not the array's order: indexes 3,
  // 1, 0, 2, 4. The last number of a row is the panel height it needs, its y plus 19.
  const Level rows[] = {{104, "ＡＨ", s->cdp_prices[3], 123},      {123, "ＮＨ", s->cdp_prices[1], 142},
                        {142, "ＣＤＰ", s->cdp_prices[0], 161},    {161, "ＮＬ", s->cdp_prices[2], 180},
                        {180, "ＡＬ", s->cdp_prices[4], 199},      {202, "多空平衡", s->balance_price, 221},
                        {221, isLong ? "多头获利" : "空头回补", s->target_price, 240},
                        {240, isLong ? "多头止损" : "空头止损", s->stop_price, 259}};
  for (const Level& l : rows) {
    // The needed heights ascend, so the first row that does not fit ends the list. A height of 170
    // shows the rows at 104, 123 and 142, and stops at 161, which needs 180.
    if (h < l.need) break;
    if (l.y == 202) {
      if (h < 221) break;
      DrawLine(dc, 0, 199, w, 199);
    }
    Label(dc, 3, l.y, C(9), l.label);
    if (levels) g_DrawKit.DrawPrice(nullptr, dc, vx, l.y, l.value, prev, decimals, vw, 0);
  }
}

void CCdpUnit::DrawDsPanel(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  security_record* s = Current();
  if (h < 20 || !s) return;
  const int vx = w / 2 + 3, vw = w / 2 - 6;
  int y = 1;
  const auto row = [&](const char* l, const std::string& v, COLORREF c) {
    // A row that does not fit is skipped without moving y, so the rows after it are skipped too.
    if (y + 16 > h) return;
    Label(dc, 3, y, C(9), l);
    g_DrawKit.TextOutRightF(nullptr, dc, vx, y, c, vw, "%s", v.c_str());
    y += 18;
  };
  const auto num = [&](float v) { return Fmt(decimals == 3 ? "%.3f" : "%.2f", v); };
  const auto signedRow = [&](const char* l, float v) { row(l, num(v), v > 0 ? C(3) : v < 0 ? C(6) : C(5)); };
  // Both gaps are taken as positive distances between the first two levels: bids of 10.02 and
  // 10.00 give 0.020. If either level is missing the gap becomes 0.0001, which prints as 0.000.
  const float bidGap = quote.bid_price[0] <= 0.0001f || quote.bid_price[1] <= 0.0001f ? 0.0001f
                                                                                     : quote.bid_price[0] - quote.bid_price[1];
  const float askGap = quote.ask_price[0] <= 0.0001f || quote.ask_price[1] <= 0.0001f ? 0.0001f
                                                                                     : quote.ask_price[1] - quote.ask_price[0];
  char gap[64];
  std::snprintf(gap, sizeof gap, "%.3f/%.3f", (double)bidGap, (double)askGap);
  row("买卖差价", gap, C(9));
  row("参考价", num(dsQuote.ref_price), C(9));
  row("参考量", num(dsQuote.ref_volume), C(9));
  DrawLine(dc, 0, y + 1, w, y + 1);
  y += 3;
  const int kr = GetDsMarketIdByName("KR");
  // The sign is tested first so that a market name that was not found cannot match a record.
  if (kr >= 0 && s->market == kr) {
    row("类别", s->region == 0 ? "欧式" : "美式", C(9));
    row("性质", s->industry == 0 ? "认购" : "认沽", C(9));
    // finance[28] has two meanings: the strike price in this branch, the dividend per share in the
    // other.
    row("行权价", num(s->finance[28]), C(9));
    row("贡杆比率", num(s->finance[27]), C(9));
    char d[64];
    const int e = s->listing_date;
    // The date is one decimal number, year, month, day: dividing by 10000 leaves the year, and the
    // remainders give the month and day.
    std::snprintf(d, sizeof d, "%04d年%02d月%02d日", e / 10000, e / 100 % 100, e % 100);
    row("到期日", d, C(9));
  } else {
    row("更新日期", Fmt("%.0f", (double)s->base_update_date), C(9));
    row("H股股本(万)", num(HShareCapital(*s)), C(9));
    row("总资产(万)", num(TotalAssets(*s)), C(9));
    row("净资产(万)", num(NetAssets(*s)), C(9));
    signedRow("主营收入(万)", MainIncome(*s));
    signedRow("净利润(万)", NetProfit(*s));
    signedRow("每股盈利(元)", RecordEps(*s));
    row("每股派息(元)", num(s->finance[28]), C(9));
  }
}
