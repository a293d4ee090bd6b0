// What the pages use of the subsystems around them that are not below them:
// the program-wide settings the arrangement and the commands read (the
// start-up copies them from user.ini and connect.cfg), and the operations of
// the main frame, the keyboard wizard and the dialogs, reached through
// hooks the shell installs. A hook left empty does the least that keeps a
// page correct (said at each one). UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/message.h"
#include "platform/core/win_types.h"

struct security_record;

// user.ini [Other] and connect.cfg values the pages read.
extern int g_FixedWidth;          // FixedWidth: the side column, 178..300 (188 otherwise)
extern int g_L2PanelWidth;        // FixedWidth2: the Level-2 column
extern int g_PanelsLeft;          // LeftHQInfo: the side column at the left
extern int g_Hq10Bottom;          // Hq10Bottom
extern int g_QuotePanelShown;     // RightShow
extern int g_PinAssistPad;        // PinAssistPad: the side panel is kept between pages
extern int g_Tick2Priority;       // Tick2Priority
extern int g_DefPeriod;           // DefPeriod: period of a new analysis chart
extern int g_AutoPageTime;        // AutoPageTime, seconds 4..600 (8)
extern int g_AdjustMode;          // TQType: 0 none, 1 forward, 2 backward, 3 fixed point
extern int g_FixedPointBackward;  // PartTQ: the fixed-point adjustment runs backward
extern int g_MultiNumSetting;     // MulNum: 6, 9, 12, 16, 20 or 25, otherwise 4
extern int g_BarStyle;            // MainZb, 0..4
extern int g_ShowKGap;            // ShowKGap: the analysis chart boxes the last price gap
extern int g_SolidUpCandles;      // RealUPK
extern int g_AxisMode;            // MainAxis
extern int g_InfoHostOn;          // connect.cfg [INFOHOST] Info
extern int g_HasRightE;           // the user right "E"
extern int g_DsAutoStopTicks;     // connect.cfg [Other] DSAutoStopMinute x 60 / 20
// Run-time switches of the pages.
extern int g_MultiNum;            // cells of the multi-stock pages now
extern int g_L2OnIntraday;        // the ten-level column on the intraday page
extern int g_L2OnAnalysis;        // and on the analysis page
extern int g_WideL2;              // the wide Level-2 column
extern int g_LightningMode;       // the intraday page shows the lightning chart
extern int g_PageTopLine;         // set by the page code 508, cleared by 501: panels draw their top edge
extern int g_LockInfo;            // main-frame command 33090: panels do not follow the chart cursor
extern int g_LimitAxis;           // 33234: the intraday chart's axis on the price limits
extern int g_MultiDayOn;          // the intraday chart shows several days
extern int g_MultiDayCount;       // how many (1..10)
extern int g_TickChartMultiDay;   // the lightning charts show earlier days
extern int g_TickChartDays;       // how many earlier days (1..9)
extern std::uint8_t g_AutoOverlay[2];   // automatic overlays: [0] analysis, [1] intraday (bits 0, 1)
extern int g_KlistRequest;        // one-shot: the next trade list of a page becomes a daily-bar list
extern int g_IndicatorPeriod;     // period of the indicator shortcuts (4, day)
// The user's often-used indicators (names of at most 13 characters), 22 by default.
extern std::string g_OftenUseZb[22];
extern int g_OftenUseZbCount;

// Normalises the side-column width as the setting is read: 178..300, else 188.
int NormaliseFixedWidth(int w);
// The multi-stock cell count of a setting: 6, 9, 12, 16, 20 or 25, otherwise 4.
int NormaliseMultiNum(int n);

