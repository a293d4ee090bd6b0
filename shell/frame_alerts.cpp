// The main frame's alert engine and the alert settings of the column files.
#include "shell/frame_alerts.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formula/warn_engine.h"
#include "common/app_msgbox.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_lists.h"
#include "formula/warn_settings.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "shell/column_files.h"
#include "shell/frame_commands.h"
#include "shell/main_frame.h"

// Keeps one alert engine for one main frame and runs the dialogs that edit the global alert
// settings. InstallWarnEngine connects the two through the frame's hooks: quotes go to the engine,
// and its watch list comes back through buildWatchList. A confirmed settings change ends in
// RebuildWatchList, so the frame polls the new list from its start. The size checks stop the build
// when two record types that must match in size drift apart.
static_assert(sizeof(warn_stock_item) == sizeof(warn_condition_stock));
static_assert(sizeof(condition_warn_entry) == sizeof(formula_condition_slot));
static_assert(sizeof(self_warn_record) == sizeof(radar_code_record));
static_assert(sizeof(column_settings::priceWarnParams) == sizeof(radar_options));
static_assert(sizeof(column_settings::radarOptions) == sizeof(condition_alert_options));

namespace {
// This pointer owns the engine, g_WarnEngine is the plain pointer used to reach it, and
// g_engineFrame tells whose it is; install and uninstall change all three together.
std::unique_ptr<CWarnEngine> g_engine;
CMainFrame* g_engineFrame = nullptr;

// Destroys and deletes a list window of the engine; 1 when it was one.
int ForgetListWindow(HWND window) {
  if (!g_WarnEngine || !window) return 0;
  for (CWarnGPDlg* list : {g_WarnEngine->RadarList(), g_WarnEngine->ConditionList()}) {
    if (!list || list->GetSafeHwnd() != window) continue;
    // The engine drops its pointer before the window is destroyed and deleted, so it never keeps a
    // dead list. The loop runs over copies of both pointers.
    g_WarnEngine->OnListClosed(list);
    list->DestroyWindow();
    delete list;
    return 1;
  }
  return 0;
}
}  // namespace

void InstallWarnEngine(CMainFrame* frame) {
  if (!frame || g_engineFrame == frame) return;
  g_engine = std::make_unique<CWarnEngine>();
  g_WarnEngine = g_engine.get();
  g_engineFrame = frame;
  g_engine->SetMainFrame(frame);
  g_engine->onAnnounced = [frame] { frame->RefreshStatusWnd(); };
  frame_hooks& h = frame->m_hooks;
  // Uninstalling leaves the frame's hooks in place, so the quote and watch-list hooks look up
  // g_WarnEngine at each call and do nothing once it is null.
  h.radarQuote = [](const security_record* s, const grid_quote_entry*) {
    if (g_WarnEngine) g_WarnEngine->OnQuote(const_cast<security_record*>(s));
  };
  h.conditionQuote = [](const security_record* s) {
    if (g_WarnEngine) g_WarnEngine->OnConditionQuote(const_cast<security_record*>(s));
  };
  h.buildWatchList = [](std::vector<int>* list) {
    if (!g_WarnEngine) return;
    std::vector<int> v = g_WarnEngine->BuildWatchList();
    // The swap replaces the whole list; without an engine the caller's list stays unchanged.
    if (list) list->swap(v);
  };
  h.radarUnits = [] { return g_RadarUnitCount; };
  g_AlertEngineForgetWindow = ForgetListWindow;
  CWarnGPDlg::postQuickOrder = [frame](UINT message, WPARAM wParam, LPARAM lParam) {
    // The captured frame is used only while it is still the engine's frame.
    if (g_engineFrame != frame) return;
    if (HWND aux = frame->AuxPane().GetSafeHwnd()) ::PostMessage(aux, message, wParam, lParam);
  };
}

void UninstallWarnEngine(CMainFrame* frame) {
  if (!frame || g_engineFrame != frame) return;
  g_AlertEngineForgetWindow = nullptr;
  CWarnGPDlg::postQuickOrder = nullptr;
  g_engine.reset();
  g_WarnEngine = nullptr;
  g_engineFrame = nullptr;
}

