// CZstUnit, the intraday (trend) chart of one security for today or a past
// date: the price pane with the average and fund-value lines and up to three
// overlaid securities, the volume pane, and a third pane chosen by the unit's
// style (volume ratio, bid/ask force, call auction, indicator, premium
// statistics). Up to nine earlier days can stand beside today. The data come
// from the trend caches and the quote server; pushed quotes move the current
// minute. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "libs/zeltar/calc_interface.h"
#include "net/series_records.h"
#include "libs/pomrane/pomrane.h"
#include "pages/unit.h"
#include "units/zst/chart_layer.h"
#include "units/zst/zst_draw_lines.h"
#include "units/zst/l2_layers.h"

class CSwitchEx;
class CTipCtrl;

inline constexpr int kZstMaxMinutes = 1500;
inline constexpr int kZstMaxOverlays = 3;
inline constexpr int kZstMaxDays = 10;
inline constexpr int kZstMaxAuction = 500;
inline constexpr int kZstMaxCalc = 15000;
inline constexpr int kZstMaxSegments = 40;
inline constexpr int kZstMaxMines = 1500;

// Small styles: no third pane, no tab bar.
enum : int { ZST_BIG = 0, ZST_LB = 2, ZST_MMLD = 3, ZST_MULTI = 50, ZST_SMALL = 51, ZST_GPZS = 52, ZST_SHDP = 53,
             ZST_SZDP = 54 };

#pragma pack(push, 1)
// One information-mine mark on the time axis.
struct mine_mark {
  std::int16_t minute;     // clock minute
  std::int16_t count;      // titles at that minute
  std::int16_t first;      // index of the first title
  std::int16_t flag;
  std::int16_t kind;       // icon kind 0..5
};
// One call-auction record as the answer carries it (16 bytes).
struct auction_point {
  std::int16_t minute;
  float price;
  std::uint32_t volume;
  std::int32_t direction;  // >= 1 up, 0 flat, < 0 down
  std::uint8_t unused;
  std::uint8_t seconds;
};
#pragma pack(pop)
static_assert(sizeof(mine_mark) == 10 && sizeof(auction_point) == 16);

// Day bars read to find the earlier trading days of the multi-day view.
constexpr int kZstEarlierDayBars = 1050;

// Settings the chart reads (user.ini [Other]; the shell copies them in).
struct zst_settings {
  int denseAxis = 0;       // DenseZSTAxis
  int diffVolColor = 0;    // DiffVolColor
  int diffVolMode = 0;     // DiffVolMode
  int showIndexBars = 1;   // ZsShowLX
  int showIndexAverage = 0; // ZsShowAverage: the lead indexes' average line caption
  int historyIndexOverlay = 0;  // the history-day window's "同步叠加大盘": a date's chart overlays its market index
  int indexAvgLocal = 0;   // the lead indexes' average from the minute prices
  int showOrderMarks = 1;
  int hideFilledOrders = 0;
  int auctionTab = 0;      // the server grants the call-auction series: the fifth tab
  int multiDayOn = 0, multiDayCount = 1;         // today's charts
  int histMultiDayOn = 0, histMultiDayCount = 1; // the history-day window
  std::string indicator = "MACD";                // ZstZb
  int confirmChartOrders = 1;  // sending or cancelling an order from the chart asks first
  int tradingMenu = 1, tradeQueryOnly = 0, relatedInfoMenu = 0;   // the chart menu's trading items
  int showLimitPrices = 0;     // ShowTPPriceInZST: the limit prices in the title line
  int actTogether = 1;         // ActTogether: the information panes follow the chart
  int onlyHK = 0;              // connect.cfg [Version] OnlyHK
  // The left column's buttons: the captions of connect.cfg [EXTERN]
  // WebPageName0.. (at most 20; a click asks the main window for 2301 + k)
  // and of the broker's related-information page ([QSRelativeInfo] Name,
  // set only when its address is set too; a click asks for 2300).
  std::vector<std::string> webButtons;
  std::string brokerButton;
  int sideButtonsRed = 0;      // the edition draws the web buttons in the broker's colours
  int sideButtonsAlt = 0;      // the edition's alternate colours of the web buttons
};
zst_settings& ZstSettings();

