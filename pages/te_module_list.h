// The chart-panel plug-ins: CTeModuleList loads every TE_*.so of the
// program's folder once at start-up (g_TeModules) and keeps them for the
// life of the program. Libraries are opened by their absolute path in that
// folder only, never from the current or the home folder. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "pages/te_plugin_api.h"
#include "platform/core/module.h"
#include "shell/frame_messages.h"

// One loaded plug-in (kept by value in the list).
struct te_module_record {
  HMODULE library = nullptr;
  char information[TE_INFO_SIZE] = {};
  PFN_TE_InitModule init = nullptr;
  PFN_TE_ShowModule show = nullptr;
  PFN_TE_ArrangeWnd arrange = nullptr;
  PFN_TE_ProcMsg process = nullptr;
  PFN_TE_ExitModule exit = nullptr;
  // The module name of the information block (bytes 4.. up to the terminator).
  std::string Name() const;
};

class CTeModuleList {
public:
  CTeModuleList();
  // Frees every loaded library.
  ~CTeModuleList();
  CTeModuleList(const CTeModuleList&) = delete;
  CTeModuleList& operator=(const CTeModuleList&) = delete;

  // The number of plug-ins loaded. With no TE_*.so in the folder (entries
  // starting with '.' and folders not counted) it returns 0 and leaves the
  // list as it was; otherwise the list is emptied and every matching file
  // loaded in name order, the ones that load appended.
  int Load();
  // Loads one library: its folder must be the program folder. Calls
  // TE_GetModuleInfo and TE_RegisterCallBack, then looks up the other five;
  // on any missing export the library is freed and 0 returned. 1 and *out
  // filled on success.
  int LoadModule(const std::string& path, int index, te_module_record* out);
  // The first record whose module name equals name without regard to case; null when none.
  te_module_record* FindByName(const char* name);
  int GetCount() const { return (int)m_records.size(); }
  const te_module_record& GetAt(int i) const { return m_records[(std::size_t)i]; }
  void FreeAll();

  // The callbacks handed to every plug-in (null: the list's own stand-ins,
  // which give no data and pass commands to the main window as UM_PLUGIN_COMMAND).
  void SetCallbacks(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command);
  // The folder searched (tests); empty restores the program's own folder.
  void SetProgramFolder(const std::string& dir) { m_folder = dir; }
  std::string ProgramFolder() const;

  int m_value1 = -1;
  int m_value2 = -1;

private:
  std::vector<te_module_record> m_records;
  KV_CALC_DATA_IO m_calc = nullptr;
  KV_PLUGIN_COMMAND m_command = nullptr;
  std::string m_folder;
};

extern CTeModuleList g_TeModules;
