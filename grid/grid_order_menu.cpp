// The order items of the list context menus.
#include "grid/grid_order_menu.h"

// Builds the entries from one fixed table in which id 0 marks a separator and, straight after
// inserting each command, runs the main window's update rule through a probe to decide whether to
// grey it.
int g_OrderMenuSwitch = 1, g_OrderMenuEdition = 1;
int g_GridOrderMenuOff = 0;
int g_NewsMenuSwitch = 1;

namespace {

// Reads what an update rule decided.
class EnableProbe : public CCmdUI {
public:
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    enabled = on;
  }
  // Starts TRUE, so a command whose rule never calls Enable stays available.
  BOOL enabled = TRUE;
};

}  // namespace

bool IsGridOrderCommand(UINT id) { return id == 5091 || id == 5102 || id == 5280 || id == 5301 || id == 5322 || id == 5402; }

int InsertGridOrderItems(CMenu* sub, bool gridMenu, HWND mainWindow) {
  if (!sub || !g_OrderMenuSwitch || !g_OrderMenuEdition || (gridMenu && g_GridOrderMenuOff)) return 0;
  struct item {
    UINT id;
    const char* text;
  };
  const item items[] = {{5091, "闪电买入\t21"}, {5102, "闪电卖出\t23"}, {0, nullptr},          {5280, "普通买入\t221"},
                        {5301, "普通卖出\t223"}, {5322, "撤单查询\t22"},  {5402, "相关资讯"}, {0, nullptr}};
  // Counts separators too: with g_NewsMenuSwitch off, 5402 is skipped and 7 of the 8 entries go
  // in, pushing the menu's existing items to position 7.
  UINT pos = 0;
  for (const item& it : items) {
    if (it.id == 5402 && !g_NewsMenuSwitch) continue;
    if (!it.id) {
      sub->InsertMenu(pos++, MF_BYPOSITION | MF_SEPARATOR);
      continue;
    }
    sub->InsertMenu(pos++, MF_BYPOSITION | MF_STRING, it.id, it.text);
    EnableProbe probe;
    probe.m_nID = it.id;
    // Without a main window nothing can run them.
    const bool on = mainWindow && (!probe.DoUpdate(mainWindow) || probe.enabled);
    if (!on) sub->EnableMenuItem(it.id, MF_BYCOMMAND | MF_GRAYED);
  }
  return (int)pos;
}
