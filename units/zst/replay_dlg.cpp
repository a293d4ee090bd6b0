// The replay dialog.
#include "units/zst/replay_dlg.h"

#include <algorithm>

#include "pages/unit.h"

// Steers the replay of a page's chart from a small dialog. The step buttons and the timer both end
// in Step, which sends the page a message and waits until it is handled. Starting play reads the
// speed field and starts a 100 ms timer, whose ticks are counted until the next step is due.
// Closing stops the timer, keeps the speed here for the next dialog and tells the page before the
// dialog ends.
UINT g_ReplaySpeed = 120;

CReplayDlg::CReplayDlg(HWND target, CWnd* parent) : CDialog(IDD, parent), m_target(target) {
  speed = (g_ReplaySpeed == 0 || g_ReplaySpeed > 600) ? 120 : g_ReplaySpeed;
  SetInitialSize(292, 66);
  SetTitle("分时重播");
}

int CReplayDlg::TicksPerStep(UINT s) {
  if (s == 0) return 600;
  // Speed 120 gives 5 ticks, a step every half second. The division rounds down, so every speed
  // above 300 steps on each tick.
  return std::max<int>(1, (int)(600 / s));
}

BOOL CReplayDlg::OnInitDialog() {
  const DWORD btn = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_play.Create("播放", btn | BS_AUTOCHECKBOX, RECT{6, 6, 58, 30}, this, IDC_PLAY);
  m_first.Create("最前", btn, RECT{62, 6, 108, 30}, this, IDC_FIRST);
  m_back.Create("向前", btn, RECT{112, 6, 158, 30}, this, IDC_BACK);
  m_forward.Create("向后", btn, RECT{162, 6, 208, 30}, this, IDC_FORWARD);
  m_last.Create("最后", btn, RECT{212, 6, 258, 30}, this, IDC_LAST);
  m_speedLabel.Create("速度:", WS_CHILD | WS_VISIBLE, RECT{6, 40, 50, 58}, this);
  m_speed.Create(btn | ES_AUTOHSCROLL, RECT{52, 37, 110, 59}, this, IDC_SPEED);
  m_unitLabel.Create("格/每分钟", WS_CHILD | WS_VISIBLE, RECT{114, 40, 190, 58}, this);
  m_close.Create("关闭", btn, RECT{212, 36, 258, 60}, this, IDCANCEL);
  const BOOL r = CDialog::OnInitDialog();
  // Top right of the page, one dialog height down; the size stays.
  if (CWnd* page = CWnd::FromHandle(m_target)) {
    RECT pc{}, dc{}, wr{};
    page->GetClientRect(&pc);
    GetClientRect(&dc);
    GetWindowRect(&wr);
    POINT origin{0, 0};
    page->ClientToScreen(&origin);
    const int x = origin.x + (pc.right - pc.left) - (dc.right - dc.left);
    const int y = origin.y + (dc.bottom - dc.top);
    MoveWindow(x, y, wr.right - wr.left, wr.bottom - wr.top, TRUE);
  }
  return r;
}

void CReplayDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_SPEED, speed);
  // The speed is checked before the play box is read, so a refused speed leaves playing at the old
  // state that OnPlayClicked puts back.
  DDV_MinMaxUInt(dx, speed, 1, 600);
  DDX_Check(dx, IDC_PLAY, playing);
}

void CReplayDlg::Step(int step) {
  if (m_target) ::SendMessage(m_target, UM_REPLAY_STEP, (WPARAM)step, 0);
}

void CReplayDlg::OnPlayClicked() {
  if (!UpdateData(TRUE)) {
    // The speed was refused: the play state stays what it was.
    m_play.SetCheck(playing ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  if (playing) {
    m_play.SetWindowText("暂停");
    if (timerRunning) KillTimer(kTimerId);
    SetTimer(kTimerId, kTimerMs);
    timerRunning = 1;
    // Counting starts again from zero, so the first automatic step comes one full interval after
    // play is pressed.
    tickCount = 0;
    // The field is locked during play; a new speed takes effect only after a pause.
    m_speed.EnableWindow(FALSE);
  } else {
    m_play.SetWindowText("播放");
    if (timerRunning) KillTimer(kTimerId);
    timerRunning = 0;
    m_speed.EnableWindow(TRUE);
  }
}

void CReplayDlg::OnTimerTick() {
  if (++tickCount >= TicksPerStep(speed)) {
    Step(4);
    tickCount = 0;
  }
}

void CReplayDlg::OnOK() {}

void CReplayDlg::OnCancel() {
  // The timer stops first, so no automatic step can follow the command that ends the replay.
  if (timerRunning) KillTimer(kTimerId);
  timerRunning = 0;
  // A refused speed is not kept; the replay ends all the same.
  if (UpdateData(TRUE) || (speed >= 1 && speed <= 600)) g_ReplaySpeed = speed;
  if (m_target) ::SendMessage(m_target, WM_COMMAND, kReplayCommand, 0);
  EndDialog(IDCANCEL);
}

LRESULT CReplayDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimerId) {
        OnTimerTick();
        return 0;
      }
      break;
    case WM_COMMAND:
      // lParam is 0 for commands that do not come from a control, such as menu or accelerator
      // ones; they are accepted like clicks.
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
          case IDC_PLAY: OnPlayClicked(); return 0;
          case IDC_FIRST: Step(0); return 0;
          case IDC_BACK: Step(1); return 0;
          case IDC_FORWARD: Step(2); return 0;
          case IDC_LAST: Step(3); return 0;
          default: break;
        }
      }
      break;
    case WM_DESTROY:
      // Covers a window destroyed without passing through OnCancel; the flag prevents a second
      // KillTimer.
      if (timerRunning) KillTimer(kTimerId);
      timerRunning = 0;
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void RunReplayDialog(HWND page) {
  CReplayDlg dlg(page, nullptr);
  dlg.DoModal();
}
