/*
 * Runs the after-hours download as a chain of requests and answers on the dialog's message loop.
 * StartDownload checks the choices and starts the first step; a request method sends one request
 * through Send and returns, OnHqAnswer stores the answer and asks for the next piece, and NextStep
 * chooses what follows when a step has nothing left. One request is out at a time, known by
 * m_lastReqId, and m_pos is the position in whichever list the current step walks. Stop ends a
 * run, whether it was cancelled, failed or finished, and gives the inputs back. The functions at
 * the end judge how complete the local files are and can open the dialog so that it starts by
 * itself.
 */
#include "shell/download_dlg.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <QImage>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/control_helpers.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/select_stock_dlg.h"
#include "data/history_stats.h"
#include "data/history.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "data/pkday_store.h"
#include "data/trend_cache.h"
#include "formula/services/day_number.h"
#include "formula/services/formula_hooks.h"
#include "formula/signal_screen.h"
#include "net/answer_reader.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "net/text_requests.h"
#include "platform/core/gbk.h"
#include "shell/main_frame.h"
#include "shell/select_list_dlg.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"

// Set by OnInitDialog and cleared by the destructor, so it is null whenever no dialog has been
// initialised.
CDownloadDlg* g_DownloadDlg = nullptr;
// 1 while ConvertTodaysQuotes writes day bars from the received quotes. Messages are pumped during
// that loop, so other code can run and see it.
int g_ConvertingDayData = 0;