// The information broadcast shown in the title line of the page's first
// chart: 0 hidden, 1 blinking (each chart's flag toggled every second), 2
// always. The main window sets it from the information module's events.
extern int g_BroadcastMode;

// The fill and text colours of the left column's button at position
// (counted from 0 at the bottom) in colour mode 0, 1 or 2.
void GetSideButtonColors(int position, int mode, COLORREF* fill, COLORREF* text);

// An order of the trading module as the chart places it.
struct zst_order {
  int side = -1;           // 0 buy, 1 sell, -1 not drawn
  int seconds = 0;         // order time, seconds after midnight
  float price = 0;         // order price
  int filled = 0, ordered = 0;
  float fillPrice = 0;
  char account[24] = {};   // the fund account (shown masked)
  char contract[24] = {};  // the contract number
};
// A pre-set order of the trading module.
struct zst_preset {
  int side = 0;            // 0 buy, else sell
  float price = 0;
  int quantity = 0;
};
// The trading module's orders of a security (null: no module or offline).
using ZstOrderSource = int (*)(const security_record* s, zst_order* out, int max);
void SetZstOrderSource(ZstOrderSource source);

// The manual overlays carried from one main chart to the next: the count
// saved, one more appended, all cleared.
int ZstSavedOverlayCount();
void ZstSaveOverlay(const security_record* s);
void ZstClearOverlayMemory();

// Which time labels the bottom strip draws, given their left edges in order
// along the axis and the width of one label: a label that would run into the
// one drawn before it is left out, and the last one (the close at the right
// end) stays, putting out those it would cover, unless it would cover the
// first.
std::vector<bool> FitAxisLabels(const std::vector<int>& lefts, int width);

// The one creator of the intraday chart, registered with the unit factory.
void RegisterZstUnits();

class CZstUnit : public CUnit {
public:
  explicit CZstUnit(const unit_create_info* info);
  ~CZstUnit() override;

  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loading and the live minute.
  void LoadData(int onAnswer, int sendRequests);
  void OnAnswer(int sub);
  void UpdateLiveMinute();
  void OnNewMinuteCheck();
  void OnQuoteChanged();
  void RecalcRanges();
  void RecomputeIndexAverage();
  void UpdateAxisMiddle();
  void BuildCalcRecords();
  // Overlays: adds one (at most three, not the security itself); drops
  // entries whose security is unknown and closes the gaps.
  int AddOverlay(security_record* s);
  void CompactOverlays();
  void ClearOverlays();
  // The overlays of a new security or date: with a date the market index when
  // the history window's index switch is on, otherwise the automatic choice
  // of g_AutoOverlay[1] or the saved manual list; a slot whose security
  // changes starts without minutes.
  void SetDefaultOverlays();
  // The saved manual overlays (no automatic bit set), or the market index
  // (bit 0) and a warrant's underlying shares (bit 1); at most max.
  int GetDefaultOverlays(security_record** out, int max);
  // The earlier days of the multi-day view before date: from the local trend
  // cache only, or (LoadEarlierDays) requesting the days the cache lacks.
  // The dates follow the security's day bars, so suspensions are skipped.
  void LoadEarlierDaysLocal(int date);
  void LoadEarlierDays(int date);

