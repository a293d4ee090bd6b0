// The terminal's two callbacks for its outside modules (chart-panel plug-ins,
// the trading module, the broker services, the top-function page ...): the
// data callback, which hands out the formula bridge's data, and the command
// callback, through which a module asks the terminal to act.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/message.h"
#include "shell/outside_modules.h"

// The securities of the last command 14 (shown as a list by the main frame)
// and of the last command 39; code and market of the last command.
constexpr int kModuleStockListSize = 6000;
constexpr int kModulePickListSize = 50;
extern std::int16_t g_ModuleStockList[kModuleStockListSize];
extern int g_ModuleStockCount;
extern std::int16_t g_ModulePickList[kModulePickListSize];
extern int g_ModulePickCount;
extern char g_ModuleCode[64];
extern std::int16_t g_ModuleMarket;

// The module form of the formula engine's data callback: the same answers
// as CalcDataIO (times as the engine's 8-byte time stamps).
int ModuleCalcDataIO(const char* code, short market, short dataType, void* buf, short count, std::uint64_t time1,
                     std::uint64_t time2, char restore, std::uint32_t stockNo);
// The same for the trading module, which alone reads the trading account (127).
int ModuleCalcDataIOForTrading(const char* code, short market, short dataType, void* buf, short count,
                               std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo);
// data: 7-byte entries {byte market, char[6] code} for the commands that
// name securities. 14: the known ones into g_ModuleStockList and
// UM_PLUGIN_COMMAND (count x 65536 + 14, the list) to the main frame; 15:
// the link in data opened in the program; 31: 1 when the security is in the
// favourites, also for an unknown one;
// 32: into the favourites; 38: command 5404 to the main frame; 39: the first
// 50 known ones into g_ModulePickList; any other: UM_PLUGIN_COMMAND
// (command, value). Commands 14 and 39 without data answer 0.
// 15: the link of data (dataLength characters) opened in the program while
// the main frame runs: a link of the information tree always, a web address
// (http or https only) unless the trading pane fills the frame; 35: 1 while
// the trading pane fills the frame; 36: UM_HOMEPAGE_NAVIGATE to every
// home-page view; 37: cancel to the login window while it runs; 40: the
// quotes of the known securities fetched in the background for the
// GetModuleTargetWindow(target) window (message 4080 when done). At most
// 6,000 entries of data are read, whatever dataLength says.
int ModuleCommandCallback(const char* code, int market, void* data, int dataLength, short command, int target,
                          std::intptr_t value);
// The window a module's background job reports to: 2 the main window, 1 the
// newest quote grid view; null for anything else or when there is none.
HWND GetModuleTargetWindow(short which);
// True for a link of the information tree ("http://treeid/..." or
// "http://www.treeid/...", in any letter case).
bool IsModuleTreeLink(const std::string& url);

// The investment dialog's and the calculator's quote lookup: nameOut (17
// bytes) gets the code, or the security's name when it is known; lastPrice
// and previousClose the current quote's (0 for an unknown security). Any
// pointer may be null. Always 1.
int QuoteLookupCallback(const char* code, short market, char* nameOut, float* lastPrice, float* previousClose);

#pragma pack(push, 1)
// What a module's marquee shows of a security (22 bytes).
struct module_marquee_quote {
  std::int16_t decimals;
  float last, previousClose, volume;
  float turnover;      // percent; 0 for an index or without float shares
  float volumeRatio;   // volume per minute against the five-day average; 0 for an index
};
#pragma pack(pop)
static_assert(sizeof(module_marquee_quote) == 22);
// Fills out (zeroed first; left so for an unknown security). Always 1.
int MarqueeQuoteCallback(const char* code, short market, module_marquee_quote* out);
// Registers both for every module loaded from now on (start-up, before the
// first module is loaded).
void InstallModuleCallbacks();
