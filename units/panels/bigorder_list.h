// The main-force event list shared by the big-order unit and the floating
// main-force monitor window ("主力监控精灵"): the filter over the main frame's
// event log, the text and colour of a row, the drawing of header and rows
// and the hit test. The terminal does not classify events; the server sends
// each with its kind and side. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/monitor_event.h"
#include "platform/core/win_types.h"

class CDC;
struct security_record;

// The main frame's event log: *events receives the records (oldest first),
// the result is their count (negative: no log). Set by the shell; without it
// the log is empty.
extern std::function<int(const monitor_event** events)> g_MonitorLogSource;
// The number of live big-order units (the main frame polls while it is above 0).
extern int g_BigvolUnitCount;
// connect.cfg [Version] OnlyHK: the lists draw their header only.
extern int g_MonitorOnlyHK;
// Opens (or restores) the main-force monitor window: the unit's "浮出" tab.
// Set by the shell; without it the tab does nothing.
extern std::function<void()> g_OpenMonitorWindow;

// The list state each viewer keeps.
struct monitor_list_state {
  std::vector<monitor_event> list;   // the filtered events
  int count = 0;
  int filter = 0;                    // 0 all ("全部"), 1 favourites ("自选"), 2 current ("当前")
  int currentStock = -1;             // the active view's security at the last build
  int selected = -1;                 // index into list, -1 none
  int anchor = -1;                   // the row shown at the bottom; -1 follows the newest
  int first = 0, visible = 0, rowsPerPage = 0;   // from the last drawing
};

// Hit-test results besides a row index.
enum : int {
  MONITOR_HIT_NONE = -1, MONITOR_HIT_ALL = -10, MONITOR_HIT_FAVOURITES = -11, MONITOR_HIT_CURRENT = -12,
  MONITOR_HIT_FLOAT = -13
};
inline constexpr int kMonitorHeaderHeight = 19;
inline constexpr int kMonitorRowsTop = 22;
inline constexpr int kMonitorRowHeight = 15;

// 1 for the kinds a list shows (1 to 11), else 0.
int IsMonitorKindShown(int kind);

// Rebuilds st.list from the log with st.filter: the shown kinds whose
// security is in the securities table (and, filter 1, among the favourites;
// filter 2, the active view's security, kept in st.currentStock), in log
// order. Returns the count (also st.count); a negative log count leaves the
// list as it was and returns 0.
int BuildMonitorList(monitor_list_state& st);
// The same over a given log and active security (the tests' form).
int BuildMonitorListFrom(monitor_list_state& st, const monitor_event* log, int logCount, int activeStock);

// What a row shows in its third and fourth columns.
struct monitor_row_text {
  std::string label;   // "拖拉机单" ...; empty for an unknown side
  std::string value;
  int colour = 9;      // entry of g_Colors: 3 rise, 5 flat, 6 fall, 9 text, 18 third text colour
};
// decimals: the security's price decimals (3 gives "%.3f"); volumeUnit the
// shares of its volume unit (0 or less counts as 1).
monitor_row_text MonitorRowText(const monitor_event& e, int decimals, float volumeUnit);
// The colour of time and name: "887..." always 5; else the colour of the
// first coloured user sector holding the security (the favourites skipped
// under filter 1); else the kind's colour.
COLORREF MonitorNameColour(const monitor_event& e, const security_record* s, int filter, int kindColour);

// Rows per page of an area of that height (0 below 22 pixels).
inline int MonitorRowsPerPage(int top, int bottom) {
  return bottom - top - kMonitorRowsTop > 0 ? (bottom - top - kMonitorRowsTop) / kMonitorRowHeight : 0;
}
// The page layout from the anchor: anchor -1 becomes count - 1; first and
// visible follow.
void LayoutMonitorList(monitor_list_state& st, int top, int bottom);
// Draws header and rows into the area; inWindow 1 in the monitor window
// (no "浮出" tab, no title). Updates the layout values of st.
void DrawMonitorList(int inWindow, monitor_list_state& st, CDC* dc, int left, int top, int right, int bottom);
// -10..-13 for the tabs, a row index, or -1; x and y in the area's frame.
int HitTestMonitorList(const monitor_list_state& st, int x, int y, const RECT& area);

// Keys of both viewers over the layout of the last drawing: the next and
// the previous row (the anchor follows a selection that leaves the page), a
// page down and a page up (the monitor window's).
void MonitorKeyDown(monitor_list_state& st);
void MonitorKeyUp(monitor_list_state& st);
void MonitorPageDown(monitor_list_state& st);
void MonitorPageUp(monitor_list_state& st);
