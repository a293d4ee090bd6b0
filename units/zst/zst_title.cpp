// The intraday chart's title line beyond the captions: the warrant's
// underlying and strike, the limit prices, an extended market's quote date
// and delay, the new-listing icon, the trading position with the order
// warnings, the information-broadcast icon, and the live figures of compact
// charts; also the left column's web and broker buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/small_helpers.h"
#include "common/trading_time.h"
#include "controls/gdi_helper.h"
#include "formula/warn_engine.h"
#include "net/services/ds_tables.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// Compares with a tolerance of 0.0001 so float noise cannot turn an unchanged price into a rise or
// fall. With a previous close of 10.00, 10.01 gives ▲, 10.00 gives ◆ and 9.99 gives ▼; a zero
// price gets no sign at all.
const char* PriceSign(float price, float prevClose) {
  if (price <= 0.0001f) return "";
  if (price > prevClose + 0.0001f) return "▲";
  if (price >= prevClose - 0.0001f) return "◆";
  return "▼";
}

}  // namespace

// 2 shows the broadcast icon regardless of the unit, 1 only where m_broadcastOn is set, other
// values hide it.
int g_BroadcastMode = 0;

// Even and odd positions get different fills so that neighbouring buttons stay apart. The
// constants are COLORREFs, blue in the high byte: 0x64C8 is red 200, green 100, blue 0. Either
// output pointer may be null.
void GetSideButtonColors(int position, int mode, COLORREF* fill, COLORREF* text) {
  const bool even = position % 2 == 0;
  COLORREF f, t;
  switch (mode) {
    case 1:
      f = even ? 0xFAF0DC : 0xFFFFB4;
      t = 0x521800;
      break;
    case 2:
      f = even ? 0x64C8 : 0x6496;
      t = 0xFFFFFF;
      break;
    default:
      f = g_GdiHelper.LightenColor(even ? 15 : 10, g_Colors[0]);
      t = g_Colors[9];
      break;
  }
  if (fill) *fill = f;
  if (text) *text = t;
}

int CZstUnit::QuoteDate() const {
  if (!isExtended) return 0;
  std::int32_t d = 0;
  // Offset 97 is not a multiple of four, so the bytes are copied out rather than read through an
  // int pointer that could be misaligned.
  std::memcpy(&d, reinterpret_cast<const unsigned char*>(&m_quoteAux) + 97, sizeof d);
  return d;
}

// x is the running pen position of the title line: each note drawn moves it past its own width
// plus 4, and a skipped note leaves it untouched.
void CZstUnit::DrawMarketNotes(CDC* dc, int* x) {
  if (!isExtended || date || !security) return;
  SIZE sz{};
  const int qd = QuoteDate();
  if (m_quoteIsOld && qd > 0) {
    g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "行情日期:%08d", qd);
    *x += sz.cx + 4;
  }
  // The market's quotes come late by its delay in minutes.
  const int i = FindDsMarket(security->market);
  // A negative index means the market is not in the table; it counts as no delay, so no note is
  // drawn.
  const int delay = i >= 0 ? g_DsMarkets[i].time_offset : 0;
  if (delay > 0) {
    if (security->category == 2 && ZstSettings().onlyHK)
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "所有股票报价及认股证报价均延迟最少%d分钟", delay);
    else
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "延时至少%d分钟", delay);
    *x += sz.cx + 4;
  }
}

// Returns early without touching slot 22, so the caller has to clear that rectangle first, as
// DrawTitleIcons does.
void CZstUnit::DrawBroadcastIcon(CDC* dc, int* x) {
  if (!(g_BroadcastMode == 2 || (g_BroadcastMode == 1 && m_broadcastOn))) return;
  // A loudspeaker in red, the upper part of a 32-pixel icon placed 12 above the unit.
  const COLORREF red = 0x0000FF;
  const int ix = *x, top = -12;
  dc->FillSolidRect(ix + 3, top + 19, 5, 7, red);
  // The horn: six upright strokes, each one pixel taller at both ends than the one before, running
  // from y 6..15 to y 1..20.
  for (int k = 0; k < 6; ++k) g_DrawKit.DrawLineEx(dc, ix + 8 + k, top + 18 - k, ix + 8 + k, top + 27 + k, red, PS_SOLID, 1);
  g_DrawKit.DrawLineEx(dc, ix + 16, top + 19, ix + 16, top + 26, red, PS_SOLID, 1);
  g_DrawKit.DrawLineEx(dc, ix + 19, top + 17, ix + 19, top + 28, red, PS_SOLID, 1);
  SIZE sz{};
  g_DrawKit.TextOutF(&sz, dc, ix + 27, 3, red, "%s", "即时播报");
  // The click area covers both the icon and its caption.
  m_buttonRects[22] = RECT{ix, 2, ix + 27 + sz.cx, 18};
  *x += sz.cx + 29;
}

