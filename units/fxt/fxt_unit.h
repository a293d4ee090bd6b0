// The analysis chart unit (FXT_UNIT): the bars of one security in one period
// in a column of windows sharing one bar axis. Window 0 holds the K-line and
// the main-chart indicators; every window below holds an indicator computed
// by the formula engine. Every series is a formula instance kept in the
// chart's list; a window holds its instances in slots.
//
// Bars come from the local history or page by page from the quote server;
// the last bar follows the quote. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "units/fxt/fxt_draw_lines.h"
#include "libs/pomrane/pomrane.h"
#include "libs/zeltar/calc_interface.h"
#include "pages/unit.h"
#include "units/fxt/fxt_interact.h"

class CBitmap;
class CDC;
class CPointInfoDlg;
class CSwitchEx;
class CTipCtrl;
struct index_template;
struct tag_INDEXINFO;

constexpr int kFxtMaxWindows = 16;
constexpr int kFxtMaxSlots = 12;
constexpr int kFxtMaxLabels = 64;        // price labels (grid lines) of one window
constexpr int kFxtMaxTitleItems = 64;    // title texts of one window
constexpr int kFxtSpareBars = 600;       // room kept for live bars and the next page
constexpr int kFxtMaxBars = 30000;       // paging stops here (the engine counts bars in 16 bits)
constexpr int kFxtPriceAxisWidth = 45;
constexpr int kFxtTimeAxisHeight = 16;
// The two-window form of the chart (FXT_MULTI) that the multi-stock and
// multi-period pages put in their cells: K-line over one indicator, a header
// line in place of the titles, no time axis, no tab bars, keys Up, Down and
// F8 only, the mouse left to the page.
constexpr int kFxtMultiStyle = 101;

// The program-wide chart values.
extern int& g_BarPageSize;        // bars per server page (140 x (NetCondition + 1))
extern int& g_MultiMinutes;       // minutes of the multi-minute period
extern int& g_MultiDays;          // days of the multi-day period
extern int& g_FixedAdjustMode;    // variant of the fixed-date adjustment: 0 forward, 1 backward
extern int g_FxtScreenBars;       // bars per screen of a new chart (130)
extern int g_FxtPointInfo;        // the point-info option (a floating window; the chart keeps one title line)
extern int g_FxtIntervalCount;   // percent steps of the proportional axis (1)
extern int g_FxtEqualDivisions;  // parts of the equal-division axis (8)
extern int g_FxtGridLines;       // the grid-line option: dotted lines at the price labels
extern int g_FxtTitleArrows;     // the arrow option: "↑" or "↓" after a title value that moved since the bar before

// The formulas of the fixed indicator commands 33996-34017.
extern const char g_FixedFormulaNames[22][14];

// Instance kinds.
enum : std::uint8_t {
  FXT_KIND_INDEX = 0, FXT_KIND_SYSTEM = 2, FXT_KIND_COLORK = 3, FXT_KIND_SPECIAL = 6, FXT_KIND_GBBQ = 31,
  FXT_KIND_THUNDER = 32, FXT_KIND_GGBW = 33, FXT_KIND_FC = 34, FXT_KIND_KLINE = 35
};

struct formula_instance {
  std::int16_t stock = -1;
  std::uint8_t kind = 0;
  std::int32_t number = -1;
  char name[14] = {};
  std::uint8_t period = 4;
  std::uint8_t uses = 0;
  std::int32_t bars = 0;
  std::uint8_t lines = 0;
  float* outputs[50] = {};            // engine buffers (kinds 0, 2, 3) or marker series (31..34)
  std::vector<bar_record> barBuffer;  // kinds 35 and 6
  std::int32_t capacity = 0;
  std::int16_t highCount = 0, lowCount = 0;
  std::int16_t extremes[8] = {};      // 0..3 shown-bar offsets of the highest highs, 4..7 of the lowest lows
  double max = -99999999.0;
  double min = 999999999999.0;
  std::int32_t flags = 0;
  formula_instance* next = nullptr;
};

