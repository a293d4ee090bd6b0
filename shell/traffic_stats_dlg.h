// CTrafficStatsDlg (dialog 11000 "行情网络流量统计"): the bytes received and
// sent over the server connections since a start time, with the average rate
// in kilobits per second; start, pause, continue and reset. The main frame
// opens it modeless (command 32921 "网络流量"), creating it on first use and
// showing the existing one afterwards. "隐藏" only hides it; it keeps
// measuring. UI thread only.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CTrafficStatsDlg : public CDialog {
public:
  enum : UINT {
    IDD = 11000,
    IDC_START = 32923,
    IDC_RESET = 32924,
    IDC_START_TIME = 32925,
    IDC_END_TIME = 32926,
    IDC_BYTES_IN = 32927,
    IDC_BYTES_OUT = 32928,
    kTimerRefresh = 1,
  };

  explicit CTrafficStatsDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnCancel() override;   // "隐藏" and Esc: hide only
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnStartPause();
  void OnReset();
  void OnTimerTick();
  // Puts the texts of the counters and times into the controls.
  void Refresh();

  // The texts shown (UTF-8).
  const std::string& BytesInText() const { return m_inText; }
  const std::string& BytesOutText() const { return m_outText; }
  const std::string& StartTimeText() const { return m_startText; }
  const std::string& EndTimeText() const { return m_endText; }
  std::string StartButtonText() const;
  bool IsRunning() const { return m_running; }

  // The calendar clock (tests set their own).
  void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

  // One counter text: "%9lld字节 (%.1fkbps)" with the rate over seconds.
  static std::string CounterText(std::uint64_t bytes, long long seconds);
  // " YYYY-MM-DD hh:mm:ss" in local time.
  static std::string TimeText(std::time_t t);

private:
  std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

  CStatic m_inLabel, m_outLabel, m_startLabel, m_endLabel;
  CStatic m_in, m_out, m_startTime, m_endTime;
  CButton m_start, m_reset, m_hide;
  std::string m_inText = "0", m_outText = "0", m_startText = "-:-:-", m_endText = "-:-:-";
  bool m_running = false;
  bool m_notStarted = true;
  std::time_t m_startAt = 0, m_endAt = 0;
  std::uint64_t m_savedIn = 0, m_savedOut = 0;
  std::function<std::time_t()> m_clock;
};