  // Painting: the whole chart into dc (unit coordinates).
  void DrawChart(CDC* dc);
  void DrawFrameAndTitle(CDC* dc);
  void Layout();   // geometry only (the first half of DrawFrameAndTitle)
  void DrawTitle(CDC* dc);
  // The title's warrant text, limit prices, icons and compact figures (zst_title.cpp).
  static std::string FormatWarrantText(const security_record* warrant);
  void DrawTitleFacts(CDC* dc, int* x);
  void DrawTitleIcons(CDC* dc, int* x);
  void DrawCompactFigures(CDC* dc, int x, int free);
  // The extended market's quote date and delay notes of the title.
  void DrawMarketNotes(CDC* dc, int* x);
  // The information-broadcast icon with its caption; sets button 22.
  void DrawBroadcastIcon(CDC* dc, int* x);
  // The left column's web and broker buttons (axis 1 at x, y); 1 when shown.
  int SideButtonsShown() const;
  void DrawSideButtons(CDC* dc, int x, int y);
  // The date (yyyymmdd) of an extended-market quote, 0 for others.
  int QuoteDate() const;
  // The break prices of the price-alert list for this security into m_alertHigh / m_alertLow.
  void ReadAlertPrices();
  // The trading day before date: the newest day bar before it, the previous weekday without bars.
  static int EarlierDayBefore(const std::vector<bar_record>& bars, int date);
  void DrawAxisLabels(CDC* dc, int axis, int x, int y);

  // Mappings (valid after a paint or Layout).
  int MinuteToX(int minute, int day) const;
  int XToMinute(int x) const;
  // The column of axis slot g (0 = the first minute of the axis, days one
  // after the other), where MinuteToX draws that minute; and the slot whose
  // column lies nearest x inside the plot (-1 outside it or in the
  // one-session view).
  int SlotToX(int g) const;
  int XToSlot(int x) const;
  int PriceToY(double price) const;
  int VolumeToY(double v, int volume) const;
  int RatioToY(double v) const;
  int BidAskToY(int v) const;
  int SignedBidAskToY(int v) const;
  int RatioBarToY(double v) const;
  int AuctionX(int i) const;
  int CanMap() const { return m_plotRight - m_plotLeft > 0 && m_priceBottom - m_chartTop > 0; }

  // Information mines: titles from the cache or the information module, and
  // their marks on the time axis.
  void LoadMineTitles();
  int OnMineTitles(int code, int ignore);
  void BuildMineMarks();

  // Keys, mouse, commands, cursor and data window (zst_input.cpp,
  // zst_mouse.cpp, zst_cursor.cpp, zst_data_window.cpp).
  // The minute the data window shows for column x (null before the first
  // trade of a minute still to come), its reference price and its date.
  const minute_record* DataWindowRecord(int x, float* ref, int* day) const;
  LRESULT OnKeyDown(WPARAM vk, LPARAM lParam);
  LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnSwitchMode(WPARAM wParam);
  LRESULT OnAddOverlay();
  LRESULT OnSelectIndicator();
  void OnIntervalStat(WPARAM wParam);
  void OnKeyboardSelection();
  int ShowCursorAt(CDC* dc, int x, int y, int hostCoordinates);
  void HideCursor(CDC* dc);
  void MoveCursorByKey(int kind, int step);
  void DrawStatStrip(CDC* dc, int x, int noCursor);
  void DrawDataWindow(CDC* dc, int x, int hostCoordinates);
  void RedrawAxis(CDC* dc, int axis, int boxFlag, int cursor);
  void DrawCursorBox(CDC* dc, int axis, int x, int y, int cursor);
  void DrawSelectionMarks(CDC* dc);
  void PaintCursor(CDC* dc);   // the paint's last step: the cross again, or the strip
  int PriceYAtX(int x) const;
  void XToDayMinute(int x, std::uint8_t* day, short* minute) const;
  int GetDayDate(int day) const;
  int DataReady() const;       // offline, or today's data complete
  // The tooltip over mark `mark` (the mouse over it).
  int ShowMarkTip(int mark);
  // Shift+arrow keys: the mouse parked at the top left of the plot, then the
  // cross on m_hotMark's minute with its titles in the tooltip.
  int ShowMineTip();
  // The main window's information panes: the mine titles (pane 4), the
  // announcements (pane 6); the selected title or -1.
  void ShowMinePanel(int showMine, int showAnnouncements, int title);
  // The information broadcast page in the information pane.
  void ShowBroadcast();
  void RemoveTips();
  void LoadPresetOrders();
  void LayoutPresetOrderIcons();
  void DrawTradingIcons(CDC* dc, int x, int y);   // the trading buttons and pre-set orders of the left column

