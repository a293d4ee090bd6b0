// CSelectStockDlg: the modal dialog 313 "选择品种" that chooses a security
// of the two exchanges: an edit that filters by code, pinyin initials or
// name, and the list of the securities that match. The caller sets the
// current security, the mode, the kind and the market before DoModal; after
// IDOK it reads the count and the chosen stock numbers (the first one first).
// UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CSelectStockDlg : public CDialog {
public:
  enum : UINT { IDD = 313, IDC_FILTER = 3131, IDC_LIST = 3132 };
  // At most this many rows are listed; the filter narrows the rest down.
  static constexpr int kMaxRows = 500;

  explicit CSelectStockDlg(CWnd* parent = nullptr);

  int current = -1;   // stock number preselected, -1 none
  int mode = 1, kind = 1, market = 0;
  int multiple = 0;   // 1: several rows may be chosen (all of them handed back)
  // After IDOK.
  int m_count = 0;
  std::vector<int> m_stocks;
  int FirstChosen() const { return m_count > 0 && !m_stocks.empty() ? m_stocks[0] : -1; }

  // The stock numbers that match a filter text (UTF-8; empty: all), in table order.
  static std::vector<int> Matches(const std::string& filterUtf8, int max);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CEdit& Filter() { return m_filter; }
  CListBox& List() { return m_list; }
  void Refill();

private:
  CEdit m_filter;
  CListBox m_list;
  CButton m_ok, m_cancel;
};
