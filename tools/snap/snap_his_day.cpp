// The history-day window and the Gann square in snap: a past day of 600000 from the simulator's
// model put into the history trend cache, then the window over it on a tab (the 数值 tab over the day's bar).
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/global_objects.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"
#include "units/fxt/gann_square_dlg.h"
#include "units/fxt/his_day_wnd.h"
#include "units/fxt/period_stat_unit.h"
#include "units/zst/zst_unit.h"

QImage HistoryDayPage(int width, int height, int tab) {
  (void)width;
  (void)height;   // the window has its own size
  security_record* s = g_StockTable ? g_StockTable->FindStock("600000", 1) : nullptr;
  if (!s) return QImage();
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  const SimSecurity* sec = sim.Find(1, "600000");
  if (!sec) return QImage();
  const int date = SimPastDates(20240105, 1)[0];
  const SimTradingDay* day = model.PastDay(*sec, date);
  if (!day) return QImage();
  const double div = PriceDivisor(*sec);
  std::vector<minute_record> block(240);
  for (std::size_t k = 0; k < block.size() && k < day->minutes.size(); ++k) {
    const SimMinute& m = day->minutes[k];
    block[k].minute = m.label;
    block[k].price = (float)(m.close / div);
    block[k].average = (float)(m.average / 100.0 / div);
    block[k].volume = (std::int32_t)m.volume;
  }
  WriteHistTrendCache(s, date, (int)std::lround(day->prevClose * 1000.0 / div), block.data());
  // The day's bar as the chart leaves it for the figures tab.
  bar_record bar{};
  bar.date = date;
  if (!day->minutes.empty()) {
    bar.open = (float)(day->minutes.front().open / div);
    bar.high = bar.open;
    bar.low = bar.open;
    for (const SimMinute& m : day->minutes) {
      bar.high = std::max(bar.high, (float)(m.high / div));
      bar.low = std::min(bar.low, (float)(m.low / div));
      bar.close = (float)(m.close / div);
      bar.volume += (std::int32_t)m.volume;
      bar.amount += (float)m.amount;
    }
  }
  g_HisDayBar = bar;
  g_HisDayPrevClose = (float)(day->prevClose / div);
  // Offline: the chart reads its day from the cache and asks nothing.
  CHqProtocol protocol;
  CHqProtocol* keptProtocol = g_HqProtocol;
  g_HqProtocol = &protocol;
  g_HistoryDayTab = (std::int16_t)tab;
  QImage img;
  {
    CHistoryDayDlg dlg;
    dlg.stockNo = (std::int16_t)g_StockTable->StockNumberOf(s);
    dlg.date = date;
    if (dlg.Create(CHistoryDayDlg::IDD, nullptr)) {
      dlg.UpdateWindow();
      img = dlg.grab().toImage();
      dlg.OnCancel();
    }
  }
  g_HqProtocol = keptProtocol;
  g_HistoryDayTab = 0;
  return img;
}

// The Gann square from 600000's last price, in the column or the spiral layout.
QImage GannSquarePage(int width, int height, int layout) {
  (void)width;
  (void)height;
  CGannSquareDlg dlg;
  dlg.start = 10.0f;
  if (security_record* s = g_StockTable ? g_StockTable->FindStock("600000", 1) : nullptr) {
    quote_record q{};
    g_StockTable->GetQuote(s, &q, nullptr, nullptr);
    if (q.last > 0.0001f) dlg.start = q.last;
  }
  QImage img;
  if (dlg.Create(CGannSquareDlg::IDD, nullptr)) {
    if (layout) dlg.OnRightButton();
    dlg.UpdateWindow();
    img = dlg.grab().toImage();
    dlg.EndDialog(IDCANCEL);
  }
  return img;
}
