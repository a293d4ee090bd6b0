// CBatchOperateDlg: the modal dialog 569 "批量操作本屏股票" over a set of
// securities handed over by a quote grid (the rows on the screen or all rows
// of the report) or by the clipboard watch. The user ticks some of them and
// adds the ticked ones to one of his lists, removes them from the list the
// grid shows, or sets or clears their marks. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CBatchOperateDlg : public CDialog {
public:
  enum : UINT {
    IDD = 569, IDC_LIST = 1303, IDC_ADD = 27, IDC_REMOVE = 36, IDC_MARK = 1897, IDC_ALL = 1408, IDC_NONE = 43,
    ID_MARK_CLEAR = 33751, ID_MARK_FIRST = 33752, ID_MARK_TEXT = 33758, ID_MARK_LAST = 33761
  };

  explicit CBatchOperateDlg(CWnd* parent = nullptr);

  // Set before DoModal.
  int mode = 0;                        // 0 normal, 1 securities found on the clipboard
  std::vector<std::int16_t> stocks;    // at most 6,000 are listed
  int noRemove = 1;                    // 1: removing is not offered
  int listType = 15, sectorId = -1;    // the list the calling grid shows
  int topMost = 0;                     // kept above other windows
  int allOfReport = 0;                 // all rows of the report, not those on the screen
  // After DoModal.
  int changed = 0;                     // securities were removed: the caller reloads its list

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CListCtrl& List() { return m_list; }
  CButton& RemoveButton() { return m_remove; }
  // The ticked rows' stock numbers in row order.
  std::vector<std::int16_t> Ticked() const;
  void OnAdd();
  void OnRemove();
  // Commands 33751 .. 33761 of the mark menu.
  void OnMarkCommand(UINT command);

private:
  void ShowMarkMenu();
  void RepaintActiveView();

  CListCtrl m_list;
  CButton m_add, m_remove, m_mark, m_all, m_none, m_close;
};
