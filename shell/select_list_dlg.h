// CSelectListDlg: the small modal dialog 741 "请选择" that offers a list of
// texts with one preselected and gives back the index chosen (-1 for none).
// UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CSelectListDlg : public CDialog {
public:
  enum : UINT { IDD = 741, IDC_TITLE = 7411, IDC_LIST = 7412 };

  explicit CSelectListDlg(CWnd* parent = nullptr);

  std::string titleText;   // the prompt above the list (UTF-8)
  int selected = -1;       // preselected before DoModal, chosen after IDOK

  // Adds an item (UTF-8, cut at 250 characters).
  void AddItem(const std::string& text);
  const std::vector<std::string>& Items() const { return m_items; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  std::vector<std::string> m_items;
  CStatic m_title;
  CListBox m_list;
  CButton m_ok, m_cancel;
};
