// The trade-by-trade units in snap: 600000's trades of the simulator's
// day at 10:30 given to the lightning chart (whole, zoomed, with the
// cross-hair), the tick-by-tick list, the buy-ratio curve and the
// dragon-tiger watch (the book and the figures made from the same day).
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "data/stock_table.h"
#include "platform/gui/dc.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"
#include "common/code_rules.h"
#include "net/services/server_state.h"
#include "tools/quote-sim/sim_series.h"
#include "units/panels/tick2_unit.h"
#include "units/panels/panel_settings.h"
#include "units/panels/tick_unit.h"
#include "units/panels/tickstat_unit.h"
#include "units/panels/tickzst_unit.h"
#include "units/panels/wtfb_unit.h"

namespace {

// Today's trades of 600000 up to 10:30 as the trade answers carry them.
std::vector<tick_record> SimTrades(const security_record* rec) {
  std::vector<tick_record> out;
  if (!rec) return out;
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  const SimSecurity* sec = sim.Find(1, rec->code);
  if (!sec) return out;
  const std::vector<SimTick>& ticks = model.Today(*sec).ticks;
  const double div = PriceDivisor(*sec);
  for (int i = 0; i < model.VisibleTicks(*sec) && i < (int)ticks.size(); ++i) {
    const SimTick& t = ticks[(size_t)i];
    tick_record r{};
    r.time = t.minute;
    r.price = (std::int32_t)std::llround(t.price * 1000.0 / div);
    r.volume = t.volume;
    r.third = t.trades;
    r.value = t.side;
    out.push_back(r);
  }
  return out;
}

QImage Render(CUnit& u, int w, int h) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

int Stock600000() {
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  return n;
}

}  // namespace

// kind 0 the whole day so far, 1 zoomed in twice with Home, 2 the cross-hair on a trade.
QImage LightningPage(int width, int height, int kind) {
  const int n = Stock600000();
  unit_create_info info;
  info.unitType = TICKZST_UNIT;
  CTickzstUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, height));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);   // offline: the quote alone
  u.ticks = SimTrades(g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr);
  if (!u.ticks.empty()) u.quote.last = (float)(u.ticks.back().price / 1000.0);
  u.answered = 1;
  u.BuildPoints();
  Render(u, width, height);   // the geometry
  if (kind == 1) {
    u.ProcessMsg(WM_KEYDOWN, VK_HOME, 0);
    u.ProcessMsg(WM_KEYDOWN, VK_HOME, 0);
  } else if (kind == 2 || kind == 3) {
    u.ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < 40; ++i) u.ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  }
  if (kind == 3) {
    // The volume bars coloured by the price step, the legend "成交量" in the bar colours.
    const int saved = g_TickDiffVolColor;
    g_TickDiffVolColor = 1;
    QImage img = Render(u, width, height);
    g_TickDiffVolColor = saved;
    return img;
  }
  return Render(u, width, height);
}

// The tick-by-tick list of 600000: kind 0 the narrow list, 1 the full page.
QImage Tick2Page(int width, int height, int kind) {
  const int n = Stock600000();
  const int w = kind == 0 ? std::min(width, 240) : width, h = std::min(height, 560);
  unit_create_info info;
  info.unitType = TICK2_UNIT;
  info.style = kind == 0 ? TICK_SMALL : TICK_BIG;
  CTick2Unit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  if (security_record* rec = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr) g_StockTable->GetQuote(rec, &u.quote);
  const std::vector<tick_record> trades = SimTrades(g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr);
  // The trades of a minute spread over its seconds, as the simulator sends them.
  for (size_t i = 0; i < trades.size();) {
    size_t j = i;
    while (j < trades.size() && trades[j].time == trades[i].time) ++j;
    for (size_t k = i; k < j; ++k) {
      tick_by_tick_record r{};
      r.time = (std::int16_t)(trades[k].time * 60 + (int)((k - i) * 60 / (j - i)) - 21600);
      r.price = trades[k].price * 10;
      r.volume = trades[k].volume;
      r.value = (std::int16_t)((trades[k].value & 0xFF) << 8);
      u.buffer.push_back(r);
    }
    i = j;
  }
  u.totalCount = u.visibleCount = (int)u.buffer.size();
  u.lastShown = u.totalCount - 1;
  u.answered = 1;
  u.BuildRowMarks();
  return Render(u, w, h);
}

