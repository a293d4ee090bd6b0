// CMainFrame, the terminal's one top-level window: the caption bar, the tool
// bar, the status bar with the status window, the function-tree and
// auxiliary panes around the MDI area that holds the views; its timers, the
// routing of every answer of both connections, the connection events and
// the reconnect steps, the session thread, and the ordered close.
//
// The application object creates it (CreateMainFrame) after the login.
// Neighbours that are not part of this build (the login dialog's reconnect
// form, the exit confirmation, the download dialog, the modules Pomrane,
// Quorrin, Dorrick and Nuvik, the alert engine) stand behind the hooks of
// frame_hooks; each default does the least that keeps the frame correct.
// Everything here runs on the user-interface thread.
#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/caption_bar.h"
#include "controls/frame_bars.h"
#include "controls/tool_tip_helper.h"
#include "net/session_thread.h"
#include "shell/frame_messages.h"
#include "shell/frame_protocol.h"
#include "shell/view_list.h"

class QMdiArea;
class CChildFrame;
class CBatchRequester;
class CTrayIcon;

// The flags other Parts of the program set and the frame reads (all 0 at start).
extern int g_SilentClose;         // close without question or download offer
extern int g_MemoryErrorClose;    // the data reload failed: close without question
extern int g_BusyComputing;       // a long computation runs: the close request is ignored
extern int g_RestartAfterExit;    // the exit routine starts the program again
extern int g_Downloading;         // the after-hours download runs
extern int g_DownloadStoring;     // the after-hours download is storing data
extern int g_LoginSequenceDone;   // the login of this run has completed
extern int g_DsLoginSucceeded;    // the extended-market login succeeded once in this run
extern int g_ReconnectCount;      // background connect attempts since the link was lost
extern int g_HqConnectDate, g_HqConnectTime, g_DsConnectDate, g_DsConnectTime;   // YYYYMMDD, HHMMSS
extern class CMainFrame* g_MainFrame;
// The premium session's account (set by the login) and the quote login name.
extern session_account g_SessionAccount;
extern std::string g_LoginUserName;
// The name and password (GBK) the quote login was sent with: the premium
// account in the premium login mode, else the plain quote user "newjy" with
// no password. The extended-market login goes with the same pair.
void QuoteLoginAccount(std::string* userGbk, std::string* passwordGbk);

// connect.cfg settings the frame reads (ReadFrameConfig fills them).
struct frame_config {
  std::string title;            // [Other] TitleName; default PreName + "证券分析交易系统"
  int showVersion = 1;          // [Other] ShowVersoin
  int netErrorReLogin = 1;      // [Other] NetErrorReLogin
  int hintSwitch = 1;           // [Other] HintSwitch
  int noUrgent = 0;             // [Other] NoUrgent
  int dsAutoStopTicks = 0;      // [Other] DSAutoStopMinute x 3
  int useDs = 0;                // [Other] UseDS
  int restRightBtn = 0;         // [Other] RestRightBtn
  int supportStatusRoll = 0;    // [Other] SupportStatusRoll
  int supportSlowStatusRoll = 0;
  int embedTabSel = 0;          // [Other] EmbedTabSel: 0 quotes and trading, 1 quotes, 2 trading
  int infoAutoConnect = 0;      // the information server's auto-connect setting
  int info = 0;                 // [INFOHOST] Info: the information server is in use
  int treeWidth = 180;          // the function-tree pane's width (edition)
  int restHeight = 160;         // the auxiliary pane's height (edition)
  struct aux_page {
    std::string caption;        // at most 50 characters
    int kind = 0;
    std::string url;            // kinds 0 and 1: the page's address
  };
  std::vector<aux_page> auxPages;   // [Integrity]
};
extern frame_config g_FrameConfig;
// Fills g_FrameConfig from the login's connection configuration
// (g_LoginConfig, read before) and the few keys of connect.cfg only the frame
// reads; missing keys keep their defaults.
void ReadFrameConfig();

// The hot-key modifiers of the stored hot-key-control flags (4 Alt, 2
// Control, 1 Shift).
UINT HotKeyModifiers(int storedFlags);