namespace {

// The tags serve twice: Send stamps them on a request and OnHqAnswer branches on the tag of the
// answer, while NextStep uses them to name the step that has just finished.
enum : unsigned short {
  kTagQuotes = 133, kTagDayBars = 135, kTagMin5 = 142, kTagDayStats = 143, kTagTrend = 137, kTagF10Catalog = 138,
  kTagF10Text = 139, kTagF10Index = 157, kTagF10Search = 158
};
constexpr int kF10LargePart = 10240;
constexpr int kStatsPart = 30000;           // the most one statistics answer carries
constexpr int kStatsRecv = 32768;           // the receive buffer of one answer
constexpr int kStatsDayMost = 6000 * 96;    // a day of one exchange: at most 6,000 records of 96 bytes
constexpr int kStatsRestarts = 3;           // a day whose parts do not add up is asked again this often
constexpr int kQuoteBatch = 250;
constexpr int kF10Part = 2048;
// Bounds both F10 passes: a catalog length above it drops the security, and a text that has grown
// to it is written without asking for further parts.
constexpr long kF10MaxLength = 10485759;

constexpr std::uintptr_t kTimerAnswerWait = 1;
// The timer only looks whether the wait is over; the wait itself is m_answerWaitMs. A missing
// answer is thus noticed up to about a second after its time.
constexpr UINT kAnswerCheckMs = 1000;

// The steady clock keeps the answer wait right even if the computer's time is set during a
// download.
std::int64_t NowMs() {
  using namespace std::chrono;
  return (std::int64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the quote server has the security: the local instruments (the
// combined indexes, the external and delisted securities the user keeps,
// appended after the Shenzhen rows of the server's list) are not asked for;
// their day data are the terminal's own, and no answer would come.
bool OnServer(const security_record* s) {
  if (!s || !g_StockTable) return false;
  const int loaded = g_StockTable->LoadedCount(0);   // 0: a table not read from the exchange's files
  // Positions count from 0: with 3,000 loaded rows, 2,999 is the last one the server knows and
  // 3,000 the first local one. Securities of other markets pass without this test.
  return !(s->market == 0 && loaded > 0 && s->position >= loaded);
}

bool IsShComposite(const security_record* s) { return s && s->market == 1 && std::strncmp(s->code, "000001", 6) == 0; }

// The month before date, as YYYYMMDD (January gives December of the year before).
long MonthBefore(long date) {
  long y = date / 10000, m = date / 100 % 100;
  const long d = date % 100;
  // 20240115 becomes month 0, which turns into 12 of the year before: 20231215. The day is carried
  // over unchanged, so 20240331 gives 20240231. That is no calendar date, but it works as the
  // lower bound in StartDownload, where 20240301 is then the first date allowed.
  if (--m < 1) {
    m = 12;
    --y;
  }
  return y * 10000 + m * 100 + d;
}

// The weekday before date (YYYYMMDD).
int PrevWeekday(int date) {
  std::tm t{};
  t.tm_year = date / 10000 - 1900;
  t.tm_mon = date / 100 % 100 - 1;
  t.tm_mday = date % 100;
  // Noon keeps the date from slipping when a clock change moves the time by an hour.
  t.tm_hour = 12;
  do {
    // mktime turns day 0 into the last day of the month before and sets tm_wday for the loop test.
    // From Monday 20240304 the loop passes Sunday and Saturday and stops at Friday 20240301.
    // Public holidays are not considered.
    --t.tm_mday;
    std::mktime(&t);
  } while (t.tm_wday == 0 || t.tm_wday == 6);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

}  // namespace

void GetDownloadDateRange(std::time_t now, std::time_t* earliest, std::time_t* latest) {
  std::time_t lo = 0, hi = 0;
  GetDateRangeToday(now, &lo, &hi);
  std::tm first{};
  first.tm_year = (int)(kFirstHistoryDate / 10000) - 1900;
  first.tm_mon = (int)(kFirstHistoryDate / 100 % 100) - 1;
  first.tm_mday = (int)(kFirstHistoryDate % 100);
  first.tm_isdst = -1;
  const std::time_t start = std::mktime(&first);
  // The range of GetDateRangeToday is only ever widened towards the past; if mktime cannot
  // represent the first history date, its lower end stays as it was.
  if (start != (std::time_t)-1 && start < lo) lo = start;
  if (earliest) *earliest = lo;
  if (latest) *latest = hi;
}

CDownloadDlg::CDownloadDlg(CWnd* parent) : CDialog(IDD_DOWNLOAD, parent) {
  SetInitialSize(490, 330);
  // Kept for the life of the dialog, so the choice between F10 index and catalog mode does not
  // change if the global flag does.
  m_etfFeature = g_EtfFeature;
  SetTitle("盘后数据下载");   // the caption the window is created with
}

CDownloadDlg::~CDownloadDlg() {
  // Covers a dialog destroyed in the middle of a run, where Stop was not called and the global
  // flag would stay set.
  if (m_running) g_Downloading = 0;
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(14, nullptr);
  // The test keeps an older dialog from clearing the pointer of a newer one.
  if (g_DownloadDlg == this) g_DownloadDlg = nullptr;
}

// Numbers beyond kListMost are dropped silently. The visible list is refilled only when this tab
// is showing and the control already exists, so the lists can be set before the dialog opens.
void CDownloadDlg::SetList(int tab, const std::vector<int>& stockNumbers) {
  if (tab < 0 || tab > 3) return;
  m_lists[tab].assign(stockNumbers.begin(),
                      stockNumbers.begin() + (std::ptrdiff_t)std::min<std::size_t>(stockNumbers.size(), kListMost));
  if (tab == m_curTab && m_list.GetSafeHwnd()) FillStockList();
}

// Lists 0 and 1 with every security of both exchanges (the local
// instruments included); with the A-shares-only setting only the A-share
// classes and the indexes.
void CDownloadDlg::FillAllStocks() {
  std::vector<int> all;
  if (g_StockTable) {
    const int count = g_StockTable->GetCount(10);
    for (int i = 0; i < count && (int)all.size() < kListMost; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(i);
      if (!s) continue;
      if (g_UserSettings.OnlyDownAGData) {
        const int cls = GetSecurityClass(s->market, s->code);
        if (cls != 0 && cls != 8 && cls != 9 && cls != 11 && !IsIndexSecurity(s)) continue;
      }
      all.push_back(i);
    }
  }
  // The day and 5-minute lists are replaced together. Without a stock table both become empty, and
  // the other two lists are not touched.
  m_lists[0] = m_lists[1] = all;
}

namespace {
// The one icon of the stock list: a small blue square with a white bar.
QImage ListIcon() {
  QImage img(16, 16, QImage::Format_RGB32);
  // The magenta fill is the mask colour given to m_images.Add, so the area around the square shows
  // as transparent.
  img.fill(QColor(255, 0, 255));
  for (int y = 3; y < 13; ++y)
    for (int x = 3; x < 13; ++x) img.setPixelColor(x, y, QColor(0, 64, 192));
  for (int x = 5; x < 11; ++x) img.setPixelColor(x, 8, QColor(255, 255, 255));
  return img;
}
}  // namespace

// Builds the controls in code, then fills in default dates and lists, and only then calls
// UpdateTabControls, which displays them. Dates that are already set are kept; only zero ones get
// defaults.
BOOL CDownloadDlg::OnInitDialog() {
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  m_info.Create("下载的数据保存在本机,供脱机分析使用", WS_CHILD | WS_VISIBLE, RECT{10, 8, 480, 26}, this, IDC_DL_INFO);
  m_tab.Create(child, RECT{10, 30, 480, 54}, this, IDC_DL_TAB);
  // One check box per tab, in the same place; the tab shows its own.
  m_dayLines.Create("日线和实时行情数据", child | BS_AUTOCHECKBOX, RECT{10, 62, 250, 82}, this, IDC_DL_DAYLINES);
  m_min5.Create("5分钟分析数据", child | BS_AUTOCHECKBOX, RECT{10, 62, 250, 82}, this, IDC_DL_MIN5);
  m_trend.Create("当日分时图数据(仅供当天脱机分析使用)", child | BS_AUTOCHECKBOX, RECT{10, 62, 250, 98}, this,
                 IDC_DL_TREND);
  m_f10.Create("基本资料", child | BS_AUTOCHECKBOX, RECT{10, 62, 250, 82}, this, IDC_DL_F10);
  m_from.Create(child, RECT{10, 104, 120, 126}, this, IDC_DL_FROM);
  m_tilde.Create("～", WS_CHILD | WS_VISIBLE, RECT{122, 106, 136, 124}, this);
  m_to.Create(child, RECT{138, 104, 250, 126}, this, IDC_DL_TO);
  m_allStocks.Create("下载所有股票的数据", child | BS_AUTOCHECKBOX, RECT{10, 134, 250, 154}, this, IDC_DL_ALLSTOCKS);
  m_list.Create(child | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{258, 62, 480, 224}, this, IDC_DL_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_images.Create(16, 16);
  m_images.Add(ListIcon(), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  // Wide enough for a code after its icon and a name of four characters.
  m_list.InsertColumn(0, "股票代码", LVCFMT_LEFT, 84);
  m_list.InsertColumn(1, "股票名称", LVCFMT_LEFT, 100);
  m_add.Create("添加股票", child, RECT{258, 230, 364, 252}, this, IDC_DL_ADD);
  m_remove.Create("移去股票", child, RECT{374, 230, 480, 252}, this, IDC_DL_REMOVE);
  m_status.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 258, 480, 276}, this, IDC_DL_STATUS);
  m_progress.Create(WS_CHILD | WS_VISIBLE, RECT{10, 280, 480, 294}, this, IDC_DL_PROGRESS);
  m_start.Create("开始下载", child | BS_DEFPUSHBUTTON, RECT{310, 300, 390, 324}, this, IDOK);
  m_close.Create("关闭", child, RECT{400, 300, 480, 324}, this, IDCANCEL);
  m_from.SetFormat("yyyy-MM-dd");
  m_to.SetFormat("yyyy-MM-dd");
  {
    std::time_t earliest = 0, latest = 0;
    GetDownloadDateRange(std::time(nullptr), &earliest, &latest);
    m_from.SetRange(earliest, latest);
    m_to.SetRange(earliest, latest);
  }
  m_status.SetTextColor(RGB(0, 0, 255));
  m_info.SetTextColor(RGB(0, 64, 64));
  if (g_UserSettings.OnlyDownAGData) m_allStocks.SetWindowText("下载所有A股股票的数据");
  if (IsLevel2Enabled()) {
    // Premium users always download the whole list.
    m_dayLines.SetWindowText("日线,实时行情和日线统计数据");
    m_allStocks.MoveWindow(0, 0, 0, 0);
    m_allStocks.ShowWindow(SW_HIDE);
    m_bAllStocks = 1;
  }
  for (const char* t : {"日线数据", "5分钟数据", "分时图数据", "个股资料"}) m_tab.InsertItem(m_tab.GetItemCount(), t);
  m_curTab = 0;
  m_tab.SetCurSel(0);
  const long listDate = g_ListDate > 0 ? g_ListDate : TodayDate();
  if (!m_dayTo) m_dayTo = listDate;
  // The day range starts at the trade day after the last local bar. If the local files are already
  // current that day would lie beyond the list date, so the minimum keeps the start from passing
  // the end.
  if (!m_dayFrom) m_dayFrom = std::min<long>(listDate, NextTradeDay(GetLastDayFileDate()));
  if (!m_min5To) m_min5To = listDate;
  if (!m_min5From) {
    int incomplete = 0;
    // The 5-minute range starts on the last local date itself, not the day after, so a day that
    // was stored only in part is fetched again.
    m_min5From = std::min<long>(listDate, GetLastMin5FileDate(&incomplete));
  }
  if (m_bAllStocks) FillAllStocks();
  g_DownloadDlg = this;
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(14, GetSafeHwnd());
  const BOOL r = CDialog::OnInitDialog();
  UpdateTabControls();
  if (m_autoStart) {
    // The box itself must be ticked as well as the member, because StartDownload reads the
    // controls back through UpdateData(TRUE). The start is posted so that it runs after this
    // method has returned.
    m_dayLines.SetCheck(1);
    m_bDayLines = 1;
    PostMessage(WM_COMMAND, IDOK, 0);
  }
  return r;
}

// The pickers' dates become the range of tab 0 (day lines) or 1 (5-minute bars).
void CDownloadDlg::ReadPickers(int tab) {
  if (tab == 0) {
    m_dayFrom = m_from.GetDate();
    m_dayTo = m_to.GetDate();
  } else if (tab == 1) {
    m_min5From = m_from.GetDate();
    m_min5To = m_to.GetDate();
  }
}

// Which controls the current tab shows and which of them take input.
void CDownloadDlg::ApplyTabState() {
  const int t = m_curTab;
  m_dayLines.ShowWindow(t == 0 ? SW_SHOW : SW_HIDE);
  m_min5.ShowWindow(t == 1 ? SW_SHOW : SW_HIDE);
  m_trend.ShowWindow(t == 2 ? SW_SHOW : SW_HIDE);
  m_f10.ShowWindow(t == 3 ? SW_SHOW : SW_HIDE);
  const int ranged = t == 0 || t == 1 ? SW_SHOW : SW_HIDE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_from, &m_tilde, &m_to}) w->ShowWindow(ranged);
  // With level 2 the box was hidden for good by OnInitDialog and must not reappear on a tab
  // change.
  if (!IsLevel2Enabled()) m_allStocks.ShowWindow(ranged);
  const BOOL allStocks = m_allStocks.GetCheck() == BST_CHECKED;
  // The all-stocks choice fills only the lists of tabs 0 and 1, so on the minute and F10 tabs the
  // stock list can always be edited.
  if (t >= 2) {
    m_add.EnableWindow(TRUE);
    m_remove.EnableWindow(TRUE);
    return;
  }
  m_add.EnableWindow(!allStocks);
  m_remove.EnableWindow(!allStocks);
  // The dates and the all-stocks box take input only while the data item of the tab is ticked; on
  // the day tab, day statistics count as ticked too.
  const BOOL ticked = t == 1 ? m_min5.GetCheck() == BST_CHECKED : m_dayLines.GetCheck() == BST_CHECKED || m_bDayStats;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_from, &m_to, &m_allStocks}) w->EnableWindow(ticked);
}

// A date older than the exchanges (a damaged last record of a day file)
// shows as their first day: the pickers offer nothing earlier.
void CDownloadDlg::ShowPickerDates(long from, long to) {
  m_from.SetDate(std::max(from, kFirstHistoryDate));
  m_to.SetDate(std::max(to, kFirstHistoryDate));
}

void CDownloadDlg::UpdateTabControls() {
  if (m_curTab == 1 && !m_min5From) {
    int incomplete = 0;
    const long listDate = g_ListDate > 0 ? g_ListDate : TodayDate();
    m_min5From = std::min<long>(listDate, GetLastMin5FileDate(&incomplete));
    m_min5To = listDate;
  }
  if (m_curTab == 1) ShowPickerDates(m_min5From, m_min5To);
  else if (m_curTab == 0 && m_dayFrom) ShowPickerDates(m_dayFrom, m_dayTo);
  ApplyTabState();
  FillStockList();
}