// The buy-ratio curve of 600000's book at 10:30.
QImage WtfbPage(int width, int height) {
  const int n = Stock600000();
  const int w = std::min(width, 240), h = std::min(height, 400);
  unit_create_info info;
  info.unitType = WTFB_UNIT;
  CWtfbUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  security_record* rec = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  if (const SimSecurity* sec = rec ? sim.Find(1, rec->code) : nullptr) {
    std::int32_t bid[10], ask[10], bidVol[10], askVol[10];
    model.Book(*sec, bid, ask, bidVol, askVol);
    const double div = PriceDivisor(*sec);
    double bt = 0, at = 0, bpv = 0, apv = 0;
    for (int i = 0; i < 10; ++i) {
      const float bp = (float)(bid[i] / div), ap = (float)(ask[i] / div);
      if (i < 5) {
        u.quote.bid_price[i] = bp;
        u.quote.ask_price[i] = ap;
        u.quote.bid_volume[i] = (std::uint32_t)bidVol[i];
        u.quote.ask_volume[i] = (std::uint32_t)askVol[i];
      } else {
        u.bookExt.bid_price[i - 5] = bp;
        u.bookExt.ask_price[i - 5] = ap;
        u.bookExt.bid_volume[i - 5] = (std::uint32_t)bidVol[i];
        u.bookExt.ask_volume[i - 5] = (std::uint32_t)askVol[i];
      }
      bt += bidVol[i];
      at += askVol[i];
      bpv += bp * (double)bidVol[i];
      apv += ap * (double)askVol[i];
    }
    u.bookExt.bid_total = (std::uint32_t)(bt * 4);   // the whole book holds more than ten levels
    u.bookExt.ask_total = (std::uint32_t)(at * 4);
    u.bookExt.bid_average = bt > 0 ? (float)(bpv / bt - 0.15) : 0.f;
    u.bookExt.ask_average = at > 0 ? (float)(apv / at + 0.2) : 0.f;
    u.quote.prev_close = (float)(sec->prevClose);
    u.quote.last = u.quote.bid_price[0];
    u.limitUp = CalcLimitPrice(rec, u.quote.prev_close, 1);
    u.limitDown = CalcLimitPrice(rec, u.quote.prev_close, 0);
  }
  return Render(u, w, h);
}

// The dragon-tiger watch of 600000's trades until 10:30: kind 0 bars with the table, 1 the pie.
QImage TickstatPage(int width, int height, int kind) {
  const int n = Stock600000();
  const int w = std::min(width, 240), h = std::min(height, 400);
  const int savedL2 = g_ServerL2Granted, savedSh = g_L2PermSh;
  g_ServerL2Granted = 1;
  g_L2PermSh = 'A';
  unit_create_info info;
  info.unitType = TICKSTAT_UNIT;
  QImage img;
  {
    CTickstatUnit u(&info);
    u.showBars = kind == 0 ? 1 : 0;
    u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    const std::vector<tick_record> trades = SimTrades(g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr);
    for (size_t i = 0; i < trades.size(); ++i) {
      const tick_record& t = trades[i];
      int k = 4;
      if (i > 0) k = (t.price != trades[i - 1].price ? 0 : 2) + (t.value ? 1 : 0);
      u.data.volume[0][k] += (float)t.volume;
      u.data.count[0][k] += 1;
      const int size = SimOrderSize(t.volume);
      if (k < 4 && size > 0) {
        u.data.volume[size == 2 ? 1 : 2][k] += (float)t.volume;
        u.data.count[size == 2 ? 1 : 2][k] += 1;
      }
    }
    img = Render(u, w, h);
    u.showBars = g_LhkpBars;   // the snapshot leaves the program-wide mode alone
    u.byVolume = g_LhkpByVolume;
    u.allTrades = g_LhkpAllTrades;
  }
  g_ServerL2Granted = savedL2;
  g_L2PermSh = savedSh;
  return img;
}
