// CComView, the standard quote page ("组合图") of one security: a chart
// (intraday or analysis) with a side column of panels, a Level-2 column and
// optional strips; or one big table over the whole page; or a grid of small
// charts of several securities, or one security in six periods. The page
// code chooses the arrangement. The page moves between securities (lists,
// PageUp/PageDown, a browse history), zooms between its forms, takes keys,
// mouse, menu and view commands and refreshes its quotes.
//
// CComDoc is the document of both unit pages; it holds nothing.
// UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/unit_host_view.h"

class CSwitchEx;

class CComDoc {
public:
  // Saves and loads nothing.
  void Serialize() {}
};

// Page modes (bits 16-23 of the page code).
enum : int {
  PAGE_INTRADAY = 0x10000, PAGE_ANALYSIS = 0x20000, PAGE_TICKS = 0x30000, PAGE_PRICE_VOLUME = 0x40000,
  PAGE_TICK2 = 0x50000, PAGE_BIDASK = 0x60000, PAGE_MULTI_INTRADAY = 0x70000, PAGE_MULTI_ANALYSIS = 0x80000
};

// The parts of a page code, and a code made whole: the intraday and analysis
// pages always carry a panel (0x100 when missing) and a Level-2 choice (1).
inline int PageModeOf(int code) { return code & 0xFF0000; }
inline int PanelOf(int code) { return code & 0xFF00; }
inline int Level2Of(int code) { return code & 0xFF; }
int CompletePageCode(int code);
// The index of view command n (101..119, the 大盘走势 charts) in the
// securities table; -1 when n is none of them or the table lacks the index.
int IndexPageStock(int n);
// The code adjusted to a security's Level-2 data: on the intraday and
// analysis pages panel 0x100 becomes 0x300 with Level-2 data when
// g_Tick2Priority is 1, and 0x300 becomes 0x100 without Level-2 data.
int AdjustPageCodeForLevel2(int code, int hasLevel2);
// The panel unit of a side-column panel code: type and style; false for none.
bool PanelUnitOf(int panel, int* type, int* style);
// The Level-2 unit of a choice 1..8; -1 for none.
int Level2UnitOf(int choice);
// Side-panel tab index <-> panel (bar 194; tab 7 is 0xB00 on the intraday
// page, 0xA00 on the analysis page) and Level-2 tab index <-> choice (bar 195).
int PanelOfTab(int tab, bool intraday);
int TabOfPanel(int panel);
int Level2OfTab(int tab);
int TabOfLevel2(int choice);
// The next position when stepping by n over count positions: forward while
// inside, else to 0; backward by n, or before the first to the start of the
// last block (count - count mod n, count - n when n divides count).
int StepPosition(int pos, int n, int count, bool forward);
// Columns and rows of a multi-stock page of n cells: 6 3x2, 9 3x3, 12 4x3,
// 16 4x4, 20 5x4, 25 5x5, otherwise 2x2.
void MultiGrid(int n, int* columns, int* rows);
// The eight period codes of the multi-period page, used cyclically.
extern const int g_MultiPeriods[8];
// The research-report web page of the extension area ("xxxxxx" is the code,
// "##kivbk##" the background colour).
extern const char* const kResearchReportUrl;

class CComView : public CUnitHostView {
public:
  explicit CComView(QWidget* parent = nullptr);
  ~CComView() override;

  // IOpenView.
  bool IsKindOf(const char* shortName) const override;
  int GetStockList(std::int16_t* out) override;
  void SetStockList(const std::int16_t* list, int count, int current, const void* state) override;
  int SelectStockInList(int market, const char* code) override;
  int CollectStaleStocks(int which, std::int16_t* out, int max) override;

