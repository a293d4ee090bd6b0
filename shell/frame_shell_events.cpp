// Module messages to the main window: trading feedback, mine counts, quote
// refresh requests and research pages.
#include "shell/frame_shell_events.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/global_objects.h"
#include "data/stock_table.h"
#include "libs/pomrane/pomrane.h"
#include "common/view_switch.h"
#include "platform/core/menu.h"
#include "platform/core/gbk.h"
#include "units/panels/hq_panel_values.h"
#include <QCursor>
#include "net/batch_requester.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/order_prompts.h"
#include "shell/refresh_hq_dlg.h"
#include "shell/research_reports.h"
#include "common/state/shell_state.h"

// Indexed by the stock number that g_StockTable->FindIndex returns. PollMineInfo asks again for
// stocks whose count is 0 or less, so clearing the table puts every stock back into the poll.
std::int16_t g_MineCounts[kMineCountMax] = {};

int MineCountOf(int stockNumber) {
  return stockNumber >= 0 && stockNumber < kMineCountMax ? g_MineCounts[stockNumber] : 0;
}

void ClearMineCounts() { std::memset(g_MineCounts, 0, sizeof g_MineCounts); }

int StoreHqMineInfo() {
  if (!g_StockTable) return 0;
  std::vector<stock_mine_info> list(kMineCountMax);
  const int n = INFO_GetHqMineInfo(list.data(), kMineCountMax);
  int stored = 0;
  for (int i = 0; i < n; ++i) {
    const stock_mine_info& e = list[(std::size_t)i];
    char code[7];
    // The code is copied as six bytes and terminated here because FindIndex is handed a C string.
    std::memcpy(code, e.code, 6);
    code[6] = 0;
    const int no = g_StockTable->FindIndex(code, e.market);
    // The upper bound matters as much as the failed lookup: a stock number of 6000 or more would
    // write past g_MineCounts.
    if (no < 0 || no >= kMineCountMax) continue;
    g_MineCounts[no] = e.count;
    ++stored;
  }
  return stored;
}

void TrackEtfMenu(CMainFrame* frame) {
  if (!frame) return;
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (int i = 0; i < kHqEtfCount; ++i) {
    const hq_etf_entry& e = kHqEtfTable[i];
    // The command carries the table index, so entry 3 becomes 33364 and OpenEtfFund subtracts the
    // same base to get 3 back. strnlen keeps the read inside the field when a name fills it
    // without a terminator.
    menu.AppendMenu(MF_STRING, (std::uintptr_t)(33361 + i), GbkToUtf8(std::string(e.name, strnlen(e.name, sizeof e.name))));
  }
  const QPoint p = QCursor::pos();
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x(), p.y(), frame->GetSafeHwnd());
}

int OpenEtfFund(UINT command) {
  // The signed cast makes a command below the base negative, so the range check rejects it: 33360
  // gives -1.
  const int index = (int)command - 33361;
  if (index < 0 || index >= kHqEtfCount || !g_StockTable) return 0;
  const hq_etf_entry& e = kHqEtfTable[index];
  const std::string code(e.code, strnlen(e.code, sizeof e.code));
  if (!g_StockTable->FindStock(code.c_str(), e.market)) return 0;
  OpenSecurity(code.c_str(), e.market, 0);
  return 1;
}

void InstallFrameShellEvents(CMainFrame* frame) {
  if (!frame) return;
  frame->m_hooks.mineCount = MineCountOf;
  // The module call takes the count first, the hook the items first. The cap at 6000 also keeps
  // the count within a short; PollMineInfo sends at most 80.
  frame->m_hooks.infoAskMineInfo = [](const stock_key7* items, int n) {
    INFO_AskHqMineInfo((short)std::min(n, kMineCountMax), items);
  };
}

int FrameShellEventMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (!frame) return 0;
  *result = 0;
  if (message == UM_TRADE_FEEDBACK) {
    if (wParam == 5) FetchTradeStrategySettings();
    return 0;   // other feedback goes on to the frame's other handlers
  }
  if (message == UM_REFRESH_JOB) {
    const refresh_hq_job* job = reinterpret_cast<const refresh_hq_job*>(wParam);
    if (g_Online && job && job->stocks && job->count > 0) {
      // At most the first 10000 stocks are taken: a job of 12000 loses its last 2000. The vector
      // is a copy, so the dialog does not work on the sender's array.
      const int n = std::min(job->count, 10000);
      RunRefreshHqDialog(frame, 1, std::vector<int>(job->stocks, job->stocks + n));
    }
    // A job skipped for being offline or empty still counts as handled.
    return 1;
  }
  if (message == UM_REFRESH_ALL_STATS) {
    // The premium records of the list the caller published (the whole
    // market for the grid's statistics lists), else of the watch list.
    if (g_Online) {
      if (g_FullRefreshList && g_FullRefreshCount > 0)
        RunRefreshHqDialog(frame, wParam ? 3 : 2, std::vector<int>(g_FullRefreshList, g_FullRefreshList + g_FullRefreshCount));
      else
        RunRefreshHqDialog(frame, wParam ? 3 : 2, frame->m_watchList);
    }
    return 1;
  }
  if (message == UM_RESEARCH_REPORTS) {
    *result = ShowResearchReports(frame->GetSafeHwnd(), (int)wParam);
    return 1;
  }
  // The zero test keeps message 0 from matching should UM_HQ_MINE_INFO itself be 0.
  if (message != 0 && message == UM_HQ_MINE_INFO) {
    StoreHqMineInfo();
    return 1;
  }
  return 0;
}