// The close handler's steps, in order, for observers (closeStep hook).
enum FrameCloseStep : int {
  CLOSE_STEP_QUESTION = 1, CLOSE_STEP_DOWNLOAD_OFFER, CLOSE_STEP_EXIT_BROADCAST, CLOSE_STEP_MESSAGING,
  CLOSE_STEP_INFO_DISCONNECT, CLOSE_STEP_STOP_SESSION, CLOSE_STEP_RECORD_STATES, CLOSE_STEP_BOSS_KEY,
  CLOSE_STEP_BROKER_MODULE, CLOSE_STEP_CLOSE_VIEWS, CLOSE_STEP_NUVIK_EXIT, CLOSE_STEP_EMPTY_REGISTRY,
  CLOSE_STEP_WRITE_SETTINGS, CLOSE_STEP_INFO_UNINIT, CLOSE_STEP_ADVHQ_EXIT, CLOSE_STEP_CLIPBOARD,
  CLOSE_STEP_TRAY, CLOSE_STEP_FREE_NOTICE, CLOSE_STEP_DESTROY
};

struct frame_hooks {
  // The login dialog's reconnect form (mode 0): IDOK when logged in again.
  // Default: IDCANCEL (no login dialog in this build).
  std::function<int(int mode)> runReconnectLogin;
  // The data objects of a full reconnect, rebuilt: 1, 0 when memory ran out,
  // -1 when the securities table cannot be loaded. Default: a new securities
  // table, local-instrument and day-statistics stores.
  std::function<int()> reloadDataObjects;
  // The exit confirmation: 0 stay, 1 close, 2 close and log in again.
  std::function<int()> exitConfirm;
  // 1 when the trading module reports a certificate key.
  std::function<int()> certificateKeyPresent;
  // The after-hours download offer: true when the local day data are one
  // trading day behind; the question, 1 when the download ran.
  std::function<bool()> dayDataBehind;
  std::function<int(const char* question)> askDownloadData;
  // Shows the stored urgent notice: (automatic, kind 0 tmp\urgent.dat, 2
  // tmp\bg_urgent.dat); 1 when it showed one. Default: ShowUrgentNotice.
  std::function<int(int automatic, int kind)> showUrgentNotice;
  // The reconnect question with its check box ("掉线不提示,在后台自动重连几次"):
  // IDOK or IDCANCEL; *checked in and out. Default: a message box, the check
  // box left as it was.
  std::function<int(const char* text, const char* check, int* checked)> askReconnect;
  // The wait dialog with a countdown in seconds. Default: nothing shown.
  std::function<void(const char* text, int seconds)> showWaitDialog;
  // The extended-market connect dialog (mode); IDOK when connected.
  std::function<int(int mode)> runDsConnectDialog;
  // Alerts of the watch list (radar and condition).
  std::function<void(const security_record* s, const grid_quote_entry* q)> radarQuote;
  std::function<void(const security_record* s)> conditionQuote;
  // Rebuilds the alert watch list (before the first round of timer 7).
  std::function<void(std::vector<int>* list)> buildWatchList;
  // Live big-order and market-radar units; the main-force monitor window.
  std::function<int()> bigOrderUnits;
  std::function<int()> radarUnits;
  HWND monitorWindow = nullptr;
  // The trading module: quotes it asked for arrived (tag 50); its stock list (timer 30).
  std::function<void()> tradeQuotesArrived;
  std::function<std::vector<int>()> tradeStockList;
  // The modules (each call only when set).
  std::function<int()> infoIsConnected;
  std::function<void(int)> infoConnect;
  std::function<void()> infoDisconnect;
  std::function<void()> infoUninit;
  std::function<void()> advhqExit;
  std::function<void()> nuvikExit;
  std::function<void()> brokerFrameClosed;
  std::function<int()> tradeStatus;   // TC_GetJyStatus bits; default: the bound module, 0 without it
  // The trading login of the running terminal (the login window in its trading form); IDOK when logged in.
  std::function<int()> tradingLogin;
  // The information-mine poll (timer 5): a security's mine count (0 or less:
  // not asked yet) and the question to the information module.
  std::function<int(int stockNumber)> mineCount;
  std::function<void(const stock_key7* items, int n)> infoAskMineInfo;
  // The boss key (hot key 1001) and the window-switch key (1002).
  std::function<void(int id, UINT modifiers, UINT virtualKey)> registerHotKey;
  std::function<void(int id)> unregisterHotKey;
  // Column files written with the user settings; the names of the files that
  // could not be written go into *failed.
  std::function<int(std::vector<std::string>* failed)> writeColumnFiles;
  // Registered messages to all top-level windows (Exit_Getmsg).
  std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> broadcast;
  // Observer of the close handler's steps (FrameCloseStep).
  std::function<void(int step)> closeStep;
};