namespace {
// The pass count and position belong to the old list; a kept position could lie past the end of a
// shorter new one.
void RebuildWatchList(CMainFrame& f) {
  if (f.m_hooks.buildWatchList) f.m_hooks.buildWatchList(&f.m_watchList);
  f.m_alertRound = 0;
  f.m_alertPos = 0;
}
void TellChartPage() {
  IViewRegistry* views = GetViewRegistry();
  IOpenView* v = views ? views->GetActiveView() : nullptr;
  if (v && v->IsKindOf("Com")) ::SendMessage(v->GetViewHwnd(), 2247, 0, 0);
}
// "条件预警还没有打开,您是否想打开?" while the alerts are off and online.
void OfferConditionSwitch(CMainFrame& f) {
  if (g_ConditionWarnOn || !g_Online) return;
  if (AppMessageBox(f.GetSafeHwnd(), "条件预警还没有打开,您是否想打开?", MB_ICONINFORMATION | MB_YESNO) != IDYES) return;
  g_ConditionWarnOn = 1;
  if (g_WarnEngine) g_WarnEngine->NotifyConditionList();
}
}  // namespace

void RunRadarSettings(CMainFrame& f) {
  if (RunRadarSettingsSheet(&f) != IDOK) return;
  // The question comes only when the radar is off, no radar unit exists and the terminal is
  // online. The list is rebuilt after the answer, so it reflects the new switch.
  if (!g_RadarOn && g_RadarUnitCount == 0 && g_Online &&
      AppMessageBox(f.GetSafeHwnd(), "市场雷达还没有打开,您是否想打开?", MB_ICONINFORMATION | MB_YESNO) == IDYES) {
    g_RadarOn = 1;
    if (g_WarnEngine) g_WarnEngine->NotifyRadarList();
  }
  RebuildWatchList(f);
  f.RefreshStatusWnd();
}

void RunConditionSettings(CMainFrame& f) {
  if (RunConditionSettingsSheet(&f) != IDOK) return;
  // With no securities chosen, switching the alerts on would have no effect, so this notice
  // replaces the offer.
  if (g_ConditionStockCount <= 0) AppMessageBox(f.GetSafeHwnd(), "您没有指定股票,条件预警将不会生效!", MB_ICONINFORMATION);
  else OfferConditionSwitch(f);
  RebuildWatchList(f);
  TellChartPage();
  f.RefreshStatusWnd();
}

void RunStockConditionDialog(CMainFrame& f, int stockNumber) {
  if (!g_Online) {
    AppMessageBox(f.GetSafeHwnd(), "没有连接行情,不能使用此功能!", MB_ICONWARNING);
    return;
  }
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
  if (!s) return;
  // The market is part of the key, so equal codes in two markets have separate entries. The limit
  // below applies only to new ones: a listed security can still be edited when the table is full.
  int entry = FindConditionStockByCode(s->code, s->market);
  bool appended = false;
  if (entry < 0) {
    if (g_ConditionStockCount >= kConditionStockMax) {
      AppMessageBox(f.GetSafeHwnd(), "条件预警的股票太多,不能再加入!", MB_ICONINFORMATION);
      return;
    }
    entry = g_ConditionStockCount++;
    std::memset(&g_ConditionStocks[entry], 0, sizeof g_ConditionStocks[entry]);
    std::memcpy(g_ConditionStocks[entry].code, s->code, 6);
    g_ConditionStocks[entry].market = (std::uint8_t)s->market;
    appended = true;
  }
  const int saved = g_ConditionWarnOn;
  g_ConditionWarnOn = 0;   // no condition pass on a half-made entry
  CPriceVolWarnDlg dlg(&f);
  dlg.m_stock = (int)stockNumber;
  // The dialog edits a copy, so Cancel leaves an existing entry's values untouched.
  dlg.m_values = PriceVolFromEntry(g_ConditionStocks[entry]);
  dlg.m_newCheck = 1;
  dlg.m_extraButtons = 1;
  const int result = (int)dlg.DoModal();
  // The switch is restored before the result is handled; otherwise OfferConditionSwitch would see
  // it off and ask although the alerts were on.
  g_ConditionWarnOn = saved;
  if (result == IDOK) {
    PriceVolToEntry(dlg.m_values, &g_ConditionStocks[entry]);
    OfferConditionSwitch(f);
    RebuildWatchList(f);
    TellChartPage();
    f.RefreshStatusWnd();
    return;
  }
  // With three entries, a new security gets index 3 and Cancel removes it again; cancelling on an
  // existing entry removes it only on a delete request.
  if (appended || dlg.m_deleteRequest) RemoveConditionEntries({entry});
}

void ResetWarnEngineData() {
  // The logs are emptied even without an engine; only the per-stock states need one.
  ClearWarnLogs();
  if (g_WarnEngine) g_WarnEngine->ResetStockStates();
}

