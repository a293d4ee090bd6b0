// CZstIntervalStatDlg, the modal dialog of the interval statistics: it loads
// the ticks of every day of the interval (past days from histicache.htc when
// this login has them, else page by page from the quote server), sums them
// up with CIntervalStats and shows three tabs: the value boxes with the pie,
// the large trades (sortable, exportable as text) and the volume by price.
// UI thread only; answers arrive as UM_HQ_ANSWER from the main frame.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/owner_lists.h"
#include "controls/pie_chart_ctrl.h"
#include "data/bar_record.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/tab_ctrl.h"
#include "units/zst/interval_stats.h"

class CZstIntervalStatDlg : public CDialog {
public:
  enum : UINT { IDD = 635, IDC_TAB = 1855, IDC_LIST = 1856, IDC_PIE = 572, IDC_BIGVOL = 1890, IDC_SET_BIGVOL = 1891,
                kExportCommand = 34389 };
  enum : unsigned short { kTagHistoryTicks = 163, kTagTodayTicks = 164 };
  static constexpr int kMaxDayTicks = 60000;   // a day never holds more; more is a peer fault

  CZstIntervalStatDlg();
  ~CZstIntervalStatDlg() override;

  // Inputs set before DoModal.
  CZstUnit* owner = nullptr;
  int stockNo = -1;
  int baseDate = 0;
  int laterDay = 0, endMinute = 0;      // E
  int earlierDay = 0, startMinute = 0;  // S

  BOOL OnInitDialog() override;
  void OnOK() override;       // Enter: nothing
  void OnCancel() override;   // keeps the tab, frees the ticks, ends
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loading from day index i on (the later day first).
  void LoadDays(int i);
  void OnHqAnswer(int connection);
  void UpdateDisplay();
  void FillBigList();
  void OnSetThreshold();
  void ShowTab(int tab);
  void SortList(int column);
  void ExportBigTrades();

  // State the tests read.
  std::vector<tick_record> dayTicks[kIntervalDays];
  int dayLoaded[kIntervalDays] = {};
  int dayDate[kIntervalDays] = {};        // loading and caching date (0 until known)
  int dayShownDate[kIntervalDays] = {};   // the date shown for the day
  unsigned short lastReqId = 0;
  int currentDay = 0;
  int finished = 0;                       // loading has ended
  CIntervalStats stats;
  std::string texts[IS_BOX_COUNT];
  int sortColumn = 4, sortAscending = 1;
  std::vector<int> listOrder;             // entry index of each list row
  CTabCtrl tab;
  CListCtrlEx list;
  CPieChartCtrl pie;
  CEdit bigVolEdit;
  RECT chartRect{};

private:
  security_record* Security() const;
  int DateOfDay(int i);
  int ShownDateOfDay(int i) const;
  void Request(int day, int first);
  void SetBoxesVisible(bool on);
  int IsTodayDay(int i) const;
  std::vector<bar_record> m_bars;
  int m_barsRead = 0;
  bool m_listStale = true;
  short m_reqCounter = 0;
  CStatic m_labels[IS_BOX_COUNT];
  CEdit m_boxes[IS_BOX_COUNT];
  CStatic m_bigVolLabel;
  CButton m_setBigVol;
  CImageList m_images;
};

// The dialog open now (null when none); the main frame routes answers of
// owner 15 to its window.
extern CZstIntervalStatDlg* g_IntervalStatDlg;
// Tells the main frame the window that gets the answers of owner 15 (null when it closes).
extern std::function<void(HWND)> g_IntervalStatWindowHook;

// The volume-by-price chart into dc (0, 0, width, height): levels in
// ascending price, single bars for an index, else buy bars left and sell
// bars right of the zero line; price labels on the left.
void DrawIntervalPriceVolume(CDC* dc, int width, int height, const std::map<std::int32_t, interval_price_level>& levels,
                             int isIndex, int decimals3);
// The price labels of that chart, top first, for a plot of plotHeight rows:
// one every 10 rows, no finer than a cent (a tenth of a cent with 3
// decimals), no more than the levels; none when all levels share one price.
std::vector<std::string> IntervalPriceLabels(const std::map<std::int32_t, interval_price_level>& levels, int plotHeight,
                                             int decimals3);
// The previous date with data before date in bars (oldest first); the
// previous weekday when date is the first bar, is not in the list or there are no bars.
int PrevDateInList(const bar_record* bars, int count, int date);