// Operations of the shell, the wizard and the dialogs. Every member may be empty.
struct page_services {
  // ConnectDsMarket(mode): the extended-market connect dialog while that link is down (default: nothing).
  std::function<int(int mode)> connectDsMarket;
  // RefreshAllQuotesIfStale(maxAgeSeconds) (default: nothing).
  std::function<int(int maxAgeSeconds)> refreshAllQuotesIfStale;
  // INFO_IsConnect of the information module (default: not connected).
  std::function<int()> infoIsConnected;
  // UM_SHOW_STOCK_BLOCKS to the main window (default: nothing).
  std::function<void(int stockNo)> showStockBlocks;
  // The mark manager (标记管理) for a security (default: none; the pages'
  // menu item is greyed then).
  std::function<void(int stockNo)> showMarkManager;
  // SetStockMark(security, number 0..7) (default: nothing).
  std::function<void(security_record* s, int number)> setStockMark;
  // Parses the extended-market quotes of the current answer into 10-byte
  // items {market, code[9]}; the count (default: none).
  std::function<int(unsigned char* items, int max)> parseDsQuotes;
  // Requests the quotes of 10-byte extended items on the extended connection (default: nothing).
  std::function<int(const unsigned char* items, int n)> reqDsQuotes;
  // CWebUnit::SetUrl on a web unit (address template, navigate, per stock) (default: nothing).
  std::function<void(class CUnit* web, const char* url, int perStock)> setWebUnitUrl;
  // CWebUnit::GetUrl of a web unit, for the layout file (default: none; the file's address stays).
  std::function<std::string(class CUnit* web)> getWebUnitUrl;
  // CFxtUnit::ApplyTemplate on an analysis chart of a layout: its window
  // count, period code and the indicator names of its windows, GBK (the
  // first one the main chart's) (default: nothing; the chart keeps its own).
  std::function<void(class CUnit* chart, int windows, int period, const std::vector<std::string>& names)>
      applyChartTemplate;
  // CFxtUnit::GetTemplate: the chart's window count and the indicator names
  // of its windows; false for a unit that is no analysis chart (default:
  // none; the file's names stay).
  std::function<bool(class CUnit* chart, int* windows, std::vector<std::string>* names)> getChartTemplate;
  // A ranking unit of a layout takes its rows (SortNum 3: the nine-item
  // mode, else the four-item one), its item order (nine digits) and its list
  // type, and reloads (default: nothing; the unit keeps its own).
  std::function<void(class CUnit* rank, int sortNum, const std::string& order, int listType)> applyRankLayout;
  // CZhsortUnit::GetLayoutText of a ranking unit: false for a unit that is
  // no ranking unit (default: none; the file's values stay).
  std::function<bool(class CUnit* rank, int* sortNum, std::string* order, int* listType)> getRankLayout;
  // The text export of a page's first unit (analysis chart, full trade list):
  // 1 when written, 0 when the unit has no text export, -1 when the writing
  // failed and the user was told (default: none can).
  std::function<int(class CUnit* unit, int type, int pageMode, const std::string& path, int kind)> exportUnitText;
  // Marks both connections for a full reload after a reconnect (default: nothing).
  std::function<void()> markFullReload;
  // 1 while the after-hours download runs (default 0).
  std::function<int()> isDownloading;
  // The keyboard wizard for a typed character; 1 when it opened (default 0).
  std::function<int(UINT message, WPARAM wParam, LPARAM lParam, HWND view, int* openFlag)> handleWizardKey;
  // "您确认自动换页吗?" (default: the message box).
  std::function<int()> confirmAutoPage;
  // The zoom animation from one rectangle of the view to another (default none).
  std::function<void(HWND view, const RECT& from, const RECT& to)> animateZoomRect;
  // Opens a keyboard-wizard choice (kind 0: "%d%s" market and code) (default: nothing).
  std::function<void(int kind, const char* text)> executeKbdChoice;
  // CMainFrame::SendViewCommand(kind, command) (default: nothing).
  std::function<void(int kind, int command)> sendViewCommand;
  // CMainFrame::ShowAuxPane(index) (default: nothing).
  std::function<void(int index)> showAuxPane;
  // The page kind for the main frame's tool bar (UM_TOOLBAR_SET) (default: posted to the main window).
  std::function<void(int kind)> toolbarSet;
  // The program's current function name (at most 10 bytes) (default: kept in g_CurrentFunctionName).
  std::function<void(const char* name)> setCurrentFunctionName;
  // The sector dialogs and the favourites (stock number, refresh) (default: nothing).
  std::function<void(int stockNo, int refresh)> showSelectBlockDlg;
  std::function<void(int stockNo, int refresh)> showStockBlocksDlg;
  std::function<void(int stockNo, int refresh)> addToFavourites;
  // The export dialog: in the suggested name; out the kind (0 text, 1 spreadsheet text,
  // 2 picture) and the full path. IDOK or IDCANCEL (default IDCANCEL).
  std::function<int(const std::string& suggested, int* kind, std::string* path)> runExportDialog;
  // The stock selection dialog for a second security: the chosen stock number, -1 none (default -1).
  std::function<int(int activeStock)> selectStock;
  // The fixed-point adjustment dialog: IDOK when accepted (default IDCANCEL).
  std::function<int()> fixedRightsDialog;
  // The replay dialog, run modally (default: nothing).
  std::function<void(HWND page)> runReplayDialog;
};
page_services& PageServices();

// 1 when a list of the extended-market server (the commands 9300..9364 and
// 30001..30300) may be asked for now. With the connection opened on demand
// (DSAutoStopMinute) it is opened here; otherwise a connection that is down
// is opened (connectDsMarket), and without the quote connection the user is
// told "请先连接到行情主站!" (owner: the message's window). *reset: 1 when
// the connection was opened just now (the grid then starts its lists afresh).
int CheckQuoteConnection(int* reset, HWND owner);

// Wrappers that apply the defaults above.
int PageIsDownloading();
int PageConfirmAutoPage();
void PageToolbarSet(int kind);
void PageSetCurrentFunctionName(const char* name);
extern char g_CurrentFunctionName[11];

// 1 when the current minute lies outside both home markets' sessions widened
// by 18 minutes and the connection option that keeps refreshing is off.
int IsOutsideTradingHours();