// The series or curve the user picked: drawn with small marks along it.
struct fxt_selection {
  int active = 0;
  int window = 0;
  int slot = 0;
  int kind = 0;        // 35 a K-line slot, 3 the colour-K-line formula, 0 a formula output
  int output = 0;
  int marksDrawn = 0;  // set by the drawing when marks were put down
};

struct fxt_title_item {
  int slot, line, left, right;
  COLORREF colour = 0;   // the value's colour: the line's own, else the window's rotation
};

struct window_record {
  RECT frame{};
  RECT plot{};
  std::uint16_t slotCount = 0;
  double max = 0, min = 0, scale = 0;
  double shownMax = 0, shownMin = 0, shownScale = 0;
  std::uint8_t axisValid = 0;
  std::int32_t axisUnit = 0;
  double firstTick = 0, tickStep = 0, tickRange = 0;
  formula_instance* slot[kFxtMaxSlots] = {};
  int labelCount = 0;
  int labelY[kFxtMaxLabels] = {};
  int titleCount = 0;
  fxt_title_item titles[kFxtMaxTitleItems] = {};
};

class CFxtUnit : public CUnit {
public:
  explicit CFxtUnit(const unit_create_info* info);
  ~CFxtUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Formula slots.
  formula_instance* FindFormula(int kind, int number, int stock);
  formula_instance* AcquireFormula(int kind, int number, int stock);
  int ReleaseFormula(formula_instance* f);
  formula_instance* GetFormulaByName(int kind, const char* name, int stock);
  int AllocOutputs(formula_instance* f, int n);
  void ReallocAllOutputs(int n);
  void FreeAllFormulas();
  int ComputeFormula(formula_instance* f);
  int ComputeAllFormulas();
  void SetWindowFormula(int window, int number, int kind, int compute);
  // The window a chosen formula goes to: the main window for a main-chart
  // indicator, else the selected indicator window or the first one.
  int ChoiceWindow(int number, int kind) const;
  int RemoveFormula(int window, formula_instance* f, int force);
  int AddToWindow(int window, formula_instance* f);   // appends a slot; 0 when full

  // Mapping.
  void LayoutWindows();
  int LayoutBars(int ranges, int keep);
  int ScrollBars(int delta, int ranges);
  int ComputeFormulaRange(formula_instance* f, int first);
  int ComputeWindowRange(int w);
  void ComputePercentRange(int w);
  int ValueToY(int w, double v, int slot) const;
  int PercentValueToY(int w, double v, int slot) const;
  double YToValue(int w, int y) const;
  int XToShownBar(int x) const;
  int XToBar(int x) const;
  int FindBarByTime(int t) const;
  POINT ShownBarToPoint(int k) const;
  void ComputeAxisTicks(int w);
  void ComputeAllAxisTicks();
  // Zoom: fewer (delta < 0) or more bars on the screen.
  void Zoom(int in);

  // Bars.
  int LoadBars(int first);
  void MergeBars(int apply);
  int SetPeriod(int period, int reload, int redraw, int remember);
  int SetAdjustMode(int kind);
  int UsesLocalHistory() const;
  // 1 when the quote server would not be asked for this period's bars.
  int ServerLacksPeriod() const;
  void UpdateLiveBar(int force);
  void ConvertEngineBars();
  // The request of a page that never came back: pending cleared so that the chart can ask again.
  void ExpirePendingRequest();

  // Painting and titles.
  void Paint(CDC* dc);
  void DrawFrame(CDC* dc);
  void DrawWindow(CDC* dc, int w);
  void DrawTitles(CDC* dc, int x, int y);
  void DrawWindowTitle(CDC* dc, int w, int barOffset);
  void DrawTimeAxis(CDC* dc, int x, int y);
  void DrawPriceAxis(CDC* dc, int x, int y);
  void DrawPriceAxisLabels(CDC* dc, int w, int x, int y);
  void DrawRelativeLabels(CDC* dc);   // the main window's labels in axis modes 1 to 5
  void DrawExtremeMarks(CDC* dc);
  // The last price gap of the shown bars not closed since: 1 a gap up, -1 a
  // gap down, 0 none; its two prices and the bar before it.
  int FindLastGap(double* lower, double* upper, int* before) const;
  // With ShowKGap: that gap boxed from the bar before it to the price axis, with its prices.
  void DrawLastGap(CDC* dc);
  // The FXT_MULTI header: name, period, last price, change, volume or amount
  // and turnover, as far as the width allows.
  void DrawMultiHeader(CDC* dc);
  // The header's texts in drawing order (tests); the colours go to colours when given.
  std::vector<std::string> MultiHeaderItems(std::vector<COLORREF>* colours = nullptr) const;
  bool IsMultiChart() const { return style == kFxtMultiStyle; }

