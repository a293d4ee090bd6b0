// CSelectBlockDlg: the modal dialog 378 "请选择板块" where the user picks one
// of his own lists: row 0 the favourites "自选股", row 1 the condition stocks
// "条件股", then the user sectors. As a chooser (the default) it hands back
// the chosen sector id in `result` (-2 favourites, -1 condition stocks, n
// user sector n: the numbering of SaveBlockStocks and ClearBlock; -3 when no
// row was chosen). In adding mode ("加入到自选股/板块") it puts one security
// (code, market) or the given stock numbers into the chosen list. Both modes
// create, delete and rename user sectors on the spot. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

// The row last used for adding, across dialogs (not saved).
extern int g_LastBlockChoice;

class CSelectBlockDlg : public CDialog {
public:
  enum : UINT { IDD = 378, IDC_LIST = 1032, IDC_NEW = 1292, IDC_DELETE = 1293, IDC_RENAME = 1294 };
  static constexpr int kMaxRows = 402;

  explicit CSelectBlockDlg(CWnd* parent = nullptr);

  int sectorsChanged = 0;   // a sector was created, deleted or renamed
  int result = -3;          // chooser mode, after IDOK: the chosen sector id
  // Adding mode: the security, or the stock numbers (count 0: the security).
  std::string code;
  std::int16_t market = 0;
  int chooserMode = 1;
  std::vector<std::int16_t> stocks;   // at most 6,000 are taken

  // The names of the rows (UTF-8).
  const std::vector<std::string>& RowNames() const { return m_names; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }
  // The buttons by id (IDOK, IDC_NEW, IDC_DELETE, IDC_RENAME), for tests.
  CButton* Button(UINT id);
  int SelectedRow() const;
  void SelectRow(int row);

  void OnNewBlock();
  void OnDeleteBlock();
  void OnRenameBlock();

private:
  void FillList();
  void UpdateButtons();
  void CloseStep();

  std::vector<std::string> m_names;
  CImageList m_images;
  CListCtrl m_list;
  CButton m_ok, m_cancel, m_new, m_delete, m_rename;
};

// The dialog in adding mode for one security by stock number; with
// setRefresh and OK sets g_BlockListsChanged. Nothing for a negative number
// or one without a record. Returns the dialog's result (0 when not shown).
int ShowSelectBlockDlg(int stockNumber, int setRefresh);