class CMainFrame : public CWnd, public IStatusSource {
public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window (hidden or shown) and runs the creation steps. FALSE
  // when a bar or pane cannot be created.
  BOOL LoadFrame(bool show);

  frame_hooks m_hooks;

  // ---- answers and connection events ----
  LRESULT OnHqAnswer(WPARAM index, LPARAM);
  // UM_HQ_BAD_ANSWER: an answer of that connection could not be read.
  LRESULT OnHqBadAnswer(WPARAM index, LPARAM);
  LRESULT OnHqClosed(WPARAM, LPARAM);
  LRESULT OnConnectResult(WPARAM code, LPARAM index);
  LRESULT OnReconnect(WPARAM, LPARAM which);
  LRESULT OnReqIndexQuotes(WPARAM which, LPARAM);
  LRESULT OnConnectDs(WPARAM, LPARAM);
  LRESULT OnReconnectLater(WPARAM, LPARAM);
  void OnConnectHq() { Reconnect(0); }
  void Reconnect(int mode);
  void OnReconnectHq();
  void OnDisconnectHq();
  void OnDropHq();
  void OnCloseAllWindows();
  // Every view's frame closed, from the last to the first (the close handler).
  void CloseAllPages(int keepFirst);
  // The background reconnect start (timer 3's rollover, timer 11): cancels
  // the connection-bound dialogs, waits a random 0.5-2 s and posts 33297.
  void StartReconnect();
  // Closes the prompts that depend on the connection.
  void CloseConnectionPrompts();

  // The window that receives the answers of an owner number while it is open
  // (9-19); null unregisters. The window must deregister before it dies.
  void SetOwnerWindow(int owner, HWND window);
  HWND GetOwnerWindow(int owner) const;
  // The first page (opened at start; its frame is never closed by "close all").
  void SetFirstPage(IOpenView* view) { m_firstPage = view; }

  // ---- timers ----
  void OnTimer(UINT id);
  void RefreshStatusWnd();
  // Ticks and states (for the status dialog and tests).
  int GetTick(int timer) const;
  int m_lastClockMinute = -1;
  int m_dsIdleTicks = 0;
  int m_alertPos = 0, m_alertRound = 0;
  int m_alertRetries = 0;          // tries of the chunk the connection did not take yet
  bool m_alertRetryPending = false, m_alertInRetry = false;
  int m_mineScanPos = 0, m_mineScanStep = 80;
  // Automatic information-server connects; from 100 none is tried until it is reset to 0.
  int m_infoConnectAttempts = 100;
  int m_infoReconnects = 0;     // reconnects after the information server dropped the link, this run
  int m_reconnectPending = 0;
  // The watch list of the alerts (stock numbers; above 9999 extended).
  std::vector<int> m_watchList;
  // The favourites the scrolling bar shows (stock keys) and whether it shows quotes.
  std::vector<std::string> m_rollKeys;
  bool m_rollShowsQuotes = false;

  // ---- views in the MDI area ----
  QMdiArea* MdiArea() const { return m_mdiArea; }
  // Puts a view into a new child frame of the MDI area (the frame owns it).
  CChildFrame* AddChildView(QWidget* view, const char* title);

  // ---- session ----
  CSessionThread& Session() { return m_session; }
  // Starts the session thread in the premium login mode with the account.
  bool StartSessionThread(const session_account& account);
  // Stops the session thread and waits at most timeoutMs.
  bool StopSessionThread(int timeoutMs);
  void StartNoticeThread(const notice_request& request);

  // ---- parts ----
  CCaptionBar& CaptionBar() { return m_wndCaptionBar; }
  CImageToolBar& ToolBar() { return m_wndToolBar; }
  CMyStatusBar& StatusBar() { return m_wndStatusBar; }
  CTabControlBar& TreePane() { return m_wndTreeBar; }
  CTabControlBar& AuxPane() { return m_wndRestBar; }
  CMyToolBar& DrawToolBar() { return m_wndDrawToolBar; }
  const std::string& GetCaptionText() const { return m_caption; }
  UINT GetExitMessage(int folderBound) const { return folderBound ? m_exitMessageFolder : m_exitMessage; }
  void RecalcLayout();

