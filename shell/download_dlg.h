// CDownloadDlg: the after-hours data download. It fills the local history
// from the quote master server, one request at a time on the UI thread:
// the day's quotes of the listed securities, their day bars in chunks of
// at most four years, 5-minute bars, and the F10 texts of chosen
// securities. Answers of owner 14 reach it through the main frame.
// Also the local-data questions asked before computations over local
// history. UI thread only.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data/records.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/tab_ctrl.h"
#include "shell/local_data_questions.h"

enum : UINT {
  IDD_DOWNLOAD = 532, IDC_DL_INFO = 1726, IDC_DL_STATUS = 1224, IDC_DL_PROGRESS = 501, IDC_DL_DAYLINES = 1414,
  IDC_DL_MIN5 = 1418, IDC_DL_TREND = 1413, IDC_DL_F10 = 1412, IDC_DL_FROM = 1237, IDC_DL_TO = 1238,
  IDC_DL_ALLSTOCKS = 1415, IDC_DL_TAB = 32954, IDC_DL_LIST = 1732, IDC_DL_ADD = 25, IDC_DL_REMOVE = 35
};

// The dates the pickers offer: the terminal's usual range of 10,000 days
// around now, reaching back at least to the first day of the exchanges'
// history (1990-12-01) so that the whole history can be downloaded.
// Local midnight of that day when it is the earlier bound.
void GetDownloadDateRange(std::time_t now, std::time_t* earliest, std::time_t* latest);
inline constexpr long kFirstHistoryDate = 19901201;

class CDownloadDlg : public CDialog {
public:
  explicit CDownloadDlg(CWnd* parent = nullptr);
  ~CDownloadDlg() override;

  // The choices (the check boxes read them when the dialog opens and write
  // them back at the start).
  int m_bDayLines = 0, m_bMin5 = 0, m_bTrend = 0, m_bF10 = 0, m_bAllStocks = 1;
  int m_autoStart = 0;   // start a day-bar download at once, close at its end
  // The day and 5-minute ranges (YYYYMMDD); 0 takes the defaults.
  long m_dayFrom = 0, m_dayTo = 0, m_min5From = 0, m_min5To = 0;
  // The stock numbers of a list: 0 day lines, 1 five-minute, 2 trend, 3 F10
  // (at most kListMost each). SetList refills the list control when its tab
  // is the current one.
  static constexpr int kListMost = 6000;
  void SetList(int tab, const std::vector<int>& stockNumbers);
  const std::vector<int>& List(int tab) const { return m_lists[tab]; }

  // The tab strip and the stock list of the current tab.
  int CurrentTab() const { return m_curTab; }
  CTabCtrl& Tabs() { return m_tab; }
  CListCtrl& StockList() { return m_list; }
  // Tab handling: the controls of the current tab shown and enabled, then
  // its list; a changed tab first keeps the pickers' dates of the tab left.
  void UpdateTabControls();
  void ShowPickerDates(long from, long to);
  void OnTabChange();
  void FillStockList();
  // Buttons 25 and 35: the security chooser's securities appended to the
  // current tab's list; the selected rows taken out of it.
  void OnAddStocks();
  void OnRemoveStocks();
  // Check boxes 1414, 1418 and 1415.
  void OnDayLinesClick();
  void OnMin5Click();
  void OnAllStocksClick();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;       // start, or (asked) cancel
  void OnCancel() override;   // closes while idle
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The F10 kind when the server offers several: the choice dialog 741;
  // -1 when the user does not choose.
  virtual int ChooseF10Kind();
  short m_f10Kind = 0;

  bool Running() const { return m_running; }
  // How long the download waits for the answer of its request before it
  // ends as failed with a message (a server that stopped answering, a lost
  // request): milliseconds.
  int m_answerWaitMs = 60000;
  std::string StatusText() const { return m_statusText; }
  // The answer of the last request (UM_HQ_ANSWER).
  void OnHqAnswer();
  // The F10 file of a security: "RemoteSZ" or "RemoteSH" of the home
  // folder with the code; empty for a code that is not letters and digits.
  static std::string F10FilePath(int market, const char* code);
  // Today's bar of a security from its current quote, into its day file
  // (the last record replaced when it is of the list date, else appended).
  // 1 when written or nothing to write, or when the user goes on after a
  // file that cannot be written; 0 when the user stops the conversion.
  int WriteTodayBar(const security_record* s);

private:
  void SetStatus(const std::string& text);
  void Send(unsigned short tag);
  bool StartDownload();
  void NextStep(int after);
  void RequestQuoteList();
  void RequestBars(int min5);
  void ConvertTodaysQuotes();
  void RequestDayStats(int market);
  void OnDayStatsAnswer();
  void RequestTrend();
  void RequestF10Index();
  void RequestF10Search();
  void OnF10SearchAnswer();
  void RequestF10Catalog();
  void RequestF10Text();
  void FinishDownload();
  void Fail();
  void Stop(const std::string& status);
  void CheckAnswerWait();
  void EnableInputs(BOOL enable);
  void ApplyTabState();
  void ReadPickers(int tab);
  void FillAllStocks();

  CStatic m_info, m_status, m_tilde;
  CProgressCtrl m_progress;
  CButton m_dayLines, m_min5, m_trend, m_f10, m_allStocks, m_start, m_close, m_add, m_remove;
  CDateTimeCtrl m_from, m_to;
  CTabCtrl m_tab;
  CListCtrl m_list;
  CImageList m_images;
  int m_curTab = 0;

  std::vector<int> m_lists[4];
  std::vector<unsigned char> m_needF10;
  bool m_running = false;
  std::string m_statusText;
  short m_lastReqId = 0;
  int m_pos = 0;
  int m_step = 0;                       // the tag of the step in hand
  bool m_awaiting = false;              // a request is out and its answer not taken yet
  std::int64_t m_sentAtMs = 0;          // when it went out (steady clock)
  int m_chunkFrom = 0, m_chunkTo = 0;   // the day chunk
  bool m_extra000001 = false;           // the last bar request was the composite's extra one
  bool m_toToday = false;
  int m_bDayStats = 0;                  // premium day statistics are part of this download
  // Day statistics: one buffer per calendar day of the current 30-day chunk.
  std::vector<unsigned char> m_statsBuf[30];
  int m_statsSize[30] = {}, m_statsDate[30] = {};
  std::vector<unsigned char> m_statsRecv;   // one answer
  short m_statsMarket = 0;
  int m_statsFirst = 0, m_statsLast = 0;    // day numbers of the whole range
  int m_statsChunkFirst = 0, m_statsChunkLast = 0, m_statsDays = 0;
  int m_statsFetching = 0;                  // the date being fetched, 0 = range not set up
  int m_statsIndex = 0, m_statsCollected = 0, m_statsRestarts = 0;
  bool m_f10Texts = false;              // the catalogue is done, the texts are fetched
  long m_f10Offset = 0;
  int m_keySeq = 0;                     // characters of the hidden sequence typed so far
  int m_etfFeature = 0;                 // the server's option copied at construction
  int m_f10Entry = 0, m_f10Entries = 0; // index mode: the entry in hand, the entries of the security
  std::vector<unsigned char> m_f10Index;   // index mode: the security's index entries
  std::string m_f10Acc;                 // the F10 text of the security in hand so far
  std::string m_f10Path;
};

// The dialog while it is open (the frame routes owner 14 to it).
extern CDownloadDlg* g_DownloadDlg;
extern int g_ConvertingDayData;
