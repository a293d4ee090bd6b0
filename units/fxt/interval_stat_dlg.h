// CIntervalStatDlg (dialog 505 "区间统计"): the statistics of one security
// over a range of bars marked on the analysis chart: start and end, open,
// high, low, close, volume, weighted average price, amount, turnover, change
// and amplitude, and the bar count; day-like periods move the range with two
// date pickers and open the period ranking or the hot sectors for the same
// dates. The figures are a plain function the tests call. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

struct security_record;

// The texts of the dialog's fields (UTF-8; empty where there is no figure).
struct interval_stat_texts {
  std::string name, start, end, open, high, low, close, volume, average, amount, turnover, change, changePercent,
      amplitude, count;
};

// 1 for the day-like periods (day, week, month, multi-day, quarter, year).
int IsDayLikePeriod(int period);
// The figures of bars first..last (clamped to the bars); empty texts with
// fewer than two bars or no security.
interval_stat_texts ComputeIntervalStat(const security_record* s, const bar_record* bars, int count, int first,
                                        int last, int period);
// The range g..f of the bars (dates YYYYMMDD, oldest first) for the picker
// dates start and end, with the dates the pickers show afterwards.
void IntervalStatRangeForDates(const bar_record* bars, int count, int start, int end, int* first, int* last,
                               int* shownStart, int* shownEnd);

// What the two buttons open (set by the shell): the period ranking with the
// dates preset, and the report analysis view's hot sectors for the dates.
extern std::function<void(int start, int end)> g_IntervalStatPeriodRank;
extern std::function<void(int start, int end)> g_IntervalStatHotSectors;
// Test hook: called with the open dialog (null when it closes).
extern std::function<void(class CIntervalStatDlg*)> g_IntervalStatDialogHook;

class CIntervalStatDlg : public CDialog {
public:
  enum : UINT {
    IDD = 505, IDC_RANK = 40, IDC_SECTORS = 1859, IDC_START = 1237, IDC_END = 1238, IDC_FIRST_FIELD = 1354
  };
  explicit CIntervalStatDlg(CWnd* parent = nullptr);
  ~CIntervalStatDlg() override;
  void SetData(const security_record* s, const bar_record* bars, int count, int first, int last, int period);
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Compute(int first, int last);
  void Fill();
  // The pickers' dates moved: the range follows them.
  void OnDateChange();

  const interval_stat_texts& Texts() const { return m_texts; }
  int First() const { return m_first; }
  int Last() const { return m_last; }
  CDateTimeCtrl& Start() { return m_startPicker; }
  CDateTimeCtrl& End() { return m_endPicker; }
  std::string Caption() const { return m_caption; }
  // After the dialog closed: what 阶段排行 / 板块排行 asked for (0 nothing), and runs it.
  int Action() const { return m_action; }
  void RunAction() const;

private:
  const security_record* m_security = nullptr;
  std::vector<bar_record> m_bars;
  int m_first = 0, m_last = 0, m_period = 4;
  bool m_dayLike = true, m_built = false;
  int m_action = 0, m_actionStart = 0, m_actionEnd = 0;
  interval_stat_texts m_texts;
  std::string m_caption;
  CStatic m_labels[13], m_fields[13];
  CDateTimeCtrl m_startPicker, m_endPicker;
  CButton m_rank, m_sectors, m_close;
};
