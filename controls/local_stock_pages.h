// The sheet "定制品种管理" of the local instruments: the combined-index page
// (821 "组合品种"), the external page (825 "外部品种") and the delisted page
// (833 "退市品种"). Each lists its records and offers new, modify, delete
// and view quotes through the settings dialogs of local_stock_edit_dlgs.h;
// the combined page computes its indexes, the external page imports its
// instruments again. Every change saves the lists, reloads the store and
// appends the instruments to the securities table again. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/list_ctrl.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

class CLocalStockPage : public CPropertyPage {
public:
  enum : UINT { IDC_LIST = 1958, IDC_VIEW = 1975, IDC_LABEL = 1726 };
  // kind 1 combined indexes, 2 external, 3 delisted.
  CLocalStockPage(int kind, UINT templateId, const std::string& caption);

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The page commands (the tests call them as a click does).
  void OnNew();
  void OnModify();
  void OnDelete();
  void OnViewQuotes();
  void OnRecompute();    // combined: the selected index; external: import the selected one again
  void OnComputeAll();   // combined page only

  CListCtrl& List() { return m_list; }
  int SelectedRow() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }
  void SelectRow(int row);
  // The rows as shown: the columns of each row joined by '|'.
  std::vector<std::string> Rows() const;
  std::string DescriptionText() const { return m_description.GetText(); }
  UINT NewId() const { return m_ids[0]; }
  UINT ModifyId() const { return m_ids[1]; }
  UINT DeleteId() const { return m_ids[2]; }
  int Kind() const { return m_kind; }

private:
  void Fill();
  int Count() const;
  void AfterChange(int select);
  void ShowDescription();
  int m_kind;
  UINT m_ids[3];
  CListCtrl m_list;
  CImageList m_rowHeight;
  CEdit m_description;
  CStatic m_label;
};

class CLocalIndexMngDlg : public CLocalStockPage {
public:
  enum : UINT { IDD = 821, IDC_NEW = 1962, IDC_MODIFY = 1959, IDC_DELETE = 1960, IDC_RECOMPUTE = 1973,
                IDC_COMPUTE_ALL = 1995, IDC_DESCRIPTION = 1961 };
  CLocalIndexMngDlg() : CLocalStockPage(1, IDD, "组合品种") {}
};
class CLocalExternMngDlg : public CLocalStockPage {
public:
  enum : UINT { IDD = 825, IDC_NEW = 1976, IDC_MODIFY = 1977, IDC_DELETE = 1978, IDC_REIMPORT = 1973 };
  CLocalExternMngDlg() : CLocalStockPage(2, IDD, "外部品种") {}
};
class CLocalPtStkMngDlg : public CLocalStockPage {
public:
  enum : UINT { IDD = 833, IDC_NEW = 1997, IDC_MODIFY = 1998, IDC_DELETE = 1999 };
  CLocalPtStkMngDlg() : CLocalStockPage(3, IDD, "退市品种") {}
};

// The sheet "定制品种管理" (no Apply button) with page `startPage` (0
// combined, 1 external, 2 delisted) active. Returns IDOK or IDCANCEL; the
// caller refreshes the views afterwards.
int RunLocalStockSheet(CWnd* owner, int startPage);
