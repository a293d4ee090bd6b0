// Loading and binding the outside modules by name.
#include "shell/outside_modules.h"

#include <cstring>

// Loads the outside DLLs and fills one global record per module with their entry points. Each
// loader lists export name, target slot and whether the export is required, and hands that table
// to BindModuleByName, which does the loading, the lookup and the check. The unload functions go
// through UnbindModule, after the module's own shutdown entry where one is called. The callbacks
// kept here are read when Wendal or Glimra is initialised, so they have to be set before that.
wendal_module g_Wendal;
quorrin_module g_Quorrin;
tarnel_module g_Tarnel;
olvane_module g_Olvane;
pexton_module g_Pexton;
casmir_module g_Casmir;
dorrick_module g_Dorrick;
fenlow_module g_Fenlow;
glimra_module g_Glimra;

namespace {

// Stand-ins for the data callback and the plug-in command callback until the
// formula bridge and the main frame register the real ones.
int StandInCalcDataIO(const char* code, short market, short dataType, void* buf, short count, std::uint64_t,
                      std::uint64_t, char, std::uint32_t) {
  // Type 126 has its 78-byte buffer cleared so that the caller doesn't read leftover data as a
  // security.
  if (dataType == 126) {
    if (buf) std::memset(buf, 0, 78);
    return 0;   // no securities table yet: not found
  }
  if (dataType == 125) return -1;
  return 0;
}

int StandInPluginCommand(const char*, int, void*, int, short, int, std::intptr_t) { return 1; }

KV_CALC_DATA_IO g_calcCallback = StandInCalcDataIO;
KV_PLUGIN_COMMAND g_commandCallback = StandInPluginCommand;
KV_CALC_DATA_IO g_tradingCalcCallback = nullptr;   // the trading module's own; null: g_calcCallback

// Lets typed function pointers share one void* table with untyped slots; this relies on both
// having the same size, as they do on Windows.
template <class F>
void** Slot(F& f) {
  return reinterpret_cast<void**>(&f);
}

using ShutdownFn = int (*)(void);
void CallShutdown(void* fn) {
  if (fn) reinterpret_cast<ShutdownFn>(fn)();
}

}  // namespace

void SetModuleCallbacks(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command) {
  // Changes only what later registrations pass on; nothing is sent to a module that is already
  // initialised.
  g_calcCallback = calc ? calc : StandInCalcDataIO;
  g_commandCallback = command ? command : StandInPluginCommand;
}
void SetTradingCalcCallback(KV_CALC_DATA_IO calc) { g_tradingCalcCallback = calc; }
KV_CALC_DATA_IO GetModuleCalcCallback() { return g_calcCallback; }
KV_PLUGIN_COMMAND GetModuleCommandCallback() { return g_commandCallback; }

// Returns 1 only when the library is loaded and every required slot is filled. Optional exports
// that are missing stay null, so their users must test them. The points table is read during the
// call and not kept.
int BindModuleByName(HMODULE* handle, const char* fileName, const module_entry_point* points, int count) {
  if (!*handle) {
    *handle = LoadModule(fileName);   // program folder only
    if (!*handle) return 0;
    // A fresh library: every address is looked up anew.
    for (int i = 0; i < count; ++i) *points[i].slot = GetProcAddress(*handle, points[i].name);
  }
  // Checked on every call, also when the library was already loaded. A missing required export
  // gives 0 but leaves the library loaded, so a repeated call checks the same slots again without
  // a new lookup.
  int ok = 1;
  for (int i = 0; i < count; ++i)
    if (points[i].required && !*points[i].slot) ok = 0;
  return ok;
}

int UnbindModule(HMODULE* handle) {
  // Returns 0 when nothing is loaded, so calling it twice frees the library once. The cleared
  // handle makes the next bind load and look up afresh.
  if (!*handle) return 0;
  FreeModule(*handle);
  *handle = nullptr;
  return 1;
}

// ---- Wendal ----

