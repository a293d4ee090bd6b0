// The main frame's panes, information pages, the notification-area icon and
// the keyboard filter that hands every key to the frame's pre-translation.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRect>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <cstdint>
#include <typeinfo>
#include <string>

#include "common/view_switch.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "net/hq_messages.h"
#include "platform/gui/tray_icon.h"
#include "shell/frame_commands.h"
#include "shell/frame_messages.h"
#include "shell/function_trees.h"
#include "shell/main_frame.h"
#include "shell/login_config.h"
#include "shell/options_sheet.h"
#include "shell/order_prompts.h"
#include "shell/outside_modules.h"
#include "shell/scroll_info_bar.h"
#include "shell/trading_launch.h"
#include "shell/user_settings.h"

void CMainFrame::ShowPane(int which, int show) {
  CTabControlBar& pane = which == 0 ? m_wndTreeBar : m_wndRestBar;
  if (!pane.GetSafeHwnd()) return;
  if ((pane.IsWindowVisible() != 0) == (show != 0)) return;
  pane.ShowWindow(show ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

void CMainFrame::ShowFuncPage(int kind) {
  const int tab = m_wndTreeBar.TabOfKind(kind);
  if (tab >= 0) m_wndTreeBar.SetActiveTab(tab);
  ShowPane(0, 1);
}

void CMainFrame::ShowAuxPane(int index) {
  if (!g_UserSettings.bRestShow) {
    if (index == 9) m_wndRestBar.PostMessage(6432, 0, 0);
    else m_wndRestBar.SendMessage(6432, 0, 0);
  }
  ShowPane(1, 1);
  const int tab = m_wndRestBar.TabOfKind(index);
  if (tab >= 0) m_wndRestBar.SetActiveTab(tab);
  if (index == 9 && g_Wendal.TC_ArrangeWnd) g_Wendal.TC_ArrangeWnd(0);
}

bool CMainFrame::TradingPageShown() {
  if (!m_wndRestBar.GetSafeHwnd() || !m_wndRestBar.IsWindowVisible()) return false;
  const int tab = m_wndRestBar.TabOfKind(9);
  return tab >= 0 && m_wndRestBar.GetActiveTab() == tab;
}

void CMainFrame::ShowTradingPage() {
  const int jy = m_hooks.tradeStatus ? m_hooks.tradeStatus() : 0;
  if (!(jy & 1)) {
    // The login window takes the connection's answers while it runs; the
    // frame gets them back afterwards.
    const HWND previous = g_AnswerWnd.load();
    const int result = m_hooks.tradingLogin ? m_hooks.tradingLogin() : (int)IDCANCEL;
    g_AnswerWnd = previous;
    if (result != IDOK) return;
    PostMessage(UM_INFO_EVENT, 0, 0);
    const std::string& along = g_LoginConfig.AlongPathFile;
    if (g_LoginConfig.AlongJy && !along.empty()) LaunchTradingClient(along, (std::uintptr_t)GetSafeHwnd(), nullptr, 0);
    FetchTradeStrategySettings();
  }
  const int size = m_wndRestBar.IsVertical() ? m_wndRestBar.GetDockedWidth() : m_wndRestBar.GetDockedSize();
  if (size < 100) m_wndRestBar.PostRestoreSize();
  ShowAuxPane(9);
  if (m_wndRestBar.GetSafeHwnd() && m_wndRestBar.IsFloating() && m_wndRestBar.isWindow()) {
    // A floating pane left off the screen is docked again (its float button).
    const QRect r = m_wndRestBar.frameGeometry();
    const QScreen* screen = m_wndRestBar.screen();
    const int screenBottom = screen ? screen->geometry().bottom() : 0;
    if (r.bottom() < 50 || (screen && r.top() > screenBottom - 50))
      m_wndRestBar.PostMessage(WM_COMMAND, CMyControlBar::ID_BAR_FLOAT, 0);
  }
  m_statusTitle = "交易委托";
}

namespace {
// Every tree of the pane of exactly that class (a CZx2Tree is no CZxTree here).
template <class Tree>
void RefreshTrees(CTabControlBar& pane) {
  for (int i = 0; i < pane.GetPageCount(); ++i) {
    QWidget* w = pane.GetPage(i);
    if (w && typeid(*w) == typeid(Tree)) static_cast<Tree*>(w)->Refresh();
  }
}
}  // namespace

void CMainFrame::RefreshGnTrees() { RefreshTrees<CGnTree>(m_wndTreeBar); }
void CMainFrame::RefreshGpTrees() { RefreshTrees<CGpTree>(m_wndTreeBar); }
void CMainFrame::RefreshZbTrees() { RefreshTrees<CZbTree>(m_wndTreeBar); }

void CMainFrame::OnFavouritesChanged() {
  const user_settings& u = g_UserSettings;
  if (u.InfoType == 1 || u.InfoType_Slow == 1) {
    // The marquees live in the status line or in the floating window.
    if (!u.RollBarDisabled) m_wndStatusBar.PostMessage(UM_ROLL_REFILL, 1, 0);
    else if (CScrollInfoBar* bar = CScrollInfoBar::Current()) bar->PostMessage(UM_ROLL_REFILL, 1, 0);
  }
  const bool radar = g_RadarOn || (m_hooks.radarUnits && m_hooks.radarUnits() > 0);
  if (radar && g_WarnScope == 1 && m_hooks.buildWatchList) {
    m_hooks.buildWatchList(&m_watchList);
    m_alertRound = 0;
    m_alertPos = 0;
  }
}

QWidget* CMainFrame::GetAuxPage(int which) {
  if (which < 1 || which > 3) return nullptr;
  const int tab = m_wndRestBar.TabOfKind(which + 3);
  return tab >= 0 ? m_wndRestBar.GetPage(tab) : nullptr;
}

void CMainFrame::ShowInfoPage(int index, int selectTab) {
  if (index < 3 || index > 7) return;
  const char* name = index == 3 ? "Jbfx" : index == 5 ? "WebInfo" : "Cjzx";
  // The page takes the current security when it opens (GetActiveSecurityNo before the switch).
  GetViewByName(name);
  if (selectTab) ShowFuncPage(index);
}

void CMainFrame::RefreshActivePane() {
  if (m_firstPage) m_firstPage->ActivateFrame();
}

void CMainFrame::MinimizeFrame() {
  if (g_UserSettings.Min2Tray && CTrayIcon::IsAvailable()) {
    if (!m_trayIcon) m_trayIcon = std::make_unique<CTrayIcon>();
    if (m_trayIcon->Add(GetSafeHwnd(), UM_TRAY_NOTIFY, m_caption)) {
      hide();
      if (g_Wendal.TC_AfterStatusChange) g_Wendal.TC_AfterStatusChange(0);
      return;
    }
    m_trayIcon.reset();
  }
  showMinimized();
  if (g_Wendal.TC_AfterStatusChange) g_Wendal.TC_AfterStatusChange(0);
}

void CMainFrame::RestoreOrMaximize() {
  if (isMaximized()) showNormal();
  else showMaximized();
  if (m_trayIcon) {
    raise();
    activateWindow();
    m_trayIcon.reset();
  }
  if (g_Wendal.TC_AfterStatusChange) g_Wendal.TC_AfterStatusChange(1);
}

namespace {

// Every key pressed in a window of the frame goes to its pre-translation first.
class CFrameKeyFilter : public QObject {
public:
  explicit CFrameKeyFilter(CMainFrame* frame) : m_frame(frame) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!m_frame) return false;
    if (m_frame->m_switchMenuOpen && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
      // The window-switch menu holds the keyboard: Ctrl+Tab lights its next
      // row, releasing Ctrl switches to the lit row's window.
      auto* k = static_cast<QKeyEvent*>(e);
      if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ControlModifier)) {
        m_frame->WindowSwitchNext();
        return true;
      }
      if (e->type() == QEvent::KeyRelease && k->key() == Qt::Key_Control) {
        m_frame->WindowSwitchCtrlReleased();
        return false;
      }
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->window() != m_frame->window() || QApplication::activeModalWidget()) return false;
    if (QApplication::activePopupWidget()) return false;   // a menu or pop-up takes its own keys
    auto* k = static_cast<QKeyEvent*>(e);
    const UINT vk = QtKeyToVirtualKey(k->key(), k->modifiers());
    if (!vk) return false;
    BYTE mods = 0;
    if (k->modifiers() & Qt::ShiftModifier) mods |= FSHIFT;
    if (k->modifiers() & Qt::ControlModifier) mods |= FCONTROL;
    if (k->modifiers() & Qt::AltModifier) mods |= FALT;
    if (m_frame->PreTranslateKey(vk, mods)) return true;
    // A text field keeps the keys it takes (Ctrl+Z undoes, Ctrl+C copies
    // there); a key it leaves comes back here from its parent window.
    if (IsTextField(w)) return false;
    return m_frame->TranslateFrameAccelerator(vk, mods) != 0;
  }
  static bool IsTextField(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w))
      return true;
    auto* combo = qobject_cast<QComboBox*>(w);
    return combo && combo->isEditable();
  }
  CMainFrame* m_frame;
};

CFrameKeyFilter* g_keyFilter = nullptr;

}  // namespace

void InstallFrameCommands(CMainFrame* frame) {
  if (!g_RunOptionsSheet) g_RunOptionsSheet = RunOptionsSheet;
  if (!frame || g_keyFilter || !qApp) return;
  g_keyFilter = new CFrameKeyFilter(frame);
  qApp->installEventFilter(g_keyFilter);
}

void UninstallFrameCommands(CMainFrame* frame) {
  if (!g_keyFilter || g_keyFilter->m_frame != frame) return;
  if (qApp) qApp->removeEventFilter(g_keyFilter);
  delete g_keyFilter;
  g_keyFilter = nullptr;
}
