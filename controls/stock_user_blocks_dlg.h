// CStockUserBlocksDlg: the modal dialog 636 "该股票包括在下列自定义板块中"
// that lists the user's lists (favourites, condition stocks, user sectors)
// holding one security, all ticked, and removes the security from the
// ticked ones. A security in none of them is told so and the dialog closes
// at once. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CStockUserBlocksDlg : public CDialog {
public:
  enum : UINT { IDD = 636, IDC_LIST = 1303, IDC_REMOVE = 36, IDC_ALL = 1408, IDC_NONE = 43 };

  explicit CStockUserBlocksDlg(CWnd* parent = nullptr);

  std::string code;          // the security, set before DoModal
  std::int16_t market = 0;
  int rows = 0;              // lists found holding it

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }
  CButton& RemoveButton() { return m_remove; }
  void OnRemove();

private:
  CListCtrl m_list;
  CButton m_remove, m_all, m_none, m_close;
};

// The dialog for a security by stock number; nothing for a negative number
// or one without a record. setRefresh is kept for the callers: the dialog
// sets g_BlockListsChanged itself after a removal.
void ShowStockBlocksDlg(int stockNumber, int setRefresh);
