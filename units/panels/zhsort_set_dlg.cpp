// The comprehensive ranking settings dialog.
#include "units/panels/zhsort_set_dlg.h"

#include <algorithm>

#include "units/panels/zhsort_unit.h"

namespace {
// Dialog units of the 宋体 9 template to pixels.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 3 / 2, (x + w) * 3 / 2, (y + h) * 3 / 2}; }
}  // namespace

// Swapping keeps each kind in the order exactly once: in 0 to 8, putting kind 5 at position 1
// gives 0 5 2 3 4 1 6 7 8. A kind that is not found changes nothing.
void MoveRankItem(int order[9], int kind, int position) {
  if (!order || kind < 0 || kind > 8 || position < 0 || position > 8) return;
  for (int i = 0; i < 9; ++i)
    if (order[i] == kind) {
      std::swap(order[i], order[position]);
      return;
    }
}

CZhsortSetDlg::CZhsortSetDlg(CWnd* parent) : CDialog(IDD, parent) {
  // The same 3/2 scale as the controls, giving 370 by 253 pixels.
  SetInitialSize(247 * 3 / 2, 169 * 3 / 2);
  SetTitle("综合排名设置");
}

BOOL CZhsortSetDlg::OnInitDialog() {
  // The titles must exist before the lists are filled; the caller sets extended, itemOrder and
  // countChoice before opening the dialog.
  FillRankTitles(m_titles, extended);
  m_heading.Create("综合排名项目设置", WS_CHILD | WS_VISIBLE, Du(7, 6, 65, 8), this, 0xFFFF);
  m_all.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, Du(7, 20, 99, 106), this, IDC_ALL);
  m_move.Create("=>", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Du(111, 61, 26, 15), this, IDC_MOVE);
  m_shown.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, Du(141, 20, 99, 106), this, IDC_SHOWN);
  m_group.Create("排名数设置", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, Du(7, 131, 109, 32), this, 0xFFFF);
  m_nine.Create("九项排名", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, Du(13, 145, 48, 10), this,
                IDC_NINE);
  m_four.Create("四项排名", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, Du(63, 145, 48, 10), this, IDC_FOUR);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(138, 147, 42, 15), this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Du(197, 147, 42, 15), this, IDCANCEL);
  m_nine.SetCheck(countChoice == 0 ? BST_CHECKED : BST_UNCHECKED);
  m_four.SetCheck(countChoice == 0 ? BST_UNCHECKED : BST_CHECKED);
  if (itemOrder) FillLists();
  return CDialog::OnInitDialog();
}

void CZhsortSetDlg::FillLists() {
  m_all.ResetContent();
  m_shown.ResetContent();
  if (!itemOrder) return;
  for (int k = 0; k < 9; ++k) m_all.AddString(m_titles[k]);
  // Four lists show only the first four entries; the other five keep their places in the order.
  const int n = countChoice == 0 ? 9 : 4;
  for (int i = 0; i < n; ++i) {
    // An invalid kind still gets an empty row, so that the row number remains the position in the
    // order.
    const int k = itemOrder[i];
    m_shown.AddString(k >= 0 && k <= 8 ? m_titles[k] : std::string());
  }
  m_all.SetCurSel(0);
  m_shown.SetCurSel(0);
}

void CZhsortSetDlg::OnMoveItem() {
  // The left row number is the kind itself and the right one the position, which holds because
  // FillLists adds them in that sequence.
  const int k = m_all.GetCurSel(), j = m_shown.GetCurSel();
  if (k < 0 || j < 0 || !itemOrder) return;
  MoveRankItem(itemOrder, k, j);
  FillLists();
  // Refilling set both selections to the first row, so the user's choice is put back.
  m_all.SetCurSel(k);
  m_shown.SetCurSel(j);
}

// Only the count is settled here. Moves have already changed the caller's order, and cancelling
// does not take them back.
void CZhsortSetDlg::OnOK() {
  countChoice = m_nine.GetCheck() == BST_CHECKED ? 0 : 1;
  EndDialog(IDOK);
}

LRESULT CZhsortSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_MOVE: OnMoveItem(); return 0;
      case IDC_NINE:
      case IDC_FOUR:
        // Stored before the refill, because FillLists reads it for the number of rows.
        countChoice = LOWORD(wParam) == IDC_NINE ? 0 : 1;
        FillLists();
        return 0;
      default: break;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
