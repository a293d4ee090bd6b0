// COnlineCountDlg, the online popularity window (dialog 548 "在线人气"): the
// server's three counts and its name, its four popularity lists of securities
// (at most 80 each) and its closing text, asked for with code 4051 on opening
// and every minute; the answers come back through the main frame (request
// owner 10). A double click on a row opens its security. Offered only while
// connected and while the server announces the popularity lists. UI thread only.
#pragma once
#include <functional>

#include "net/series_requests.h"
#include "platform/gui/dialog.h"

inline constexpr int kOnlineCountOwner = 10;
// The answer routing: the window while it is open, null afterwards. Set by the shell.
extern std::function<void(HWND)> g_OnlineCountWindowHook;

// The titles of the three counts and of the four lists.
extern const char* const kOnlineCountTitles[3];
extern const char* const kPopularityListTitles[kPopularityLists];

class COnlineCountDlg : public CDialog {
public:
  enum : UINT { IDD = 548, kTimerId = 5481, kRefreshMs = 60000 };
  static constexpr int kTop = 44, kRow = 16;
  explicit COnlineCountDlg(CWnd* parent = nullptr);
  ~COnlineCountDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Sends the request; 0 while offline or when it could not be sent.
  int Request();
  // The securities-table number under a client point, -1 none.
  int StockAt(int x, int y) const;

  online_count_answer answer;
  int hasAnswer = 0;
  int answersRead = 0;

private:
  void Draw(CDC* dc);
  short m_counter = 0;
  unsigned short m_reqId = 0;
};
