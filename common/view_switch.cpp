/*
 * Finds, opens and closes views by short name and routes a security, a list or a chart command to
 * the right page. A name is checked against kViews first; lookups then walk the registry and test
 * each view with IsKindOf, and opening goes through the registry's OpenDocument.
 * ShowSecurityInChart is the centre: it records the current security in the globals, then either
 * drives an open "Com" page with messages or opens one, leaving the command in
 * g_PendingChartCommand beforehand. OpenSecurity and OpenSecurityIfAllowed end up there too.
 * Without a registry the lookups return null, 0 or -1.
 */
#include "common/view_switch.h"
#include <cstring>
#include "common/global_objects.h"
#include "common/state/sort_state.h"

std::int32_t g_PendingChartCommand = -1;

namespace {

// An id of 0 is reserved: ViewTemplateId returns it for an unknown name, and IsKnownViewName
// relies on that.
struct ViewName {
  const char* name;
  int id;
};
// View names in table order with their template string and icon numbers.
constexpr ViewName kViews[] = {
    {"BigMenu", 131}, {"HomePage", 132}, {"Grid", 130}, {"News", 179},  {"Txt", 178},
    {"His", 337},     {"Com", 449},      {"Com2", 448}, {"WebInfo", 450}, {"Cjzx", 497},
    {"Jbfx", 498},    {"AdvHq", 170},    {"Jj", 796},   {"TopFunc", 797},
};

FeatureRightCheck g_featureRightCheck = nullptr;

// Registry order decides which view is returned when several match.
IOpenView* FirstOfClass(const char* name) {
  IViewRegistry* reg = GetViewRegistry();
  if (!reg || !IsKnownViewName(name)) return nullptr;
  for (int i = 0, n = reg->GetViewCount(); i < n; ++i) {
    IOpenView* v = reg->GetViewAt(i);
    if (v && v->IsKindOf(name)) return v;
  }
  return nullptr;
}

IOpenView* ActiveView() {
  IViewRegistry* reg = GetViewRegistry();
  return reg ? reg->GetActiveView() : nullptr;
}

// SendMessage returns after the page has handled the message, so calls that follow see its effect.
LRESULT SendToView(IOpenView* v, UINT msg, WPARAM wp, LPARAM lp) {
  return v ? SendMessage(v->GetViewHwnd(), msg, wp, lp) : 0;
}

bool IsPeriodCommand(int c) { return c == 8 || (c >= 801 && c <= 812); }
bool ClearsList(int c) { return c >= 101 && c <= 119; }

// The list handling of a shown security: a given list is set; else the
// security is selected in the page's list and, when it is not there, the list
// is cleared.
void ApplyList(IOpenView* page, const char* code, int market, const std::int16_t* list, int count,
               int current, const void* state) {
  // A non-null list is set even when count is 0; a null one means that the caller has no list of
  // its own.
  if (list) {
    page->SetStockList(list, count, current, state);
    return;
  }
  // A null or empty code falls back to the current security's code, while market is still taken
  // from the argument.
  const char* c = (code && *code) ? code : g_CurrentCode.c_str();
  if (!page->SelectStockInList(market, c)) page->SetStockList(nullptr, -1, 0, nullptr);
}

}  // namespace

bool IsKnownViewName(const char* name) { return ViewTemplateId(name) != 0; }

int ViewTemplateId(const char* name) {
  if (!name) return 0;
  for (const auto& v : kViews)
    if (std::strcmp(v.name, name) == 0) return v.id;
  return 0;
}

void SetFeatureRightCheck(FeatureRightCheck check) { g_featureRightCheck = check; }

IOpenView* OpenViewByName(const char* name) {
  IViewRegistry* reg = GetViewRegistry();
  if (!reg || !IsKnownViewName(name)) return nullptr;
  if (!reg->OpenDocument(name)) return nullptr;
  // The view just made is taken to be the last one in the registry.
  const int n = reg->GetViewCount();
  IOpenView* v = n > 0 ? reg->GetViewAt(n - 1) : nullptr;
  if (v) v->ActivateFrame();
  return v;
}

IOpenView* FindViewByName(const char* name) {
  IOpenView* v = FirstOfClass(name);
  if (v && v != ActiveView()) v->ActivateFrame();
  return v;
}

int g_GridRequeryOnActivate = 1;

IOpenView* GetViewByName(const char* name) {
  IOpenView* v = FindViewByName(name);
  return v ? v : OpenViewByName(name);
}

void CloseViewByName(const char* name) {
  if (IOpenView* v = FirstOfClass(name)) v->CloseFrame();
}

int ViewIconId(IOpenView* view) {
  if (!view) return 0;
  int id = 0;
  // No early exit: a view that is both "Com" (449) and "Com2" (448) gets 448, the later entry.
  for (const auto& v : kViews)
    if (view->IsKindOf(v.name)) id = v.id;
  return id;
}

