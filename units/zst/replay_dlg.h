// Intraday replay: the small modal dialog that plays the day's chart back
// minute by minute (play/pause, the four step buttons and the speed), and the
// chart's side of the replay (switching it on and off, one step).
// The dialog only sends messages to the page that runs the replay; the page
// relays the steps to its intraday chart. UI thread only.
#pragma once
#include <cstdint>

#include "platform/gui/dialog.h"

class CZstUnit;

// The speed the next replay begins with (steps per minute of automatic play):
// 120 at start, set when the dialog closes; kept for the run, never in a file.
extern UINT g_ReplaySpeed;

class CReplayDlg : public CDialog {
public:
  enum : UINT { IDD = 515, IDC_PLAY = 1412, IDC_FIRST = 24, IDC_BACK = 34, IDC_FORWARD = 39, IDC_LAST = 41,
                IDC_SPEED = 1724, kTimerId = 8756, kTimerMs = 100 };
  enum : UINT { kReplayCommand = 33294 };

  // target: the window of the page whose chart replays (gets UM_REPLAY_STEP
  // and, on closing, WM_COMMAND 33294 through SendMessage).
  explicit CReplayDlg(HWND target, CWnd* parent = nullptr);

  UINT speed = 120;       // 1..600, edit 1724
  int playing = 0;        // check box 1412
  int timerRunning = 0;
  int tickCount = 0;

  // The timer ticks between two automatic steps at a speed (600 / speed, at least 1).
  static int TicksPerStep(UINT speed);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // Enter: nothing. The replay goes on and only Close ends it, so the page's
  // replay command is never toggled behind the open dialog.
  void OnOK() override;
  // Close, Esc and the close box: the speed is kept, the page ends the replay.
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnPlayClicked();
  void OnTimerTick();

private:
  void Step(int step);
  HWND m_target = nullptr;
  CButton m_play, m_first, m_back, m_forward, m_last, m_close;
  CStatic m_speedLabel, m_unitLabel;
  CEdit m_speed;
};

// Runs the dialog modally for page (the page's replay command calls it after
// its chart accepted to begin the replay). The page hook of the quote pages.
void RunReplayDialog(HWND page);

// The chart's side. ZstSetReplay(on): 0 when replay cannot begin (no
// minutes), else 1; on = 0 ends it. ZstReplayStep: 0 first minute, 1 back 10,
// 2 forward 10, 3 last, 4 forward 1 (other values do not move); begins the
// replay when it is off; tells the owner the replayed minute (and, in the
// multi-day view, the day). Returns 1.
int ZstSetReplay(CZstUnit& unit, int on);
int ZstReplayStep(CZstUnit& unit, int step);