  // Bars (fxt_bars.cpp): one K-line slot in bar style 0..4, the point-and-
  // figure columns of the main chart mode 2 and the colour K-lines.
  // targetWindow -1 draws in window (and moves the overlay counters on);
  // otherwise the main series (window 0, slot 0) is drawn into targetWindow.
  void DrawBars(CDC* dc, int window, int slot, int style, int targetWindow, std::uint8_t penLimit,
                std::uint8_t brushLimit);
  // The window's colour-K-line formula (the first kind-3 slot of window 0), or null.
  formula_instance* ColorKFormula() const;
  // The selection the drawing marks, taken from what the mouse picked.
  void SyncSelectionFromPick();
  // The main-chart mode of commands 4220-4222: 0 常规周期图, 1 涨跌周期图, 2 圈叉图.
  int SetBarChartMode(int mode);

  // Indicator curves (fxt_curves.cpp): every output of the formula in the
  // window's slot by its style and drawing code; *rotation is the window's
  // default-colour counter.
  void DrawFormulaOutputs(CDC* dc, int window, int slot, int* rotation);
  void DrawCurveLine(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawVolumeSticks(CDC* dc, int window, int slot, int output);
  void DrawColorSticks(CDC* dc, int window, int slot, int output);
  void DrawSticks(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawLineSticks(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawDots(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawCrosses(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawCircles(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawFormulaCandles(CDC* dc, int window, int slot, int output, int width);
  void DrawConditionalBars(CDC* dc, int window, int slot, int output, COLORREF c, int width);
  void DrawFormulaIcons(CDC* dc, int window, int slot, int output);
  void DrawTextMarks(CDC* dc, int window, int slot, int output, COLORREF c);
  void DrawBand(CDC* dc, int window, int slot, int output);
  void DrawPriceDots(CDC* dc, int window, int slot);
  void DrawTrajectory(CDC* dc, int window, int slot);
  // A trading system's buy (output 0) and sell (output 1) icons over the main bars.
  void DrawSystemSignals(CDC* dc, int window, int slot);

  // The tower line over the visible closes of bars (from the third visible
  // bar on), y in the window's first-slot scale, red and green fills.
  void DrawTowerLine(CDC* dc, const bar_record* bars, int count, int window);

  // Special charts (fxt_alt_charts.cpp): the chart whose number the kind-6 slot holds.
  void DrawSpecialChart(CDC* dc, int window, int slot);
  COLORREF BarDirection(const bar_record* b, int* brush) const;
  double SumVolumes(int count) const;
  void DrawCellColumn(CDC* dc, int column, float a, float b, std::int16_t direction, double scale);
  std::string WindowTitleText(int w, int barOffset);   // the window's title as one line (tests, exports)
  // pointer: y is the mouse pointer's height (its price is the cross-hair's
  // over the main window); otherwise the cursor bar's close is the price.
  void PublishChartData(int y, int bar, bool pointer = false);

  // Overlays (fxt_overlay.cpp): other securities' bars in window 0.
  int OverlaysAllowed() const;                           // day, week, month, quarter, year
  int AddOverlay();                                      // "叠加指定品种" after the limit check
  int AddOverlaySlot(security_record* s);                // 1 when a K-line slot was added
  int ApplyOverlays(int interactive);
  int GetOverlayCandidates(security_record** out, int max);
  void RemoveOverlays();
  int LoadOverlayBars(formula_instance* f);              // bars aligned by date; their count
  void RememberOverlays();                               // into g_FxtOverlays (destruction)
  int OnAddOverlayMessage();                             // UM_FXT_ADD_OVERLAY

  // Data window, export, tab bar and shared settings (fxt_data_window.cpp).
  void FillDataWindow(int bar);
  // Without the floating data window: the bar's values as a second title
  // line of the main window (date, 开 高 低 收, 量, 额, 幅, 振, 换, 流通).
  void DrawPointInfoLine(CDC* dc, int bar);
  void PublishCursor(int x, int bar);
  CPointInfoDlg* OpenDataWindow();
  void CloseDataWindow();
  void RefreshDataWindow();
  int ExportText(const char* path);                      // 1 written; 0 reported to the user
  std::vector<fxt_tab_item> TabItems(int mode);
  void ArrangeTabBar();
  void FillIndicatorTabs();
  void FillTemplateTabs();
  void SelectCurrentTab();
  // Destruction: the overlays remembered, the data window closed, the tab
  // bars deleted, and (first unit of a page) the shared settings saved.
  void ReleaseInteract();
  void LoadSharedSettings();
  void SaveSharedSettings();
  int LoadWindowRatios();
  void SaveWindowRatios();
  void RestoreSignalFormulas();
  void RememberSignalFormulas();
  int UsesLocalDataOnly() const;
  double ReferencePrice(int bar) const;

  // Markers and tips (fxt_markers.cpp).
  void LoadEventMarks();                                 // capital changes, renames, diary
  void RequestMineTitles();
  int OnMineTitles(int code, int kind);
  void BuildMineMarks();
  void ShowMinePane(int showTitles, int showMemo, int titleIndex);
  int GetTipText(int x, int y);
  // The tip of the point (unit coordinates) shown in the chart's tooltip on the host.
  void UpdateHoverTip(int x, int y);
  void DrawIntervalMarks(CDC* screenDc);
  // The marks of the main window's marker series on the shown bars: capital
  // changes, renames and diary entries along the bottom, information mines
  // along the top (drawn shapes in their colours below).
  void DrawMarkerIcons(CDC* dc);

  // Mouse (fxt_mouse.cpp); points in host coordinates.
  // The mouse, the overlay, mine and window-count messages; 0 when the message is not one of them.
  int HandleInteractMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  int OnMouseMove(CDC* dc, int x, int y, int flags);
  int OnLButtonDown(CDC* dc, int x, int y, int flags);
  int OnLButtonUp(CDC* dc, int x, int y, int flags);
  int OnLButtonDblClk(CDC* dc, int x, int y);
  int OnRButtonDown(CDC* dc, int x, int y);
  int OnContextMenu(POINT p);
  int HitTestObject(int x, int y);
  int HitTestSignal(int window, int slot, int bar, int x, int y);
  int ClassifyPoint(int x, int y);
  int HitTestSplitter(int x, int y);
  void EndSplitterDrag();
  void SetPanMode(int on);
  int DropPick(int x, int y);                            // a dragged formula released at (x, y)
  int WindowAt(int x, int y, int extendUp = 0) const;    // unit-local point; -1 none
  void SetOneWindowMode(int on, int window);
  // The Delete key: the picked object leaves its window; 1 when something was picked.
  int DeletePick();
  // Message 1145: n windows; fromDoubleClick keeps one-window mode.
  void SetWindowCount(int n, int fromDoubleClick);
  // After every load of bars: overlays, markers, mine titles, signal formulas.
  void OnBarsLoaded();
  // Templates and formula commands (fxt_templates.cpp).
  // The custom layout: a template's names become the unit's own (and, for a
  // unit of a layout, its windows); the chart's windows as a template.
  void ApplyTemplate(const index_template* t, int withMain);
  void GetTemplate(index_template* out) const;
  // Message 1156: template t shown (makeDefault: it becomes the unit's own windows).
  void ShowTemplate(int t, int makeDefault);
  // Message 1157: back to the unit's own windows after a template.
  void RestoreOwnWindows();
  // After a new security: its bound template, or the own windows.
  void CheckTemplateBinding();
  // Message 1155: the chart saved as a template through the template dialog; its result.
  int SaveAsTemplate();
  // Message 5098: the chart-state area of the engine's data callback (fxt_chart_state.cpp).
  void FillChartState();
  int HasSignalIndicator() const;   // command 33038 enabled
  void SelectIndicator(int cmd, int atMenuWindow);
  void ChooseMainFormula(int cmd);
  void OnSelectionCommand(int cmd);
  void OnFormulaCommand(int cmd);
  void ShowParamDialog();
  void RemoveSignals();
  void ChooseMarkColor();
  // Trading system (kind 2) or colour K-line (3) in the main window; 0 when refused.
  int ShowSignalFormula(int kind, int number);
  // The engine's editor on the instance's formula, behind its password; 1 when it changed.
  int EditFormula(formula_instance* f);
  // Takes the engine's formula name and line count again for an instance of
  // an engine formula (after the formula was edited elsewhere).
  void RefreshFormulaInfo(formula_instance* f);
  // Every engine formula of the chart read again and computed (the formula
  // manager changed the library).
  void OnFormulasChanged();
  void ShowFormulaNote(const formula_instance* f);
  // The chart commands of this group (menu 475); 1 when handled.
  int OnTemplateCommand(int cmd);

  // Drawn lines (fxt_draw_lines.cpp). x and y in unit coordinates; an index
  // is a store position or -10 for the line being placed.
  int OnDrawLineCommand(int command);
  int GetDrawTool() const { return m_drawingTool; }
  int StartDrawLine(int x, int y);
  void SetAnchorFromPixel(int x, int y, int index, int anchor);
  POINT* AnchorToPixel(POINT* out, int index, int anchor);
  int TimeToBarIndex(int time) const;
  void PaintDrawLine(CDC* dc, int index, int normal, POINT origin);
  void PaintDrawLines(CDC* dc);
  void MoveDrawAnchor(int x, int y);
  void DragDrawLine(int x, int y);
  int HitTestDrawLines(int window, int x, int y);
  RECT BelowTitles(int window) const;
  // 1 when a drawn line lies under the point, 2 when one of its anchors does, else 0.
  int DrawnLinePartAt(int x, int y);
  int CalcRegressionBand(int x1, int x2);
  // The mouse while a tool is armed or a drawn line is held; 1 when taken.
  int DrawLineButtonDown(int x, int y);
  int DrawLineButtonUp(int x, int y);
  int DrawLineMouseMove(int x, int y);
  void ClearDrawState();
  fxt_draw_state m_draw;

  // Accessors.
  bar_record* Bars() const { return m_head ? const_cast<bar_record*>(m_head->barBuffer.data()) : nullptr; }
  int BarCount() const { return m_barCount; }
  const calc_bar_record* EngineBars() const { return m_engineBars.empty() ? nullptr : m_engineBars.data(); }
  int WindowCount() const { return m_windowCount; }
  int ChartPeriod() const override { return m_period; }
  // The bars of one screen as the zoom left them (a young security with
  // fewer bars keeps the zoom the user chose).
  int ChartShownBars() const override { return m_screenBars; }
  int ChartWindowCount() const override { return m_windowCount; }
  int ChartBarKind() const override { return m_barChartMode; }
  window_record& Window(int w) { return m_windows[w]; }
  const window_record& Window(int w) const { return m_windows[w]; }
  formula_instance* Head() const { return m_head; }

  // State (fields of the chart; public for the page and the tests).
  int m_period = 4, m_periodIndex = 0, m_periodCycleIndex = 0, m_ownPeriod = 4;
  int m_axisMode = 0;
  int m_windowCount = 3;
  int m_activeWindow = 2;
  int m_barCount = 0;
  int m_wantedBars = 0, m_shownBars = 0, m_screenBars = 130;
  int m_firstShown = 0, m_lastShown = 0;
  double m_barBody = 0, m_barGap = 0;
  std::vector<int> m_barX;             // x of every bar
  int m_cursorBar = -1;                // bar under the cursor
  int m_cursorDate = 0;                // its date, kept over reloads
  int m_keyCursor = 0, m_keyBar = 0, m_keyX = 0, m_keyY = 0;
  int m_mouseOn = 0, m_mouseX = 0, m_mouseY = 0;
  // Where the last paint put the axes' read-outs (the date and value boxes)
  // and the cross-hair: x -1 when it drew neither.
  int m_readoutX = -1, m_readoutY = -1;
  int m_percentFits = 0;
  double m_highPct = 0, m_lowPct = 0, m_pctScale = 0;
  int m_layoutDirty = 1, m_rangesDirty = 1;
  int m_barsShown = 0, m_requestPending = 0, m_historyComplete = 0, m_droppedBars = 0, m_todayBars = 0;
  int m_threeDecimals = 0;
  int m_barChartMode = 0;
  int m_pendingTicks = 0;              // timer ticks since the page request went out
  int m_periodNote = -1;               // stock and period the missing local bars were told for
  int m_unitFlag = 0;                  // 5089 sets it (the page's selected cell), 5090 reads it
  double m_ratios[kFxtMaxWindows + 1][kFxtMaxWindows] = {};
  std::string m_windowFormula[kFxtMaxWindows];
  std::string m_lastMainFormula;   // the main-chart indicator last shown in window 0 (UTF-8)
  quote_record m_quote{};
  unsigned m_liveVolume = 0;
  float m_liveAmount = 0;
  int m_liveStock = -1;
  bool m_liveBarUntraded = false;   // the minute bar appended last has had no trade yet (it stands at the last price)
  int m_overlayCount = 0;
  int m_overlayPen = 29, m_overlayBrush = 18;   // palette pen and brush of the next overlay
  fxt_selection m_selection;
  int m_cellWindow = 0;   // the window the point-and-figure cells go into
  // Overlays, markers, tips and the mouse.
  int m_hasOverlay = 0, m_adding = 0;
  int m_overlayStock = -1;                 // the main security the overlay slots were made for
  int m_mineRequestKey = -1;               // stock and period the mine titles were asked for
  std::vector<gbbq_record> m_gbbq;         // the security's capital changes
  std::vector<fxt_rename_record> m_renames;
  std::vector<ext_info_title> m_mineTitles;   // newest first
  std::vector<ext_ggbw_title> m_diary;
  std::string m_tipText;
  std::string m_shownTip;                  // the text the tooltip holds
  CTipCtrl* m_tipCtrl = nullptr;
  int m_intervalMark[2] = {-1, -1};
  float m_cursorValue = 0;                 // the value under the cursor
  int m_tabMode = 0, m_tabSelected = 0, m_tabLayoutPending = 0;
  std::vector<fxt_tab_item> m_tabs;
  CSwitchEx* m_tabBar = nullptr;
  CSwitchEx* m_tabSwitch = nullptr;
  CPointInfoDlg* m_dataWindow = nullptr;
  fxt_pick m_pick;
  fxt_mouse_state m_ms;
  int m_oneWindow = 0, m_zoomedWindow = -1, m_windowCountSaved = 0;
  std::string m_zoomFormula;
  int m_removedRing[16] = {};
  int m_removedCount = 0, m_removedPos = 0;
  int m_secondActiveWindow = 2;
  int m_drawingTool = 0;                   // a drawing tool is armed (the drawn lines set it)
  int m_customCursor = 0;                  // the drawn-line code set its own cursor
  int m_lastMenu = -2;                     // the sub-menu the last context menu showed
  int m_published = 0;
  // Templates and signals.
  std::string m_ownWindowFormula[kFxtMaxWindows];   // the unit's own names (UTF-8)
  int m_ownDefaultWindowCount = 3, m_ownMainShown = 1, m_ownWindowCount = 3;
  int m_templateActive = 0, m_templateIndex = -1, m_boundTemplateIndex = -1;
  const tag_INDEXINFO* m_systemSignal = nullptr;   // remembered trading system
  const tag_INDEXINFO* m_colorKSignal = nullptr;   // remembered colour K-line
  formula_instance* m_systemShown = nullptr;
  formula_instance* m_colorKShown = nullptr;
  int m_colorKFlag = 0;
  RECT m_systemIcon{}, m_colorKIcon{};   // the signal icons of the main window's title (hit tests)

private:
  void Clear();
  void ResetSeries();
  void TakeQuoteOfNewStock();
  void ComputeX();
  void TakePage(const bar_record* page, int d);
  // Day bars made into the chart's quarter or year bars (the first and only page).
  void TakeDaysAsPeriod(const bar_record* days, int n);
  void EnsureCapacity(int n);
  int DoRequest();
  int ApplyAdjust(bar_record* bars, int count) const;
  void AfterLoad();
  // Today's bars the server sent, for a minute period whose bar in progress
  // is the c-th of the day (by the clock): c, or one less when the newest bar
  // sent ends where the bar before the one in progress ends (no trade of the
  // new bar yet), 0 when c is 1 and the newest bar is an earlier day's.
  int ServedTodayBars(int c) const;
  // The length in minutes of a bar of the minute period.
  int MinuteBarLength() const;
  void MoveCursor(int delta);
  void JumpCursor(int toEnd, int scroll);   // Home / End: the first or last shown bar
  void FinishCursorMove();                  // the moved keyboard cursor published and drawn
  void PlaceKeyCursor();                    // its point from its bar after a new layout
  // Message 1142 (Enter, a double click on a candle, the 历史同步回忆
  // command): the bar's history-day window, or the intraday chart without a cursor bar.
  int OnHistoryDay(int w);
  // 1143: the interval statistics dialog over the shown bars (w != 0) or the
  // bars of the last right-drag box (w 0); nothing for less than one bar.
  int OnIntervalStat(int w);
  // Space: the cursor's bar becomes the first interval mark, or the second,
  // which runs the interval statistics between the two; 0 without a cursor.
  int MarkIntervalBar();
  // Tab: the main-chart indicator shown or taken off again (the one shown,
  // else the one last shown, else the unit's own name).
  int ToggleMainIndicator();
  // The keypad's * (step 1) and / (-1): the active lower window takes the
  // next or the previous of the favourite indicators, counted from the one
  // it shows when that is a favourite.
  int StepFavouriteIndicator(int step);
  int StepHistoryDay(int next);   // message 5097: the previous (0) or next (1) day bar's date, -1 none
  void PublishHistoryDayBar(int bar);   // g_HisDayBar and g_HisDayPrevClose
  void PlaceCursorAt(int x, int y);
  int OnKeyDown(int key, LPARAM lParam);
  void Notify(int code);
  void Repaint();
  void PushRemovedIndicator(int number);
  formula_instance* SelectedInstance() const;   // the formula picked with the mouse, or null
  void ClearWindowSlots(int window, int indicatorsOnly);
  void BuildWindowsFromNames(int count, int withMain);

  formula_instance* m_head = nullptr;
  window_record m_windows[kFxtMaxWindows];
  std::vector<bar_record> m_rawBars;
  std::vector<calc_bar_record> m_engineBars;
  std::vector<bar_record> m_unmerged;
  int m_unmergedCount = 0;
  int m_savedFirst = 0, m_savedLast = 0;
  std::unique_ptr<CBitmap> m_canvas;   // the picture's bitmap when it cannot go straight into the target
};

// The rotation position of the window formulas new windows take (0..10).
extern int g_FxtRotation;
// The position in the favourite indicators (g_OftenUseZb) of the keypad's * and /.
extern int g_FxtFavouritePos;
// The reason a command of the chart's menus is greyed (it reaches nothing
// built yet), or null; FxtMarkMenuCommandBuilt lifts it once its work exists.
const char* FxtMenuGreyReason(UINT id);
void FxtMarkMenuCommandBuilt(UINT id);

// One label of the time axis: its text at x + 1 and a 16-pixel tick at x
// (none for the first bar's date or year), with three 4-pixel ticks at the
// quarter points since the label before it.
struct fxt_time_label {
  int x = 0;
  std::string text;
  bool tick = false;
  int quarters[3] = {-1, -1, -1};   // -1: none
};
// The time axis labels of the shown bars first..last (x: each bar's x).
// Minute periods: the first bar's date, then every bar's own time when it
// lies more than 40 pixels right of the last label and beyond 60 pixels;
// day and longer: the first bar's year, then the month at each change of
// month more than 15 pixels right of the last label's end and beyond 40
// pixels; a label whose text would pass right (the strip's end) is left out.
// textWidth measures a label.
std::vector<fxt_time_label> FxtTimeLabels(const bar_record* bars, int first, int last, const int* x, bool minute,
                                          int right, int (*textWidth)(const std::string&, void*), void* measure);

// Registers the chart as the creator of unit type FXT_UNIT.
void RegisterFxtUnit();
