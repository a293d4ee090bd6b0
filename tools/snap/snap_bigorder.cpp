// The main-force events in snap: the big-order panel of the intraday page and
// the floating monitor window over the events the simulator makes of the
// fixture day's trades up to 10:30, and the online popularity window.
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "platform/gui/dc.h"
#include "shell/online_count_dlg.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_series.h"
#include "units/panels/bigorder_monitor_dlg.h"
#include "units/panels/bigorder_unit.h"

namespace {

std::vector<monitor_event> g_snapMonitorEvents;

// Both feeds of the fixture day up to 10:30, oldest first, as the frame keeps them.
void FillSnapMonitorLog() {
  g_snapMonitorEvents.clear();
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  std::vector<SimBigOrderEvent> all;
  for (int feed : {0, 1})
    for (const SimBigOrderEvent& e : SimBigOrderEvents(sim, model, feed))
      if (e.minuteIndex < model.Elapsed()) all.push_back(e);
  std::stable_sort(all.begin(), all.end(), [](const SimBigOrderEvent& a, const SimBigOrderEvent& b) {
    return a.second < b.second;
  });
  for (size_t i = 0; i < all.size(); ++i) {
    monitor_event m{};
    SimBigOrderRecord(all[i], (int)i, reinterpret_cast<unsigned char*>(&m));
    g_snapMonitorEvents.push_back(m);
  }
  g_MonitorLogSource = [](const monitor_event** events) {
    *events = g_snapMonitorEvents.data();
    return (int)g_snapMonitorEvents.size();
  };
}

void SetPopularityColours() {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96), RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),  RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
}

}  // namespace

// The big-order panel of the intraday page's side column, a row selected.
QImage BigOrderPanelPage(int width, int height) {
  FillSnapMonitorLog();
  const security_record* s = g_StockTable ? g_StockTable->GetStock(1, 0) : nullptr;
  if (!s) return QImage();
  unit_create_info info;
  info.unitType = BIGVOL_UNIT;
  CBigvolUnit unit(&info);
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)g_StockTable->StockNumberOf(s), 0);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM((unsigned)width, (unsigned)height));
  unit.ProcessMsg(UM_UNIT_RESET_LIST, 0, 0);
  unit.state.selected = std::max(0, unit.state.count - 4);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(width, height);
  CBitmap* old = mem.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&mem);
    unit.ProcessMsg(WM_PAINT, 0, 0);
  }
  mem.SelectObject(old);
  g_MonitorLogSource = nullptr;
  return bmp.GetImage().copy();
}

// The floating monitor window over the same events.
QImage MonitorWindowPage(int width, int height) {
  FillSnapMonitorLog();
  CMainForceMonitorDlg dlg;
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.resize(width, height);
  dlg.SendMessage(UM_UNIT_RESET_LIST, 0, 0);
  const QImage img = dlg.grab().toImage();
  dlg.DestroyWindow();
  g_MonitorLogSource = nullptr;
  return img;
}

// The online popularity window with lists of the fixture market.
QImage OnlineCountPage(int width, int height) {
  SetPopularityColours();
  g_Online = 0;
  COnlineCountDlg dlg;
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.resize(width, height);
  online_count_answer& a = dlg.answer;
  a.values[0] = 48211;
  a.values[1] = 5930;
  a.values[2] = 312;
  std::strncpy(a.server, "quote-sim", sizeof a.server - 1);
  for (int list = 0; list < kPopularityLists; ++list) {
    int n = 0;
    for (int i = 0; i < 40 && n < 20; ++i) {
      const int market = list == 1 ? 0 : list == 2 ? 1 : (i + list) % 2;
      const security_record* s = g_StockTable ? g_StockTable->GetStock(market, (i * 7 + list * 3) % 50) : nullptr;
      if (!s) continue;
      a.numbers[list][n] = (std::int16_t)g_StockTable->StockNumberOf(s);
      a.popularity[list][n] = 9800 - 230 * n - 17 * list;
      ++n;
    }
    a.counts[list] = (std::int16_t)n;
  }
  a.text = "\xC8\xCB\xC6\xF8\xB0\xB4\xBD\xF1\xC8\xD5\xB3\xC9\xBD\xBB\xB1\xCA\xCA\xFD";   // 人气按今日成交笔数 (GBK)
  dlg.hasAnswer = 1;
  dlg.Invalidate(FALSE);
  dlg.UpdateWindow();
  const QImage img = dlg.grab().toImage();
  dlg.DestroyWindow();
  return img;
}
