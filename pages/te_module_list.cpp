// Loading and finding the chart-panel plug-ins.
#include "pages/te_module_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/path.h"
#include "common/state/main_window.h"

// Finds plug-in libraries in one folder, loads them and keeps their entry points in a list that
// can be searched by module name. Load collects the file names, drops the old list and passes each
// path to LoadModule, which checks the folder, resolves the exports, fetches the information block
// and hands over the two callbacks. SetCallbacks and SetProgramFolder affect later loads only, so
// they must be called before Load.
CTeModuleList g_TeModules;

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "TE_*.so", without regard to case.
bool IsPluginFileName(const std::string& n) {
  // Six characters are the prefix and the suffix together, so the two substrings cannot overlap:
  // "TE_.so" just passes, and so does "te_x.SO".
  if (n.empty() || n[0] == '.' || n.size() < 6) return false;
  return EqualNoCase(n.substr(0, 3), "TE_") && EqualNoCase(n.substr(n.size() - 3), ".so");
}

std::string RealFolder(const std::string& dir) {
  char real[PATH_MAX];
  // realpath resolves links and dot parts and fails for a folder that does not exist, so results
  // can be compared as strings. The closing slash lets a file name be appended directly.
  if (dir.empty() || !realpath(dir.c_str(), real)) return std::string();
  std::string r = real;
  if (r.back() != '/') r += '/';
  return r;
}

int NoData(const char*, short, short, void*, short, std::uint64_t, std::uint64_t, char, std::uint32_t) { return 0; }

int PassCommand(const char*, int, void*, int, short command, int, std::intptr_t value) {
  // Going through unsigned short stops a negative command from being sign-extended in the wider
  // WPARAM: -1 arrives as 65535.
  if (HWND main = GetMainWindowHandle()) PostMessage(main, UM_PLUGIN_COMMAND, (WPARAM)(unsigned short)command, value);
  return 1;
}

}  // namespace

std::string te_module_record::Name() const {
  const char* p = information + TE_INFO_NAME_OFFSET;
  // The search ends with the block, after 345 - 4 = 341 bytes at most, even if no terminator is
  // found.
  return std::string(p, strnlen(p, TE_INFO_SIZE - TE_INFO_NAME_OFFSET));
}

CTeModuleList::CTeModuleList() = default;

CTeModuleList::~CTeModuleList() { FreeAll(); }

void CTeModuleList::FreeAll() {
  for (te_module_record& r : m_records)
    if (r.library) FreeModule(r.library);
  m_records.clear();
}

void CTeModuleList::SetCallbacks(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command) {
  m_calc = calc;
  m_command = command;
}

std::string CTeModuleList::ProgramFolder() const { return RealFolder(m_folder.empty() ? ProgramDir() : ResolvePath(m_folder)); }

int CTeModuleList::Load() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return 0;
  std::vector<std::string> files;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (!IsPluginFileName(n)) continue;
      struct stat st;
      if (stat((folder + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      files.push_back(n);
    }
    closedir(d);
  }
  if (files.empty()) return 0;
  // readdir promises no order; sorting keeps the positions in the list stable for the same set of
  // files.
  std::sort(files.begin(), files.end());
  // From here on, pointers from FindByName and references from GetAt are invalid.
  FreeAll();
  for (const std::string& f : files) {
    te_module_record r;
    if (LoadModule(folder + f, (int)m_records.size(), &r)) m_records.push_back(r);
  }
  return (int)m_records.size();
}

int CTeModuleList::LoadModule(const std::string& path, int index, te_module_record* out) {
  if (!out) return 0;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path[0] != '/') return 0;   // absolute paths only
  const std::string dir = RealFolder(path.substr(0, slash + 1));
  const std::string file = path.substr(slash + 1);
  // Both folders have been through RealFolder, so with /opt/app/ as the program folder,
  // /opt/x/../app/TE_a.so is accepted if /opt/x exists.
  if (dir.empty() || dir != ProgramFolder() || !IsPluginFileName(file)) return 0;
  HMODULE lib = LoadModuleFrom(dir, file);
  if (!lib) return 0;
  auto info = (PFN_TE_GetModuleInfo)GetProcAddress(lib, "TE_GetModuleInfo");
  auto reg = (PFN_TE_RegisterCallBack)GetProcAddress(lib, "TE_RegisterCallBack");
  te_module_record r;
  r.library = lib;
  r.init = (PFN_TE_InitModule)GetProcAddress(lib, "TE_InitModule");
  r.show = (PFN_TE_ShowModule)GetProcAddress(lib, "TE_ShowModule");
  r.arrange = (PFN_TE_ArrangeWnd)GetProcAddress(lib, "TE_ArrangeWnd");
  r.process = (PFN_TE_ProcMsg)GetProcAddress(lib, "TE_ProcMsg");
  r.exit = (PFN_TE_ExitModule)GetProcAddress(lib, "TE_ExitModule");
  // This test comes before the first call into the exports, so a library lacking one is released
  // without any of them having run.
  if (!info || !reg || !r.init || !r.show || !r.arrange || !r.process || !r.exit) {
    FreeModule(lib);
    return 0;
  }
  info(r.information);
  // The block is the plug-in's: its name must end inside it whatever it wrote.
  r.information[TE_INFO_SIZE - 1] = 0;
  reg(m_calc ? m_calc : &NoData, m_command ? m_command : &PassCommand);
  *out = r;
  return 1;
}

te_module_record* CTeModuleList::FindByName(const char* name) {
  if (!name) return nullptr;
  for (te_module_record& r : m_records)
    if (EqualNoCase(r.Name(), name)) return &r;
  return nullptr;
}
