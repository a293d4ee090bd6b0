// The progress window of a screening run.
#include "formula/screen_progress.h"

// Drives the progress window of a screening run; the callback from Poll captures this object,
// which must therefore outlive each use of the callback.
CScreenProgress::CScreenProgress(CWnd* owner, const char* title, bool modal, std::vector<std::string> names)
    : m_names(std::move(names)) {
  if (modal) m_wnd.GoModal(title, TRUE);
  else m_wnd.Create(owner, title, TRUE);
}

CScreenProgress::~CScreenProgress() { m_wnd.DestroyWindow(); }

std::function<bool(int, int)> CScreenProgress::Poll() {
  return [this](int done, int total) {
    if (total != m_total) {
      m_total = total;
      m_wnd.SetRange(0, total, 1);
    }
    m_wnd.SetPos(done);
    if (done >= 0 && done < (int)m_names.size() && !m_names[(std::size_t)done].empty())
      m_wnd.SetText("%s", m_names[(std::size_t)done].c_str());
    // A nonzero result becomes false, which RunScreenWorkers takes as the request to stop.
    return m_wnd.PeekAndPump(TRUE) == 0;
  };
}