void CDownloadDlg::OnTabChange() {
  // The choices and dates of the tab being left are kept.
  m_bDayLines = m_dayLines.GetCheck() == BST_CHECKED;
  m_bMin5 = m_min5.GetCheck() == BST_CHECKED;
  m_bTrend = m_trend.GetCheck() == BST_CHECKED;
  m_bF10 = m_f10.GetCheck() == BST_CHECKED;
  m_bAllStocks = m_allStocks.GetCheck() == BST_CHECKED;
  // Must run while m_curTab still names the tab being left: tabs 0 and 1 share the same pickers,
  // and their dates would otherwise go into the other tab's range.
  ReadPickers(m_curTab);
  const int t = m_tab.GetCurSel();
  m_curTab = t >= 0 && t < 4 ? t : 0;
  UpdateTabControls();
}

void CDownloadDlg::FillStockList() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  for (int n : m_lists[m_curTab]) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    // The code and name are fixed arrays that need not end with a zero, so strnlen bounds both
    // reads.
    const int row = m_list.InsertItem(m_list.GetItemCount(), std::string(s->code, strnlen(s->code, sizeof s->code)), 0);
    if (row < 0) break;
    m_list.SetItemText(row, 1, GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))));
    // Rows and list positions can differ, because numbers without a record get no row. The stock
    // number is therefore kept with the row, and OnRemoveStocks goes by it.
    m_list.SetItemData(row, (std::uintptr_t)n);
  }
}

void CDownloadDlg::OnAddStocks() {
  CSelectStockDlg dlg(this);
  dlg.multiple = 1;
  if (dlg.DoModal() != IDOK) return;
  std::vector<int>& list = m_lists[m_curTab];
  // Adds the chosen numbers to the current tab's list alone. Duplicates are passed over, and
  // adding ends quietly once the list holds kListMost.
  for (int i = 0; i < dlg.m_count && i < (int)dlg.m_stocks.size(); ++i) {
    const int n = dlg.m_stocks[(std::size_t)i];
    if (n < 0 || n >= 10000) continue;   // extended-market securities are not downloaded here
    if (std::find(list.begin(), list.end(), n) != list.end()) continue;
    if ((int)list.size() >= kListMost) break;
    list.push_back(n);
  }
  FillStockList();
}

void CDownloadDlg::OnRemoveStocks() {
  std::vector<int>& list = m_lists[m_curTab];
  // The selected numbers are gathered first, since refilling the control discards its rows and the
  // selection with them.
  std::vector<int> gone;
  for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
    gone.push_back((int)m_list.GetItemData(row));
  if (gone.empty()) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&gone](int n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); }),
             list.end());
  FillStockList();
}

void CDownloadDlg::OnDayLinesClick() {
  const BOOL on = m_dayLines.GetCheck() == BST_CHECKED || m_bDayStats;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_from, &m_to, &m_allStocks}) w->EnableWindow(on);
}

void CDownloadDlg::OnMin5Click() {
  // Only ticking is refused when the server does not offer 5-minute data; the tick is taken back
  // before the message appears, so the state read below is already the corrected one.
  if (!g_ServerAllowsMin5 && m_min5.GetCheck() == BST_CHECKED) {
    m_min5.SetCheck(BST_UNCHECKED);
    AppMessageBox(GetSafeHwnd(), "当前行情主站不允许下载5分钟数据!", MB_OK | MB_ICONWARNING);
  }
  const BOOL on = m_min5.GetCheck() == BST_CHECKED;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_from, &m_to, &m_allStocks}) w->EnableWindow(on);
}

void CDownloadDlg::OnAllStocksClick() {
  // The box has already toggled when the click arrives, so unchecked here means the user wants to
  // leave the full list. If the question is not confirmed the tick is restored and the lists
  // remain as they were.
  if (m_allStocks.GetCheck() != BST_CHECKED &&
      AppMessageBox(GetSafeHwnd(), "下载部分股票的数据,可能会造成全市场选股和排行的片面性,\r\n您确定吗?",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    m_allStocks.SetCheck(BST_CHECKED);
    return;
  }
  m_bAllStocks = m_allStocks.GetCheck() == BST_CHECKED;
  m_add.EnableWindow(!m_bAllStocks || m_curTab >= 2);
  m_remove.EnableWindow(!m_bAllStocks || m_curTab >= 2);
  if (m_bAllStocks) {
    FillAllStocks();
  } else {
    // Leaving the full list starts an own selection from nothing; the lists of tabs 2 and 3 are
    // kept.
    m_lists[0].clear();
    m_lists[1].clear();
  }
  FillStockList();
}

void CDownloadDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, IDC_DL_DAYLINES, m_bDayLines);
  DDX_Check(dx, IDC_DL_MIN5, m_bMin5);
  DDX_Check(dx, IDC_DL_TREND, m_bTrend);
  DDX_Check(dx, IDC_DL_F10, m_bF10);
  DDX_Check(dx, IDC_DL_ALLSTOCKS, m_bAllStocks);
  // The pickers belong to the range of the current tab (none on tabs 2 and 3).
  if (dx->m_bSaveAndValidate) {
    ReadPickers(m_curTab);
  } else if (m_curTab == 1) {
    ShowPickerDates(m_min5From, m_min5To);
  } else if (m_curTab == 0) {
    ShowPickerDates(m_dayFrom, m_dayTo);
  }
}

