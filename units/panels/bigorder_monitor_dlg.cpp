// The floating main-force monitor window.
#include "units/panels/bigorder_monitor_dlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/main_window.h"
#include "common/state/view_registry.h"
#include "common/view_switch.h"
#include "controls/ini_file.h"
#include "data/stock_table.h"
#include "pages/unit.h"
#include "platform/gui/dc.h"

// Shows the event list in a floating window and turns clicks, keys and the wheel into changes of
// one shared state. BuildMonitorList fills that state and DrawMonitorList paints it; a change of
// tab or security drops the anchor before building again. The timer and the wheel post messages to
// the window itself, so their work takes the same path as an outside request or a key press.
// OnInitDialog reads the place that OnCancel stored.
std::function<void(HWND)> g_MonitorWindowHook;
int CMainForceMonitorDlg::s_width = 0;
int CMainForceMonitorDlg::s_height = 0;

namespace {
constexpr const char* kMonitorSection = "DeepWarnDlg";
std::string MonitorIniPath() { return g_PrivatePath + "user.ini"; }
QRect MonitorScreen() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

CMainForceMonitorDlg::CMainForceMonitorDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(320, 260);
  SetTitle("主力监控精灵");
  BuildMonitorList(state);
}

CMainForceMonitorDlg::~CMainForceMonitorDlg() {
  // After a normal close the hook has already had its null from OnCancel, so it must accept null
  // twice.
  if (g_MonitorWindowHook) g_MonitorWindowHook(nullptr);
}

BOOL CMainForceMonitorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setFocusPolicy(Qt::StrongFocus);
  RECT client;
  GetClientRect(&client);
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  const QRect screen = MonitorScreen();
  CIniFile ini;
  ini.SetFileName(MonitorIniPath());
  ini.SetSection(kMonitorSection);
  // With no stored place the window sits near the lower right corner: a 320 by 260 client area on
  // a 1024 by 768 screen gives left 496 and top 428.
  const int left = ini.GetInt("left", screen.width() - cw - 208);
  const int top = ini.GetInt("top", screen.height() - ch - 80);
  const int w = s_width > 0 ? s_width : width(), h = s_height > 0 ? s_height : height();
  // On a screen 1024 wide, left may run from -179 to 993. Outside these bounds neither move nor
  // resize runs, so the size kept from the last close is dropped too.
  if (left >= -179 && left <= screen.width() - 31 && top >= -79 && top <= screen.height() - 31) {
    move(left, top);
    resize(w, h);
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (g_MonitorWindowHook) g_MonitorWindowHook(GetSafeHwnd());
  SetTimer(kTimerId, 500);
  setFocus();
  return 1;
}

void CMainForceMonitorDlg::Rebuild() {
  state.anchor = -1;
  BuildMonitorList(state);
  Invalidate(FALSE);
}

