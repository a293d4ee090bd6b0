// The outside modules bound by name: per module its library handle and one
// function pointer per entry point (null while not bound), the loader that
// binds them and the unloader. Modules are looked up in the program's own
// folder only (LoadModule), never in the current directory or the home folder.
// All of this runs on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>

#include "modules/wendal/wendal_api.h"
#include "platform/core/module.h"

// One entry point of a module: its exported name, where the bound address is
// kept, and whether the module is useless without it.
struct module_entry_point {
  const char* name;
  void** slot;
  bool required;
};

// Binds a module: loads the file when *handle is null (failure: 0), looks up
// every entry point, and returns 1 only when every required one is bound.
// A second call with the library loaded repeats only the test.
int BindModuleByName(HMODULE* handle, const char* fileName, const module_entry_point* points, int count);
// Frees the library (0 when it was not loaded), clears the handle; entry-point
// pointers are left as they are, nothing calls them after the exit routine.
int UnbindModule(HMODULE* handle);

// ---- Wendal, the trading module ("Wendal.dll") ----
struct wendal_module {
  HMODULE handle = nullptr;
  PFN_TC_Init_Environment TC_Init_Environment = nullptr;
  PFN_TC_Init_Environ TC_Init_Environ = nullptr;
  PFN_TC_RegisterCallBack TC_RegisterCallBack = nullptr;
  PFN_TC_Login TC_Login = nullptr;
  PFN_TC_GetLoginRet TC_GetLoginRet = nullptr;
  PFN_TC_GetJyStatus TC_GetJyStatus = nullptr;
  PFN_VI_DiZazavIz VI_DiZazavIz = nullptr;
  PFN_TC_DoRevuvGN TC_DoRevuvGN = nullptr;
  PFN_TC_CreateAll TC_CreateAll = nullptr;
  PFN_TC_ArrangeWnd TC_ArrangeWnd = nullptr;
  PFN_TC_PreTransMsg TC_PreTransMsg = nullptr;
  PFN_TC_BeforeHideWT TC_BeforeHideWT = nullptr;
  PFN_TC_GetRightInfo TC_GetRightInfo = nullptr;
  PFN_TC_GetVersion TC_GetVersion = nullptr;
  PFN_TC_GetClientInfo TC_GetClientInfo = nullptr;
  PFN_TC_GetDlg TC_GetDlg = nullptr;
  PFN_TC_Uninit TC_Uninit = nullptr;
  PFN_TC_SetFeedBackMsg TC_SetFeedBackMsg = nullptr;
  PFN_TC_GetL2Info TC_GetL2Info = nullptr;
  PFN_TC_AfterStatusChange TC_AfterStatusChange = nullptr;
  PFN_TC_CallExtrenURL TC_CallExtrenURL = nullptr;
  PFN_TC_DoGridJy TC_DoGridJy = nullptr;
  PFN_TC_GetExternRevuvCfg TC_GetExternRevuvCfg = nullptr;
  PFN_TC_GetYmdData TC_GetYmdData = nullptr;
};
extern wendal_module g_Wendal;

// Looks up the 24 entry points; 1 when the required set is bound.
int BindWendalModule();
// Binds the module, then TC_Init_Environ (its result is the result) and
// TC_RegisterCallBack with the terminal's two callbacks. The broker id goes
// into the record handed to TC_Init_Environ. 0 when missing or incomplete.
int LoadWendalModule(const std::string& brokerId, const std::string& homePath, const std::string& privatePath,
                     const std::string& connectCfg, const std::string& resLibName);
// TC_Uninit, then frees the library; 0 when it was not loaded.
int UnloadWendalModule();

// The record handed to TC_Init_Environ before any login took place.
#pragma pack(push, 1)
struct wendal_env_record {
  char brokerId[10];   // connect.cfg [UserHost] QSID
  char reserved[54];
};
#pragma pack(pop)
static_assert(sizeof(wendal_env_record) == 64);

