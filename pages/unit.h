// The unit: a panel drawn inside a host view (chart, table, quote panel,
// grid, web page, module panel ...) with no window of its own. The host owns
// it, gives it a rectangle and passes it everything as a message number with
// two parameters through ProcessMsg. CUnit keeps what every unit shares: the
// rectangle, what the host told it at creation, the security shown with the
// flags taken from it, and the date shown.
//
// This header also holds the vocabulary of hosts and units: the creation
// record, the unit type codes with their layout keywords, the unit
// messages, and the drawing context a unit paints into. UI thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "common/trading_time.h"
#include "data/records.h"
#include "net/hq_messages.h"
#include "platform/core/win_types.h"
#include "shell/frame_messages.h"

class CWnd;
class CDC;
struct unit_table;

// Unit type codes. No code exists for 14, 27..29 and 39..49.
enum UnitType : int {
  BLANK_UNIT = -1, ZST_UNIT = 0, FXT_UNIT = 1, HQ_UNIT = 2, TICK_UNIT = 3, FJB_UNIT = 4, FSB_UNIT = 5,
  CDP_UNIT = 6, MMP_UNIT = 7, HQGRID_UNIT = 8, CB_UNIT = 9, HISK_UNIT = 10, BIGVOL_UNIT = 11,
  KLIST_UNIT = 12, ZHSORT_UNIT = 13, RADAR_UNIT = 15, LOWHQ_UNIT = 16, WEB_UNIT = 17, TICKSTAT_UNIT = 18,
  TICKZST_UNIT = 19, SEAT_UNIT = 20, EXTAREA_UNIT = 21, GLHQ_UNIT = 22, MULINFO_UNIT = 23, F10_UNIT = 24,
  RMREPORT_UNIT = 25, STAR_UNIT = 26, HQ10_UNIT = 30, TICK2_UNIT = 31, QUEUE_UNIT = 32, SCANCEL_UNIT = 33,
  TCANCEL_UNIT = 34, WTRANK_UNIT = 35, HYCJ_UNIT = 36, TV_UNIT = 37, WTFB_UNIT = 38, ZLGJT_UNIT = 50,
  ZLFXB_UNIT = 51
};
// The keyword of a type code ("ZST_UNIT" ...); null for 21, -1 and codes without one.
const char* UnitTypeKeyword(int type);
// The type code of a keyword (compared exactly); -2 when no type has it.
int UnitTypeFromKeyword(const char* keyword);
// 1 for the codes a factory may be asked for: -1, 0..13, 15..26, 30..38, 50, 51.
int IsUnitTypeCode(int type);
// The bar count a layout gives the analysis chart being made (its step's
// InitShowNum); 0 or less: the chart's own default. The layout reader sets
// it before the unit is made and puts -1 back after.
extern int g_LayoutInitShowNum;

// Messages between hosts and units (besides WM_SIZE, WM_PAINT, the keys,
// WM_COMMAND, WM_TIMER and the mouse messages, which keep their numbers).
// (UM_UNIT_RESET_LIST 137 and UM_TRADE_FEEDBACK 6752 are the main frame's numbers;
// UM_HSCROLLBAR 2129 and UM_VSCROLLBAR 2130 are the own scroll bar's, controls/my_scroll_bar.h.)
enum : UINT {
  UM_FXT_SET_AXIS_MODE = 1125, UM_FXT_ADD_OVERLAY = 1127, UM_UNIT_CLEAR_OVERLAYS = 1152,
  UM_UNIT_MULTIDAY_CHANGED = 1153, UM_UNIT_AUTO_OVERLAYS = 1154, UM_UNIT_SELECT_INDICATOR = 1161,
  UM_UNIT_PICK_INDICATOR = 1162,
  UM_L2_PUSHED = 2232, UM_STOCK_PUSHED = 2233, UM_PAGE_REDRAW = 2238,
  UM_UNIT_SET_REPLAY = 2244, UM_UNIT_GET_REPLAY = 2245, UM_REPLAY_STEP = 2246, UM_UNIT_SETTINGS_CHANGED = 2247,
  UM_FXT_SET_PERIOD = 2249, UM_FXT_SET_INDEX = 2250, UM_ZST_SHOW_MINE = 2259, UM_UNIT_INTERVAL_STAT = 2264,
  UM_L2_WIDE = 2265,
  UM_SET_REQUEST_ID = 4050,
  UM_UNIT_DATE_NOTIFY = 5083, UM_UNIT_SET_STOCK = 5084, UM_UNIT_GET_STOCK = 5085, UM_UNIT_REQUEST = 5086,
  UM_UNIT_NOTIFY = 5087, UM_UNIT_QUOTE_CHANGED = 5088, UM_UNIT_SET_SELECTED = 5089, UM_ZST_SWITCH_MODE = 5094,
  UM_UNIT_SET_DATE = 5095, UM_UNIT_GET_DATE = 5096, UM_UNIT_SYNC_TIME = 5104, UM_UNIT_REPLAY_TIME = 5105,
  UM_UNIT_GET_LIST = 5106,   // a list unit's list: MAKELONG(list type, sector id), each 16 bits signed
  UM_CB_TAKE_BARS = 5114, UM_CB_CLEAR = 5115, UM_CB_FOLLOW_CURSOR = 5116,
  UM_UNIT_CHART_CURSOR = 5324, UM_UNIT_CHART_PERIOD = 5325, UM_UNIT_BROADCAST = 5424,
  UM_RECONNECTED = 6161, UM_UNIT_MOUSE_LEAVE = 6162
};
// The answer tag of the pages' periodic quote refresh.
inline constexpr int UM_PAGE_QUOTE_TAG = 41;