int BindWendalModule() {
  wendal_module& w = g_Wendal;
  const module_entry_point points[] = {
      {"TC_Init_Environment", Slot(w.TC_Init_Environment), false},
      {"TC_Init_Environ", Slot(w.TC_Init_Environ), true},
      {"TC_RegisterCallBack", Slot(w.TC_RegisterCallBack), true},
      {"TC_Login", Slot(w.TC_Login), true},
      {"TC_GetLoginRet", Slot(w.TC_GetLoginRet), true},
      {"TC_GetJyStatus", Slot(w.TC_GetJyStatus), true},
      {"VI_DiZazavIz", Slot(w.VI_DiZazavIz), true},
      {"TC_DoRevuvGN", Slot(w.TC_DoRevuvGN), true},
      {"TC_CreateAll", Slot(w.TC_CreateAll), true},
      {"TC_ArrangeWnd", Slot(w.TC_ArrangeWnd), true},
      {"TC_PreTransMsg", Slot(w.TC_PreTransMsg), true},
      {"TC_BeforeHideWT", Slot(w.TC_BeforeHideWT), true},
      {"TC_GetRightInfo", Slot(w.TC_GetRightInfo), true},
      {"TC_GetVersion", Slot(w.TC_GetVersion), true},
      {"TC_GetClientInfo", Slot(w.TC_GetClientInfo), true},
      {"TC_GetDlg", Slot(w.TC_GetDlg), true},
      {"TC_Uninit", Slot(w.TC_Uninit), true},
      {"TC_SetFeedBackMsg", Slot(w.TC_SetFeedBackMsg), true},
      {"TC_GetL2Info", Slot(w.TC_GetL2Info), false},
      {"TC_AfterStatusChange", Slot(w.TC_AfterStatusChange), true},
      {"TC_CallExtrenURL", Slot(w.TC_CallExtrenURL), false},
      {"TC_DoGridJy", Slot(w.TC_DoGridJy), false},
      {"TC_GetExternRevuvCfg", Slot(w.TC_GetExternRevuvCfg), false},
      {"TC_GetYmdData", Slot(w.TC_GetYmdData), false},
  };
  return BindModuleByName(&w.handle, "Wendal.dll", points, (int)(sizeof(points) / sizeof(points[0])));
}

int LoadWendalModule(const std::string& brokerId, const std::string& homePath, const std::string& privatePath,
                     const std::string& connectCfg, const std::string& resLibName) {
  if (!BindWendalModule()) return 0;
  wendal_env_record rec{};
  // Cut to leave the last byte of the field; since rec is zeroed, the id stays terminated.
  std::size_t n = brokerId.size() < sizeof(rec.brokerId) - 1 ? brokerId.size() : sizeof(rec.brokerId) - 1;
  std::memcpy(rec.brokerId, brokerId.data(), n);
  int ret = g_Wendal.TC_Init_Environ(&rec, homePath.c_str(), privatePath.c_str(), connectCfg.c_str(),
                                     resLibName.c_str(), 0);
  // A refused initialisation gives 0 with the library still bound and no callbacks registered;
  // UnloadWendalModule releases it.
  if (!ret) return 0;
  g_Wendal.TC_RegisterCallBack(g_tradingCalcCallback ? g_tradingCalcCallback : g_calcCallback, g_commandCallback);
  return ret;
}

int UnloadWendalModule() {
  if (!g_Wendal.handle) return 0;
  // Has to precede the unbinding, because the code being called goes away with the library. The
  // pointer is tested since a failed bind can leave the library loaded without this export.
  if (g_Wendal.TC_Uninit) g_Wendal.TC_Uninit();
  return UnbindModule(&g_Wendal.handle);
}

// ---- the others ----