// ---- the other modules: handle plus entry points, all optional features ----
struct quorrin_module {   // "Quorrin.dll", the premium-quote panel
  HMODULE handle = nullptr;
  void* ADVHQ_Init = nullptr;
  void* ADVHQ_Scheme = nullptr;
  void* ADVHQ_ShowFunc = nullptr;
  void* ADVHQ_RegisterCallBack = nullptr;
  void* ADVHQ_ProcessMsg = nullptr;
  void* ADVHQ_Exit = nullptr;
};
struct tarnel_module {    // "Tarnel.dll", the calculator tool
  HMODULE handle = nullptr;
  void* CALCTOOL_ShowFunc = nullptr;
  void* CALCTOOL_RegisterCallBack = nullptr;
};
struct olvane_module {    // "Olvane.dll", the fast quote feed
  HMODULE handle = nullptr;
  void* FClient_Start = nullptr;
  void* FClient_SubScribleHQ = nullptr;
  void* FClient_DataACK = nullptr;
  void* FClient_10_DataACK = nullptr;
  void* FClient_GetLastErr = nullptr;
  void* FClient_End = nullptr;
  void* FClient_RegisterCallBack = nullptr;   // optional: how the feed posts its notices
};
struct pexton_module {    // "Pexton.dll" or "Rudmere.dll" (one handle), URL-parameter ciphers
  HMODULE handle = nullptr;
  int isRudmere = 0;
  void* getEncryptParameter = nullptr;
  void* jgx_encrypt = nullptr;   // "_jgx_encrypt@4"
  void* jgx_decrypt = nullptr;   // "_jgx_decrypt@4"
};
struct casmir_module {    // "Casmir.dll", the link-text cipher
  HMODULE handle = nullptr;
  void* T_Encrypt = nullptr;
  void* T_Encode = nullptr;
};
struct dorrick_module {   // "Dorrick.dll", broker services
  HMODULE handle = nullptr;
  void* QS_Init = nullptr;
  void* QS_RegisterCallBack = nullptr;
  void* QS_MainFrameCreated = nullptr;
  void* QS_BeforeLoginJY = nullptr;
  void* QS_AfterLoginJY = nullptr;
  void* QS_TransferURL = nullptr;
  void* QS_Option = nullptr;
  void* QS_GetCustomInfo = nullptr;
  void* QS_MainFrameClosed = nullptr;
  void* QS_Uninit = nullptr;
  void* QS_Trigger = nullptr;
  void* QS_PrepareHomePage = nullptr;
  void* QS_ShowMiniPage = nullptr;
  void* QS_SetTopInfoTitle = nullptr;
};
struct fenlow_module {    // "Fenlow.dll", XML-defined grid pages
  HMODULE handle = nullptr;
  void* XMLFunc_Init = nullptr;
  void* XMLFunc_RegisterCallBack = nullptr;
  void* XMLFunc_Uninit = nullptr;
  void* NewXMLFunc = nullptr;
  void* DelXMLFunc = nullptr;
};
struct glimra_module {    // "Glimra.dll", the top-function page
  HMODULE handle = nullptr;
  void* TopFunc_Init = nullptr;
  void* TopFunc_SetScheme = nullptr;
  void* TopFunc_ShowFunc = nullptr;
  void* TopFunc_RegisterCallBack = nullptr;
  void* TopFunc_ProcessMsg = nullptr;
  void* TopFunc_Uninit = nullptr;
  void* TopFunc_GetCurrentGPInfo = nullptr;
  void* TopFunc_SetCurrentGPCode = nullptr;
};
extern quorrin_module g_Quorrin;
extern tarnel_module g_Tarnel;
extern olvane_module g_Olvane;
extern pexton_module g_Pexton;
extern casmir_module g_Casmir;
extern dorrick_module g_Dorrick;
extern fenlow_module g_Fenlow;
extern glimra_module g_Glimra;

// Each loader returns 1 when the module is loaded with its required set.
int LoadQuorrinModule();
int LoadTarnelModule();
int LoadOlvaneModule();
// useRudmere 0 loads Pexton, 1 Rudmere (the edition decides).
int LoadPextonModule(int useRudmere);
int LoadCasmirModule();
int LoadDorrickModule();
int LoadFenlowModule();
int LoadGlimraModule();
// Unloaders call the module's shut-down entry point first where it has one.
int UnloadQuorrinModule();
int UnloadTarnelModule();
int UnloadOlvaneModule();
int UnloadPextonModule();
int UnloadCasmirModule();
int UnloadDorrickModule();
int UnloadFenlowModule();
int UnloadGlimraModule();

// The top-function page at start-up: binds Glimra, then TopFunc_Init(home
// folder, per-user folder, home folder + "connect.cfg", 0) and
// TopFunc_RegisterCallBack with the two callbacks below. 0 when the module is
// missing or incomplete (nothing is called then).
using PFN_TopFunc_Init = int (*)(const char* homePath, const char* privatePath, const char* connectCfg, int reserved);
using PFN_TopFunc_RegisterCallBack = int (*)(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command);
int StartGlimraModule(const std::string& homePath, const std::string& privatePath);

// The two callbacks registered with every module. Until the formula bridge
// and the main frame provide theirs, the shell's stand-ins are used.
void SetModuleCallbacks(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command);
KV_CALC_DATA_IO GetModuleCalcCallback();
// The trading module's data callback (it alone reads the trading account);
// null: the one of SetModuleCallbacks.
void SetTradingCalcCallback(KV_CALC_DATA_IO calc);
KV_PLUGIN_COMMAND GetModuleCommandCallback();
