// The interval statistics dialog in snap: a past day of 600000 from the
// simulator's model put into the tick cache, then the dialog on each tab.
#include <QImage>
#include <QWidget>
#include <cmath>
#include <vector>

#include "common/global_objects.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"
#include "units/zst/zst_interval_stat_dlg.h"
#include "units/zst/zst_unit.h"

// Returns a null image if the stock, its simulated twin or the past day is missing. Those checks
// come before any global is changed, so the early returns have nothing to restore.
QImage IntervalStatsPage(int width, int height, int tab) {
  (void)width;
  (void)height;   // the dialog has its own size
  security_record* s = g_StockTable ? g_StockTable->FindStock("600000", 1) : nullptr;
  if (!s) return QImage();
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  const SimSecurity* sec = sim.Find(1, "600000");
  if (!sec) return QImage();
  const int date = SimPastDates(20240105, 1)[0];
  const SimTradingDay* day = model.PastDay(*sec, date);
  if (!day) return QImage();
  // With a divisor of 100 the scale is 10, so a simulator price of 1012 becomes 10120, that is
  // 10.12 yuan. Rounding keeps a floating-point error from losing a thousandth.
  const double scale = 1000.0 / PriceDivisor(*sec);   // thousandths of a yuan
  std::vector<tick_record> ticks(day->ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const SimTick& t = day->ticks[i];
    ticks[i].time = t.minute;
    ticks[i].price = (std::int32_t)std::lround(t.price * scale);
    ticks[i].volume = t.volume;
    ticks[i].third = t.trades;
    ticks[i].value = t.side;
  }
  // Cleared before the day is written and once more at the end, so neither earlier nor later pages
  // share index entries with this one.
  ClearHistTickIndex();
  WriteHistTickCache(s, date, ticks.data(), (int)ticks.size());
  unit_create_info info{};
  info.unitType = ZST_UNIT;
  CZstUnit chart(&info);
  // The stock is set first because the dialog's stockNo is read from the chart below.
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)g_StockTable->StockNumberOf(s), 0);
  chart.date = date;
  const int keptBigVol = g_BigVol;
  g_BigVol = 300;
  g_IntervalStatTab = tab;
  // Declared after the chart it points to, so it is destroyed before it.
  CZstIntervalStatDlg dlg;
  dlg.owner = &chart;
  dlg.stockNo = chart.stockNo;
  dlg.baseDate = date;
  // 569 and 901, one minute outside the 9:30 to 15:00 session at either end, so that the whole day
  // lies within the range.
  dlg.startMinute = 9 * 60 + 29;
  dlg.endMinute = 15 * 60 + 1;
  QImage img;
  if (dlg.Create(CZstIntervalStatDlg::IDD, nullptr)) {
    dlg.UpdateWindow();
    img = dlg.grab().toImage();
    dlg.EndDialog(IDCANCEL);
  }
  g_BigVol = keptBigVol;
  g_IntervalStatTab = 0;
  ClearHistTickIndex();
  return img;
}