int CZstUnit::SideButtonsShown() const {
  const zst_settings& cfg = ZstSettings();
  if (cfg.webButtons.empty() && cfg.brokerButton.empty()) return 0;
  return !inLayout && !inDayWindow && !date && style < 50 ? 1 : 0;
}

void CZstUnit::DrawSideButtons(CDC* dc, int x, int y) {
  // Cleared before the visibility test, so hidden buttons leave no clickable areas behind.
  for (int i = 0; i < 20; ++i) ClearRect(&m_buttonRects[i]);
  ClearRect(&m_brokerButtonRect);
  if (!SideButtonsShown()) return;
  const zst_settings& cfg = ZstSettings();
  const bool broker = !cfg.brokerButton.empty();
  // Capped at 20, the number of web slots cleared above; higher slots of m_buttonRects serve the
  // title icons.
  const int webs = std::min<int>((int)cfg.webButtons.size(), 20);
  // One button takes 22 pixels: a 70-pixel gap holds 3, so a broker button and five web buttons
  // come down to the broker and the first two web ones.
  const int room = std::max(0, (m_chartBottom - m_priceBottom) / 22);
  const int count = std::min(room, webs + (broker ? 1 : 0));
  const int webMode = broker || cfg.sideButtonsRed ? 2 : cfg.sideButtonsAlt ? 1 : 0;
  for (int pos = 0; pos < count; ++pos) {
    // Positions stack upwards from the bottom, so the broker button at position 0 is the last to
    // be dropped when room runs short.
    const int bottom = m_chartBottom - 16 - 22 * pos;
    const RECT r{3, bottom - 22, 53, bottom};
    const bool isBroker = broker && pos == 0;
    const int web = broker ? pos - 1 : pos;
    COLORREF fill = 0, text = 0;
    GetSideButtonColors(pos, isBroker ? 2 : webMode, &fill, &text);
    // Only the drawing is shifted by x and y; the stored hit rectangles stay relative to the unit.
    const RECT onDc{x + r.left, y + r.top, x + r.right, y + r.bottom};
    g_GdiHelper.FillAndDrawText(dc, onDc, isBroker ? cfg.brokerButton.c_str() : cfg.webButtons[(size_t)web].c_str(), fill,
                                text);
    if (isBroker) m_brokerButtonRect = r;
    else m_buttonRects[web] = r;
  }
}

// Gives an empty string for a non-warrant or an unknown underlying, which the caller takes as
// nothing to draw.
std::string CZstUnit::FormatWarrantText(const security_record* warrant) {
  const int kind = WarrantKind(warrant);
  if (!warrant || kind == 0) return std::string();
  security_record* u = GetWarrantUnderlying(warrant);
  if (!u) return std::string();
  float price = g_StockTable ? g_StockTable->GetLastPrice(u) : 0.f;
  const float pc = g_StockTable ? g_StockTable->GetPrevClose(u) : u->prev_close;
  // Without a last price the previous close stands in: with a close of 12.50 and a call strike of
  // 10, the text reads 12.50◆ 认购价:10.00.
  if (price < 0.0001f) price = pc;
  char inner[96];
  std::snprintf(inner, sizeof inner, "%.2f%s %s:%.2f", (double)price, PriceSign(price, pc),
                kind == 1 ? "认购价" : "认沽价", (double)warrant->finance[28]);
  // The name field may fill its array without a terminator, hence the bounded length.
  const std::string name = GbkToUtf8(std::string(u->name, strnlen(u->name, sizeof u->name)));
  return "[" + name + ":" + inner + "]";
}

void CZstUnit::DrawTitleFacts(CDC* dc, int* x) {
  SIZE sz{};
  const bool warrant = classGroup1_12 != 0;
  if (warrant && !inLayout && !inDayWindow && security->finance[28] > 0.0001f) {
    const std::string t = FormatWarrantText(security);
    if (!t.empty()) {
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "%s", t.c_str());
      *x += sz.cx + 4;
    }
  }
  if (ZstSettings().showLimitPrices && !isIndex && !isExtended && !inDayWindow) {
    const float pc = m_quote.prev_close;
    const float up = CalcLimitPrice(security, pc, 1), down = CalcLimitPrice(security, pc, 0);
    const struct {
      const char* label;
      float price;
    } items[] = {{"涨停价:", up}, {"跌停价:", down}};
    for (const auto& it : items) {
      if (!(it.price > 0.0001f)) continue;
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "%s", it.label);
      *x += sz.cx + 1;
      g_DrawKit.DrawPrice(&sz, dc, *x, 3, it.price, pc, decimals, 0, 0);
      *x += sz.cx + 5;
    }
  }
}

