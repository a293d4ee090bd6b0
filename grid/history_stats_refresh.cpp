// The refresh of the large-order statistics with its progress window.
#include "grid/history_stats_refresh.h"

#include <algorithm>
#include <string>

#include "common/app_msgbox.h"
#include "controls/progress_wnd.h"
#include "data/history_stats.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "platform/core/gbk.h"

namespace {
// Runs the statistics pass in one of two ways: plainly when nothing is marked stale, or with a
// progress window that lets the user cancel. The remembered day counts start at -1, so the first
// run with ordinary counts takes the second way.
int g_LastShort = -1, g_LastLong = -1;
}

int RefreshHistoryStats() {
  if (!g_StockTable) return 1;
  if (g_GridShortPeriod != g_LastShort || g_GridLongPeriod != g_LastLong) {
    g_LastShort = g_GridShortPeriod;
    g_LastLong = g_GridLongPeriod;
    g_StatsDirty = 1;
  }
  if (!g_StatsDirty) {
    g_StockTable->CalcHistoryStats(g_GridShortPeriod, g_GridLongPeriod);
    return 1;
  }
  CProgressWnd progress;
  const bool shown = progress.GoModal("Progress") != FALSE;
  if (shown) {
    progress.SetRange(0, std::max(1, (int)g_StockTable->GetCount(0) + (int)g_StockTable->GetCount(4)));
    progress.SetText("正在计算，请稍等...");
  }
  // A 1 from the callback asks the pass to stop, and a pass that returns 0 leads to the message
  // below. Without a window the callback keeps answering 0, so there is no cancelling.
  const int done = g_StockTable->CalcHistoryStats(g_GridShortPeriod, g_GridLongPeriod, [&](int i, int, const char* name) {
    if (!shown) return 0;
    progress.SetPos(i);
    if (i % 10 != 0) return 0;
    progress.SetText("正在计算，请稍等...%s", GbkToUtf8(name ? std::string(FieldText(name, 17)) : std::string()).c_str());
    return progress.PeekAndPump() ? 1 : 0;
  });
  if (shown) progress.DestroyWindow();
  if (!done) AppMessageBox(nullptr, "计算被取消,报表数据不完整！", MB_ICONINFORMATION);
  return 1;
}
