// Binding the information pop-up library.
#include "shell/nuvik_binding.h"

#include <cstdio>

#include "common/globals.h"
#include "platform/core/path.h"
#include "shell/outside_modules.h"
#include "units/panels/panel_settings.h"

// Binds the pop-up library into one global table, whose null pointers tell the other functions
// here that a feature is absent. StartNuvik must succeed before the dialog, the rating question or
// the exit call do anything.
nuvik_module g_Nuvik;

namespace {
int HasRatingData(const char* code, int, int) {
  return g_Nuvik.I_HasJGData && code ? g_Nuvik.I_HasJGData(code) : 0;
}
}  // namespace

int g_RatingDataOnServer = -1;

int UpdateRatingFeature() {
  const std::string grades = g_PrivatePath + "hq_cache\\jggrade.dat";
  // Only 0 from the server switches the feature off; with -1 the library and the grades file
  // decide.
  g_HqRatingFeature = g_Nuvik.I_ShowJGDialog && g_RatingDataOnServer != 0 && FileExists(grades) ? 1 : 0;
  return g_HqRatingFeature;
}

int StartNuvik(const std::string& homePath, const std::string& privatePath) {
  nuvik_module& m = g_Nuvik;
  const module_entry_point points[] = {
      {"I_Init_Environment", (void**)&m.I_Init_Environment, true},
      {"I_RegisterCallBack", (void**)&m.I_RegisterCallBack, true},
      {"I_HasJGData", (void**)&m.I_HasJGData, true},
      {"I_ShowJGDialog", (void**)&m.I_ShowJGDialog, true},
      {"I_ShowFunc", (void**)&m.I_ShowFunc, true},
      {"I_ProcessMsg", (void**)&m.I_ProcessMsg, true},
      {"I_Exit", (void**)&m.I_Exit, true},
      {"I_PopupWnd", (void**)&m.I_PopupWnd, true},
  };
  if (!BindModuleByName(&m.handle, "Nuvik.dll", points, (int)(sizeof points / sizeof points[0]))) {
    std::fprintf(stderr, "kivw: the pop-up library Nuvik is not available: %s\n", GetModuleError().c_str());
    // Emptying the table after a failure keeps the null checks in this file valid.
    m = nuvik_module();
    g_HasRatingDataHook = nullptr;
    return 0;
  }
  // The library gets its folders first, then the callbacks; the rating hook is set last, when both
  // calls are done.
  m.I_Init_Environment(homePath.c_str(), privatePath.c_str(), (homePath + "connect.cfg").c_str());
  m.I_RegisterCallBack(GetModuleCalcCallback(), GetModuleCommandCallback());
  g_HasRatingDataHook = HasRatingData;
  return 1;
}

void ShowNuvikRatingDialog(int stockNo) {
  if (g_Nuvik.I_ShowJGDialog && stockNo >= 0) g_Nuvik.I_ShowJGDialog(stockNo);
}

void ExitNuvik() {
  if (g_Nuvik.I_Exit) g_Nuvik.I_Exit();
}