  // Order icons (the trading module's orders on the price pane).
  void LayoutOrderIcons();
  int GetOrderState(int i) const;
  void LoadTradeRecords();

  // Drawn lines (zst_draw_lines.cpp). x and y in unit coordinates; an index
  // is a store position or -10 for the line being placed.
  int OnDrawLineCommand(int cmd);
  int GetDrawTool() const { return m_dl.drawing ? m_dl.tool : 0; }
  int StartDrawLine(int x, int y);
  void SetAnchorFromPixel(int x, int y, int index, int k);
  POINT AnchorToPixel(int index, int k);
  int XToAnchorTime(int x) const;
  int AnchorTimeToX(int t) const;
  double YToPrice(int y) const;
  int AnchorPriceToY(double price) const;
  int TodayLeft() const;
  void MoveDrawAnchor(int x, int y);
  int HitTestDrawLines(int x, int y);
  void DragDrawLine(int x, int y);
  void PaintDrawLine(CDC* dc, int index, int normal, POINT origin);
  void PaintDrawLines(CDC* dc);
  int CalcRegressionBand(int x1, int x2);
  // The mouse for the drawn lines; 1 when the message was taken.
  int DrawLineMouse(UINT message, int x, int y);
  zst_draw_state m_dl;

  int ThirdKind() const { return style < 50 ? style : 0; }
  int HasThirdPane() const;

  // State (the names of the chart's fields).
  int m_replayOn = 0, m_shownCount = 0, m_dayMinutes = 0, m_minuteCount = 0, m_fullDayAxis = 1;
  int m_chartTop = 0, m_priceMiddleY = 0, m_priceBottom = 0, m_volumeBottom = 0, m_thirdTop = 0,
      m_chartBottom = 0, m_labelLeft = 0, m_plotLeft = 0, m_plotRight = 0, m_priceDivs = 1, m_volumeDivs = 1,
      m_thirdDivs = 1;
  double m_slotWidth = 0;
  double m_axisMiddle = 0, m_halfRange = 0, m_drawHalfRange = 0, m_ratioAbsMax = 3;
  int m_maxVolume = 30, m_drawMaxVolume = 30, m_maxExtra = 30, m_minExtra = 0;
  double m_ratioMax = 0.01, m_ratioMin = -0.01;
  int m_maxBidAsk = 4;
  double m_auctionMaxDev = 0;
  int m_auctionMaxVolume = 0, m_maxOrderStick = 4, m_orderFlowRange = 4;
  double m_cancelSumRange = 4;
  int m_causeRange10 = 4, m_causeRange11 = 4;
  double m_activeRange8 = 4, m_activeRange9 = 4;
  quote_record m_quote{};
  ds_quote_record m_quoteAux{};
  std::vector<minute_record> m_today;     // kZstMaxMinutes
  std::vector<float> m_ratioSeries;       // kZstMaxMinutes
  std::int16_t m_ratioCount = 0;
  int m_ratioFromServer = 0;
  std::vector<minute_flow_record> m_orderFlow;   // kZstMaxMinutes
  std::int16_t m_orderFlowCount = 0;
  std::vector<minute_order_record> m_l2Stats;    // kZstMaxMinutes
  std::int16_t m_l2StatCount = 0;
  std::vector<auction_point> m_auction;          // kZstMaxAuction
  std::int16_t m_auctionCount = 0;
  int m_axisSegments[kZstMaxSegments][2] = {};
  int m_axisSegmentCount = 1, m_axisSessionIndex = 0, m_slotCount = 1;
  int m_isLeadIndex = 0;
  int m_cursorOn = 0, m_cursorShown = 0, m_cursorX = 0, m_cursorY = 0;
  std::uint32_t m_volumeBeforeLast = 0;
  int m_lastTradeMinute = -1, m_lastAuctionRefresh = -1, m_todayLoaded = 0;
  std::vector<ext_info_title> m_mineTitles;
  std::vector<ext_ggbw_title> m_ggbwTitles;   // the security's diary entries (up to 350)
  int m_ggbwTitleCount = 0;
  std::vector<mine_mark> m_mineMarks;
  int m_mineMarkCount = 0, m_hotMark = -1;
  std::int16_t m_overlayCount = 0;
  security_record* m_overlaySec[kZstMaxOverlays] = {};
  quote_record m_overlayQuote[kZstMaxOverlays] = {};
  std::vector<minute_record> m_overlay[kZstMaxOverlays];
  int m_multiDay = 0, m_dayCount = 1;
  std::vector<minute_record> m_earlier[kZstMaxDays];
  float m_earlierPrevClose[kZstMaxDays] = {};
  int m_earlierDate[kZstMaxDays] = {};
  std::uint8_t m_earlierMissing[kZstMaxDays] = {};   // not in the local cache: asked of the server
  std::vector<calc_bar_record> m_calcRecords;   // kZstMaxCalc
  int m_calcCount = 0;
  double m_indMax = 1, m_indMin = -1;
  float m_alertHigh = -0.0001f, m_alertLow = -0.0001f;
  int m_selStart = -1, m_selEnd = -1;
  RECT m_buttonRects[26] = {};
  int m_menuCaptionShown = 0, m_switchBarShown = 0, m_quotePanelShown = 0, m_broadcastOn = 0;
  int m_isActiveUnit = 0, m_quoteIsOld = 0, m_centreOnOpen = 0;
  std::vector<zst_order> m_orders;   // up to 3000
  std::vector<RECT> m_orderMarkRects;
  int m_orderCount = 0, m_hotOrder = -1, m_position = 0;
  std::vector<std::string> m_tabTexts;   // the tab bar's kinds
  std::unique_ptr<CSwitchEx> m_switchBar;   // a child of the host, under the unit
  // Cursor, mouse and orders.
  int m_cursorSlot = 0, m_cursorSlotSet = 0, m_boxesShown = 0;
  POINT m_lastMouse{0, 0}, m_dragOrigin{0, 0}, m_dragCur{0, 0};
  int m_rightDrag = 0, m_mineByUser = 0, m_hotPreset = -1, m_copiedOrder = -1, m_presetCount = 0;
  std::vector<zst_preset> m_presetOrders;   // up to 200
  std::vector<RECT> m_presetMarkRects;
  char m_indNames[22][14] = {};
  int m_indNameCount = 0;
  RECT m_brokerButtonRect{};
  std::unique_ptr<CTipCtrl> m_tip, m_tip2;   // tool ids 208 and 205