  // The random wait before a reconnect (500 ... 2,000 ms); tests set 0.
  std::function<int()> reconnectDelayMs;
  // Runs after the window was destroyed by the close (default: the
  // application's event loop ends).
  std::function<void()> onDestroyed;
  // The pause of the link-loss handling (100 ms); tests set 0.
  int m_linkLossPauseMs = 100;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- commands, pages and panes (frame_commands.cpp, frame_keys.cpp, frame_panes.cpp) ----
  // The central dispatcher: kind 0 the frame code table, 1 the quote grid,
  // 2 the chart pages, 3 the text view, 4 the news view, 5 the report view,
  // 6 the premium view, 7 nothing, 8 the fund view. 1 when handled or sent.
  int SendViewCommand(int kind, int code);
  // Runs a command of the frame's command table; FALSE when the table has none.
  BOOL RunFrameCommand(UINT id);
  // The keyboard pre-translation: TRUE when the key was taken (swallowed).
  // modifiers: FSHIFT | FCONTROL | FALT.
  BOOL PreTranslateKey(UINT vk, BYTE modifiers);
  // The frame's accelerators (the keys of the main menu and the security
  // menu: Ctrl+R, Alt+Z, Ctrl+Z, Alt+D, Ctrl+Q ...), after PreTranslateKey.
  // The command goes to the active view (with lParam 0, wParam's high word
  // 1), or to the frame's own command when no view is active. TRUE when the
  // key is an accelerator: it is then taken, also when its command is greyed
  // (the view's update rule disables it) and nothing runs.
  BOOL TranslateFrameAccelerator(UINT vk, BYTE modifiers);
  void ShowFuncPage(int kind);
  void ShowPane(int which, int show);   // 0 the function-tree pane, 1 the auxiliary pane
  void ShowAuxPane(int index);
  // The trading page of the auxiliary pane: the trading login first when
  // there is none (a cancelled login leaves the pane as it was), then the
  // pane at a usable size, docked again when it floats off the screen.
  void ShowTradingPage();
  // The function-tree pane's trees of a kind fill again: the function trees
  // (their layout entries), the stock trees (the sectors), the indicator trees.
  void RefreshGnTrees();
  void RefreshGpTrees();
  void RefreshZbTrees();
  // The number of favourites changed: the marquees that show the favourites
  // take the new list, and the alerts watching the favourites their new list.
  void OnFavouritesChanged();
  // Whether the auxiliary pane is shown with the trading page in front.
  bool TradingPageShown();
  // The title of what the frame shows ("交易委托" once the trading page is up).
  std::string m_statusTitle;
  QWidget* GetAuxPage(int which);       // kinds 4, 5, 6 for which 1, 2, 3
  void ShowInfoPage(int index, int selectTab);
  void RefreshActivePane();
  // UM_TOOLBAR_SET: the common buttons and button set `set`.
  void SetToolBarSet(int set, int noLayout);
  int GetToolBarSet() const { return m_toolBarSet; }
  // Enables the tool-bar buttons by their commands' update rules; repaints on a change.
  void RefreshToolBarStates();
  int m_toolBarLocked = 0;
  int m_tabSwitchMode = 0;              // 5 while command 742 opens the options sheet
  int m_topMost = 0;
  void MinimizeFrame();
  void RestoreOrMaximize();
  bool HasTrayIcon() const { return m_trayIcon != nullptr; }
  // The modeless feature windows of the frame (UM_MODELESS_CLOSED).
  CWnd* m_modeless[24] = {};
  int OnModelessClosed(HWND window);
  // The window-switch menu: the views in the order of its items 6101 on.
  std::vector<IOpenView*> WindowSwitchViews() const;
  bool m_switchMenuOpen = false;
  // While the window-switch menu is up: its rows, the lit one, and the row
  // taken when Ctrl was released (-1 before).
  int m_switchRows = 0;
  int m_switchRow = 0;
  int m_switchChoice = -1;
  // Ctrl+Tab again while the menu is up: the next row lights (after the last
  // the first).
  void WindowSwitchNext();
  // Ctrl released while the menu is up: the lit row is taken and the menu
  // closes; its window comes to the front.
  void WindowSwitchCtrlReleased();