// What a host tells a unit at creation (the constructor copies all but the type).
struct unit_create_info {
  CWnd* owner = nullptr;        // the host view
  std::int32_t pageCode = 0;    // standard page: the page code; custom layout: layout index; day window 0x10000
  unit_table* unitTable = nullptr;
  std::int32_t unitIndex = 0;   // slot 0..49
  std::int32_t unitType = 0;
  std::int32_t style = 0;
  std::int32_t inLayout = 0;
  std::int32_t inDayWindow = 0;
  std::int32_t inMultiPeriod = 0;
};

class CUnit {
public:
  // With a creation record: copies it and sets the defaults below. Without
  // one (null) only the object exists; the derived class sets every field.
  explicit CUnit(const unit_create_info* info);
  virtual ~CUnit();
  CUnit(const CUnit&) = delete;
  CUnit& operator=(const CUnit&) = delete;

  // 1 when handled (0 when not), or the value a "get" message asks for. The
  // base handles WM_SIZE, UM_UNIT_SET_STOCK, UM_UNIT_GET_STOCK,
  // UM_UNIT_SET_DATE and UM_UNIT_GET_DATE; derived units pass every message
  // they do not know on to it.
  virtual LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam);

  // What the page's menus tick for an analysis chart: its period code, its
  // window count and its bar-chart kind (0 常规, 1 涨跌, 2 圈叉); -1 for
  // every other unit.
  virtual int ChartPeriod() const { return -1; }
  virtual int ChartWindowCount() const { return -1; }
  virtual int ChartBarKind() const { return -1; }
  // The number of bars an analysis chart shows now (what a layout keeps as
  // its InitShowNum); -1 for every other unit.
  virtual int ChartShownBars() const { return -1; }

  // The context a unit paints into: the one of the innermost CUnitPaintScope,
  // else the owner window's context (released with EndPaintDC), else null.
  CDC* BeginPaintDC();
  void EndPaintDC(CDC* dc);
  // Copies a memory context of the unit's size to the unit's rectangle of the host.
  void ShowMemory(CDC* target, CDC* memory);
  // Paints through a memory bitmap of the unit's size: draw gets the memory
  // context, which is then copied to the unit's rectangle. Nothing happens
  // while the unit has no size or there is no context to paint into.
  void PaintInMemory(const std::function<void(CDC*)>& draw);

  // Shared state (field names of the unit protocol).
  RECT rect{};
  CWnd* owner = nullptr;
  std::int32_t pageCode = 0;
  std::int32_t unitIndex = 0;
  unit_table* unitTable = nullptr;
  std::int32_t inLayout = 0;
  std::int32_t inDayWindow = 0;
  std::int32_t inMultiPeriod = 0;
  std::int32_t style = 0;
  RECT localRect{};
  std::int16_t stockNo = -1;
  security_record* security = nullptr;
  std::int16_t market = 0;
  std::int32_t decimals = 2;
  std::int32_t isSz393 = 0, isSz397 = 0, isSz394 = 0, isIndex = 0, isFhMarket = 0;
  std::int32_t classGroup2_13 = 0, classGroup3_14 = 0, classGroup1_12 = 0;
  std::int32_t isShare = 1;
  std::int32_t isHs300 = 0, isSzComponent = 0, isShComposite = 0;
  std::int32_t isEtf = 0, isFundCode = 0, isSh5Not50 = 0, classGroup6_17 = 0;
  std::int32_t date = 0;
  std::int32_t nameStartsN = 0, isEtfOrLof = 0, isFundForEtf = 0, isExtended = 0;
  trading_sessions sessions{};
  ds_time_record* dsMarketSlot = nullptr;
  std::int32_t indexClass = -1;
  std::int32_t hasLevel2 = 0;

protected:
  void OnSize(WPARAM wParam, LPARAM lParam);
  void OnSetStock(int n);
  void OnSetDate(int d);
};

// While one exists, units paint into its context (a host's paint, a print
// snapshot, a test's memory context). Scopes nest.
class CUnitPaintScope {
public:
  explicit CUnitPaintScope(CDC* dc);
  ~CUnitPaintScope();
  CUnitPaintScope(const CUnitPaintScope&) = delete;
  CUnitPaintScope& operator=(const CUnitPaintScope&) = delete;

private:
  CDC* m_previous;
};