int LoadQuorrinModule() {
  quorrin_module& m = g_Quorrin;
  const module_entry_point points[] = {
      {"ADVHQ_Init", &m.ADVHQ_Init, true},         {"ADVHQ_Scheme", &m.ADVHQ_Scheme, true},
      {"ADVHQ_ShowFunc", &m.ADVHQ_ShowFunc, true}, {"ADVHQ_RegisterCallBack", &m.ADVHQ_RegisterCallBack, true},
      {"ADVHQ_ProcessMsg", &m.ADVHQ_ProcessMsg, true}, {"ADVHQ_Exit", &m.ADVHQ_Exit, true},
  };
  // The count is written by hand here and below and must follow the table: too small leaves slots
  // unfilled, too large reads past its end.
  return BindModuleByName(&m.handle, "Quorrin.dll", points, 6);
}
int UnloadQuorrinModule() { return UnbindModule(&g_Quorrin.handle); }

int LoadTarnelModule() {
  tarnel_module& m = g_Tarnel;
  const module_entry_point points[] = {
      {"CALCTOOL_ShowFunc", &m.CALCTOOL_ShowFunc, true},
      {"CALCTOOL_RegisterCallBack", &m.CALCTOOL_RegisterCallBack, true},
  };
  return BindModuleByName(&m.handle, "Tarnel.dll", points, 2);
}
int UnloadTarnelModule() { return UnbindModule(&g_Tarnel.handle); }

int LoadOlvaneModule() {
  olvane_module& m = g_Olvane;
  const module_entry_point points[] = {
      {"FClient_Start", &m.FClient_Start, true},           {"FClient_SubScribleHQ", &m.FClient_SubScribleHQ, true},
      {"FClient_DataACK", &m.FClient_DataACK, true},       {"FClient_10_DataACK", &m.FClient_10_DataACK, true},
      {"FClient_GetLastErr", &m.FClient_GetLastErr, true}, {"FClient_End", &m.FClient_End, true},
      {"FClient_RegisterCallBack", &m.FClient_RegisterCallBack, false},
  };
  return BindModuleByName(&m.handle, "Olvane.dll", points, 7);
}
int UnloadOlvaneModule() {
  if (!g_Olvane.handle) return 0;
  CallShutdown(g_Olvane.FClient_End);
  return UnbindModule(&g_Olvane.handle);
}

int LoadPextonModule(int useRudmere) {
  pexton_module& m = g_Pexton;
  if (m.handle && m.isRudmere != (useRudmere ? 1 : 0)) return 0;   // the other cipher holds the handle
  // Set before the load so that flag and handle agree. If the load fails the handle stays null,
  // and the other cipher can still be chosen.
  m.isRudmere = useRudmere ? 1 : 0;
  if (useRudmere) {
    // The names carry the stdcall decoration, where @4 is the size of the arguments in bytes;
    // GetProcAddress needs the exported spelling exactly.
    const module_entry_point points[] = {
        {"_jgx_encrypt@4", &m.jgx_encrypt, true},
        {"_jgx_decrypt@4", &m.jgx_decrypt, true},
    };
    return BindModuleByName(&m.handle, "Rudmere.dll", points, 2);
  }
  const module_entry_point points[] = {{"getEncryptParameter", &m.getEncryptParameter, true}};
  return BindModuleByName(&m.handle, "Pexton.dll", points, 1);
}
int UnloadPextonModule() { return UnbindModule(&g_Pexton.handle); }

int LoadCasmirModule() {
  casmir_module& m = g_Casmir;
  const module_entry_point points[] = {{"T_Encrypt", &m.T_Encrypt, true}, {"T_Encode", &m.T_Encode, true}};
  return BindModuleByName(&m.handle, "Casmir.dll", points, 2);
}
int UnloadCasmirModule() { return UnbindModule(&g_Casmir.handle); }

