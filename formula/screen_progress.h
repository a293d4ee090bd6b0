// The progress window of a screening run on worker threads: the run's poll
// (screen_run_options::poll) shows the number of securities done, names the
// next one, lets the event queue run on the user-interface thread and
// reports the window's cancel (button or Esc) as the request to stop.
// UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/progress_wnd.h"

class CScreenProgress {
public:
  // Creates the window over owner (null: the main window) with the title,
  // modal when asked; names (UTF-8, may be empty) are shown by position.
  CScreenProgress(CWnd* owner, const char* title, bool modal, std::vector<std::string> names = {});
  ~CScreenProgress();
  CScreenProgress(const CScreenProgress&) = delete;
  CScreenProgress& operator=(const CScreenProgress&) = delete;

  // The poll for the run (the window lives as long as this object).
  std::function<bool(int done, int total)> Poll();
  bool Cancelled() const { return m_wnd.IsCancelled(); }
  CProgressWnd& Window() { return m_wnd; }

private:
  CProgressWnd m_wnd;
  std::vector<std::string> m_names;
  int m_total = -1;
};
