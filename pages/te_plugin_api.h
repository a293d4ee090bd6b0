// The chart-panel plug-in interface: a shared library named TE_*.so in the
// program's folder that exports these seven C functions. The terminal and
// the plug-ins both include this header; nothing else is shared. The
// plug-in's window is a child of the Qt widget handed to TE_ShowModule.
#pragma once
#include <cstdint>

class QWidget;

extern "C" {

// The callbacks the terminal hands to its modules: the formula engine's data
// callback and the plug-in command callback (the same forms as the other modules').
typedef int (*KV_CALC_DATA_IO)(const char* code, short market, short dataType, void* buf, short count,
                               std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo);
typedef int (*KV_PLUGIN_COMMAND)(const char* code, int market, void* data, int len, short command, int extra,
                                 std::intptr_t value);

// The information block the plug-in fills at load: bytes 4.. hold the module
// name (NUL-terminated); the rest is the plug-in's own.
enum : int { TE_INFO_SIZE = 345, TE_INFO_NAME_OFFSET = 4, TE_SHOW_BUFFER_SIZE = 260 };

typedef void (*PFN_TE_GetModuleInfo)(char* info);
typedef void (*PFN_TE_RegisterCallBack)(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command);
// Once for every module unit that hosts the plug-in.
typedef void (*PFN_TE_InitModule)(const char* homePath, const char* userPath, int reserved);
// Shows the instance unitIndex inside parent; nonzero when it shows. buffer: 260 bytes, zeroed.
typedef int (*PFN_TE_ShowModule)(QWidget* parent, char* buffer, int unitIndex);
typedef void (*PFN_TE_ArrangeWnd)(int width, int height, int unitIndex);
typedef std::intptr_t (*PFN_TE_ProcMsg)(unsigned message, std::uintptr_t wParam, std::intptr_t lParam, int unitIndex);
typedef void (*PFN_TE_ExitModule)(int unitIndex);

}  // extern "C"