  // IStatusSource (the status window's view of the system).
  void GetIndexSlot(int i, std::string* name, int* market, std::string* code) override;
  bool GetQuote(const std::string& code, int market, quote_record* out, int* decimals) override;
  bool GetQuoteAnyMarket(const std::string& code, quote_record* out) override;
  int GetStockCount(int market) override;
  bool IsOnline() override;
  bool IsAutoReconnecting() override;
  std::string GetServerMessage() override;
  std::string GetServerTitle() override;
  bool BigStatusBar() override;
  bool ShowTotalAmount() override;
  bool SupportStatusRoll() override;
  bool IsRadarOn() override;
  bool IsConditionAlertOn() override;
  void OpenSecurity(const std::string& code, int market) override;
  // Timer 5's information-mine poll (also run once when the information
  // server has connected).
  void PollMineInfo();
  // The information link's titles: the market's news lines asked of the
  // quote host (answer tag kInfoNewsTag), the answer handed to the link as
  // the rolling and top titles of group 0.
  static constexpr unsigned short kInfoNewsTag = 171;
  void RequestInfoNews();
  void TakeInfoNews();

private:
  int OnCreate();
  void OnClose();
  void OnCommand(UINT id);
  void OnSessionNotice(WPARAM kind);
  void Step(int step);
  // Answers.
  void RouteAnswer(int isDs, unsigned short reqId, unsigned short tag, WPARAM index);
  void OwnQuoteAnswer(unsigned short tag);
  // The background reconnect's login answer (tag 116): accepted, the server
  // information is asked again and the link is online; refused, it is closed.
  void OnReconnectLogin();
  void OwnDsAnswer(unsigned short tag);
  void OnMonitorAnswer(unsigned short tag);
  void ForwardTo(HWND window, WPARAM index);
  void ForwardToClass(const char* shortName, WPARAM index);
  void ForwardToActive(WPARAM index);
  void PostToPages(UINT message, WPARAM wParam);
  // Requests of the frame itself: a fresh owner-0 id and the tag.
  void Prepare(unsigned short tag);
  // Timers.
  void TimerIndexQuotes();
  void TimerMonitor();
  void TimerClock();
  void TimerSendKick();
  void TimerWatchdog();
  void TimerRollQuotes();
  void TimerWatchList();
  void TimerIdle();
  void TimerL2(int which);
  void TimerStrategy();
  void RequestStrategyWarrantQuotes();
  void TimerAutoHide();
  void AddTreePages();
  void ReapplyDsRule();
  void UpdateCaption();
  int RandomReconnectDelay();
  void AddAuxPages();

  CCaptionBar m_wndCaptionBar;
  std::unique_ptr<CToolTipHelper> m_markTips;   // g_MarkTips while the frame exists
  CImageToolBar m_wndToolBar;
  CMyStatusBar m_wndStatusBar;
  CTabControlBar m_wndTreeBar;
  CTabControlBar m_wndRestBar;
  CMyToolBar m_wndDrawToolBar;
  QMdiArea* m_mdiArea = nullptr;

  short m_reqCounter = 0;
  int m_ticks[4] = {};   // timers 1, 2, 5 and 30, modulo 30,000
  HWND m_ownerWnds[20] = {};
  IOpenView* m_firstPage = nullptr;
  std::string m_caption;
  UINT m_exitMessage = 0, m_exitMessageFolder = 0;
  UINT m_queryAccountFolder = 0, m_returnAccountFolder = 0;
  int m_dsInFrame = 0;
  int m_lastDsCheckMinute = -1;
  bool m_created = false;
  bool m_closing = false;
  CSessionThread m_session;
  CNoticeThread m_notice;
  std::unique_ptr<CBatchRequester> m_batchRequester;
  void ReleaseBatchRequester();
  int m_toolBarSet = -1;
  std::unique_ptr<CTrayIcon> m_trayIcon;
  session_account m_sessionAccount;
};

// Creates the main frame for the application (hidden when show is false);
// null when its creation failed. The frame is owned by the caller.
std::unique_ptr<CMainFrame> CreateMainFrame(bool show);
