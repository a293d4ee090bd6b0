// The traffic statistics dialog.
#include "shell/traffic_stats_dlg.h"

#include <cstdio>

#include "net/hq_messages.h"

CTrafficStatsDlg::CTrafficStatsDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("行情网络流量统计");
  SetInitialSize(330, 170);
}

BOOL CTrafficStatsDlg::OnInitDialog() {
  const DWORD label = WS_CHILD | WS_VISIBLE;
  m_inLabel.Create("流量(入)", label, RECT{12, 14, 72, 32}, this);
  m_in.Create(m_inText.c_str(), label, RECT{76, 14, 320, 32}, this, IDC_BYTES_IN);
  m_outLabel.Create("流量(出)", label, RECT{12, 38, 72, 56}, this);
  m_out.Create(m_outText.c_str(), label, RECT{76, 38, 320, 56}, this, IDC_BYTES_OUT);
  m_startLabel.Create("起始时间", label, RECT{12, 62, 72, 80}, this);
  m_startTime.Create(m_startText.c_str(), label, RECT{76, 62, 320, 80}, this, IDC_START_TIME);
  m_endLabel.Create("终止时间", label, RECT{12, 86, 72, 104}, this);
  m_endTime.Create(m_endText.c_str(), label, RECT{76, 86, 320, 104}, this, IDC_END_TIME);
  const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_start.Create("开始", button | BS_DEFPUSHBUTTON, RECT{40, 124, 120, 150}, this, IDC_START);
  m_reset.Create("复位", button, RECT{130, 124, 210, 150}, this, IDC_RESET);
  m_hide.Create("隐藏", button, RECT{220, 124, 300, 150}, this, IDCANCEL);
  SetDefID(IDC_START);
  // Equal times give zero elapsed seconds, for which CounterText shows a rate of 0 instead of
  // dividing.
  m_startAt = m_endAt = Now();
  OnReset();
  return CDialog::OnInitDialog();
}

// The window is not destroyed, so the refresh timer and the counts go on while it is hidden.
void CTrafficStatsDlg::OnCancel() { ShowWindow(SW_HIDE); }

// The button has no window before OnInitDialog, and the text is then empty.
std::string CTrafficStatsDlg::StartButtonText() const { return m_start.GetSafeHwnd() ? m_start.GetWindowText() : ""; }

// Does not stop a running measurement: it begins a new period at once, and Refresh replaces the
// dashes with times. When stopped, the dashes stay until the next start. The end time is left
// alone, so while running the rate reads 0 until a tick moves it past the new start.
void CTrafficStatsDlg::OnReset() {
  m_startText = m_endText = "-:-:-";
  m_startAt = Now();
  m_notStarted = !m_running;
  if (!m_running) m_start.SetWindowText("开始");
  g_BytesIn.exchange(0);
  g_BytesOut.exchange(0);
  m_savedIn = m_savedOut = 0;
  Refresh();
}

// One button with three states: start, pause and continue. Pausing saves both counters and
// continuing puts them back. If it pauses at 1000 bytes and the counter reaches 1300 meanwhile, it
// goes on from 1000.
void CTrafficStatsDlg::OnStartPause() {
  if (m_running) {
    m_savedIn = g_BytesIn.load();
    m_savedOut = g_BytesOut.load();
    KillTimer(kTimerRefresh);
    m_running = false;
    m_start.SetWindowText("继续");
    return;
  }
  // Only the first start after a reset sets the start time; continuing after a pause keeps the
  // earlier one.
  if (m_notStarted) {
    m_startAt = Now();
    m_notStarted = false;
  }
  // What came while paused is not counted.
  g_BytesIn.exchange(m_savedIn);
  g_BytesOut.exchange(m_savedOut);
  m_running = true;
  SetTimer(kTimerRefresh, 100);
  m_start.SetWindowText("暂停");
}

void CTrafficStatsDlg::OnTimerTick() {
  // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after a
  // pause and must not move the end time.
  if (!m_running) return;
  m_endAt = Now();
  Refresh();
}

std::string CTrafficStatsDlg::TimeText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  // tm counts years from 1900 and months from 0, hence the two additions.
  std::snprintf(buf, sizeof buf, " %04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string CTrafficStatsDlg::CounterText(std::uint64_t bytes, long long seconds) {
  // 10240 bytes in 8 seconds are 81920 bits, so 10240 bits per second, shown as 10.0kbps. The
  // first division is on integers and drops fractions of a bit; zero or negative seconds give a
  // rate of 0.
  const double rate = seconds > 0 ? (double)(bytes * 8 / (std::uint64_t)seconds) / 1024.0 : 0.0;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%9llu字节 (%.1fkbps)", (unsigned long long)bytes, rate);
  return buf;
}

// Builds the texts before touching any control, so the text getters are current even without a
// window. The handle of m_in stands for all four value controls, which OnInitDialog creates
// together.
void CTrafficStatsDlg::Refresh() {
  if (!m_notStarted) {
    m_startText = TimeText(m_startAt);
    m_endText = TimeText(m_endAt);
  }
  const long long seconds = (long long)(m_endAt - m_startAt);
  m_inText = CounterText(g_BytesIn.load(), seconds);
  m_outText = CounterText(g_BytesOut.load(), seconds);
  if (!m_in.GetSafeHwnd()) return;
  m_in.SetWindowText(m_inText);
  m_out.SetWindowText(m_outText);
  m_startTime.SetWindowText(m_startText);
  m_endTime.SetWindowText(m_endText);
}

LRESULT CTrafficStatsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    switch (LOWORD(wParam)) {
      case IDC_START: OnStartPause(); return 0;
      case IDC_RESET: OnReset(); return 0;
      default: break;
    }
  } else if (message == WM_TIMER && wParam == kTimerRefresh) {
    OnTimerTick();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
