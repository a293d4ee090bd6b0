// CBlockCalcDlg: the modeless dialog 575 "股票组合计算" that combines two
// groups of securities, each a market class or a sector of any kind chosen
// in the scope dialog, by union, difference or intersection, lists the
// result and saves it into one of the user's lists. Closing tells the main
// window (UM_MODELESS_CLOSED) or, without one, ends the dialog. UI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "controls/color_label.h"
#include "data/scope_entry.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CBlockCalcDlg : public CDialog {
public:
  enum : UINT {
    IDD = 575, IDC_OPERATION = 1761, IDC_RESULT = 1220, IDC_RESULT_LABEL = 1764, IDC_GROUP1_LABEL = 1762,
    IDC_GROUP2_LABEL = 1763, IDC_GROUP1 = 28, IDC_GROUP2 = 42, IDC_CALC = 44, IDC_SAVE = 1
  };

  explicit CBlockCalcDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;       // "存为板块"
  void OnCancel() override;   // "关闭"
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The handlers, public for the tests as the buttons call them.
  void OnChooseGroup(int which);   // 0 group one, 1 group two
  void OnCalculate();
  void OnSave();
  void OnResultDoubleClick(int row);

  // The groups (kind -1: not chosen) and the result.
  const scope_entry& Group(int which) const { return m_groups[which ? 1 : 0]; }
  void SetGroup(int which, const scope_entry& e);
  int ResultCount() const { return m_count; }
  const std::int16_t* Result() const { return m_result.data(); }

  CComboBox& Operation() { return m_operation; }
  CListCtrl& ResultList() { return m_list; }
  CColorLabel& GroupLabel(int which) { return m_labels[which ? 1 : 0]; }
  CStatic& ResultLabel() { return m_resultLabel; }

  // How a double click opens a security (code, market); the default is OpenSecurity(code, market, 0).
  static void SetOpener(std::function<void(const char*, int)> open);

private:
  std::array<scope_entry, 2> m_groups{};
  std::array<std::int16_t, 6000> m_result{};
  int m_count = 0;
  CComboBox m_operation;
  CColorLabel m_labels[2];
  CStatic m_resultLabel;
  CImageList m_images;
  CListCtrl m_list;
  CButton m_group1, m_group2, m_calc, m_save, m_close;
};
