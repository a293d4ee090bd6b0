// CHistoryDayDlg, the modal window "历史同步回忆" of one past trading day of
// one security, opened by the analysis chart for the day bar under its
// cursor. It hosts two units of its own: that day's intraday chart on the
// left and, of the side column's width, one table of the day chosen by the
// tab bar below it (trade list, per-minute trades, bid/ask detail, the
// period's figures). PageUp / PageDown step to the chart's previous or next
// day bar; the splitter sets the side column's width for every page; the day
// exports as a picture (or, from the trade list, as text). UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pages/unit.h"
#include "pages/unit_host_view.h"
#include "platform/gui/dialog.h"

class CSwitchEx;
class QImage;

// The tab of the last window (read when one opens, written when it closes).
extern std::int16_t g_HistoryDayTab;
// The start-up option that hides the product mark "苇航(R)" at the end of
// the window's caption (connect.cfg [Other] HideProductMark, 0 by default).
extern int g_HideProductMark;
// The main window's routing of the window's answers (request owner 12): the
// window while it is open, null afterwards. Set by the shell.
extern std::function<void(HWND)> g_HistoryDayWindowHook;
inline constexpr int kHistoryDayOwner = 12;
// Hands the trade list of the window (made by the unit factory) the day's
// previous close, the colour reference of a past day's trades. Set by the
// shell, which knows the list's class.
extern std::function<void(CUnit* tickUnit, float prevClose)> g_HistoryDayTickPrevClose;

class CHistoryDayDlg : public CDialog {
public:
  enum : UINT { IDD = 502, kTabBarId = 194, kFirstTabCommand = 33286, kIntervalStat = 33256, kIntervalStatKey = 922,
                kIndexOverlay = 33232, kExport = 33233, kMultiDayFirst = 5070, kStepDay = 5097 };
  static constexpr int kTabCount = 4;
  static constexpr int kTabHeight = 18;
  // The tabs: caption, unit type and style.
  struct tab_def {
    const char* text;
    int type;
    int style;
  };
  static const tab_def kTabs[kTabCount];

  explicit CHistoryDayDlg(CWnd* parent = nullptr);
  ~CHistoryDayDlg() override;

  // Set by the opener before DoModal.
  std::int16_t stockNo = -1;
  std::int32_t date = 0;
  CWnd* chartView = nullptr;   // asked for the neighbouring day bars (message 5097)

  BOOL OnInitDialog() override;
  void OnOK() override {}   // Enter belongs to the units
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The window's operations (also the tests' handles).
  void SwitchTab(int t);
  // PageUp (next 0) or PageDown (1): the chart's previous or next day bar; 1 when the day changed.
  int StepDay(int next);
  void ToggleIndexOverlay();
  void Export();
  // The picture of the window as it is drawn now, framed (the picture export).
  bool SnapshotImage(QImage* out);
  int Tab() const { return tab; }
  CUnit* UnitAt(int slot) const { return slot >= 0 && slot < 2 ? table.units[slot] : nullptr; }
  int UnitTypeAt(int slot) const { return slot >= 0 && slot < 2 ? table.unitTypes[slot] : -1; }
  // 1 when the table of the tab is not in this terminal (its place shows a notice).
  int TableMissing() const { return m_tableMissing; }
  std::string Caption() const { return m_caption; }
  RECT TableRect() const { return table.unitRects[1]; }
  CSwitchEx* TabBar() const { return m_tabBar.get(); }
  std::int16_t RequestId() const { return requestId; }
  // The date the units get for a day: 0 (today's live chart) for the day still trading.
  static int UnitDateOf(int d);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void CreateTabBar();
  void CreateUnit(int slot, int type, int style);
  void GiveTablePrevClose();
  void SetUnitDate(int slot, int d);
  void Arrange(int mode);
  void NewRequestRound();
  void OnHqAnswer();
  void Paint();
  void DrawTableNotice(CDC* dc);
  void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  void OnKeyDown(UINT key, LPARAM lParam);
  void OnKeyUp(UINT key);
  void OnMultiDay(int id);
  LRESULT ForwardToUnit(UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<CSwitchEx> m_tabBar;
  RECT clientRect{};
  unit_table table;
  security_record* security = nullptr;
  std::int16_t tab = 0;
  int dragging = 0;
  int dragX = -10;
  std::int16_t requestId = 0;
  int m_tableMissing = 0;
  std::string m_caption;
};

// Opens the window modally for the day bar (yyyymmdd) of stock, asking
// chartView for the neighbouring days. Used by the analysis chart.
void RunHistoryDayWindow(int stockNo, int date, CWnd* chartView);
