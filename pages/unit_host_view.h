// CUnitHostView, the view both unit pages derive from (the standard quote
// page and the custom layout page): it owns the page's unit table, the
// page's request id and the routing of answers to the unit that asked, the
// thirteen page timers, the broadcast of renewed quotes to every unit, the
// relays of menu commands and program messages to the active unit, the
// keyboard translation and the printing of the page. The derived views
// arrange, create and draw the units and handle the mouse. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "pages/unit.h"
#include "platform/gui/window.h"
#include "common/state/view_registry.h"

inline constexpr int kMaxUnits = 50;

// The unit table; a unit learns its address from its creation record. Slots
// fill from 0 upwards; loops over the units stop at the first empty slot or
// at unitCount.
struct unit_table {
  std::int16_t unitCount = 0;
  CUnit* units[kMaxUnits] = {};
  std::int16_t unitTypes[kMaxUnits] = {};
  std::int16_t unitStyles[kMaxUnits] = {};
  RECT unitRects[kMaxUnits] = {};
  std::int16_t unitHidden[kMaxUnits] = {};
  std::int16_t unitGroups[kMaxUnits] = {};
};

// A message on its way to the view, before the view handles it.
struct host_msg {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The page timers.
enum : UINT {
  PAGE_TIMER_1 = 1, PAGE_TIMER_2 = 2, PAGE_TIMER_3 = 3, PAGE_TIMER_5S = 4369, PAGE_TIMER_1S = 4370,
  PAGE_TIMER_25S = 4371, PAGE_TIMER_1500MS = 4372, PAGE_TIMER_AUTOPAGE = 8738, PAGE_TIMER_REFRESH = 13107,
  PAGE_TIMER_INFO = 17476, PAGE_TIMER_ZST = 17477, PAGE_TIMER_RANK = 26214, PAGE_TIMER_GLHQ = 30583
};

// The overlay stocks of an intraday chart unit (CZstUnit::GetOverlayStock):
// installed by the chart's library; without one a chart has no overlays.
// Returns the stock number of overlay i, -1 past the last.
using OverlayStockQuery = int (*)(CUnit* chart, int i);
void SetOverlayStockQuery(OverlayStockQuery query);

// The messages PreTranslateMessage sees first: keys, characters, mouse buttons and moves, 4074..4124.
bool IsPreTranslated(UINT message);

class CUnitHostView : public CWnd, public IOpenView {
public:
  explicit CUnitHostView(QWidget* parent = nullptr);
  ~CUnitHostView() override;

  // Deletes every unit (stopping at the first empty slot) and clears the table.
  void DeleteAllUnits();
  // While online: drops the quote connection's queued requests, makes a new
  // request id and restarts the refresh timer. Nothing offline.
  void NewRequestRound();
  // Whether a quote request may still be queued or on its way (its answer
  // is lost to a new request round).
  bool RequestsOutstanding() const;
  // UM_SET_REQUEST_ID: a first id when there is none, then g_ReqId = requestId.
  LRESULT OnSetRequestId();
  // UM_HQ_ANSWER (wParam: connection index): tag 41 broadcasts the renewed
  // quotes to every page; any other tag goes to the unit it names when the
  // echoed id is the page's.
  LRESULT OnHqAnswer(WPARAM index, LPARAM);
  // Appends the intraday chart's overlays in slot to list (7-byte home items,
  // or 10-byte extended items with extended 1) until *count reaches 50.
  void CollectOverlayStocks(int slot, char* list, int* count, int extended);
  // For a home-market warrant: its first related share as a 7-byte item.
  void CollectUnderlyingShare(int stockNo, char* list, int* count);

  // The stock number of the page's active unit; -1 (the base).
  virtual int GetActiveStock() { return -1; }
  // Nonzero when the slot meets every condition of the mask (the standard page: always).
  virtual int TestUnitSlot(int slot, int mask) { return 1; }
  // 1 while a custom layout is being edited (module units then show placeholders).
  virtual int IsEditing() const { return 0; }
  // Starts the thirteen page timers (and adds the view to the tooltip helper).
  virtual void OnInitialUpdate();
  // The key and mouse translation of the pages; TRUE when consumed.
  virtual BOOL PreTranslateMessage(host_msg* msg);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The page's menu commands (relays to the active unit); TRUE when the id is one of them.
  BOOL OnHostCommand(UINT id);
  // Update state of a command: enabled and checked. FALSE for an id that is not the host's.
  BOOL OnUpdateHostCommand(UINT id, int* enabled, int* checked);

  // Printing: the dark-background question (FALSE: print nothing), the
  // snapshot of the client area framed with pen 9, and the page drawn
  // stretched over a landscape page. PrintToPdf runs the three into a PDF file; 1/0.
  virtual BOOL OnPreparePrinting();
  virtual void OnBeginPrinting();
  int PrintToPdf(const std::string& pathUtf8);
  // The print command (preview 0, through the print dialog) and the preview (1); 1 when printed.
  int PrintPage(int preview);
  // Draws the snapshot over a printer page of the given size.
  virtual void OnPrint(CDC* dc, SIZE page);
  const CBitmap* PrintSnapshot() const { return printBitmap.get(); }

  // IOpenView.
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override;
  void CloseFrame() override;
  int GetCurrentStock() override { return GetActiveStock(); }

  // Table access.
  CUnit* UnitAt(int slot) const;
  int UnitType(int slot) const { return slot >= 0 && slot < kMaxUnits ? table.unitTypes[slot] : -1; }
  // Sends a unit message to the slot's unit; 0 for an empty slot.
  LRESULT SendToUnit(int slot, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // To every unit (stopping at the first empty slot); to the shown ones only with shownOnly.
  void SendToAllUnits(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, bool shownOnly = false);

  // Fields of the page.
  std::int32_t adjustMode = 0;
  unit_table table;
  std::int32_t newChartPeriod = -1;
  std::int32_t newChartFormula = -1;
  RECT pageRect{};
  std::int16_t ownerNo = 2;
  std::int16_t requestId = 0;
  unsigned char quoteBuffer[12700] = {};
  std::int32_t autoPage = 0;
  std::int32_t wizardOpen = 0;
  std::unique_ptr<CDC> printDC;
  RECT printRect{};
  std::unique_ptr<CBitmap> printBitmap;
  std::int32_t activeUnit = 0;

protected:
  // The host's own handling after the translation (the derived views call it last).
  LRESULT HostProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A tick of one of the page timers (not called for the quiet timers while downloading).
  virtual void OnPageTimer(UINT id) {}
  // The slot of the active analysis chart, -1 when there is none.
  int ActiveAnalysisChart() const;
  // The active analysis chart, else every shown one.
  void RelayToAnalysisCharts(UINT message, WPARAM wParam, LPARAM lParam);
  bool SlotShown(int slot) const;
  bool ActiveIs(int type) const;
  void OnPriceAdjust(int k);
};
