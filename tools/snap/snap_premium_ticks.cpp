// The trade-by-trade units in snap: 600000's trades of the simulator's
// day at 10:30 given to the lightning chart (whole, zoomed, with the
// cross-hair), the tick-by-tick list, the buy-ratio curve and the
// dragon-tiger watch.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "data/stock_table.h"
#include "platform/gui/dc.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"
#include "units/panels/tickzst_unit.h"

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
  } else if (kind == 2) {
    u.ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
    for (int i = 0; i < 40; ++i) u.ProcessMsg(WM_KEYDOWN, VK_LEFT, 0);
  }
  return Render(u, width, height);
}