int GetActiveSecurityNo() {
  IViewRegistry* reg = GetViewRegistry();
  if (!reg || reg->IsActiveSecuritySuppressed()) return -1;
  IOpenView* v = reg->GetActiveView();
  if (!v) return -1;
  static const char* const kWithSecurity[] = {"Grid", "Com",  "Com2", "Jbfx", "His",
                                              "Txt",  "WebInfo", "Cjzx", "Jj", "TopFunc"};
  for (const char* n : kWithSecurity)
    if (v->IsKindOf(n)) return v->GetCurrentStock();
  return -1;
}

int GetActiveStockList(std::int16_t* out) {
  IOpenView* v = ActiveView();
  if (!v || !out) return 0;
  if (v->IsKindOf("Grid") || v->IsKindOf("Com") || v->IsKindOf("His")) return v->GetStockList(out);
  return 0;
}

void GetGridSortState(const sort_state** out) {
  IViewRegistry* reg = GetViewRegistry();
  if (!reg || !out) return;
  for (int i = 0, n = reg->GetViewCount(); i < n; ++i) {
    IOpenView* v = reg->GetViewAt(i);
    if (v && v->IsKindOf("Grid")) *out = v->GetSortRequest();
  }
}

void ShowSecurityInChart(int kind, const char* code, std::int16_t market, int command, int /*reserved*/,
                         const std::int16_t* list, int count, int current, const void* state) {
  // Done before any message is sent, because UM_COM_SHOW_CURRENT carries no security and the page
  // reads g_CurrentCode. Kind 1 leaves both globals alone.
  if ((kind == 0 || kind == 2) && code && *code) {
    g_CurrentCode = code;
    g_CurrentMarket = market;
  }
  IViewRegistry* reg = GetViewRegistry();
  if (!reg) return;

  IOpenView* active = reg->GetActiveView();
  // A period change stays on an active "Com2" page instead of bringing the chart page forward.
  if (active && active->IsKindOf("Com2") && kind == 1 && IsPeriodCommand(command)) {
    SendToView(active, UM_VIEW_COMMAND, (WPARAM)command, 0);
    return;
  }

  if (IOpenView* page = FindViewByName("Com")) {
    if (kind == 0) {
      SendToView(page, UM_COM_SHOW_CURRENT, 0, 0);
      ApplyList(page, code, market, list, count, current, state);
    } else if (kind == 1) {
      SendToView(page, UM_VIEW_COMMAND, (WPARAM)command, 0);
      if (ClearsList(command)) page->SetStockList(nullptr, -1, 0, nullptr);
    } else if (kind == 2) {
      // The multi-stock page fills its cells from the list: the list first.
      if (command == 900 && list) ApplyList(page, code, market, list, count, current, state);
      // Other commands switch the layout first and take the list afterwards. With 900 and no list,
      // the page's list is left as it is.
      SendToView(page, UM_COM_SHOW_IN_LAYOUT, (WPARAM)command, 0);
      if (command != 900) ApplyList(page, code, market, list, count, current, state);
    }
    // The active view is read again, since the messages above may have changed it.
    IOpenView* now = reg->GetActiveView();
    if (!now || !now->IsKindOf("Com")) reg->SetActive(1, page);
    return;
  }

  // With no chart page open, a period command such as 805 does not open one.
  if (IsPeriodCommand(command)) return;
  // Must precede OpenViewByName, so that the page finds the command while it is being made.
  if (kind == 1 || kind == 2) g_PendingChartCommand = command;
  IOpenView* page = OpenViewByName("Com");
  if (!page) return;
  if (command == 900) {
    // The new page made its cells from the whole table; from the list now.
    if (list) {
      ApplyList(page, code, market, list, count, current, state);
      SendToView(page, UM_COM_SHOW_IN_LAYOUT, (WPARAM)command, 0);
    }
    return;
  }
  // Commands from 30000 up are also sent as a message once the page exists; a lower one such as
  // 501 is left to g_PendingChartCommand.
  if (command >= 30000) SendToView(page, UM_VIEW_COMMAND, (WPARAM)command, 0);
  if (kind == 1) {
    if (ClearsList(command)) page->SetStockList(nullptr, -1, 0, nullptr);
    return;
  }
  ApplyList(page, code, market, list, count, current, state);
}

int OpenSecurity(const char* code, std::int16_t market, int toIntraday) {
  if (!toIntraday) {
    IOpenView* v = ActiveView();
    if (v && v->IsKindOf("Com2") && v->HasStockUnit()) {
      v->ShowSecurity(code, market);
      return 0;
    }
  }
  // Both calls pass a null list, so ApplyList selects the security in the page's own list or
  // clears that list.
  if (toIntraday)
    ShowSecurityInChart(2, code, market, 501, 0, nullptr, 0, 0, nullptr);
  else
    ShowSecurityInChart(0, code, market, 0, 0, nullptr, 0, 0, nullptr);
  return 0;
}

void OpenSecurityIfAllowed(const char* code, std::int16_t market, const std::int16_t* list, int count,
                           int current, const void* state) {
  // A zero result drops the request before the current security is changed.
  if (g_featureRightCheck && !g_featureRightCheck()) return;
  ShowSecurityInChart(0, code, market, 0, 0, list, count, current, state);
}