  CStickLayer m_stickLayer;
  CZstTocCsLayer m_tocCsLayer;
  CZstTnLtnLayer m_tnLtnLayer;
  CZstIovLvolLayer m_iovLvolLayer;
  CIndicatorLayer m_indLayer;

private:
  void Paint();
  void SendRequest(int sub);   // sets the request id and the answer tag
  void RequestThirdPane(int kind);
  void FillTodayMinutes(int n);
  void BuildTabs();
  void DrawGrid(CDC* dc);
  void DrawDayLines(CDC* dc, const minute_record* recs, int count, int day, float prevClose, bool today);
  void DrawTabs(CDC* dc);
  void DrawOrderIcons(CDC* dc);
  draw_line_record* DrawLineRecordAt(int index);
  void ClearDrawLineState(int keepSelection);
  void SetDrawPane();
  int PrepareDrawLine(const draw_line_record& r, int n, int moving, POINT* pts, draw_tool_extra* extra);
  void FinishDrawLine();
  int m_paintStyle = 0;
};

// The price decimals of the data window: the security's, 1 from 10,000 and 0 from 100,000.
inline int DataWindowDecimals(float price, float average, int decimals) {
  const float v = price > average ? price : average;
  return v >= 100000.0f ? 0 : v >= 10000.0f ? 1 : decimals;
}

// Rounding up to a multiple of 4 (v not divisible by 4 becomes v / 4 x 4 + 4).
inline int RoundUp4(int v) { return v % 4 ? v / 4 * 4 + 4 : v; }
