// CRefreshHqDlg (dialog 525 "刷新行情"): brings the quotes of a list of
// securities up to date in chunks, with a progress bar and 取消, and ends
// itself when the last chunk has been answered. While it is open it is the
// window of answer owner 13 of the main frame. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// A refresh job handed over with message 4058: count stock numbers.
struct refresh_hq_job {
  int count = 0;
  const std::int16_t* stocks = nullptr;
};

// The home securities of a list in chunks of at most `chunk` (stock numbers
// outside the table, extended securities and repeats are left out).
std::vector<std::vector<int>> RefreshChunks(const std::vector<int>& stocks, int chunk);

class CRefreshHqDlg : public CDialog {
public:
  enum : UINT { IDD = 525, IDC_STATUS = 1001, IDC_PROGRESS = 1002 };
  enum : int { kOwner = 13, kChunk = 50, kTag = 1 };

  // mode 0 the command's quotes, 1 a job's quotes, 2 the premium brief
  // records and 3 the premium statistics records of the list; stocks: the
  // stock numbers (an empty list means every home security).
  CRefreshHqDlg(CWnd* parent, int mode, std::vector<int> stocks);
  ~CRefreshHqDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int Mode() const { return m_mode; }
  int ChunkCount() const { return (int)m_chunks.size(); }
  int ChunksDone() const { return m_next; }
  std::string StatusText() const { return m_statusText; }
  // Shows a state of the progress without asking anything (the snapshots).
  void ShowProgress(int done, int total);

private:
  void SendNext();
  void OnHqAnswer();
  void SetStatus(const std::string& text);

  int m_mode = 0;
  std::vector<int> m_stocks;
  std::vector<std::vector<int>> m_chunks;
  int m_next = 0;
  short m_lastReqId = 0;
  bool m_done = false;
  std::string m_statusText;
  CStatic m_status;
  CProgressCtrl m_progress;
  CButton m_cancel;
};

// Runs the dialog modally over the list (empty: every home security); the
// EndDialog result, IDCANCEL when offline.
int RunRefreshHqDialog(CWnd* parent, int mode, const std::vector<int>& stocks);
