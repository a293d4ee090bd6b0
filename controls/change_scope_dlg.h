// CChangeScopeDlg: the modal dialog 459 "改变范围" that chooses where the
// securities of an operation come from: any mix of market classes, regions,
// industries, system sectors, combined indexes and user sectors, ticked in
// one list; or, in single-choice mode ("选择分类或板块"), exactly one of them.
// The caller may preload the selection before DoModal; after IDOK it reads
// m_selection[0 .. m_count). UI thread only.
#pragma once
#include <array>
#include <vector>

#include "data/scope_entry.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CChangeScopeDlg : public CDialog {
public:
  enum : UINT { IDD = 459, IDC_LIST = 1371, UM_FILL_ROWS = 2135 };
  enum : int { kImageClear = 0, kImageTicked = 1 };

  explicit CChangeScopeDlg(CWnd* parent = nullptr);

  // The selection: preloaded by the caller (multiple choice), the choice after IDOK.
  std::array<scope_entry, kMaxScopeRows> m_selection{};
  int m_count = 0;
  // 1: choose exactly one entry (entry 0 after IDOK).
  int singleChoice = 0;

  // Preloads the selection (at most kMaxScopeRows entries are kept).
  void SetSelection(const scope_entry* entries, int n);
  std::vector<scope_entry> Selection() const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Fills the rows (the posted UM_FILL_ROWS does it once the dialog shows);
  // a second call does nothing.
  void FillRows();
  // Toggles the tick of a row (multiple choice only).
  void ToggleRow(int row);
  bool IsTicked(int row) const { return row >= 0 && row < (int)m_ticks.size() && m_ticks[(std::size_t)row] != 0; }
  const std::vector<scope_entry>& Rows() const { return m_rows; }
  CListCtrl& List() { return m_list; }

private:
  void SetRowImage(int row);

  std::vector<scope_entry> m_rows;
  std::vector<std::int16_t> m_ticks;
  bool m_filled = false;
  CImageList m_images;
  CListCtrl m_list;
  CButton m_ok, m_cancel;
};
