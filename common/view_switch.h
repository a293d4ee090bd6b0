// Views opened, found and closed by their short names, the security and list
// of the active view, and showing a security or a command in the standard
// chart page from anywhere in the program. Works on the open-view registry
// the shell installs (common/state/view_registry.h). UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"
#include "common/state/view_registry.h"

// Messages of the standard chart page.
enum : UINT {
  UM_VIEW_COMMAND = 2229,        // wParam: a page command (layout or chart command)
  UM_COM_SHOW_CURRENT = 2231,    // show g_CurrentCode in the present layout
  UM_COM_SHOW_IN_LAYOUT = 2234,  // wParam: switch to the command's layout and show the current security
};

// The command a newly opened chart page runs first; -1 when none.
extern std::int32_t g_PendingChartCommand;

// 1 when name is one of the fourteen view names (compared exactly).
bool IsKnownViewName(const char* name);
// The template string and icon number of a view name; 0 for an unknown name.
int ViewTemplateId(const char* name);

// Opens a new view through the document template of that name, activates the
// newest view's frame and returns it. Null for an unknown name, no registry,
// or when opening fails.
IOpenView* OpenViewByName(const char* name);
// The first open view of the class of name (or derived from it), brought to
// the front unless it is the active view already. Null when none.
IOpenView* FindViewByName(const char* name);
// FindViewByName, else OpenViewByName.
IOpenView* GetViewByName(const char* name);
// 1 (the start value): a quote grid view brought to the front that is not
// the last one made asks for its quotes at once. Cleared for the moment a
// command finds or opens the grid only to give it a list or sector of its
// own choosing (the grid then asks for that list).
extern int g_GridRequeryOnActivate;
// Sends WM_CLOSE to the frame of the first open view of that class.
void CloseViewByName(const char* name);
// The icon number of the view's class, tested in table order so that the last
// match wins (a derived class gets its own icon); 0 when none matches.
int ViewIconId(IOpenView* view);

// The stock number shown by the active view; -1 for none, for a view without
// a security, or while the registry suppresses it.
int GetActiveSecurityNo();
// The active view's stock list (quote grid rows, chart page list, report rows)
// copied into out (room for 6,000); the count, 0 for any other view.
int GetActiveStockList(std::int16_t* out);
// For every open quote grid view *out receives its sort state; the last wins;
// out is untouched when no grid is open.
void GetGridSortState(const sort_state** out);

// Shows a security (kind 0), sends a command (kind 1) or both (kind 2) in the
// standard chart page, opening it when needed. list/count/current/state
// optionally give the list that PageUp and PageDown walk.
void ShowSecurityInChart(int kind, const char* code, std::int16_t market, int command, int reserved,
                         const std::int16_t* list, int count, int current, const void* state);
// Switches an accepting active custom page to the security (unless toIntraday),
// else shows it in the chart page (the intraday chart, command 501, with
// toIntraday). Always 0.
int OpenSecurity(const char* code, std::int16_t market, int toIntraday);
// ShowSecurityInChart(0, ...) with the list when the login's rights allow it.
void OpenSecurityIfAllowed(const char* code, std::int16_t market, const std::int16_t* list, int count,
                           int current, const void* state);

// The rights test of OpenSecurityIfAllowed (CheckFeatureRightA of the
// protocol layer, which installs it); without one every security is allowed.
using FeatureRightCheck = int (*)();
void SetFeatureRightCheck(FeatureRightCheck check);
