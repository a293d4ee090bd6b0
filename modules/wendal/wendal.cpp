// Wendal, the trading module. This build reaches no broker: it loads,
// reports that no trading account is logged in, and refuses every trading
// login with a clear message, so the terminal runs as a quotes-only client.
#include <cstdio>
#include <cstring>
#include <string>

#include "modules/wendal/wendal_api.h"

// The entry points answer at once from one global state and contact nothing. TC_Init_Environ and
// TC_RegisterCallBack fill that state, the login calls record a fixed refusal that TC_GetLoginRet
// hands out, and TC_Uninit resets it all. The queries return zero or null, and those with known
// outputs clear them first. The state has no lock, so calls from several threads would need one
// outside.
#define WENDAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct wendal_state {
  bool ready = false;
  // These are copies, so the caller's strings need not outlive TC_Init_Environ.
  std::string homePath, privatePath, connectCfg, resLib;
  KV_CALC_DATA_IO calc = nullptr;
  KV_PLUGIN_COMMAND command = nullptr;
  std::string lastError;
};
wendal_state g_state;

const char kNoBroker[] = "没有可用的交易服务器,本版本不能登录交易.";
const char kVersion[] = "0.1";

// Returns the bytes copied without the terminator and cuts what does not fit: "0.1" into 3 bytes
// gives "0." and 2.
int CopyText(char* buf, int size, const std::string& text) {
  // A size of 0 or less has to leave here, since size - 1 would turn into a huge unsigned limit
  // below.
  if (!buf || size <= 0) return 0;
  std::size_t n = text.size() < (std::size_t)size - 1 ? text.size() : (std::size_t)size - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
  return (int)n;
}

}  // namespace

WENDAL_EXPORT int TC_Init_Environment(void*) { return 1; }

WENDAL_EXPORT int TC_Init_Environ(const void*, const char* homePath, const char* privatePath,
                                  const char* connectCfg, const char* resLibName, int) {
  // Both paths are required, and a refusal leaves the earlier state untouched.
  if (!homePath || !privatePath) return 0;
  g_state.homePath = homePath;
  g_state.privatePath = privatePath;
  // The last two strings are optional; null becomes empty because a std::string can't be assigned
  // from a null pointer.
  g_state.connectCfg = connectCfg ? connectCfg : "";
  g_state.resLib = resLibName ? resLibName : "";
  g_state.ready = true;
  return 1;
}

WENDAL_EXPORT int TC_RegisterCallBack(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command) {
  g_state.calc = calc;
  g_state.command = command;
  return 1;
}

// For the terminal's tests: the callbacks the terminal registered.
WENDAL_EXPORT void TC_KvRegisteredCallBacks(KV_CALC_DATA_IO* calc, KV_PLUGIN_COMMAND* command) {
  if (calc) *calc = g_state.calc;
  if (command) *command = g_state.command;
}

WENDAL_EXPORT int TC_Login(int, int, const void*, std::intptr_t) {
  // The 0 only says the login failed; the reason waits here for TC_GetLoginRet.
  g_state.lastError = kNoBroker;
  return 0;
}

WENDAL_EXPORT int TC_GetLoginRet(char* buf, int size) {
  // Before any login attempt, or after TC_Uninit, lastError is empty and the same refusal is
  // given.
  return CopyText(buf, size, g_state.lastError.empty() ? std::string(kNoBroker) : g_state.lastError);
}

#ifndef WENDAL_WITHOUT_STATUS   // a test build leaves it out
WENDAL_EXPORT int TC_GetJyStatus(int, int, int) { return 0; }   // never logged in
#endif

WENDAL_EXPORT int VI_DiZazavIz(int, int, int, const void*, const char*, const char*, const char*, int) {
  g_state.lastError = kNoBroker;
  return 0;
}

WENDAL_EXPORT int TC_DoRevuvGN(int, const void*, int, void*, int* outLen, int) {
  // A length of 0 tells the caller that no answer was written; the output buffer itself is not
  // touched.
  if (outLen) *outLen = 0;
  return 0;
}

WENDAL_EXPORT int TC_CreateAll(void*, int) { return 0; }
WENDAL_EXPORT int TC_ArrangeWnd(int) { return 0; }
WENDAL_EXPORT int TC_PreTransMsg(const void*) { return 0; }
WENDAL_EXPORT int TC_BeforeHideWT(void) { return 0; }

WENDAL_EXPORT int TC_GetRightInfo(int* userLevel, unsigned char* rights, char* text, int textSize) {
  // Each output is optional and is cleared, so a caller that ignores the return value doesn't read
  // stale rights.
  if (userLevel) *userLevel = 0;
  if (rights) *rights = 0;
  CopyText(text, textSize, "");
  return 0;
}

WENDAL_EXPORT int TC_GetVersion(char* buf, int size) { return CopyText(buf, size, kVersion); }
WENDAL_EXPORT int TC_GetClientInfo(void*) { return 0; }
WENDAL_EXPORT void* TC_GetDlg(int) { return nullptr; }

WENDAL_EXPORT int TC_Uninit(void) {
  // This drops the callbacks along with the paths and the last error, so both must be set again
  // before further use.
  g_state = wendal_state{};
  return 1;
}

WENDAL_EXPORT int TC_SetFeedBackMsg(void*, unsigned) { return 1; }

WENDAL_EXPORT int TC_GetL2Info(char* user, char* password) {
  // No sizes are passed in, so each buffer is taken to hold TC_TEXT_SIZE bytes; a null one is
  // skipped by CopyText.
  CopyText(user, TC_TEXT_SIZE, "");
  CopyText(password, TC_TEXT_SIZE, "");
  return 0;
}

WENDAL_EXPORT int TC_AfterStatusChange(int) { return 0; }
#ifndef WENDAL_WITHOUT_EXTERN_URL   // a test build leaves it out
WENDAL_EXPORT int TC_CallExtrenURL(const char*) { return 0; }
#endif
WENDAL_EXPORT int TC_DoGridJy(int, const void*, const char*, const char*, const char*, void*, int) { return 0; }
WENDAL_EXPORT int TC_GetExternRevuvCfg(void*) { return 0; }
WENDAL_EXPORT int TC_GetYmdData(void*) { return 0; }