  int GetActiveStock() override;
  int TestUnitSlot(int, int) override { return 1; }
  void OnInitialUpdate() override;
  BOOL PreTranslateMessage(host_msg* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The securities table's stock numbers moved (local instruments appended
  // again): the page's securities and its list take their new numbers
  // (renumber: old -> new, -1 for a row that is gone, which leaves the
  // number as it was) and the units ask again for the same securities.
  void RenumberStocks(const std::function<int(int)>& renumber);

  // Building and arranging.
  void CreateUnit(int slot, int stockNo, int type, int style);
  void BuildPage(int requestOnly);
  void SetPageCode(int code, int relayoutL2, int hasL2Data);
  // After a switch of one slot's unit in a new request round: every other unit asks again.
  void RequestAgainBut(int slot);
  void Arrange(int mode, int stock);
  void PlaceUnit(int slot, const RECT& r, int mode);
  void PlaceTabBars();
  // The slot of a role of the intraday and analysis pages (0 chart, 1 quote
  // panel, 2 side panel, 3 ten-level panel, 4 Level-2 unit, 5 wide Level-2,
  // 6 Hong Kong strip, 7 extension area, 8 second security); -1 when absent.
  int RoleSlot(int role) const { return role >= 0 && role < 9 ? m_role[role] : -1; }

  // Navigation.
  // Goes to g_CurrentCode / g_CurrentMarket with a page code (0: the present one).
  void GoToStock(int pageCode);
  // StepStock by n (forward or back); the cells of a multi-stock page follow.
  void StepStock(int n, bool forward);
  void FillMultiStocks();
  int SelectCell(int cell);
  int PutStockInMultiPage(int market, const char* code, int cell);
  void ZoomToggle(int cell, int chosen);
  void ZoomOut();
  int ProcessEscape();
  void UpdateTitleAndHistory();
  void HistoryStep(int delta);
  // The quote refresh's two lists (7-byte home items, 10-byte extended items); counts them as a round.
  void BuildRefreshLists(char* home, int* nHome, unsigned char* ds, int* nDs);
  void RefreshQuotes();
  // The page code of a view command (0 when it has none) and what applying it changes (1 accepted).
  int PageCodeForViewCommand(int command);
  int ApplyViewCommand(int command);
  void OnViewCommand(int command);
  // The side-column width of a splitter drag to that distance from the page's outer edge.
  void SetSideWidthFromDrag(int distance);
  void SetL2WidthFromDrag(int distance);
  // The slot under a point (client coordinates); -1 when none. Makes it active as the page's rule says.
  int HitTest(POINT p);
  // The page's own menu commands; TRUE when handled.
  BOOL OnPageCommand(UINT id);
  void OnKeyDown(UINT vk, LPARAM lParam);
  void OnKeyUp(UINT vk);
  // The update state of a page command (enabled, checked); FALSE for an id that is not the page's.
  BOOL OnUpdatePageCommand(UINT id, int* enabled, int* checked);
  // The first list position that stockList holds (lists longer than 6,000 are paged).
  int ListBase() const { return m_listBase; }
  int ListLength() const { return (int)m_fullList.size(); }
  CSwitchEx* TabBar(int i) const { return i >= 0 && i < 3 ? m_tabBars[i].get() : nullptr; }
  // The export: picture or text file of the active security, then the offer to open it.
  void OnExport();

  // Fields of the page.
  std::int32_t panMirror = 0;
  std::int32_t pageCode = 0, savedPageCode = 0, pageMode = 0, panelCode = 0, l2Code = 0;
  std::int32_t quotePanelWanted = 1, quotePanelShown = 1;
  std::int16_t mainStock = -1, secondStock = -1, secondSlot = -1;
  std::vector<std::int16_t> stockList;   // room for 6,000
  std::int32_t stockListCount = -1, stockListPos = 0;
  std::int16_t multiStocks[50] = {};
  std::int16_t multiCount = 1, multiSel = 0;
  std::int16_t panelTab = 0, l2Tab = 0;
  std::int32_t dragSide = 0, dragL2 = 0, dragX = -10;
  std::int32_t zstStyle = 0;
  std::int32_t zoomedIn = 0, keepZoom = 0;
  std::vector<unsigned char> listState;   // 12,032 bytes when a grid handed its paging state
  std::vector<std::int16_t> history;
  std::int32_t historyMoving = 0, historyPos = 0;
  std::int32_t wideL2 = 0, l2Shown = 0, multiPeriod = 0, periodBase = 0, periodSel = 0, extTab = 0, extOpen = 0;
  int refreshRound = 0;

protected:
  void OnPageTimer(UINT id) override;

private:
  int OnCreate();
  void OnSize(int cx, int cy);
  void OnDraw();
  void SetCodeParts(int code);
public:
  bool IsChartPage() const { return pageMode == PAGE_INTRADAY || pageMode == PAGE_ANALYSIS; }

private:
  bool IsMultiPage() const { return pageMode == PAGE_MULTI_INTRADAY || (pageMode == PAGE_MULTI_ANALYSIS && !multiPeriod); }
  bool IsTablePage() const { return pageMode >= PAGE_TICKS && pageMode <= PAGE_BIDASK; }
  int ChartType() const;
  int ChartStyle() const;
  int MainIndexOf(int stock) const;
  int CurrentPosition() const;
  int PositionCount() const;
  int StockAtPosition(int pos) const;
  void SetStockOnUnits(bool paint);
  void MarkCells();
  void TellPageKind();
  void StartPageTimerSet() {}
  int SideX(int w) const;
  RECT MainArea(int w, bool cutExtBar) const;
  void PlaceChartPage(int mode);
  void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void DrawDragLine(int x);
  bool OnContextMenu(int slot, POINT p);

  // The whole list a caller handed over; stockList holds the 6,000 of it
  // around the current position, from m_listBase on.
  void SetListPosition(int absolute);
  std::vector<std::int16_t> m_fullList;
  int m_listBase = 0;
  int m_role[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::unique_ptr<CSwitchEx> m_tabBars[3];
  bool m_firstBuild = true;
  int m_dragging = 0;   // 1 side column, 2 Level-2 column
  int m_hoverSlot = -1; // the unit the mouse last moved over (it is told when the mouse leaves it)
  UINT m_lastStepKey = 0;
};
