// The main frame's keyboard pre-translation: the Esc chain back to the first
// page, the function keys, the Ctrl+Tab window-switch menu, and the frame's
// accelerators.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "platform/gui/menu_track.h"
#include "res/menus.h"
#include "shell/doc_templates.h"
#include "shell/frame_commands.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/view_list.h"

namespace {

// The window-switch menu on the screen (null when it is not shown, as on
// the offscreen platform, where the menu kit answers tracked menus itself).
QMenu* ShownSwitchMenu(const CMainFrame& f) {
  return f.m_switchMenuOpen ? qobject_cast<QMenu*>(QApplication::activePopupWidget()) : nullptr;
}

// A key typed into the shown menu (press and release), as a keyboard types it.
void TypeIntoMenu(QMenu* menu, int key) {
  if (!menu) return;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(menu, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(menu, &release);
}

// The window-switch menu: the active view's frame first (6101), then the
// others. It comes up with the second row lit (the window after the current
// one); Ctrl+Tab again lights the next row, and releasing Ctrl switches to
// the lit row's window.
void TrackWindowSwitchMenu(CMainFrame& f) {
  const std::vector<IOpenView*> views = f.WindowSwitchViews();
  if (views.empty()) return;
  CNewMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const int rows = (int)std::min<std::size_t>(views.size(), 20);
  for (int i = 0; i < rows; ++i) {
    const int index = g_Views.IndexOf(views[(std::size_t)i]);
    std::string name = index >= 0 ? g_Views.GetNameAt(index) : std::string();
    if (name.empty()) name = "窗口";
    const UINT id = (UINT)(6101 + i);
    menu.AppendMenu(MF_STRING, id, name);
    if (int icon = ViewIconId(views[(std::size_t)i])) menu.SetItemIcon(id, (UINT)icon);
  }
  f.m_switchMenuOpen = true;
  SetMainFrameFlag(1);
  f.m_switchRows = rows;
  f.m_switchRow = rows > 1 ? 1 : 0;
  f.m_switchChoice = -1;
  if (f.m_hooks.registerHotKey) f.m_hooks.registerHotKey(HOTKEY_WINDOW_SWITCH, HOTKEY_MOD_CONTROL, VK_TAB);
  // Two Down keys once the menu is up: the first lights the first row, the
  // second the next window's.
  QPointer<CMainFrame> frame(&f);
  QTimer::singleShot(0, &f, [frame] {
    if (!frame) return;
    QMenu* shown = ShownSwitchMenu(*frame);
    TypeIntoMenu(shown, Qt::Key_Down);
    TypeIntoMenu(shown, Qt::Key_Down);
  });
  RECT r;
  f.GetWindowRect(&r);
  UINT cmd = (UINT)menu.TrackPopupMenu(TPM_CENTERALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, (r.left + r.right) / 2,
                                       (r.top + r.bottom) / 2 - 62, f.GetSafeHwnd());
  if (f.m_hooks.unregisterHotKey) f.m_hooks.unregisterHotKey(HOTKEY_WINDOW_SWITCH);
  // A row clicked or entered in the menu; else the row lit when Ctrl came up.
  if (!cmd && f.m_switchChoice >= 0 && f.m_switchChoice < rows) cmd = (UINT)(6101 + f.m_switchChoice);
  f.m_switchMenuOpen = false;
  SetMainFrameFlag(0);
  f.m_switchRows = 0;
  f.m_switchChoice = -1;
  if (cmd) f.PostMessage(WM_COMMAND, cmd, 0);
}

}  // namespace

void CMainFrame::WindowSwitchNext() {
  if (!m_switchMenuOpen || m_switchRows <= 0 || m_switchChoice >= 0) return;
  m_switchRow = (m_switchRow + 1) % m_switchRows;
  TypeIntoMenu(ShownSwitchMenu(*this), Qt::Key_Down);
}

void CMainFrame::WindowSwitchCtrlReleased() {
  if (!m_switchMenuOpen || m_switchChoice >= 0) return;
  m_switchChoice = m_switchRow;
  // The menu on the screen takes Enter on its lit row (the mouse may have
  // lit another); one that stays up after it, and the menu kit's, end here.
  if (QMenu* shown = ShownSwitchMenu(*this)) {
    TypeIntoMenu(shown, Qt::Key_Return);
    if (!shown->isVisible()) return;
  }
  ::EndMenu();
}

BOOL CMainFrame::PreTranslateKey(UINT vk, BYTE mods) {
  const bool ctrl = (mods & FCONTROL) != 0, shift = (mods & FSHIFT) != 0, alt = (mods & FALT) != 0;
  IOpenView* active = g_Views.GetActiveView();
  switch (vk) {
    case VK_ESCAPE: {
      if (!active || ctrl || alt) return FALSE;
      if (active->IsKindOf("Cjzx")) return TRUE;
      if (active->IsKindOf("BigMenu") || active->IsKindOf("HomePage")) return FALSE;
      // A page of the quote grid (a server page, an XML page) is left first,
      // wherever the keyboard is (a tab bar or a closed menu may hold it).
      if (auto* grid = dynamic_cast<CHqgridView*>(active); grid && grid->PageMode() != 0) {
        grid->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        return TRUE;
      }
      if (auto* com = dynamic_cast<CComView*>(active))
        if (com->ProcessEscape()) return TRUE;
      IOpenView* prev = g_Views.GetPreviousView();
      if (prev && prev != active && g_Views.IndexOf(prev) >= 0) {
        if (active->IsKindOf("Txt") || active->IsKindOf("WebInfo")) {
          prev->ActivateFrame();
          return TRUE;
        }
        if ((active->IsKindOf("Com") || active->IsKindOf("Com2")) && (prev->IsKindOf("AdvHq") || prev->IsKindOf("Jbfx"))) {
          prev->ActivateFrame();
          return TRUE;
        }
      }
      IOpenView* ret = g_Views.GetReturnView();
      if (ret && ret != active && g_Views.IndexOf(ret) >= 0) {
        ret->ActivateFrame();
        return TRUE;
      }
      RefreshActivePane();
      return TRUE;
    }
    case VK_TAB:
      if (!ctrl || alt) return FALSE;
      if (!m_switchMenuOpen) TrackWindowSwitchMenu(*this);
      return TRUE;
    case VK_F1:
      if (ctrl || alt) return FALSE;
      SendViewCommand(2, 502);
      return TRUE;
    case VK_F2:
      if (ctrl || alt) return FALSE;
      SendViewCommand(2, 503);
      return TRUE;
    case VK_F3:
    case VK_F4:
      if (ctrl || alt) return FALSE;
      SendViewCommand(2, vk == VK_F3 ? 102 : 108);
      return TRUE;
    case VK_F5:
      SendViewCommand(0, 5);
      return TRUE;
    case VK_F6:
      if (ctrl || shift || alt) return FALSE;
      SendViewCommand(1, 16);
      return TRUE;
    case VK_F10:
      // F10 the security's F10 text, Shift+F10 its capital changes.
      if (ctrl || alt) return FALSE;
      RunFrameCommand(shift ? 33768 : 622);
      if (shift && !IsViewKindBuilt("Txt")) SendViewCommand(3, 802);   // greyed: say what is missing
      return TRUE;
    case VK_F9:
      if (ctrl || alt) return FALSE;
      RunFrameCommand(611);
      return TRUE;
    case VK_F11: {
      // The information menu's configured F11 entry (its caption ends in
      // "\tF11"): the registry program when both of its texts are set, else
      // the F11 web page; without either F11 is no key of the terminal.
      if (ctrl || alt || shift) return FALSE;
      const bool program = !g_LoginConfig.HKey_Path.empty() && !g_LoginConfig.HKey_KeyString.empty();
      if (!program && g_LoginConfig.F11WebPageName.empty()) return FALSE;
      RunFrameCommand(program ? 2322 : 2321);
      return TRUE;
    }
    case '5':
      // Ctrl+5: the scrolling information on or off.
      if (!ctrl || alt || shift) return FALSE;
      RunFrameCommand(33335);
      return TRUE;
    default: return FALSE;
  }
}

BOOL CMainFrame::TranslateFrameAccelerator(UINT vk, BYTE mods) {
  const CAcceleratorTable* keys = FindAcceleratorTable(IDR_MAINFRAME);
  const UINT cmd = keys ? keys->Find(vk, mods & (FSHIFT | FCONTROL | FALT)) : 0;
  IOpenView* active = g_Views.GetActiveView();
  HWND view = active ? active->GetViewHwnd() : nullptr;
  if (!cmd) {
    // The charts' menu keys go where their menu items go: to the page when
    // it has a rule for the command (greyed there: nothing), else to the
    // frame's own command (设置条件预警); only on the chart pages.
    if (!view || !(active->IsKindOf("Com") || active->IsKindOf("Com2"))) return FALSE;
    const CAcceleratorTable* chart = FindAcceleratorTable(IDR_MENU_CHART);
    const UINT c = chart ? chart->Find(vk, mods & (FSHIFT | FCONTROL | FALT)) : 0;
    if (!c) return FALSE;
    CCmdUI ui;
    ui.m_nID = c;
    if (ui.DoUpdate(view)) return TranslateAccelerator(view, chart, WM_KEYDOWN, vk, mods);
    if (!FindFrameCommand(c)) return FALSE;
    RunFrameCommand(c);   // greyed: does nothing
    return TRUE;
  }
  // The security commands belong to the page the user looks at, as when
  // they come from its menu; the page's update rule may grey them.
  if (view) return TranslateAccelerator(view, keys, WM_KEYDOWN, vk, mods);
  if (!FindFrameCommand(cmd)) return FALSE;
  RunFrameCommand(cmd);   // greyed: does nothing
  return TRUE;
}
