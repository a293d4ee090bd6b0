// What the analysis chart keeps around its drawing: the program-wide overlay
// list and switches, the data-window strings of the bar under the cursor, the
// settings one chart hands to the next, the tab bar's items, the marker
// records and the state of the mouse (drags, the picked object, pan mode,
// one-window mode). UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/gbbq_table.h"
#include "data/records.h"
#include "platform/core/win_types.h"

// The analysis chart's overlay list (the intraday chart keeps its own).
struct fxt_overlay_settings {
  std::int16_t axisMode = 0;                 // price-axis mode that goes with the automatic overlays
  std::int16_t count = 0;                    // remembered overlays, 0..5
  std::int16_t markets[5] = {};
  char codes[5][7] = {};
  const security_record* lastMain = nullptr;   // main security the automatic overlays were last applied for
  security_record* securities[5] = {};       // the remembered overlays, filled when the list is read
};
extern fxt_overlay_settings g_FxtOverlays;
// The automatic-overlay bits (0x01 the market index, 0x02 a warrant's
// underlying stock) are g_AutoOverlay[0] of the pages.

// Switches of the user settings ([Other]) the chart reads.
extern int g_FxtShowInfoDlg;   // FxtShowInfoDlg: the floating data window
extern int g_FxtShowTab;       // FxtShowTab: the tab bar under the chart
extern int g_FxtActTogether;   // ActTogether: the information pane follows the chart
extern int g_FxtLocalData;     // LocalData: day-based bars from the local files only
extern int g_FxtLightning;     // the price-axis double click opens the lightning chart

// Settings handed from chart to chart.
extern int g_FxtTabMode;                 // 0 indicator tabs, 1 template tabs
extern float g_FxtWindowRatios[144];     // row n (n windows) from n(n-1)/2; used when [0] >= 0.0001
extern char g_FxtSystemName[14];         // the last trading-system formula shown
extern char g_FxtColorKName[14];         // the last colour-K-line formula shown
// Data-window placement.
extern int g_FxtInfoDlgX, g_FxtInfoDlgY, g_FxtInfoDlgMinimised;

// The strings of the bar under the cursor (UTF-8).
struct fxt_data_window {
  std::string time, value, name, open, high, low, close, amount, openInterest, volume, turnover, capital,
      change, changePercent, amplitude, reference;
};
extern fxt_data_window g_FxtDataWindow;

// One tab of the tab bar: its text, the command it sends and the item data.
struct fxt_tab_item {
  std::string text;
  UINT command = 0;
  int data = 0;
};

// The index templates' names for the template tabs and the context menus;
// empty until the template store is built.
extern std::function<std::vector<std::string>()> g_FxtTemplateNames;

// A rename of the security: one 64-byte record of hq_cache\profile.dat.
#pragma pack(push, 1)
struct fxt_rename_record {
  std::uint8_t market;
  char code[7];
  char oldName[9];      // the name before the change, GBK
  std::int32_t date;    // YYYYMMDD of the change
  char reason[43];      // GBK, NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(fxt_rename_record) == 64 && offsetof(fxt_rename_record, oldName) == 8 &&
              offsetof(fxt_rename_record, date) == 17 && offsetof(fxt_rename_record, reason) == 21);

// The colours of the drawn marker icons.
constexpr COLORREF kFxtMarkGbbq = 0x0000C0FF;     // capital changes: an amber square
constexpr COLORREF kFxtMarkRename = 0x00FF8000;   // renames: a blue diamond
constexpr COLORREF kFxtMarkDiary = 0x0000C000;    // diary entries: a green triangle
constexpr COLORREF kFxtMarkMine = 0x000000FF;     // information mines: a red disc (two rings for several)

// The tip text of one capital change (UTF-8), empty for kinds without one.
// cashPer100: the cash figure is per 100 shares (funds and Shanghai 5xxxxx
// above 50 yuan), so it is divided by 100.
std::string CapitalChangeText(const gbbq_record& r, bool cashPer100);
// "日".."六" of a YYYYMMDD date.
const char* FxtWeekdayName(int date);

// The object picked with the mouse.
struct fxt_pick {
  int active = 0;       // something is picked
  int dragging = 0;     // the button is still held over it
  int window = 0;
  int kind = 0;         // instance kind, or 30 for a drawn line
  int slot = 0;
  int number = 0;       // output index of a formula, title or record index of a marker
  int line = -1;        // drawn line index
};

// What the mouse is doing with the chart.
struct fxt_mouse_state {
  int leftDown = 0, rightDown = 0;
  int pressBar = 0, pressWindow = 0;
  double pressValue = 0;
  POINT pressPoint{}, boxOrigin{};
  int boxDrag = 0, boxShown = 0;
  int boxXor = 0, splitterXor = 0;   // the rubber band / splitter line is on the host now
  POINT boxCorner{};
  int panMode = 0;                   // 1 pan mode; bit 16 while a pan drag runs
  int splitterDrag = 0, splitterIndex = -1, splitterY = 0;
  int copy = 0;                      // Ctrl held when a formula left its window
  int lastX = -1, lastY = -1;
  int timeAxisDrag = 0;
  int clip = 0;                      // the cursor is held in clipRect
  RECT clipRect{};
  int pointerX = -1, pointerY = -1;  // the pointer over the plots (axis read-outs)
};
