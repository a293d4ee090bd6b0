// Pages of the indicator test: the window after a test of the trading
// systems over the simulator's day bars of the first Shanghai security (in
// its day file), each ticked system's best score, trades and parameters.
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/index_test_dlg.h"
#include "formula/systest_eval.h"
#include "platform/core/path.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace {

// The day file of the first Shanghai stock; its stock number (-1 without one).
int IndexTestSecurity() {
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  for (const SimSecurity& sec : sim.List(1)) {
    if (sec.code.rfind("60", 0) != 0) continue;   // stocks, not indexes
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
    const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh" + sec.code + ".day");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    return no;
  }
  return -1;
}

}  // namespace

// what: 0 the finished test of the first trading systems by 总收益最大化,
// 1 the same by 盈亏系数最大化.
QImage IndexTestPage(int what) {
  g_Online = 0;
  if (g_HomePath.empty()) g_HomePath = g_PrivatePath;
  const bool ownEngine = !g_CalcInterface;
  if (ownEngine) CreateCalcEngine();
  const int stock = IndexTestSecurity();
  QImage out;
  {
    CIndexTestDlg dlg(nullptr);
    dlg.CreateModeless(nullptr);
    if (stock >= 0) dlg.SetSecurity(stock);
    // Small ranges of the moving-average system's two parameters; the
    // first few systems ticked, a system of many combinations left out.
    if (tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, 0L)) {
      info->params[0].minValue = 3, info->params[0].maxValue = 10, info->params[0].step = 1;
      info->params[1].minValue = 10, info->params[1].maxValue = 40, info->params[1].step = 5;
    }
    for (int i = 0; i < dlg.List().GetItemCount() && i < 5; ++i) {
      const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(ZELTAR_GROUP_SYSTEM, (long)dlg.List().GetItemData(i));
      std::vector<systest_param_range> r;
      for (int p = 0; info && p < std::min<int>(info->paramCount, 6); ++p)
        r.push_back({info->params[p].minValue, info->params[p].maxValue, info->params[p].step});
      std::int64_t c = 1;
      if (!r.empty() && !CountSysTestCombinations(r, &c, nullptr, nullptr)) continue;
      if (c <= 2000) dlg.List().SetCheck(i, TRUE);
    }
    dlg.GoalList().SetCurSel(what == 1 ? 7 : 0);
    dlg.OnStart();
    dlg.show();
    out = dlg.grab().toImage();
    dlg.DestroyWindow();
  }
  if (ownEngine) DeleteCalcEngine();
  return out;
}
