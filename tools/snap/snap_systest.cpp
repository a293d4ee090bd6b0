// Pages of the trading-system test: the dialog after a return test of the
// moving-average system over six Shanghai securities (the simulator's day
// bars in their day files), after a best-parameter search, and the trade
// list of the first security.
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/perf_chart.h"
#include "formula/systest_dlg.h"
#include "platform/core/path.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace {

// The day files of the first six Shanghai securities; their stock numbers
// and the first and last day of their bars.
std::vector<int> SysTestSecurities(int* first, int* last) {
  std::vector<int> stocks;
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  *first = 99999999;
  *last = 0;
  for (const SimSecurity& sec : sim.List(1)) {
    if (sec.code.rfind("60", 0) != 0 || stocks.size() >= 6) continue;   // stocks, not indexes
    const int no = g_StockTable ? g_StockTable->FindIndexAnyMarket(sec.code.c_str()) : -1;
    if (no < 0) continue;
    std::vector<day_file_record> days;
    for (const SimBar& b : model.DayBars(sec)) {
      day_file_record r{};
      r.date = b.date;
      r.open = b.open;
      r.high = b.high;
      r.low = b.low;
      r.close = b.close;
      r.volume = (std::int32_t)b.volume;
      r.amount = (float)b.amount;
      days.push_back(r);
    }
    if (days.empty()) continue;
    *first = std::min(*first, (int)days.front().date);
    *last = std::max(*last, (int)days.back().date);
    const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh" + sec.code + ".day");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    stocks.push_back(no);
  }
  return stocks;
}

}  // namespace

// what: 0 the return test, 1 the best-parameter search, 2 the trade list, 3 the
// performance chart, 4 the chart with the crosshair on a date, 5 the
// screening-formula test of MA金叉.
QImage SysTestPage(int what) {
  g_Online = 0;
  if (g_HomePath.empty()) g_HomePath = g_PrivatePath;
  const bool ownEngine = !g_CalcInterface;
  if (ownEngine) CreateCalcEngine();
  int first = 0, last = 0;
  const std::vector<int> stocks = SysTestSecurities(&first, &last);
  QImage out;
  {
    CSysTestDlg dlg(nullptr, what == 5 ? 1 : 2);
    dlg.CreateModeless(nullptr);
    dlg.AddStocks(stocks);
    dlg.StartDate().SetDate(first);
    dlg.EndDate().SetDate(last);
    if (what == 1) {
      // A small range of both parameters of the moving-average system.
      if (tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, 0L)) {
        info->params[0].minValue = 3, info->params[0].maxValue = 10, info->params[0].step = 1;
        info->params[1].minValue = 10, info->params[1].maxValue = 40, info->params[1].step = 5;
      }
      dlg.SetPurpose(true);
      dlg.GoalList().SetCurSel(0);
    }
    dlg.RunTest();
    dlg.List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (what == 3 || what == 4) {
      std::map<int, test_trade_record> dates;
      std::vector<test_trade_record> all;
      CollectSysTestChart(dlg.Result(), &dates, &all);
      CPerfChartDlg chart(nullptr, dates, all);
      chart.CreateModeless(nullptr);
      chart.show();
      if (what == 4) {
        chart.Chart().OnChartKey(VK_END, false);
        for (int k = 0; k < 8; ++k) chart.Chart().OnChartKey(VK_LEFT, false);
      }
      out = chart.grab().toImage();
      chart.DestroyWindow();
    } else if (what == 2 && !dlg.Result().rows.empty()) {
      CTradeDetailDlg detail(nullptr, "MA: " + dlg.List().GetItemText(0, 0), dlg.Result().rows[0].records);
      detail.CreateModeless(nullptr);
      detail.show();
      out = detail.grab().toImage();
      detail.DestroyWindow();
    } else {
      dlg.show();
      out = dlg.grab().toImage();
    }
    dlg.DestroyWindow();
  }
  if (ownEngine) DeleteCalcEngine();
  return out;
}