void CZstUnit::DrawTitleIcons(CDC* dc, int* x) {
  SIZE sz{};
  // Cleared here because the return below can skip DrawBroadcastIcon, which would leave an old
  // click area active.
  ClearRect(&m_buttonRects[22]);
  const int W = RectWidth(rect);
  if (nameStartsN) {
    // The new-listing icon: a click centres the axis on the opening price.
    const int ix = *x + 4;
    g_DrawKit.DrawFrameEx(dc, ix, 4, ix + 12, 16, g_Colors[3], PS_SOLID, 1);
    g_DrawKit.TextOutF(nullptr, dc, ix + 2, 3, g_Colors[3], "%s", "N");
    m_buttonRects[25] = RECT{*x, 4, *x + 20, 18};
    *x += 20;
  }
  // The width is tested after the N icon has advanced x, so that icon's 20 pixels count against
  // the 200 needed.
  if (unitIndex != 0 || inLayout || inDayWindow || date || W - *x <= 200) return;
  if (IsTradingOnline()) {
    g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[9], "%s", "库存:");
    *x += sz.cx + 1;
    g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[18], "%ld", (long)m_position);
    *x += sz.cx + 3;
    if (m_orderCount == 3000) {
      *x += 2;
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[3], "%s", "委托数太多,自动关闭图标");
      *x += sz.cx + 4;
      // Painting changes the shared settings here: the marks go off for every reader of
      // showOrderMarks, while the branch below only advises.
      ZstSettings().showOrderMarks = 0;
    } else if (m_orderCount > 500 && ZstSettings().showOrderMarks) {
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[3], "%s", "委托数过多,建议关闭图标");
      *x += sz.cx + 4;
    }
  }
  DrawBroadcastIcon(dc, x);
}

// free is the width available at the start and is not reduced while drawing; each figure has its
// own threshold. At 240 a stock shows its change and last volume but no turnover, while an index
// shows the change only.
void CZstUnit::DrawCompactFigures(CDC* dc, int x, int free) {
  SIZE sz{};
  const float pc = m_quote.prev_close, last = m_quote.last;
  if (free > 170 && last > 0.0001f) {
    x += 3;
    const float change = last - pc;
    if (change > 0) g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[3], "%s", "▲");
    else if (change < 0) g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[6], "%s", "▼");
    else g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[5], "%s", "  ");
    x += sz.cx;
    g_DrawKit.DrawPrice(&sz, dc, x, 3, change, 0.f, decimals, 0, 0);
    x += sz.cx + 4;
  }
  if (free < 221) return;
  if (isIndex) {
    if (free < 321) return;
    if (!isShComposite && !isSzComponent) return;
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%s", "涨家数");
    x += sz.cx;
    // For these two indices the first bid and ask volumes carry the counts of rising and falling
    // stocks.
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[3], "%9d", (int)m_quote.bid_volume[0]);
    x += sz.cx + 3;
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%s", "跌家数");
    x += sz.cx;
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[6], "%9d", (int)m_quote.ask_volume[0]);
    return;
  }
  g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%s", "现量");
  x += sz.cx;
  g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[18], "%9u", (unsigned)m_quote.last_volume);
  x += sz.cx + 4;
  if (free < 261) return;
  if (security->float_shares > 1) {
    // The factor 100 yields a percentage when float_shares counts ten-thousands of shares: 50000
    // lots of 100 against 20000 gives 5000000 / 2000000 = 2.50%.
    const double turnover = (double)m_quote.volume * security->volume_unit / (security->float_shares * 100.0);
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%s", "换手");
    x += sz.cx;
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%9.2f%%", turnover);
  }
}

void CZstUnit::ReadAlertPrices() {
  // The negative value marks an alert as unset; a matching entry replaces only the sides whose
  // price is positive.
  m_alertHigh = m_alertLow = -0.0001f;
  if (!security) return;
  const int n = std::clamp(g_ConditionStockCount, 0, kConditionStockMax);
  for (int i = 0; i < n; ++i) {
    const warn_condition_stock& c = g_ConditionStocks[i];
    // Comparing lengths too keeps a longer code with the same first six characters from matching.
    // The first match ends the search.
    if (c.market != security->market || strncmp(c.code, security->code, 6) != 0 ||
        strnlen(c.code, sizeof c.code) != strnlen(security->code, sizeof security->code))
      continue;
    if (c.upperPrice > 0.0001f) m_alertHigh = c.upperPrice;
    if (c.lowerPrice > 0.0001f) m_alertLow = c.lowerPrice;
    return;
  }
}

// Searches from the back, so bars must ascend by date for the nearest earlier day to be found:
// bars dated 5, 6 and 9 with date 9 give 6. Undated bars are passed over.
int CZstUnit::EarlierDayBefore(const std::vector<bar_record>& bars, int date) {
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (it->date > 0 && it->date < date) return it->date;
  // With no earlier bar, the trading calendar decides instead.
  return PrevTradeDay(date);
}
