// The function-tree pane's pages.
#include "shell/function_trees.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <algorithm>
#include <cstring>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "shell/global_defaults.h"
#include "shell/link_opener.h"
#include "data/grid_tabs.h"
#include "data/kbd_choice.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "res/menus.h"

namespace {
// Fills the pages of the pane from menus, loaded from the main menu or built in Refresh, and turns
// a chosen row back into an action. Pages that show a main-menu part name the frame as target, so
// their commands are handled there. The information and indicator trees name themselves when they
// show their own rows: a row's command is a base number plus its position, and WindowProc
// subtracts the base to find the entry. Refresh can be called again whenever the source changes.
constexpr UINT kInfoEvent = 6419;
}

CMenuBasedTree::CMenuBasedTree(int menuPosition, HWND frame) : m_position(menuPosition), m_frame(frame) {}

BOOL CMenuBasedTree::CreatePage() {
  // Created without WS_VISIBLE and with an empty rectangle, so the page stays hidden until it is
  // placed and shown.
  if (!Create("", WS_CHILD, RECT{}, nullptr, 0)) return FALSE;
  // A virtual call, so each derived page is filled from its own source.
  Refresh();
  return TRUE;
}

void CMenuBasedTree::Refresh() {
  CNewMenu menu;
  if (menu.LoadMenu(IDR_MAINFRAME))
    if (CMenu* sub = menu.GetSubMenu(m_position)) SetMenu(sub->GetSafeHmenu());
  SetTarget(m_frame);
}

// Position 4 is the menu shown when the configuration gives no nodes.
CZxTree::CZxTree(HWND frame, int treeNumber)
    : CMenuBasedTree(4, frame), m_treeNumber(treeNumber), m_tree(std::make_unique<info_tree>()) {}

CZxTree::~CZxTree() = default;

void CZxTree::Refresh() {
  *m_tree = info_tree();
  ReadInfoTreeConfig(g_PrivatePath + g_InfoCfgName, m_treeNumber, m_tree.get(), g_InitialUserLevel);
  // Keeps the loops inside the arrays of the record, whatever count the read left.
  const int n = std::clamp<int>(m_tree->count, 0, kMaxInfoNodes);
  if (n <= 0) {
    // Turns a negative count into 0 too, so Nodes() agrees with the menu shown.
    m_tree->count = 0;
    CMenuBasedTree::Refresh();
    return;
  }
  CMenu menu;
  menu.CreatePopupMenu();
  for (int i = 0; i < n; ++i) {
    const char* name = m_tree->name[i];
    menu.AppendMenu(MF_STRING, kFirstNodeId + (UINT)i, GbkToUtf8(std::string(name, strnlen(name, sizeof m_tree->name[i]))));
  }
  SetMenu(menu.GetSafeHmenu());
  SetTarget(GetSafeHwnd());   // the nodes open here; other commands go on to the frame
}

// An address goes before a file, and a file is taken below the home folder; a name containing ".."
// opens nothing. The result is 1 only when OpenLink reports 1.
int CZxTree::OpenNode(int i) {
  if (i < 0 || i >= std::clamp<int>(m_tree->count, 0, kMaxInfoNodes)) return 0;
  const std::string url(m_tree->url[i], strnlen(m_tree->url[i], sizeof m_tree->url[i]));
  const std::string file(m_tree->file[i], strnlen(m_tree->file[i], sizeof m_tree->file[i]));
  if (!url.empty()) return OpenLink(m_frame, GbkToUtf8(url), m_tree->openInBrowser[i] ? 0 : 1) == 1 ? 1 : 0;
  if (!file.empty() && file.find("..") == std::string::npos)
    return OpenLink(m_frame, g_HomePath + GbkToUtf8(file), 1) == 1 ? 1 : 0;
  return 0;
}

void CGnTree::Refresh() {
  CNewMenu menu;
  CMenu* sub = menu.LoadMenu(IDR_MAINFRAME) ? menu.GetSubMenu(m_position) : nullptr;
  if (!sub) return;
  for (int i = 0; i < sub->GetMenuItemCount(); ++i) {
    CMenu* layouts = sub->GetSubMenu(i);
    if (!layouts || sub->GetMenuString((UINT)i, MF_BYPOSITION) != "定制版面") continue;
    // At most 100 pages, so the commands run from 2100 to 2199; the third page gets 2102.
    for (std::size_t p = 0; p < g_PadPages.size() && p < 100; ++p)
      layouts->AppendMenu(MF_STRING, 2100 + p, g_PadPages[p].name);
    break;
  }
  SetMenu(sub->GetSafeHmenu());
  SetTarget(m_frame);
}

LRESULT CZxTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kInfoEvent) {
    Refresh();
    return 0;
  }
  if (message == WM_COMMAND) {
    const UINT id = (UINT)LOWORD(wParam);
    if (id >= kFirstNodeId && id < kFirstNodeId + (UINT)kMaxInfoNodes) {
      OpenNode((int)(id - kFirstNodeId));
      return 0;
    }
    // Commands outside the node range belong to the frame; without one the base class gets them.
    if (m_frame) return ::SendMessage(m_frame, message, wParam, lParam);
  }
  return CMenuBasedTree::WindowProc(message, wParam, lParam);
}

void CZbTree::Refresh() {
  if (!g_CalcInterface) {
    CMenuBasedTree::Refresh();
    return;
  }
  // One branch per formula type, its visible indicators ("MACD 平滑异同平均").
  std::map<int, std::vector<std::pair<long, std::string>>> byType;
  // The cap keeps the largest command at 0xE000 + 0xFFF = 0xEFFF, within the 16 bits that LOWORD
  // returns.
  const long n = std::min<long>(g_CalcInterface->GetIndexNum(0), 0x1000);
  for (long i = 0; i < n; ++i) {
    const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, i);
    if (!info || (info->state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED))) continue;
    const std::string name(info->name, strnlen(info->name, sizeof info->name));
    const std::string desc(info->desc, strnlen(info->desc, sizeof info->desc));
    if (name.empty()) continue;
    // Keeps the engine's number i, not the place in the branch, so skipped indicators do not shift
    // the commands of later ones.
    byType[(int)info->typeNo].emplace_back(i, GbkToUtf8(name) + (desc.empty() ? "" : " " + GbkToUtf8(desc)));
  }
  CMenu root;
  root.CreatePopupMenu();
  for (auto& [type, items] : byType) {
    CMenu sub;
    sub.CreatePopupMenu();
    for (const auto& [number, text] : items) sub.AppendMenu(MF_STRING, kFirstId + (UINT)number, text);
    std::string title = g_CalcInterface->GetTypeNameUtf8(type);
    if (title.empty()) title = "其他";
    // Detach hands the submenu to root; otherwise sub would destroy it at the end of this turn of
    // the loop.
    root.AppendMenu(MF_POPUP, (std::uintptr_t)sub.Detach(), title);
  }
  SetMenu(root.GetSafeHmenu());
  SetTarget(GetSafeHwnd());   // the rows come back here
}

LRESULT CZbTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && g_CalcInterface && LOWORD(wParam) >= kFirstId) {
    const long number = (long)(LOWORD(wParam) - kFirstId);
    // Asked again, since the engine's list may have changed after the fill; a number it no longer
    // knows does nothing.
    if (const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, number)) {
      const std::string name(info->name, strnlen(info->name, sizeof info->name));
      ExecuteKbdChoice(1, name.c_str());
    }
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) < kFirstId && m_frame) return ::SendMessage(m_frame, message, wParam, lParam);
  return CMenuBasedTree::WindowProc(message, wParam, lParam);
}