LRESULT CDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_ANSWER) {
    OnHqAnswer();
    return 0;
  }
  if (message == WM_TIMER && wParam == kTimerAnswerWait) {
    CheckAnswerWait();
    return 0;
  }
  if (message == UM_HQ_BAD_ANSWER) {
    // The answer the step waits for could not be read: it is not coming, and
    // the download would wait for it for good.
    if (m_running && wParam == 0) Fail();
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == IDC_DL_TAB && h->code == TCN_SELCHANGE) {
      OnTabChange();
      return 0;
    }
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_DL_ADD: OnAddStocks(); return 0;
      case IDC_DL_REMOVE: OnRemoveStocks(); return 0;
      case IDC_DL_DAYLINES: OnDayLinesClick(); return 0;
      case IDC_DL_MIN5: OnMin5Click(); return 0;
      case IDC_DL_ALLSTOCKS: OnAllStocksClick(); return 0;
      default: break;
    }
  }
  if (message == WM_CHAR) {
    // "qmwbrz" typed in a row shows the thanks banner; any other character starts over.
    static const char kSeq[] = "qmwbrz";
    // A wrong character that is itself a q counts as the first letter, so "qmqmwbrz" still
    // completes. The index stays between 0 and 5 here because 6 is reset at once.
    m_keySeq = wParam == (WPARAM)(unsigned char)kSeq[m_keySeq] ? m_keySeq + 1 : (wParam == 'q' ? 1 : 0);
    if (m_keySeq == 6) {
      SetWindowText("Thanks to everyone who helped build this terminal!");
      m_keySeq = 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CDownloadDlg::SetStatus(const std::string& text) {
  m_statusText = text;
  m_status.SetWindowText(text);
}

// Stamps the request about to go out with a new id and its tag and starts the answer wait. Each
// request method calls it immediately before its g_HqProtocol call; OnHqAnswer later accepts only
// an answer with this id.
void CDownloadDlg::Send(unsigned short tag) {
  g_ReqId = MakeRequestId(&m_lastReqId, 14);
  m_lastReqId = (short)g_ReqId;
  g_ReqTag = tag;
  m_step = tag;
  m_awaiting = true;
  m_sentAtMs = NowMs();
}

// The answer of the request out did not come within the wait: the server
// stopped answering (or the request was lost), and nothing else would end
// the download. It ends as failed, and the user is told.
void CDownloadDlg::CheckAnswerWait() {
  if (!m_running || !m_awaiting || NowMs() - m_sentAtMs < m_answerWaitMs) return;
  // The run is stopped before the message box opens. That kills the timer and clears m_running, so
  // no second timeout can be raised while the box is up.
  Stop("下载失败:行情主站没有应答.");
  char text[200];
  std::snprintf(text, sizeof text, "行情主站%d秒内没有应答,下载没有完成.\n请检查与行情主站的连接后重新下载.",
                std::max(1, m_answerWaitMs / 1000));
  AppMessageBox(GetSafeHwnd(), text, MB_OK | MB_ICONWARNING);
  if (m_autoStart) EndDialog(IDCANCEL);
}

void CDownloadDlg::EnableInputs(BOOL enable) {
  // The start button is left out on purpose: during a run it is the cancel button and has to stay
  // usable.
  for (CWnd* w : std::initializer_list<CWnd*>{&m_close, &m_tab, &m_dayLines, &m_min5, &m_trend, &m_f10, &m_from, &m_to,
                                              &m_allStocks, &m_add, &m_remove})
    w->EnableWindow(enable);
  if (enable) ApplyTabState();   // the current tab's own rules
}

// One button both starts and cancels, depending on m_running. Offline a start is ignored without a
// message.
void CDownloadDlg::OnOK() {
  if (m_running) {
    if (AppMessageBox(GetSafeHwnd(), "您确定取消下载吗？", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    Stop("下载被取消.");
    if (m_autoStart) EndDialog(IDCANCEL);
    return;
  }
  if (!g_Online) return;
  StartDownload();
}

void CDownloadDlg::OnCancel() {
  if (m_running && g_Online) return;   // the download is cancelled through its own button
  // Reached with a running download only when the connection is gone; the run is then ended here
  // so that the dialog can close.
  if (m_running) Stop("下载被取消.");
  CDialog::OnCancel();
}

// Checks everything before it marks the run as started: a false result leaves a status text or
// follows a cancelled provider choice, and there is nothing for Stop to undo. After m_running is
// set, the outcome is told through Stop and FinishDownload and no longer by the return value.
bool CDownloadDlg::StartDownload() {
  m_pos = 0;
  m_extra000001 = false;
  UpdateData(TRUE);
  const bool chosen[4] = {m_bDayLines != 0, m_bMin5 != 0, m_bTrend != 0, m_bF10 != 0};
  if (!chosen[0] && !chosen[1] && !chosen[2] && !chosen[3]) {
    SetStatus("请选择下载项!");
    return false;
  }
  if (std::all_of(std::begin(m_lists), std::end(m_lists), [](const std::vector<int>& l) { return l.empty(); })) {
    SetStatus("请添加下载的股票!");
    return false;
  }
  bool any = false;
  // At least one ticked item needs stocks in its own list: day lines ticked with only the F10 list
  // filled is refused. If one ticked item has stocks and another has none, the run starts and
  // NextStep passes over the empty one.
  for (int i = 0; i < 4; ++i) any = any || (chosen[i] && !m_lists[i].empty());
  if (!any) {
    SetStatus("请选择下载项并添加下载股票!");
    return false;
  }
  // (UpdateData read the pickers into the current tab's range.)
  const long today = g_ServerDate > 0 ? g_ServerDate : TodayDate();
  if (m_bDayLines) {
    // Dates are YYYYMMDD numbers, so plain comparison orders them correctly.
    if (m_dayFrom < 19901201 || m_dayTo > today) {
      SetStatus("日期应在19901201和今天之间!");
      return false;
    }
    if (m_dayFrom > m_dayTo) {
      SetStatus("日期选取不合理!必要时请确认您本机的时间是否正确!");
      return false;
    }
  }
  if (m_bMin5) {
    if (m_min5From < MonthBefore(today) || m_min5To > today) {
      SetStatus("日期应在最近一个月之内!");
      return false;
    }
    if (m_min5From > m_min5To) {
      SetStatus("日期选取不合理!必要时请确认您本机的时间是否正确!");
      return false;
    }
  }
  // With a single provider there is nothing to ask and m_f10Kind keeps its value. Cancelling the
  // choice abandons the whole start.
  if (m_bF10 && g_ServerOptions.f10_provider_count > 1) {
    const int kind = ChooseF10Kind();
    if (kind == -1) return false;
    m_f10Kind = (short)std::max(0, kind);
  }
  // Day statistics have no box of their own; they come along with the day lines when level 2 is
  // enabled.
  m_bDayStats = m_bDayLines && IsLevel2Enabled();
  m_statsFetching = 0;
  // Noted before m_dayTo may be moved back below, because FinishDownload needs to know that the
  // chosen range ended at the list date.
  m_toToday = m_dayTo == g_ListDate;
  // Before 15:40 on the day of a current list, today's bars are not final.
  SYSTEMTIME t;
  GetLocalTimeAdjusted(&t);
  // 15 * 60 + 40 = 940 minutes. If the range was only 20240304, a Monday, the end moves to
  // 20240301 and the start is pulled back with it, so the range never runs backwards.
  if (m_toToday && !g_ListNotCurrent && t.wHour * 60 + t.wMinute < 940) {
    m_dayTo = PrevWeekday((int)m_dayTo);
    if (m_dayFrom > m_dayTo) m_dayFrom = m_dayTo;
  }
  m_chunkFrom = (int)m_dayFrom;
  // Adding 40000 to a YYYYMMDD number moves it four years on: 20100105 gives 20140105. Longer
  // ranges are asked in such chunks, and RequestBars moves to the next one when the list is
  // through.
  m_chunkTo = (int)std::min<long>(m_dayTo, m_dayFrom + 40000);
  m_start.SetWindowText("取消下载");
  EnableInputs(FALSE);
  // One flag for each entry of list 3, by the same position. This holds because the inputs that
  // could change the list are disabled during the run.
  m_needF10.assign(m_lists[3].size(), 1);
  m_f10Texts = false;
  m_running = true;
  m_awaiting = false;
  g_Downloading = 1;
  SetTimer(kTimerAnswerWait, kAnswerCheckMs);
  ClearLastAtomicWriteError();   // a full disk during this run is told at its end
  if (m_bDayLines && !m_lists[0].empty()) {
    // New day bars: the combined indexes no longer match their day files.
    if (g_LocalStockStore) g_LocalStockStore->MarkIndexesStale();
    RequestQuoteList();
  } else {
    // Reporting the day bars as done skips the quotes and bars; the statistics are skipped as
    // well, since they need day lines and a filled list 0.
    NextStep(kTagDayBars);
  }
  return true;
}

// The steps run in this order; after each, the first later one that applies.
// after: the tag of the step just finished (0 = nothing ran yet); a finished
// statistics step tells its exchange by m_statsMarket.
void CDownloadDlg::NextStep(int after) {
  m_pos = 0;
  // The quotes lead straight to the day bars, because RequestBars may turn exactly these quotes
  // into the bars of the day.
  if (after == kTagQuotes) {
    g_DayDownloadStarted = 1;
    RequestBars(0);
    return;
  }
  const bool stats = m_bDayStats && !m_lists[0].empty();
  // The rank says how far the run has come, and a step is eligible only if its own rank is higher.
  // After the Shenzhen statistics it is 2, so Shanghai may follow; after the 5-minute bars it is
  // 4, so the minutes are next. A new step needs a place in this order, or the run could repeat or
  // skip one.
  const int rank = after == kTagDayBars ? 1
                   : after == kTagDayStats ? (m_statsMarket == 0 ? 2 : 3)
                   : after == kTagMin5 ? 4
                   : after == kTagTrend ? 5
                   : (after == kTagF10Catalog || after == kTagF10Text) ? 6
                                                                      : 0;
  // The two exchanges have separate permissions, so either one may be skipped on its own.
  if (rank < 2 && stats && g_L2PermSz) {
    RequestDayStats(0);
    return;
  }
  if (rank < 3 && stats && g_L2PermSh) {
    RequestDayStats(1);
    return;
  }
  if (rank < 4 && m_bMin5 && !m_lists[1].empty()) {
    RequestBars(1);
    return;
  }
  if (rank < 5 && m_bTrend && !m_lists[2].empty()) {
    RequestTrend();
    return;
  }
  if (rank < 6 && m_bF10 && !m_lists[3].empty()) {
    // Index mode needs the feature, the server's support and a live connection; otherwise the
    // catalog pass decides which texts are fetched.
    if (m_etfFeature && g_ServerOptions.f10_index && g_Online) {
      m_f10Acc.clear();
      RequestF10Index();
    } else {
      RequestF10Catalog();
    }
    return;
  }
  FinishDownload();
}

// Day statistics of one exchange, a day at a time over 30-day chunks of the
// day range (calendar days, weekends included), each day in parts of at
// most 30,000 bytes from the bytes collected so far.
void CDownloadDlg::RequestDayStats(int market) {
  // m_statsFetching is 0 between exchanges and otherwise holds the date being fetched. Zero
  // therefore means a fresh start that sets the range, while a call during the fetch only
  // continues with the next part, day or chunk.
  if (!m_statsFetching) {
    m_statsMarket = (short)market;
    m_statsFirst = DateToDayNumber((int)m_dayFrom);
    m_statsLast = DateToDayNumber((int)m_dayTo);
    // A date that cannot be converted, or a reversed range, shrinks the step to the list date
    // alone.
    if (!m_statsFirst || !m_statsLast || m_statsLast < m_statsFirst)
      m_statsFirst = m_statsLast = DateToDayNumber((int)g_ListDate);
    m_statsChunkFirst = m_statsFirst;
  }
  // An index at the end of the chunk asks for a new one; OnDayStatsAnswer sets it there on
  // purpose.
  if (!m_statsFetching || m_statsIndex >= m_statsDays) {
    // A new chunk.
    m_statsChunkLast = std::min(m_statsChunkFirst + 29, m_statsLast);
    // A range of 45 days gives one chunk of 30 and one of 15. The unused slots get date 0 and size
    // 0.
    m_statsDays = std::max(0, std::min(30, m_statsChunkLast - m_statsChunkFirst + 1));
    for (int i = 0; i < 30; ++i) {
      m_statsDate[i] = i < m_statsDays ? DayNumberToDate(m_statsChunkFirst + i) : 0;
      m_statsSize[i] = 0;
    }
    m_statsIndex = 0;
    m_statsCollected = 0;
    m_statsRestarts = 0;
    m_progress.SetRange32(0, m_statsDays);
    m_progress.SetPos(0);
    if (m_statsDays <= 0) {
      m_statsFetching = 0;
      NextStep(kTagDayStats);
      return;
    }
  }
  m_statsFetching = m_statsDate[m_statsIndex];
  char text[160];
  std::snprintf(text, sizeof text, "正在下载%s日线统计数据..[%d-%d] %d/%d", m_statsMarket ? "上海" : "深圳",
                m_statsDate[0], m_statsDate[m_statsDays - 1], m_statsIndex + 1, m_statsDays);
  SetStatus(text);
  Send(kTagDayStats);
  // Bytes already collected serve as the offset, so the same call asks for a day's first part and
  // for the following ones.
  if (!g_HqProtocol->ReqDayStats(m_statsFetching, m_statsCollected, kStatsPart, m_statsMarket)) Fail();
}

void CDownloadDlg::OnDayStatsAnswer() {
  if (m_statsRecv.size() < (std::size_t)kStatsRecv) m_statsRecv.assign((std::size_t)kStatsRecv, 0);
  short market = -1;
  int total = 0, part = 0;
  const int i = m_statsIndex;
  // The exchange and the size must be the ones asked for: a day of another
  // exchange, or one larger than an exchange can hold, is not taken.
  if (i < 0 || i >= m_statsDays || !g_HqProtocol->ParseDayStats(&market, &total, &part, m_statsRecv.data(), kStatsRecv) ||
      market != m_statsMarket || total < 0 || total > kStatsDayMost || part < 0) {
    m_statsFetching = 0;
    Fail();
    return;
  }
  // Throws away what has been collected of this day and asks for it again from offset 0. Three
  // restarts are allowed and the fourth mismatch fails the download; the count starts anew with
  // each completed day.
  auto restart = [&] {
    m_statsCollected = 0;
    m_statsSize[i] = 0;
    if (++m_statsRestarts > kStatsRestarts) {   // the server keeps sending a day that does not add up
      m_statsFetching = 0;
      Fail();
      return;
    }
    RequestDayStats(m_statsMarket);
  };
  // The first part fixes the day's size and makes room for it. The buffers only grow and are used
  // again by later chunks, so m_statsSize and not the buffer's length tells how much is valid.
  if (m_statsCollected == 0 || m_statsSize[i] <= 0) {
    m_statsSize[i] = total;
    if (total > 0 && m_statsBuf[i].size() < (std::size_t)total) m_statsBuf[i].resize((std::size_t)total);
  }
  // If the day changed on the server between two parts, their totals differ and the pieces do not
  // belong together. The second test also keeps the copies below inside the buffer.
  if (total != m_statsSize[i] || m_statsCollected + part > total) {
    restart();
    return;
  }
  // A full part means that another request follows, even when the total has just been reached. A
  // day of 70,000 bytes comes as 30,000, 30,000 and 10,000; a day of exactly 30,000 takes a second
  // answer of 0 bytes, which passes the sum check and completes it.
  if (part >= kStatsPart) {
    std::memcpy(m_statsBuf[i].data() + m_statsCollected, m_statsRecv.data(), (std::size_t)part);
    m_statsCollected += part;
    RequestDayStats(m_statsMarket);
    return;
  }
  // A short part must be the last one, so the sum has to match exactly.
  if (m_statsCollected + part != total) {
    restart();
    return;
  }
  if (part > 0) std::memcpy(m_statsBuf[i].data() + m_statsCollected, m_statsRecv.data(), (std::size_t)part);
  m_statsCollected = 0;
  m_statsRestarts = 0;
  m_progress.SetPos(++m_statsIndex);
  if (m_statsIndex < m_statsDays) {
    RequestDayStats(m_statsMarket);
    return;
  }
  // The chunk is complete: into the exchange's statistics file.
  char text[160];
  std::snprintf(text, sizeof text, "正在转档%s日线统计数据,请稍等..[%d-%d]", m_statsMarket ? "上海" : "深圳",
                m_statsDate[0], m_statsDate[m_statsDays - 1]);
  SetStatus(text);
  // Without a store the chunk is dropped and the step goes on; a store that cannot be opened or
  // merged into fails the download.
  if (g_PkDayStore) {
    const void* buffers[30];
    for (int k = 0; k < m_statsDays; ++k) buffers[k] = m_statsBuf[k].data();
    if (!g_PkDayStore->Open() || !g_PkDayStore->MergeRecords(m_statsMarket, buffers, m_statsSize, m_statsDays)) {
      m_statsFetching = 0;
      Fail();
      return;
    }
  }
  if (!m_running) return;   // cancelled while the merge pumped messages
  m_statsChunkFirst = m_statsChunkLast + 1;
  if (m_statsChunkFirst <= m_statsLast) {
    // Puts the index at the end while m_statsFetching is still set, so RequestDayStats starts the
    // next chunk and does not reset the range.
    m_statsIndex = m_statsDays;   // a new chunk
    RequestDayStats(m_statsMarket);
    return;
  }
  // Cleared so that the other exchange, if it follows, sets up its own range.
  m_statsFetching = 0;
  NextStep(kTagDayStats);
}

// Today's minutes of each security of list 2, kept in the trend cache for
// offline use.
void CDownloadDlg::RequestTrend() {
  const std::vector<int>& list = m_lists[2];
  if (m_pos == 0) m_progress.SetRange32(0, (int)list.size());
  const security_record* s = nullptr;
  while (m_pos < (int)list.size()) {
    s = g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]) : nullptr;
    if (OnServer(s)) break;
    // Reset for each security passed over, so that running off the end leaves null, which ends the
    // step.
    s = nullptr;
    ++m_pos;
  }
  if (!s) {
    NextStep(kTagTrend);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "正在下载分时图数据.. %d/%d", m_pos + 1, (int)list.size());
  SetStatus(text);
  m_progress.SetPos(m_pos);
  Send(kTagTrend);
  short count = -1;
  if (!g_HqProtocol->ReqTrend(s, 0, &count, nullptr, nullptr)) Fail();
}

void CDownloadDlg::RequestQuoteList() {
  const std::vector<int>& list = m_lists[0];
  if (m_pos == 0) {
    SetStatus("正在下载当天行情数据..");
    m_progress.SetRange32(0, (int)list.size());
  }
  // Here m_pos moves on while the batch is put together, not when the answer arrives. With 600
  // securities on the server it stands at 250, 500 and 600 after the three requests. Securities
  // the server does not have are passed over and do not count towards the 250.
  std::vector<stock_key7> items;
  while (m_pos < (int)list.size() && (int)items.size() < kQuoteBatch) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]) : nullptr;
    ++m_pos;
    if (!OnServer(s)) continue;
    stock_key7 k{};
    k.market = (std::uint8_t)s->market;
    std::memcpy(k.code, s->code, 6);
    items.push_back(k);
  }
  m_progress.SetPos(m_pos);
  // What was left of the list held nothing for the server, so the step is over without another
  // request.
  if (items.empty()) {
    NextStep(kTagQuotes);
    return;
  }
  Send(kTagQuotes);
  if (!g_HqProtocol || !g_HqProtocol->ReqDownloadList(items.data(), (int)items.size())) Fail();
}

