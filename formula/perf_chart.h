// The performance chart of a trading-system test (绩效图): one bar per
// closing date of all securities, stacked into the running total of the
// trade returns (percent) with its 5, 10 and 20 averages, the money amount of
// each closing trade below, the scales, a crosshair moved by the keys, a tip
// for the date under the mouse or the crosshair and the trades of one date on
// Enter or a click. CPerfChartDlg is the modal dialog hosting the chart.
// UI thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/systest_dlg.h"
#include "platform/gui/dialog.h"
#include "platform/gui/window.h"

extern const char* const g_KeyHelpMove;
extern const char* const g_KeyHelpDetail;

// Screen positions of one date.
struct test_chart_point {
  int x = 0, wickTop = 0, before = 0, wickBottom = 0, after = 0, amountTop = 0;
};

class CTestChartWnd : public CWnd {
public:
  CTestChartWnd() = default;
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  // Copies of the closing record per date (YYYYMMDD) and of all records.
  void SetResults(const std::map<int, test_trade_record>& dates, const std::vector<test_trade_record>& all);

  // Draws the whole chart (and the crosshair or the tip) into dc.
  void PaintTo(CDC* dc, int width, int height);
  // The chart keys (VK_ codes); true when the key is one of them.
  bool OnChartKey(UINT vk, bool ctrl);
  void OnMouseMove(POINT p);
  void OnLButtonDown();
  // The records of the closing trade of date index i: its buys and the closing record, in time order.
  std::vector<test_trade_record> TradeOf(int i) const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // State for the tests.
  int DateCount() const { return (int)m_dates.size(); }
  int First() const { return m_first; }
  int ShownAtATime() const { return m_shown; }
  int Crosshair() const { return m_cross; }
  int Hovered() const { return m_tip ? m_hover : -1; }
  int DrawnCount() const;
  // How often the chart itself (bars, averages, scales) was drawn: a hover
  // or a crosshair move reuses the picture and draws only the tip over it.
  int BodyDraws() const { return m_bodyDraws; }
  const test_chart_point& Point(int i) const { return m_points[(std::size_t)i]; }
  double TotalThrough(int i) const;   // running total through date i (percent)
  bool AmountBarsDrawn() const { return m_amountBars; }
  RECT UpperPane() const { return m_upper; }
  RECT LowerPane() const { return m_lower; }
  // The trade list the last Enter or click opened (its records), for the tests.
  std::vector<test_trade_record> m_lastDetail;
  // Opens the trade list (tests replace it).
  std::function<void(const std::vector<test_trade_record>&, const std::string& title)> m_showDetail;

private:
  void Draw(CDC* dc, int width, int height);
  void DrawTip(CDC* dc, int i);
  void ShowDetail(int i);
  void Repaint();

  std::vector<test_trade_record> m_dates;   // date order
  std::vector<test_trade_record> m_all;
  std::vector<test_chart_point> m_points;
  std::vector<double> m_totals;             // running total through each date
  int m_first = 0, m_shown = 60, m_cross = -1, m_hover = -1;
  // The chart's picture without the tip and the crosshair, and what it shows.
  std::unique_ptr<CBitmap> m_bodyBmp;   // before the context that holds it, so the context goes first
  std::unique_ptr<CDC> m_bodyDc;
  std::vector<long long> m_bodyKey;
  int m_bodyDraws = 0;
  int m_dataVersion = 0;
  bool m_tip = false, m_amountBars = false;
  POINT m_mouse{0, 0};
  RECT m_outer{}, m_upper{}, m_lower{};
  int m_textHeight = 12;
};

class CPerfChartDlg : public CDialog {
public:
  enum : UINT { IDD = 9029 };
  CPerfChartDlg(CWnd* parent, std::map<int, test_trade_record> dates, std::vector<test_trade_record> all);
  BOOL OnInitDialog() override;
  void OnOK() override;       // Enter goes to the chart
  void OnCancel() override;   // the close box (Esc is a chart key)
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CTestChartWnd& Chart() { return m_chart; }

private:
  std::map<int, test_trade_record> m_dates;
  std::vector<test_trade_record> m_all;
  CTestChartWnd m_chart;
};

// The chart data of a return test: all records of the securities in list
// order, and per closing date the last closing record of that date.
void CollectSysTestChart(const systest_run_result& result, std::map<int, test_trade_record>* dates,
                         std::vector<test_trade_record>* all);
