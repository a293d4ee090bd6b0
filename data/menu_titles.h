// The titles of the formula engine's built-in indicators and of the
// information pages written into the two menu tables: the big-font function
// menu (g_FuncMenuRows: 88-byte rows, a 3-byte number prefix and the text;
// indicators from row 56, information from row 110) and the keyboard
// spirit's indicator commands .301-.322. Texts are UTF-8. UI thread only.
#pragma once
#include <cstdint>

constexpr int kFuncMenuRowCount = 140;
constexpr int kFuncMenuRowBytes = 88;
constexpr int kFuncMenuIndicatorRow = 56;
constexpr int kFuncMenuInfoRow = 110;
extern char g_FuncMenuRows[kFuncMenuRowCount][kFuncMenuRowBytes];
extern std::int16_t g_FuncMenuIndicatorCount;

// The 22 built-in indicators, in menu order.
extern const char* const g_BuiltinIndicators[22];

// What the information rows offer besides the titles (the shell sets them
// from connect.cfg [INFOHOST] Info, [Other] HasWebInfo / WebInfoURL and the
// user setting [Other] EXTERNINFO).
struct info_menu_switches {
  int infoHost = 0;
  int webInfo = 0;
  int externInfo = 0;
};
extern info_menu_switches g_InfoMenuSwitches;

// Rows 56..77 get "name" + "description" of each built-in indicator (20 GBK
// bytes at most), "未知指标" when the engine does not know it; the count 22.
void BuildIndicatorTitles();
// The 22 rows of g_KbdCommands from the first with command 301 get
// ".3%02d name description" (39 GBK bytes at most) or "未知指标".
void BuildIndicatorMenu();
// Rows from 110: the information titles in use, then "财经资讯", "服务资讯"
// and "外挂资讯" as their switches say.
void BuildInfoMenuTitles();