// Returns 1 when the bar was written or there was nothing to write, and 0 when the conversion
// should stop. A security without a usable quote is therefore no error.
int CDownloadDlg::WriteTodayBar(const security_record* s) {
  if (!s || !g_StockTable) return 1;
  quote_record q{};
  if (!g_StockTable->GetQuote(s, &q)) return 1;
  float open = q.open, high = q.high, low = q.low, last = q.last;
  const bool fund = (s->market == 0 && std::strncmp(s->code, "16", 2) == 0) ||
                    (s->market == 1 && std::strncmp(s->code, "519", 3) == 0);
  if (fund) {   // funds quoted by their reference value: the previous close stands in
    for (float* v : {&open, &high, &low, &last})
      if (*v <= 0.0001f) *v = q.prev_close;
    // After the previous close or the last price has filled gaps, high and low are stretched to
    // include the last price, so the bar stays consistent.
    high = std::max(high, last);
    low = std::min(low, last);
  }
  if (s->market == 1 && IsEtfCode(s))
    for (float* v : {&open, &high, &low})
      if (*v <= 0.0001f) *v = last;
  const bool allThree = open >= 0.0001f && high >= 0.0001f && low >= 0.0001f;
  const bool index = IsIndexSecurity(s) != 0;
  // No bar is made without a last price. Without trades, or without volume for anything but an
  // index, one is made only if open, high and low are all present.
  if (last < 0.0001f || (!q.trade_count && !allThree)) return 1;
  if (!index && q.volume == 0 && !allThree) return 1;
  security_record copy = *s;
  const int cls = GetSecurityClass(s->market, s->code);
  double factor = GetPriceDecimals(&copy) == 3 && cls != 5 && cls != 16 ? 1000 : 100;
  if ((cls == 6 || cls == 17) && g_ListDate < 20030303) factor = 100;
  // Prices are stored as whole numbers, rounded by the added half: 12.34 with factor 100 becomes
  // 1234, and 1.234 with factor 1000 becomes 1234 too.
  auto price = [factor](float v) { return (std::int32_t)(factor * v + 0.5); };
  day_file_record r{};
  r.date = g_ListDate;
  r.close = price(last);
  r.open = price(open);
  r.high = price(high);
  r.low = price(low);
  // Prices that are still 0 take the close, so a bar with a close has no zero among its prices.
  if (r.close) {
    if (!r.open) r.open = r.close;
    if (!r.high) r.high = r.close;
    if (!r.low) r.low = r.close;
  }
  r.amount = q.amount;
  if (index) {
    r.volume = (std::int32_t)q.volume;
    // For an index the first bid and ask volumes go into the up and down counts, cut to 16 bits to
    // fit the record.
    r.up_count = (std::int16_t)(q.bid_volume[0] & 0xFFFF);
    r.down_count = (std::int16_t)(q.ask_volume[0] & 0xFFFF);
  } else if (IsIndexOrStockType(s->market, s->code)) {
    // The quote holds the volume in units plus a remainder in bits 6 to 12 of the flags. With 12
    // units of 100 and a remainder of 35 the bar gets 1,235.
    r.volume = (std::int32_t)((double)q.volume * s->volume_unit + ((q.flags >> 6) & 0x7F));
  } else {
    r.volume = (std::int32_t)q.volume;
  }
  const std::string path = DayFilePath(s);
  std::string bytes;
  bool ok = !path.empty();
  // A missing file is simply started new. One that exists but cannot be read makes ok false, so
  // its history is not replaced by a single record.
  if (ok && FileExists(path)) ok = ReadWholeFile(path, &bytes, (std::size_t)64 << 20);
  if (ok) {
    bytes.resize(bytes.size() / sizeof r * sizeof r);   // whole records only
    std::int32_t lastDate = 0;
    // The date is the first field of a record. A last bar of the same date is taken off before the
    // new one is appended, so converting twice on one day leaves one bar.
    if (bytes.size() >= sizeof r) std::memcpy(&lastDate, bytes.data() + bytes.size() - sizeof r, 4);
    if (lastDate == r.date) bytes.resize(bytes.size() - sizeof r);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    // Cleared first, so that a disk-full error found after the write belongs to this file.
    ClearLastAtomicWriteError();
    ok = WriteFileAtomic(path, bytes);
  }
  if (ok) return 1;
  // A full disk offers no choice to continue; ConvertTodaysQuotes sees the same error and fails
  // the run. For other errors the user decides whether to go on with the next security.
  if (IsDiskFullError(LastAtomicWriteError())) {
    AppMessageBox(GetSafeHwnd(), DiskFullText(LastAtomicWriteFailurePath()).c_str(), MB_OK | MB_ICONWARNING);
    return 0;
  }
  return AppMessageBox(GetSafeHwnd(), "文件打开或创建失败!请确定目录是否可写或是否有防病毒软件干扰!\n是否继续?",
                       MB_OKCANCEL | MB_ICONWARNING) == IDOK
             ? 1
             : 0;
}

