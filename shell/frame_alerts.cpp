// The main frame's alert engine and the alert settings of the column files.
#include "shell/frame_alerts.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "shell/column_files.h"
#include "shell/frame_commands.h"
#include "shell/main_frame.h"

static_assert(sizeof(warn_stock_item) == sizeof(warn_condition_stock));
static_assert(sizeof(condition_warn_entry) == sizeof(formula_condition_slot));
static_assert(sizeof(self_warn_record) == sizeof(radar_code_record));
static_assert(sizeof(column_settings::priceWarnParams) == sizeof(radar_options));
static_assert(sizeof(column_settings::radarOptions) == sizeof(condition_alert_options));

namespace {
std::unique_ptr<CWarnEngine> g_engine;
CMainFrame* g_engineFrame = nullptr;

// Destroys and deletes a list window of the engine; 1 when it was one.
int ForgetListWindow(HWND window) {
  if (!g_WarnEngine || !window) return 0;
  for (CWarnGPDlg* list : {g_WarnEngine->RadarList(), g_WarnEngine->ConditionList()}) {
    if (!list || list->GetSafeHwnd() != window) continue;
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
  frame_hooks& h = frame->m_hooks;
  h.radarQuote = [](const security_record* s, const grid_quote_entry*) {
    if (g_WarnEngine) g_WarnEngine->OnQuote(const_cast<security_record*>(s));
  };
  h.conditionQuote = [](const security_record* s) {
    if (g_WarnEngine) g_WarnEngine->OnConditionQuote(const_cast<security_record*>(s));
  };
  h.buildWatchList = [](std::vector<int>* list) {
    if (!g_WarnEngine) return;
    std::vector<int> v = g_WarnEngine->BuildWatchList();
    if (list) list->swap(v);
  };
  h.radarUnits = [] { return g_RadarUnitCount; };
  g_AlertEngineForgetWindow = ForgetListWindow;
  CWarnGPDlg::postQuickOrder = [frame](UINT message, WPARAM wParam, LPARAM lParam) {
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

void ResetWarnEngineData() {
  ClearWarnLogs();
  if (g_WarnEngine) g_WarnEngine->ResetStockStates();
}

void TakeWarnSettingsFromColumns() {
  const column_settings& c = g_ColumnSettings;
  SetDefaultWarnSettings();
  std::memcpy(&g_RadarOptions, c.priceWarnParams, sizeof g_RadarOptions);
  RaiseBigVolumeRetention(g_RadarOptions.repeatWindow);
  g_ConditionStockCount = (int)std::min<std::size_t>(c.warnStocks.size(), (std::size_t)kConditionStockMax);
  if (g_ConditionStockCount > 0)
    std::memcpy(g_ConditionStocks, c.warnStocks.data(), sizeof(warn_condition_stock) * (std::size_t)g_ConditionStockCount);
  std::memcpy(g_FormulaConditions, c.conditionWarn, sizeof g_FormulaConditions);
  std::memcpy(&g_ConditionAlertOptions, c.radarOptions, sizeof g_ConditionAlertOptions);
  g_WarnScope = g_ConditionAlertOptions.scope;
  g_RadarCustomList.resize(c.selfWarns.size());
  if (!c.selfWarns.empty())
    std::memcpy(g_RadarCustomList.data(), c.selfWarns.data(), sizeof(radar_code_record) * c.selfWarns.size());
}

void PutWarnSettingsIntoColumns() {
  column_settings& c = g_ColumnSettings;
  std::memcpy(c.priceWarnParams, &g_RadarOptions, sizeof g_RadarOptions);
  const int n = std::clamp(g_ConditionStockCount, 0, kConditionStockMax);
  c.warnStocks.resize((std::size_t)n);
  if (n > 0) std::memcpy(c.warnStocks.data(), g_ConditionStocks, sizeof(warn_condition_stock) * (std::size_t)n);
  std::memcpy(c.conditionWarn, g_FormulaConditions, sizeof g_FormulaConditions);
  g_ConditionAlertOptions.scope = g_WarnScope;
  std::memcpy(c.radarOptions, &g_ConditionAlertOptions, sizeof g_ConditionAlertOptions);
  c.selfWarns.resize(g_RadarCustomList.size());
  if (!g_RadarCustomList.empty())
    std::memcpy(c.selfWarns.data(), g_RadarCustomList.data(), sizeof(radar_code_record) * g_RadarCustomList.size());
}
