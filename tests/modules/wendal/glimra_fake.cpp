// A top-function module for the tests: it exports the eight entry points the
// terminal binds (one fewer when built with GLIMRA_INCOMPLETE) and keeps what
// the start-up handed to it.
#include <string>

#include "modules/wendal/wendal_api.h"

#define GLIMRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_initArgs;
int g_registered = 0;
}  // namespace

GLIMRA_EXPORT int TopFunc_Init(const char* home, const char* priv, const char* cfg, int reserved) {
  g_initArgs = std::string(home ? home : "") + "|" + (priv ? priv : "") + "|" + (cfg ? cfg : "") + "|" +
               std::to_string(reserved);
  return 1;
}
GLIMRA_EXPORT int TopFunc_RegisterCallBack(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command) {
  g_registered = (calc && command) ? 1 : 0;
  return 1;
}
GLIMRA_EXPORT int TopFunc_SetScheme() { return 1; }
GLIMRA_EXPORT int TopFunc_ShowFunc() { return 1; }
GLIMRA_EXPORT int TopFunc_ProcessMsg() { return 0; }
GLIMRA_EXPORT int TopFunc_Uninit() { return 1; }
GLIMRA_EXPORT int TopFunc_GetCurrentGPInfo() { return 0; }
#ifndef GLIMRA_INCOMPLETE
GLIMRA_EXPORT int TopFunc_SetCurrentGPCode() { return 0; }
#endif

// What the tests read back.
GLIMRA_EXPORT const char* GlimraFake_InitArgs() { return g_initArgs.c_str(); }
GLIMRA_EXPORT int GlimraFake_Registered() { return g_registered; }