// A range of only the list date: the quotes just received become the day's
// bars, no bars are asked for.
void CDownloadDlg::ConvertTodaysQuotes() {
  SetStatus("正在转档盘后数据...");
  g_ConvertingDayData = 1;
  // A copy, because PumpMessages lets other handlers run in the middle of the loop.
  const std::vector<int> list = m_lists[0];
  for (std::size_t i = 0; i < list.size() && m_running; ++i) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(list[i]) : nullptr;
    if (s && !WriteTodayBar(s)) {
      // A full disk ends the download: every further file would fail too.
      if (IsDiskFullError(LastAtomicWriteError())) {
        g_ConvertingDayData = 0;
        Fail();
        return;
      }
      // The user chose not to go on: the remaining bars are left out, but the run is not failed
      // and moves to its next step.
      break;
    }
    m_progress.SetPos((int)i + 1);
    PumpMessages();   // a cancel click is handled in between
  }
  g_ConvertingDayData = 0;
  // After a cancel Stop has already restored the dialog, so starting another step here would
  // revive the run.
  if (!m_running) return;
  NextStep(kTagDayBars);
}

void CDownloadDlg::RequestBars(int min5) {
  if (min5 && m_pos == 0 && m_curTab != 1) {
    // The 5-minute step shows its own tab (its inputs stay disabled).
    m_tab.SetCurSel(1);
    m_curTab = 1;
    UpdateTabControls();
    // UpdateTabControls applies the rules of the tab and enables some controls again, so they have
    // to be disabled after it.
    EnableInputs(FALSE);
  }
  const std::vector<int>& list = m_lists[min5 ? 1 : 0];
  const int from = min5 ? (int)m_min5From : m_chunkFrom, to = min5 ? (int)m_min5To : m_chunkTo;
  if (m_pos == 0) m_progress.SetRange32(0, (int)list.size());
  // Also applies to a last chunk that consists of the list date alone, not only to a range chosen
  // that way.
  if (!min5 && m_pos == 0 && m_chunkFrom == g_ListDate && m_chunkTo == g_ListDate) {
    ConvertTodaysQuotes();
    return;
  }
  const security_record* s = nullptr;
  // Every security from the current position that has a record; the
  // Shanghai composite comes last (again, with the whole list).
  while (m_pos < (int)list.size()) {
    s = g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]) : nullptr;
    // The composite is passed over wherever it stands in the list, except in the last place.
    if (OnServer(s) && !(IsShComposite(s) && m_pos + 1 < (int)list.size())) break;
    s = nullptr;
    ++m_pos;
  }
  m_extra000001 = false;
  // Reached once for each pass through the list: OnHqAnswer sets the position to one past the size
  // after the extra request, so this equality no longer holds.
  if (!s && m_pos >= (int)list.size() && m_bAllStocks && m_pos == (int)list.size() && g_StockTable) {
    s = g_StockTable->FindStock("000001", 1);
    m_extra000001 = s != nullptr;
  }
  if (!s) {
    // The list is through: the next chunk, or the next step.
    if (!min5 && m_chunkTo < m_dayTo) {
      // The next chunk begins on the trade day after the old one ended, held back to the end of
      // the range if that day lies beyond it. The list is then walked again from the start.
      m_chunkFrom = NextTradeDay(m_chunkTo);
      if (m_chunkFrom > m_dayTo) m_chunkFrom = (int)m_dayTo;
      m_chunkTo = (int)std::min<long>(m_dayTo, m_chunkFrom + 40000);
      m_pos = 0;
      RequestBars(0);
      return;
    }
    NextStep(min5 ? kTagMin5 : kTagDayBars);
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text, min5 ? "正在下载5分钟数据..[%d-%d] %d/%d" : "正在下载日线数据..[%d-%d] %d/%d", from,
                to, m_pos, (int)list.size());
  SetStatus(text);
  m_progress.SetPos(m_pos);
  Send(min5 ? kTagMin5 : kTagDayBars);
  if (!g_HqProtocol->ReqDayData(s, from, to, min5 ? 0 : 4)) Fail();
}

