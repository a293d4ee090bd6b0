// The intraday chart's title line beyond the captions: the warrant's
// underlying and strike, the limit prices, the new-listing icon, the trading
// position with the order warnings, and the live figures of compact charts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/trading_time.h"
#include "formula/warn_engine.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "shell/services/look_settings.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

const char* PriceSign(float price, float prevClose) {
  if (price <= 0.0001f) return "";
  if (price > prevClose + 0.0001f) return "▲";
  if (price >= prevClose - 0.0001f) return "◆";
  return "▼";
}

}  // namespace

std::string CZstUnit::FormatWarrantText(const security_record* warrant) {
  const int kind = WarrantKind(warrant);
  if (!warrant || kind == 0) return std::string();
  security_record* u = GetWarrantUnderlying(warrant);
  if (!u) return std::string();
  float price = g_StockTable ? g_StockTable->GetLastPrice(u) : 0.f;
  const float pc = g_StockTable ? g_StockTable->GetPrevClose(u) : u->prev_close;
  if (price < 0.0001f) price = pc;
  char inner[96];
  std::snprintf(inner, sizeof inner, "%.2f%s %s:%.2f", (double)price, PriceSign(price, pc),
                kind == 1 ? "认购价" : "认沽价", (double)warrant->finance[28]);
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
  const int W = RectWidth(rect);
  if (nameStartsN) {
    // The new-listing icon: a click centres the axis on the opening price.
    const int ix = *x + 4;
    g_DrawKit.DrawFrameEx(dc, ix, 4, ix + 12, 16, g_Colors[3], PS_SOLID, 1);
    g_DrawKit.TextOutF(nullptr, dc, ix + 2, 3, g_Colors[3], "%s", "N");
    m_buttonRects[25] = RECT{*x, 4, *x + 20, 18};
    *x += 20;
  }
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
      ZstSettings().showOrderMarks = 0;
    } else if (m_orderCount > 500 && ZstSettings().showOrderMarks) {
      g_DrawKit.TextOutF(&sz, dc, *x, 3, g_Colors[3], "%s", "委托数过多,建议关闭图标");
      *x += sz.cx + 4;
    }
  }
}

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
    const double turnover = (double)m_quote.volume * security->volume_unit / (security->float_shares * 100.0);
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%s", "换手");
    x += sz.cx;
    g_DrawKit.TextOutF(&sz, dc, x, 3, g_Colors[9], "%9.2f%%", turnover);
  }
}

void CZstUnit::ReadAlertPrices() {
  m_alertHigh = m_alertLow = -0.0001f;
  if (!security) return;
  const int n = std::clamp(g_ConditionStockCount, 0, kConditionStockMax);
  for (int i = 0; i < n; ++i) {
    const warn_condition_stock& c = g_ConditionStocks[i];
    if (c.market != security->market || strncmp(c.code, security->code, 6) != 0 ||
        strnlen(c.code, sizeof c.code) != strnlen(security->code, sizeof security->code))
      continue;
    if (c.upperPrice > 0.0001f) m_alertHigh = c.upperPrice;
    if (c.lowerPrice > 0.0001f) m_alertLow = c.lowerPrice;
    return;
  }
}

int CZstUnit::EarlierDayBefore(const std::vector<bar_record>& bars, int date) {
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (it->date > 0 && it->date < date) return it->date;
  return PrevTradeDay(date);
}
