// The start-up's connections between the subsystems.
#include "shell/startup_wiring.h"

#include <functional>

#include <QApplication>
#include <QCoreApplication>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/settings_file.h"
#include "controls/resource.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/industry_table.h"
#include "data/local_stock_store.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "formula/calc_data_io.h"
#include "formula/pri_pack.h"
#include "formula/template_commands.h"
#include "formula/warn_engine.h"
#include "libs/zeltar_ui/formula_editor_dlg.h"
#include "pages/com_view.h"
#include "common/state/view_registry.h"
#include "platform/core/module.h"
#include "platform/gui/gui_init.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_interact.h"
#include "units/fxt/fxt_unit.h"

namespace {

void QtBeep(UINT) { QApplication::beep(); }

// Qt offers no single-event take: a ready main frame gets every queued event
// dispatched in one go; otherwise nothing is dispatched and the caller hears
// that something may be waiting (PumpMessages then returns 0).
bool QtPump(bool dispatch) {
  if (!dispatch) return true;
  QCoreApplication::processEvents();
  return false;
}

template <class T>
void DeleteGlobal(T*& p) {
  delete p;
  p = nullptr;
}

void FreeDataObjects() {
  DeleteGlobal(g_StockTable);   // saves its quotes
  DeleteGlobal(g_LocalStockStore);
  DeleteGlobal(g_IndustryTable);
  DeleteGlobal(g_PkDayStore);
}

}  // namespace

void InstallGuiBackends() {
  PlatformGuiInit();
  SetBeepBackend(&QtBeep);
  SetMessagePump(&QtPump);
}

void InstallSubsystemHooks() {
  InstallStockTableHooks();
  // The alert logs and the chart pages name their securities by stock
  // number: they follow the table when its rows move.
  StockTableHooksRef().rowsRenumbered = [](const std::function<int(int)>& renumber) {
    RenumberWarnEvents(renumber);
    if (IViewRegistry* views = GetViewRegistry())
      for (int i = 0; i < views->GetViewCount(); ++i)
        if (auto* page = dynamic_cast<CComView*>(views->GetViewAt(i))) page->RenumberStocks(renumber);
  };
}

void LoadSkinModule(const std::string& resourceLibrary) {
  if (g_SkinModule) FreeModule(g_SkinModule);
  g_SkinModule = LoadModule(resourceLibrary);
  if (!g_SkinModule) g_SkinModule = LoadModule("res_vop.dll");
}

void ReadSectorFilesAndDrawObjects() {
  ReadBlockConfig();
  ReadBlockColors(g_BlockColors, SchemeColor(31), SchemeColor(29));
  g_DrawKit.DeleteSchemeObjects();
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) g_DrawKit.CreateSchemeObjects();
}

int LoadDataObjects(int offline) {
  FreeDataObjects();   // never two of them
  g_LocalStockStore = new CLocalStockStore();
  g_LocalStockStore->Load(1);
  g_IndustryTable = new CIndustryTable();
  g_IndustryTable->Load();
  g_IndustryTable->LoadRules();
  g_PkDayStore = new CPkDayStore();
  g_PkDayStore->Open();
  g_PkDayStore->SetPump([] { PumpMessages(); });
  ClearHistTickIndex();
  g_StockTable = new CStockTable();
  const int loaded = g_StockTable->Load(offline);
  RebuildBlockCaches();   // the favourites' and colour sectors' keys of the loaded table
  return loaded;
}

bool IsKnownSecurity(const char* code, int market) {
  return g_StockTable && code && g_StockTable->FindStock(code, market);
}

void TellFormulaFileTroubles() {
  if (!g_CalcInterface) return;
  const std::string library = g_CalcInterface->GetLibraryPath();
  auto name = [](const std::string& p) { return p.substr(p.find_last_of("\\/") + 1); };
  std::string damaged;
  if (!g_CalcInterface->DamagedLibraryMovedTo().empty())
    damaged = "公式文件" + name(library) + "已损坏,无法读取.原文件已改名为" +
              name(g_CalcInterface->DamagedLibraryMovedTo()) + "保留,本次使用系统公式运行.";
  // A library there but unreadable is kept as it is and told with the other
  // settings files; a damaged one that could not be moved aside stays too.
  else if (g_CalcInterface->LibraryKeptUnwritten() && !IsSettingsFileGuarded(library))
    damaged = "公式文件" + name(library) + "已损坏,无法读取.本次使用系统公式运行,不会改写该文件.";
  TellUnreadableSettings();
  if (!damaged.empty()) AppMessageBox(nullptr, damaged.c_str(), MB_OK | MB_ICONWARNING);
}

void StartFormulaEngine() {
  InstallCalcDataIO();
  CreateCalcEngine();
  // The indicator templates check their formulas against the engine.
  ReadPriPack();
  ReadPriBand();
  TellFormulaFileTroubles();
  g_FxtTemplateNames = [] { return TemplateMenuTexts(); };
  RegisterFxtUnit();
  InstallFormulaEditor();
}

void FreeStartupObjects() {
  g_DrawKit.DeleteSchemeObjects();
  FreeDataObjects();
  DeleteCalcEngine();
  if (g_SkinModule) FreeModule(g_SkinModule);
  g_SkinModule = nullptr;
}