void CMainForceMonitorDlg::OnCancel() {
  KillTimer(kTimerId);
  if (!isMinimized()) {
    RECT r;
    GetWindowRect(&r);
    CIniFile ini;
    ini.SetFileName(MonitorIniPath());
    ini.SetSection(kMonitorSection);
    ini.WriteInt(r.left, "left");
    ini.WriteInt(r.top, "top");
    s_width = width();
    s_height = height();
  }
  if (g_MonitorWindowHook) g_MonitorWindowHook(nullptr);
  // Posted, not sent, so this method returns before the receiver acts on the handle. Without a
  // main window the dialog ends itself.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, UM_MODELESS_CLOSED, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

bool CMainForceMonitorDlg::OnKey(UINT vk) {
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT) {
    // An anchor of 0 or less, as Rebuild and a tab click leave it, makes these keys do nothing,
    // yet they count as handled and don't reach CDialog.
    if (state.anchor <= 0) return true;
    if (vk == VK_UP) MonitorKeyUp(state);
    else if (vk == VK_DOWN) MonitorKeyDown(state);
    else if (vk == VK_PRIOR) MonitorPageUp(state);
    else MonitorPageDown(state);
    Invalidate(FALSE);
    return true;
  }
  // Typing goes on to the active view, where it opens the keyboard spirit,
  // and the main window takes the focus.
  const bool typed = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x7A) ||
                     vk == 0x2E || vk == 0x3F;
  IViewRegistry* views = GetViewRegistry();
  IOpenView* view = views ? views->GetActiveView() : nullptr;
  if (!typed || !view) return false;
  // Codes that count as typed but get no character here, such as 0x6A, leave c at 0: the main
  // window still takes the focus, but no key is posted.
  char c = 0;
  if (vk >= '0' && vk <= '9') c = (char)vk;
  else if (vk >= 'A' && vk <= 'Z') c = (char)(vk - 'A' + 'a');
  else if (vk >= 0x60 && vk <= 0x69) c = (char)('0' + (vk - 0x60));
  else if (vk == 0x2E || vk == 0x6E) c = '.';
  else if (vk == 0x3F) c = '?';
  QWidget* target = CWnd::FromHandle(view->GetViewHwnd());
  if (CWnd* main = CWnd::FromHandle(GetMainWindowHandle())) {
    main->activateWindow();
    main->SetFocus();
  }
  if (target && c) {
    // Qt numbers letter keys by their capitals, so 'c' becomes Qt::Key_A + 2, while digits, '.'
    // and '?' have their character code as key. The event's text stays lower case.
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c))));
  }
  return true;
}

LRESULT CMainForceMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      g_DrawKit.FillBar(&dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, 6);
      CFont* old = g_DrawKit.SelectFont(&dc, 4);
      DrawMonitorList(1, state, &dc, rc.left, rc.top, rc.right, rc.bottom);
      g_DrawKit.RestoreFont(&dc, old);
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
      Invalidate(FALSE);
      return r;
    }
    case UM_UNIT_RESET_LIST: Rebuild(); return 0;
    case WM_LBUTTONDOWN: {
      RECT rc;
      GetClientRect(&rc);
      const int hit = HitTestMonitorList(state, (short)LOWORD(lParam), (short)HIWORD(lParam), rc);
      if (hit <= MONITOR_HIT_ALL && hit >= MONITOR_HIT_CURRENT) {
        // The tab codes run downward from MONITOR_HIT_ALL, so the difference is the filter number,
        // 0 for that tab.
        state.filter = MONITOR_HIT_ALL - hit;
        state.anchor = -1;
        BuildMonitorList(state);
      } else if (hit != MONITOR_HIT_FLOAT) {
        state.selected = hit;
      }
      Invalidate(FALSE);
      setFocus();
      break;
    }
    case WM_LBUTTONDBLCLK: {
      RECT rc;
      GetClientRect(&rc);
      const int hit = HitTestMonitorList(state, (short)LOWORD(lParam), (short)HIWORD(lParam), rc);
      if (hit < MONITOR_HIT_NONE) return 0;
      state.selected = hit;
      Invalidate(FALSE);
      if (hit >= 0 && hit < state.count && g_StockTable) {
        const monitor_event& e = state.list[(size_t)hit];
        const std::string code(e.code, strnlen(e.code, 6));
        if (security_record* s = g_StockTable->FindStock(code.c_str(), e.market)) OpenSecurity(s->code, s->market, 0);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const short delta = (short)HIWORD(wParam);
      // One page per wheel message, whatever the size of the turn: a delta of -120 becomes
      // VK_NEXT, 120 becomes VK_PRIOR.
      PostMessage(WM_KEYDOWN, delta < 0 ? VK_NEXT : VK_PRIOR, 1);
      return 0;
    }
    case WM_KEYDOWN:
      if (OnKey((UINT)wParam)) return 0;
      break;
    case WM_TIMER:
      if (wParam == kTimerId) {
        const int active = GetActiveSecurityNo();
        // Only filter 2 depends on the active security. With none active (-1) the list stays as it
        // is.
        if (state.filter == 2 && active != -1 && active != state.currentStock) PostMessage(UM_UNIT_RESET_LIST, 0, 0);
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
