// The terminal's two callbacks for its outside modules (chart-panel plug-ins,
// the trading module, the broker services, the top-function page ...): the
// data callback, which hands out the formula bridge's data, and the command
// callback, through which a module asks the terminal to act.
#pragma once
#include <cstdint>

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
// the link in data opened in the program; 31: 1 when the security is in a
// cached list (the favourites or a colour sector), also for an unknown one;
// 32: into the favourites; 38: command 5404 to the main frame; 39: the first
// 50 known ones into g_ModulePickList; any other: UM_PLUGIN_COMMAND
// (command, value). Commands 14 and 39 without data answer 0.
int ModuleCommandCallback(const char* code, int market, void* data, int dataLength, short command, int target,
                          std::intptr_t value);
// Registers both for every module loaded from now on (start-up, before the
// first module is loaded).
void InstallModuleCallbacks();
