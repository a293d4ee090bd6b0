// Resolution of keyboard-spirit choices and the default host over the views.
#include "data/kbd_choice.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/view_switch.h"
#include "data/grid_tabs.h"
#include "data/kbd_commands.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "common/state/sort_state.h"
#include "data/draw_line_store.h"

namespace {

// Turns a picked item, given as a kind and a text, back into a record or table position and hands
// it to the installed host. The pointer below starts null, and ExecuteKbdChoice does nothing until
// SetKbdChoiceHost has been called; DefaultKbdChoiceHost returns the built-in host without
// installing it. For a security, chart or sector that host asks for the active view at the time of
// the call, so the same choice can land in different places.
IKbdChoiceHost* g_host = nullptr;

// The position of the visible indicator of group 0 with that name, or -1.
int FindVisibleIndicator(const char* name) {
  if (!g_CalcInterface || !name || !*name) return -1;
  const long n = g_CalcInterface->GetIndexNum(0);
  for (long i = 0; i < n; ++i) {
    const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, i);
    // Skipped formulas still count in i, so the result is the engine's own position, as
    // kKbdIndicator + i requires.
    if (!info || (info->state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED))) continue;
    if (std::strncmp(info->name, name, sizeof info->name) == 0) return (int)i;
  }
  return -1;
}

class CDefaultKbdChoiceHost : public IKbdChoiceHost {
public:
  void ShowSecurity(const security_record* s) override {
    IViewRegistry* views = GetViewRegistry();
    IOpenView* active = views ? views->GetActiveView() : nullptr;
    const std::string code(s->code, strnlen(s->code, sizeof s->code));
    if (active && active->IsKindOf("Txt")) {
      // Message 2226 carries no security, so both globals must be set before it is sent.
      g_TxtViewCode = code;
      g_TxtViewMarket = s->market;
      SendMessage(active->GetViewHwnd(), 2226, 0, 0);
      return;
    }
    if (active && s->market <= 1) {
      // A SetStock that returns 0 does not end the search: control goes on to the tests below and
      // at last to OpenSecurityIfAllowed.
      if ((active->IsKindOf("AdvHq") || active->IsKindOf("TopFunc")) && active->SetStock(code.c_str(), s->market))
        return;
      if (active->IsKindOf("Jbfx")) {
        g_JbfxCode = code;
        g_JbfxMarket = s->market;
        SendMessage(active->GetViewHwnd(), UM_COM_SHOW_CURRENT, 0, 0);
        return;
      }
    }
    if (active && active->IsKindOf("Com2") && active->HasStockUnit()) {
      active->ShowSecurity(code.c_str(), s->market);
      return;
    }
    OpenSecurityIfAllowed(code.c_str(), s->market, nullptr, 0, 0, nullptr);
  }
  void ShowChartCandidate(int candidate) override {
    IViewRegistry* views = GetViewRegistry();
    IOpenView* active = views ? views->GetActiveView() : nullptr;
    if (active && active->IsKindOf("Com2") && active->HasStockUnit()) {
      SendMessage(active->GetViewHwnd(), UM_VIEW_COMMAND, (WPARAM)candidate, 0);
      return;
    }
    ShowSecurityInChart(1, g_CurrentCode.c_str(), g_CurrentMarket, candidate, 0, nullptr, 0, 0, nullptr);
  }
  int SendViewCommand(int, int) override { return 0; }
  void ShowSector(int sectorId) override {
    IViewRegistry* views = GetViewRegistry();
    IOpenView* target = views ? views->GetActiveView() : nullptr;
    if (!target || !target->IsKindOf("His")) target = GetViewByName("Grid");
    if (!target) return;
    // Zero just while the list message runs; SendMessage returns after the view has handled it,
    // and the flag then goes to 1 whatever it was before.
    g_GridActivateReset = 0;
    SendMessage(target->GetViewHwnd(), UM_GRID_SHOW_LIST, (WPARAM)(std::intptr_t)sectorId, (LPARAM)-1);
    g_GridActivateReset = 1;
  }
  void SetMainChartType(int, int) override {}
  void FrameCommand(int) override {}
  void SelectFund(const char*) override {}
};

}  // namespace

void SetKbdChoiceHost(IKbdChoiceHost* host) { g_host = host; }
IKbdChoiceHost* GetKbdChoiceHost() { return g_host; }

IKbdChoiceHost* DefaultKbdChoiceHost() {
  // Built on the first call and kept until the program ends; callers must not delete it.
  static CDefaultKbdChoiceHost host;
  return &host;
}

int ExecuteKbdChoice(int kind, const char* text) {
  IKbdChoiceHost* host = g_host;
  if (!host || !text) return 0;
  const security_record* s = nullptr;
  // Market 31 with code ABC arrives as kind 51 and text "31ABC": kind - 20 gives the market, text
  // + 2 the code. The length test ensures a code follows the two market digits. With s set, the
  // choice goes on as kind 0.
  if (kind >= 20) {
    if (!g_StockTable || std::strlen(text) < 3) return 0;
    s = g_StockTable->FindDsStock(kind - 20, text + 2);
    if (!s) return 0;
    kind = 0;
  }
  switch (kind) {
    case 0: {
      if (!s) {
        if (!g_StockTable || !text[0]) return 0;
        // "1600000" means market 1, code 600000; any other first character means market 0.
        s = g_StockTable->FindStock(text + 1, text[0] == '1' ? 1 : 0);
      }
      if (s) host->ShowSecurity(s);
      return 0;
    }
    case 1: {
      const int i = FindVisibleIndicator(text);
      if (i >= 0) host->ShowChartCandidate(kKbdIndicator + i);
      return 0;
    }
    case 4:
      for (int i = 0; i < g_SpecialChartCount; ++i)
        if (!g_SpecialCharts[i].hidden && std::strcmp(g_SpecialCharts[i].name, text) == 0) {
          host->ShowChartCandidate(kKbdSpecialChart + i);
          break;
        }
      return 0;
    case 2: {
      // The fixed commands are searched first, so a custom page with the same key is not reached.
      const int c = FindKbdCommand(text);
      if (c >= 0) return host->SendViewCommand(g_KbdCommands[c].kind, g_KbdCommands[c].command);
      for (const pad_page& p : g_PadPages)
        if (std::strcmp(p.entry.key, text) == 0) return host->SendViewCommand(p.entry.kind, p.entry.command);
      return 0;
    }
    case 3: host->ShowSector(std::atoi(text)); return 0;
    case 5: {
      // Row i belongs to g_ChartStyleKeys[i] and holds type and solid flag: KR at position 1 gives
      // type 0, solid 1 and candidate 29801.
      static const int kTypes[6][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
      for (int i = 0; i < 6; ++i)
        if (std::strcmp(g_ChartStyleKeys[i].key, text) == 0) {
          host->SetMainChartType(kTypes[i][0], kTypes[i][1]);
          host->ShowChartCandidate(kKbdChartStyle + i);
          break;
        }
      return 0;
    }
    // Here the text is a market id ("31" gives 9331); kind 8 below carries a position in
    // g_DsMarkets ("2" gives 3052).
    case 6: host->FrameCommand(9300 + std::atoi(text)); return 0;
    case 8: host->FrameCommand(3050 + std::atoi(text)); return 0;
    case 7: host->SelectFund(text); return 0;
    default: return 0;
  }
}
