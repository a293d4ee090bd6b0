// The server-page menus of the grid view's top tab bar.
#include "grid/hqgrid_page_menu.h"

#include "controls/switch_ex.h"
#include "formula/services/formula_hooks.h"
#include "net/group_config.h"
#include "platform/core/menu.h"
#include "platform/gui/window.h"

int BuildServerPageMenu(CMenu* menu, int group) {
  const group_record* g = GetGroupItem(group);
  if (!menu || !g) return 0;
  int n = 0;
  for (std::int32_t child : g->children) {
    const group_record* c = GetGroupItem(child);
    if (!c || child >= 100) continue;
    UINT flags = MF_STRING;
    if (n > 0 && n % 18 == 0) flags |= MF_MENUBARBREAK;
    if (c->selected) flags |= MF_CHECKED;
    menu->AppendMenu(flags, (std::uintptr_t)(7101 + child), c->name);
    ++n;
  }
  return n;
}

void ServerPageTabCallback(CSwitchEx* bar, CWnd* owner, int left, int top, int right, int bottom, UINT message,
                           int wParam, int lParam) {
  if (lParam > kServerPageMenuKind) {
    GridTabMenuCallback(bar, owner, left, top, right, bottom, message, wParam, lParam);
    return;
  }
  CMenu menu;
  if (!menu.CreatePopupMenu() || !BuildServerPageMenu(&menu, kServerPageMenuKind - lParam)) return;
  // Under the tab.
  POINT p{left, bottom};
  if (bar) bar->ClientToScreen(&p);
  CWnd* target = owner ? owner : bar;
  const UINT cmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, p.x, p.y, target ? target->GetSafeHwnd() : nullptr);
  if (cmd && target) target->PostMessage(WM_COMMAND, cmd, 0);
}