// Returns the provider's index from 0, or -1 when the dialog was cancelled. At most three
// providers are offered, and one without a name appears under a number.
int CDownloadDlg::ChooseF10Kind() {
  CSelectListDlg dlg(this);
  dlg.titleText = "下载主站中有多种基本资料,请选择一种:";
  for (int i = 0; i < g_ServerOptions.f10_provider_count && i < 3; ++i) {
    const char* name = g_ServerOptions.f10_providers[i];
    dlg.AddItem(*name ? GbkToUtf8(std::string(name, strnlen(name, 10))) : "基本资料" + std::to_string(i + 1));
  }
  dlg.selected = 0;
  if (dlg.DoModal() != IDOK) return -1;
  return std::max(0, dlg.selected);
}

// Index mode: each security's F10 index, then its entries one by one; the
// entries' texts make the security's F10 file.
void CDownloadDlg::RequestF10Index() {
  const std::vector<int>& list = m_lists[3];
  if (m_pos == 0) m_progress.SetRange32(0, (int)list.size());
  const security_record* s = nullptr;
  while (m_pos < (int)list.size()) {
    s = g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]) : nullptr;
    // An empty path means the code cannot serve as a file name, so there would be nowhere to store
    // the text.
    if (s && !F10FilePath(s->market, s->code).empty()) break;
    s = nullptr;
    ++m_pos;
  }
  if (!s) {
    NextStep(kTagF10Text);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "正在搜索个股资料.. %d/%d", m_pos + 1, (int)list.size());
  SetStatus(text);
  m_progress.SetPos(m_pos);
  m_f10Acc.clear();
  Send(kTagF10Index);
  if (!g_HqProtocol->ReqF10Index(s->code, s->market, m_f10Kind)) Fail();
}

// Asks for one entry of the current security's index at a time. OnF10SearchAnswer adds the text to
// m_f10Acc, raises m_f10Entry and returns here, until the entries run out and the file is written.
void CDownloadDlg::RequestF10Search() {
  const security_record* s = g_StockTable->GetStockByIndex(m_lists[3][(std::size_t)m_pos]);
  if (!s || m_f10Entry >= m_f10Entries) {
    // The security is through: its file, then the next security.
    if (s && m_f10Entries > 0) WriteFileAtomic(F10FilePath(s->market, s->code), m_f10Acc);
    m_f10Acc.clear();
    ++m_pos;
    RequestF10Index();
    return;
  }
  // An index entry: its title (terminated within the entry) and two values at its end.
  const unsigned char* e = m_f10Index.data() + (std::size_t)m_f10Entry * kF10IndexSize;
  char title[80] = {};
  // 78 of the 80 bytes are filled, so the title ends with a zero even if the entry's text does
  // not.
  std::memcpy(title, e, 78);
  std::int32_t a = 0, b = 0;
  std::memcpy(&a, e + kF10IndexSize - 8, 4);
  std::memcpy(&b, e + kF10IndexSize - 4, 4);
  char text[96];
  std::snprintf(text, sizeof text, "正在下载个股资料.. %d/%d", m_pos + 1, (int)m_lists[3].size());
  SetStatus(text);
  Send(kTagF10Search);
  if (!g_HqProtocol->ReqF10Search(s, s->market, m_f10Entry, title, a, b, m_f10Kind)) Fail();
}

void CDownloadDlg::OnF10SearchAnswer() {
  std::vector<char> text((std::size_t)kF10SearchMax + 3, 0);
  const int n = g_HqProtocol->GetF10SearchText(text.data(), (int)text.size());
  if (n > 0) {
    // Zero bytes inside the text become blanks, so the stored file is plain text throughout. An
    // answer without text adds nothing, and the next entry is asked for all the same.
    for (int i = 0; i < n; ++i)
      if (!text[(std::size_t)i]) text[(std::size_t)i] = ' ';
    m_f10Acc.append(text.data(), (std::size_t)n);
    m_f10Acc += "\n\n";
  }
  ++m_f10Entry;
  RequestF10Search();
}

std::string CDownloadDlg::F10FilePath(int market, const char* code) {
  if (!code || !*code) return std::string();
  const std::size_t n = strnlen(code, 6);
  // Only letters and digits are accepted, so a code can bring no separator or dot into the path.
  // Market 1 and code 600000 give RemoteSH\600000.Txt below the home folder; market 0 goes to
  // RemoteSZ.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isalnum((unsigned char)code[i])) return std::string();
  return g_HomePath + (market ? "RemoteSH\\" : "RemoteSZ\\") + std::string(code, n) + ".Txt";
}

// First of two passes over list 3. It asks for the length of each security's text, and OnHqAnswer
// clears the flag in m_needF10 where nothing has to be fetched; RequestF10Text then walks the list
// again for those still flagged.
void CDownloadDlg::RequestF10Catalog() {
  const std::vector<int>& list = m_lists[3];
  if (m_pos == 0) m_progress.SetRange32(0, (int)list.size());
  const security_record* s = nullptr;
  while (m_pos < (int)list.size()) {
    s = g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]) : nullptr;
    if (s && !F10FilePath(s->market, s->code).empty()) break;
    m_needF10[(std::size_t)m_pos] = 0;
    s = nullptr;
    ++m_pos;
  }
  if (!s) {
    m_f10Texts = true;
    m_pos = 0;
    m_f10Offset = 0;
    RequestF10Text();
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "正在搜索个股资料.. %d/%d", m_pos + 1, (int)list.size());
  SetStatus(text);
  m_progress.SetPos(m_pos);
  Send(kTagF10Catalog);
  if (!g_HqProtocol->ReqF10Catalog(s->code, s->market)) Fail();
}

void CDownloadDlg::RequestF10Text() {
  const std::vector<int>& list = m_lists[3];
  const security_record* s = nullptr;
  while (m_pos < (int)list.size()) {
    s = m_needF10[(std::size_t)m_pos] && g_StockTable ? g_StockTable->GetStockByIndex(list[(std::size_t)m_pos])
                                                      : nullptr;
    if (s) break;
    ++m_pos;
  }
  if (!s) {
    NextStep(kTagF10Text);
    return;
  }
  // The path is fixed with the first part and used when the last one has arrived.
  if (m_f10Offset == 0) m_f10Path = F10FilePath(s->market, s->code);
  char text[96];
  std::snprintf(text, sizeof text, "正在下载个股资料.. %d/%d", m_pos + 1, (int)list.size());
  SetStatus(text);
  m_progress.SetPos(m_pos);
  Send(kTagF10Text);
  const int large = g_ServerOptions.f10_provider_choice ? 1 : 0;   // the server sends parts of 10,240 bytes
  if (!g_HqProtocol->ReqF10Text(s->code, large ? kF10LargePart : kF10Part, (int)m_f10Offset, large)) Fail();
}

