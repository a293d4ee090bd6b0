// CJjHoldDlg (dialog 798, 基金持股): for a fund (mode 0-2) the stocks of its
// main holdings, for a stock (mode 3) the funds that hold it, as a list and a
// pie of the shares. Read from the fund files (data/fund_holdings.h). UI thread only.
#pragma once
#include <string>
#include <vector>

#include "common/fund_records.h"
#include "controls/pie_chart_ctrl.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// One line of the dialog's list.
struct jj_hold_line {
  std::string code, name;   // the stock (mode 0-2) or the fund (mode 3); name UTF-8
  float shares = 0;         // shares held
  float change = 0;         // shares - shares at the previous report
  float value = 0;          // market value in yuan (0 when the price is unknown)
  float percent = 0;        // mode 0-2: of the fund's net value; mode 3: of the fund's; no value without one
};

// The lines of a fund's holdings (mode 0-2, by the fund's first 6 code
// characters, totalNet its net value) or of the funds holding a stock (mode
// 3, in file order). Unknown codes keep an empty name; at most ten lines a
// fund, at most 6,000 funds for a stock.
std::vector<jj_hold_line> FundHoldLines(int mode, const std::string& code, float totalNet,
                                        const std::vector<fund_base>& funds, const std::vector<fund_hold>& holds);

struct jj_pie_part {
  int degrees = 0;
  std::string label;   // UTF-8
};
// The pie: mode 0-2 one slice per line by its share of the net value and a
// remainder "其他  x.xx%" (none when nothing remains); mode 3 each fund's
// share of the shares all listed funds hold. Slices sum to 360 at most.
std::vector<jj_pie_part> FundHoldPie(int mode, const std::vector<jj_hold_line>& lines);

// Every record of the loaded fund tables (LoadFundHoldings first).
void ReadFundTables(std::vector<fund_base>* funds, std::vector<fund_hold>* holds);

class CJjHoldDlg : public CDialog {
public:
  enum : UINT { IDD = 798, IDC_LIST = 1001, IDC_PIE = 1002 };
  explicit CJjHoldDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

  // Set before DoModal.
  int m_mode = 0;
  std::string m_code;
  float m_totalNet = 0;
  std::string m_caption;   // UTF-8

  std::vector<jj_hold_line> lines;   // what the list shows
  CListCtrl list;
  CPieChartCtrl pie;

private:
  CStatic m_label;
  CButton m_ok;
};
