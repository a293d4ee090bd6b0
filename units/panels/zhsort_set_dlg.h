// CZhsortSetDlg, dialog 631 "综合排名设置": which kinds the comprehensive
// ranking shows in which slots ("=>" puts the kind chosen on the left at the
// position chosen on the right, in the unit's own order at once) and nine or
// four lists. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The order edit of "=>": the entry of order that holds kind trades places
// with order[position]. Nothing for values outside 0..8.
void MoveRankItem(int order[9], int kind, int position);

class CZhsortSetDlg : public CDialog {
public:
  enum : UINT { IDD = 631, IDC_ALL = 1805, IDC_MOVE = 1610, IDC_SHOWN = 1755, IDC_NINE = 1381, IDC_FOUR = 1376 };
  explicit CZhsortSetDlg(CWnd* parent = nullptr);

  int* itemOrder = nullptr;   // the unit's nine entries, edited in place
  int extended = 0;           // the titles of an extended market
  int countChoice = 1;        // 0 nine lists, 1 four

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void FillLists();
  void OnMoveItem();
  // The texts of the right list as shown (the tests' view of it).
  std::string ShownText(int i) const { return m_shown.GetText(i); }
  int ShownCount() const { return m_shown.GetCount(); }
  CListBox& AllList() { return m_all; }
  CListBox& ShownList() { return m_shown; }

private:
  std::string m_titles[9];
  CStatic m_heading;
  CListBox m_all, m_shown;
  CButton m_move, m_nine, m_four, m_group, m_ok, m_cancel;
};