void CDownloadDlg::OnHqAnswer() {
  // Drops answers to other requests and late ones from a cancelled run. The id is kept as a signed
  // short, so it is cast back before the comparison; otherwise ids above 32767 would never match.
  if (!m_running || g_HqAnswerHeader.req_id != (std::uint16_t)m_lastReqId) return;
  m_awaiting = false;   // the next request (if any) waits anew
  switch (g_HqAnswerHeader.tag) {
    case kTagQuotes:
      g_HqProtocol->ParseDownloadList();
      // m_pos was already moved past the batch when the request was built, so it is not raised
      // here.
      if (m_pos < (int)m_lists[0].size()) RequestQuoteList();
      else NextStep(kTagQuotes);
      return;
    case kTagDayBars:
    case kTagMin5: {
      const int min5 = g_HqAnswerHeader.tag == kTagMin5;
      const std::vector<int>& list = m_lists[min5 ? 1 : 0];
      const security_record* s = nullptr;
      // The security has to be found the same way RequestBars chose it, or the bars would be
      // stored under another one.
      if (m_extra000001) s = g_StockTable->FindStock("000001", 1);
      else if (m_pos < (int)list.size()) s = g_StockTable->GetStockByIndex(list[(std::size_t)m_pos]);
      if (s && !g_HqProtocol->ParseDayData(s)) {
        Fail();
        return;
      }
      ++m_pos;   // after the composite's extra request the position is past the list
      if (m_extra000001) m_pos = (int)list.size() + 1;
      RequestBars(min5);
      return;
    }
    case kTagDayStats: OnDayStatsAnswer(); return;
    case kTagTrend: {
      const security_record* s =
          m_pos < (int)m_lists[2].size() ? g_StockTable->GetStockByIndex(m_lists[2][(std::size_t)m_pos]) : nullptr;
      if (s) {
        std::vector<trend_point> work((std::size_t)kTrendBlockMinutes);
        // The result is not looked at: a security without readable minutes does not hold up the
        // ones after it.
        g_HqProtocol->ParseTrend(s, work.data(), nullptr, kTrendBlockMinutes);
      }
      ++m_pos;
      RequestTrend();
      return;
    }
    case kTagF10Index: {
      m_f10Entries = std::clamp(g_HqProtocol->ParseF10Index(), 0, kF10MaxEntries);
      // Copied out of the global answer buffer, because the entries are needed across all the
      // search requests that follow.
      m_f10Index.assign(&g_F10Index[0][0], &g_F10Index[0][0] + (std::size_t)m_f10Entries * kF10IndexSize);
      m_f10Entry = 0;
      RequestF10Search();
      return;
    }
    case kTagF10Search: OnF10SearchAnswer(); return;
    case kTagF10Catalog: {
      const int length = g_HqProtocol->GetAnswerFlagText(nullptr, nullptr);
      const security_record* s = g_StockTable->GetStockByIndex(m_lists[3][(std::size_t)m_pos]);
      const std::string path = s ? F10FilePath(s->market, s->code) : std::string();
      // A local file of exactly the announced length counts as current and is not fetched again.
      if (length < 1 || length > kF10MaxLength || path.empty() || FileSize(path) == length)
        m_needF10[(std::size_t)m_pos] = 0;
      ++m_pos;
      RequestF10Catalog();
      return;
    }
    case kTagF10Text: {
      const CAnswerReader a = CAnswerReader::Quote();
      // The answer begins with the length of its text in two bytes; the value is held to the bytes
      // that really follow.
      const int part = std::min(a.U16(0), std::max(0, a.Length() - 2));
      // Each security's text is kept until its last part and then written
      // whole (atomically) in place of the old file.
      if (m_f10Offset == 0) m_f10Acc.clear();
      m_f10Acc.append(reinterpret_cast<const char*>(a.Data()) + 2, (std::size_t)part);
      m_f10Offset += part;
      // A full part means more may come: with parts of 2,048 bytes a text of 5,000 arrives as
      // 2,048, 2,048 and 904. A text that ends exactly on a part takes one more, empty answer to
      // finish.
      if (part == (g_ServerOptions.f10_provider_choice ? kF10LargePart : kF10Part) && m_f10Offset < kF10MaxLength) {
        RequestF10Text();
        return;
      }
      if (!m_f10Path.empty()) WriteFileAtomic(m_f10Path, m_f10Acc);
      m_f10Acc.clear();
      m_f10Offset = 0;
      ++m_pos;
      RequestF10Text();
      return;
    }
    default: return;
  }
}

// Brings the dialog back to its idle state. With m_running cleared OnHqAnswer ignores whatever
// still arrives, and EnableInputs(TRUE) applies the current tab's rules again.
void CDownloadDlg::Stop(const std::string& status) {
  m_running = false;
  m_awaiting = false;
  KillTimer(kTimerAnswerWait);
  g_Downloading = 0;
  m_start.SetWindowText("开始下载");
  EnableInputs(TRUE);
  SetStatus(status);
  m_progress.SetPos(0);
}

void CDownloadDlg::Fail() {
  // A full disk says so, and where: the user frees space there and starts again.
  if (IsDiskFullError(LastAtomicWriteError()) && !LastAtomicWriteFailurePath().empty()) {
    std::string folder = LastAtomicWriteFailurePath();
    // Cuts the file name and keeps the slash: "/data/a.day" becomes "/data/". Without any slash,
    // npos + 1 wraps to 0 and the whole name goes.
    folder.erase(folder.find_last_of('/') + 1);
    Stop("下载失败: 磁盘空间已满," + folder + "无法写入.");
    return;
  }
  Stop("下载失败.");
}

void CDownloadDlg::FinishDownload() {
  Stop("下载完毕.");
  // Lets ConfirmLocalDataComplete accept the local data from now on without looking at the dates
  // in the files.
  if (m_toToday && m_bDayLines) g_TodayBarsDownloaded = 1;
  if (m_bDayLines) g_SignalCacheStale = 1;   // the signal engine computes the new day bars again
  g_StatsDirty = 1;                           // the large-order statistics read the new days
  PlayBeep(0);
  if (m_autoStart) EndDialog(IDOK);
}

// ---- local-data questions --------------------------------------------------

int AskDownloadData(CWnd* owner, const char* question) {
  // 0 means offline or declined, 1 that the dialog was run, whatever came of it. A caller that
  // needs to know about success has to check g_TodayBarsDownloaded afterwards.
  if (!g_Online) return 0;
  HWND h = owner ? owner->GetSafeHwnd() : nullptr;
  if (AppMessageBox(h, question, MB_YESNO | MB_ICONINFORMATION) != IDYES) return 0;
  CDownloadDlg dlg(owner);
  dlg.m_autoStart = 1;
  dlg.DoModal();
  return 1;
}

// Returns 1 when the caller may go on and 0 when it should stop. Incomplete data do not forbid
// going on; the user can accept them.
int ConfirmLocalDataComplete(CWnd* owner, int fiveMinute) {
  HWND h = owner ? owner->GetSafeHwnd() : nullptr;
  // One missing trade day is tolerated. With Tuesday 20240305 as the list date, data up to Monday
  // the 4th pass, because the next trade day reaches the list date; data up to Friday the 1st do
  // not.
  auto upToDate = [](int last) { return last >= g_ListDate || NextTradeDay(last) >= g_ListDate; };
  if (fiveMinute) {
    int incomplete = 0;
    const int last = GetLastMin5FileDate(&incomplete);
    if ((!incomplete && upToDate(last)) || g_TodayBarsDownloaded) return 1;
    return AppMessageBox(h,
                         "本地5分钟线数据不全,请先用[盘后数据下载]功能补充5分钟线数据,\n否则可能会导致结果不准确,\n仍旧继续吗?",
                         MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL
               ? 0
               : 1;
  }
  if (upToDate(GetLastDayFileDate()) || g_TodayBarsDownloaded) {
    // Short history only brings a notice and does not change the result.
    if (GetLocalDayDataAge() < 100) AppMessageBox(h, "本地日线数据太少,可能会导致结果不准确!", MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (g_Online) {
    if (!AskDownloadData(owner, "本地日线数据可能不全,本功能需要使用完整的日线数据,\n\n是否下载?(若不下载补全,可能会导致结果不准确)"))
      return 1;
    // The user asked for the download, so going on depends on its having reached the end.
    return g_TodayBarsDownloaded ? 1 : 0;
  }
  return AppMessageBox(h, "本地日线数据不全,请先用[盘后数据下载]功能补充日线数据,\n否则可能会导致结果不准确,\n仍旧继续吗?",
                       MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL
             ? 0
             : 1;
}

// The number of days between the first and last bar of the local index file, not the distance from
// today. It is 0 when the file is missing, holds no whole record or has dates that cannot be
// converted.
int GetLocalDayDataAge() {
  std::string bytes;
  if (!ReadWholeFile(g_HomePath + "vipdoc\\sh\\lday\\" + LocalHistoryIndexStem("lday", "day") + ".day", &bytes,
                     (std::size_t)64 << 20))
    return 0;
  const std::size_t n = bytes.size() / sizeof(day_file_record);
  if (n < 1) return 0;
  std::int32_t first = 0, last = 0;
  std::memcpy(&first, bytes.data(), 4);
  std::memcpy(&last, bytes.data() + (n - 1) * sizeof(day_file_record), 4);
  const int a = DateToDayNumber(first), b = DateToDayNumber(last);
  return a > 0 && b >= a ? b - a : 0;
}

int LocalDayDataBehind() {
  const int last = GetLastDayFileDate();
  // Uses the same tolerance of one trade day as ConfirmLocalDataComplete, and answers 0 as long as
  // the list date is unknown.
  return g_ListDate > 0 && last < g_ListDate && NextTradeDay(last) < g_ListDate ? 1 : 0;
}

int ConfirmAutoPage(CWnd* owner) {
  return AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "您确认自动换页吗?", MB_OKCANCEL | MB_ICONWARNING) == IDOK
             ? 1
             : 0;
}
