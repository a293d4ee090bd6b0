// The link commands of the program's own pages and trees: pages, securities,
// news functions and frame commands behind the link-command host.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "shell/frame_commands.h"
#include "shell/interface_options.h"
#include "shell/link_opener.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"

const link_command g_LinkCommands[] = {
    {"HQ", 50, 33039},       {"JY", 50, 33029},       {"ZX", 50, 605},          {"HOMEPAGE", 50, 33047},
    {"HOTBLOCK", 50, 33068}, {"SETZXG", 50, 9102},    {"MYPAD", 50, 645},       {"HK", 50, 9331},
    {"QH", 50, 9330},        {"QZSDS", 50, 5323},     {"SORT", 50, 581},        {"PAD1", 50, 2051},
    {"PAD2", 50, 2052},      {"URGENT", 50, 33307},   {"JJREPORT", 50, 795},    {"REGETRIGHT", 50, 5403},
    {"MINIPAGE", 50, 5404},  {"SORT67", 1, 67},       {"SORT87", 1, 87},        {"CYB", 1, 15},
    {"QZ", 1, 14},           {"ZXG", 1, 16},          {"F3", 2, 102},           {"F4", 2, 108},
    {"LEAVEWORD", 51, 6},    {"Zu", 51, 7},           {"FEEDBACK", 51, 8},      {"", 0, 0},
};

namespace {

bool PrefixNoCase(const char* text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && strncasecmp(text, prefix, n) == 0;
}

// Fields of a text cut at every '_' (field 1 first); the decimal value of field k, 0 when none.
int FieldNumber(const char* text, int k) {
  std::vector<std::string> fields;
  std::string cur;
  for (const char* p = text;; ++p) {
    if (*p == '_' || *p == 0) {
      fields.push_back(cur.substr(0, 255));
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  if (k < 1 || k > (int)fields.size()) return 0;
  const std::string& f = fields[(std::size_t)k - 1];
  int v = 0;
  for (char c : f) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 100000000) break;
  }
  return v;
}

// The rows that place or change orders, or open the trading module: they run only on a user action.
bool IsTradingRow(const link_command& row) {
  return row.kind == 51 || (row.kind == 50 && (row.value == 33029 || row.value == 5323 || row.value == 2051 ||
                                                row.value == 5403));
}

int TradeLoggedIn() { return g_Wendal.TC_GetJyStatus && (g_Wendal.TC_GetJyStatus(0, 0, 0) & 1); }

}  // namespace

void DispatchLinkCommand(const char* command, link_source from) {
  if (!command || from.origin == LINK_FROM_WEB_PAGE) return;
  const HWND answer = g_AnswerWnd.load();
  if (PrefixNoCase(command, "inhttp")) {
    OpenLink(answer, command + 2, 1, from);
    return;
  }
  if (PrefixNoCase(command, "http")) {
    OpenLink(answer, command, 0, from);
    return;
  }
  if (PrefixNoCase(command, "info_")) {
    const int a = FieldNumber(command, 2), b = FieldNumber(command, 3), c = FieldNumber(command, 4);
    GetViewByName("Cjzx");
    if (IViewRegistry* r = GetViewRegistry())
      if (IOpenView* v = r->GetActiveView()) ::SendMessage(v->GetViewHwnd(), UM_NEWS_SHOW_FUNC, (WPARAM)(a + b * 100), c);
    return;
  }
  if (PrefixNoCase(command, "topinfo_")) return;   // the information module's top titles are not in this build
  if (PrefixNoCase(command, "tend_")) {
    GetViewByName("Grid");   // the trend items come with the grid's trend columns
    return;
  }
  if (PrefixNoCase(command, "code_")) {
    if (!g_StockTable) return;
    if (security_record* s = g_StockTable->FindStockAnyMarket(command + 5))
      OpenSecurity(std::string(s->code, strnlen(s->code, sizeof s->code)).c_str(), s->market, 0);
    return;
  }
  // The broker-services events (addinwt_on ...) need its module, not in this build; the table follows.
  const link_command* row = nullptr;
  for (const link_command* r = g_LinkCommands; r->name[0]; ++r)
    if (strcasecmp(r->name, command) == 0) {
      row = r;
      break;
    }
  if (!row || !g_MainFrame) return;
  if (IsTradingRow(*row) && !from.userAction) return;
  CMainFrame& f = *g_MainFrame;
  if (row->kind >= 0 && row->kind <= 8) {
    f.SendViewCommand(row->kind, row->value);
    return;
  }
  if (row->kind == 50) {
    int id = row->value;
    if (id == 605 && g_InterfaceOptions.OutStandZXGHY) {
      OpenLink(answer, g_InterfaceOptions.WebButtonURL, g_InterfaceOptions.MainWebPageInsideOpen, from);
      return;
    }
    if (id == 2051) {
      f.ShowPane(0, 0);
      if (TradeLoggedIn()) f.ShowAuxPane(9);
      id = 2100;
    } else if (id == 2052) {
      f.ShowPane(0, 0);
      f.ShowPane(1, 0);
      id = 2101;
    }
    f.PostMessage(WM_COMMAND, (WPARAM)id, 0);
    return;
  }
  if (row->kind == 51) {
    if (!g_Wendal.TC_GetDlg) return;
    if (row->value == 6) {
      if (TradeLoggedIn()) {
        f.ShowAuxPane(9);
        g_Wendal.TC_GetDlg(6);
      } else {
        AppMessageBox(f.GetSafeHwnd(), "交易未登录，无法取留言信息!", MB_ICONERROR);
      }
      return;
    }
    g_Wendal.TC_GetDlg(row->value);
  }
}
