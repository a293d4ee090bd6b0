// CIndexParamDlg (dialog 501): the parameters of one indicator, trading
// system or colour K-line of the analysis chart in a parameter panel, with
// "恢复缺省", "删除指示" and "关闭". UI thread only.
#pragma once
#include <string>

#include "formula/desc_form_dlg.h"
#include "platform/gui/dialog.h"

class CIndexParamDlg : public CDialog {
public:
  enum : UINT { IDD = 501, IDC_PLACE = 1409, IDC_RESTORE = 1617, IDC_DELETE = 1624, kPanelId = 0x5800 };

  explicit CIndexParamDlg(CWnd* parent = nullptr);
  void SetIndex(int group, int number, int periodSlot, CWnd* owner);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The caption for a group and formula name (UTF-8); "" for other groups.
  static std::string CaptionFor(int group, const std::string& nameUtf8);
  CDescFormDlg& Panel() { return m_panel; }
  CButton& RestoreButton() { return m_restore; }
  CButton& DeleteButton() { return m_delete; }

private:
  int m_group = 0, m_number = -1, m_slot = 5;
  CWnd* m_owner = nullptr;
  tag_INDEXINFO* m_info = nullptr;
  CDescFormDlg m_panel;
  CStatic m_place;
  CButton m_ok, m_restore, m_delete;
};