int LoadDorrickModule() {
  dorrick_module& m = g_Dorrick;
  // The last four exports are optional, so code that uses them has to test for null; the ten
  // before them are required.
  const module_entry_point points[] = {
      {"QS_Init", &m.QS_Init, true},
      {"QS_RegisterCallBack", &m.QS_RegisterCallBack, true},
      {"QS_MainFrameCreated", &m.QS_MainFrameCreated, true},
      {"QS_BeforeLoginJY", &m.QS_BeforeLoginJY, true},
      {"QS_AfterLoginJY", &m.QS_AfterLoginJY, true},
      {"QS_TransferURL", &m.QS_TransferURL, true},
      {"QS_Option", &m.QS_Option, true},
      {"QS_GetCustomInfo", &m.QS_GetCustomInfo, true},
      {"QS_MainFrameClosed", &m.QS_MainFrameClosed, true},
      {"QS_Uninit", &m.QS_Uninit, true},
      {"QS_Trigger", &m.QS_Trigger, false},
      {"QS_PrepareHomePage", &m.QS_PrepareHomePage, false},
      {"QS_ShowMiniPage", &m.QS_ShowMiniPage, false},
      {"QS_SetTopInfoTitle", &m.QS_SetTopInfoTitle, false},
  };
  return BindModuleByName(&m.handle, "Dorrick.dll", points, 14);
}
int UnloadDorrickModule() {
  if (!g_Dorrick.handle) return 0;
  CallShutdown(g_Dorrick.QS_Uninit);
  return UnbindModule(&g_Dorrick.handle);
}

int LoadFenlowModule() {
  fenlow_module& m = g_Fenlow;
  const module_entry_point points[] = {
      {"XMLFunc_Init", &m.XMLFunc_Init, true},     {"XMLFunc_RegisterCallBack", &m.XMLFunc_RegisterCallBack, true},
      {"XMLFunc_Uninit", &m.XMLFunc_Uninit, true}, {"NewXMLFunc", &m.NewXMLFunc, true},
      {"DelXMLFunc", &m.DelXMLFunc, true},
  };
  return BindModuleByName(&m.handle, "Fenlow.dll", points, 5);
}
int UnloadFenlowModule() {
  if (!g_Fenlow.handle) return 0;
  CallShutdown(g_Fenlow.XMLFunc_Uninit);
  return UnbindModule(&g_Fenlow.handle);
}

int LoadGlimraModule() {
  glimra_module& m = g_Glimra;
  const module_entry_point points[] = {
      {"TopFunc_Init", &m.TopFunc_Init, true},
      {"TopFunc_SetScheme", &m.TopFunc_SetScheme, true},
      {"TopFunc_ShowFunc", &m.TopFunc_ShowFunc, true},
      {"TopFunc_RegisterCallBack", &m.TopFunc_RegisterCallBack, true},
      {"TopFunc_ProcessMsg", &m.TopFunc_ProcessMsg, true},
      {"TopFunc_Uninit", &m.TopFunc_Uninit, true},
      {"TopFunc_GetCurrentGPInfo", &m.TopFunc_GetCurrentGPInfo, true},
      {"TopFunc_SetCurrentGPCode", &m.TopFunc_SetCurrentGPCode, true},
  };
  return BindModuleByName(&m.handle, "Glimra.dll", points, 8);
}
int StartGlimraModule(const std::string& homePath, const std::string& privatePath) {
  if (!LoadGlimraModule()) return 0;
  // homePath has to end with a separator, since the file name is appended directly: "C:\App\"
  // gives "C:\App\connect.cfg".
  const std::string cfg = homePath + "connect.cfg";
  // The slots are untyped, so the cast supplies the real signature at the call. Initialisation
  // comes before the callbacks, as with Wendal.
  reinterpret_cast<PFN_TopFunc_Init>(g_Glimra.TopFunc_Init)(homePath.c_str(), privatePath.c_str(), cfg.c_str(), 0);
  reinterpret_cast<PFN_TopFunc_RegisterCallBack>(g_Glimra.TopFunc_RegisterCallBack)(g_calcCallback, g_commandCallback);
  return 1;
}

int UnloadGlimraModule() {
  if (!g_Glimra.handle) return 0;
  // Shut down first, while the library's code is still mapped; a bind that failed may have left
  // this slot null, which CallShutdown tolerates.
  CallShutdown(g_Glimra.TopFunc_Uninit);
  return UnbindModule(&g_Glimra.handle);
}
