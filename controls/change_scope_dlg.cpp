// The scope dialog: one row per market class and sector, ticked by a click
// or the space bar.
#include "controls/change_scope_dlg.h"

#include <algorithm>

#include <QImage>

namespace {

// The two 16 x 16 row icons side by side: an empty box and a ticked box.
QImage TickStrip() {
  // Image 0 is the empty box and image 1 the ticked one, matching kImageClear and kImageTicked.
  // Each box covers pixels 2 to 13 of its cell, and the magenta around it becomes transparent in
  // the image list.
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(qRgb(255, 0, 255));   // the mask colour
  for (int k = 0; k < 2; ++k) {
    const int x0 = k * 16;
    for (int y = 2; y <= 13; ++y)
      for (int x = 2; x <= 13; ++x) {
        const bool edge = y == 2 || y == 13 || x == 2 || x == 13;
        strip.setPixel(x0 + x, y, edge ? qRgb(64, 64, 64) : qRgb(255, 255, 255));
      }
    if (k == 1) {
      // The tick: down from (4, 7) to (6, 10), then up to (11, 5), two pixels thick.
      for (int i = 0; i <= 2; ++i) {
        strip.setPixel(x0 + 4 + i, 7 + i, qRgb(0, 0, 192));
        strip.setPixel(x0 + 4 + i, 8 + i, qRgb(0, 0, 192));
      }
      for (int i = 0; i <= 5; ++i) {
        strip.setPixel(x0 + 6 + i, 9 - i, qRgb(0, 0, 192));
        strip.setPixel(x0 + 6 + i, 10 - i, qRgb(0, 0, 192));
      }
    }
  }
  return strip;
}

}  // namespace

CChangeScopeDlg::CChangeScopeDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(200, 400); }

void CChangeScopeDlg::SetSelection(const scope_entry* entries, int n) {
  // Replaces the earlier selection; a null pointer or a count of zero or less leaves it empty.
  m_count = 0;
  for (int i = 0; entries && i < n && m_count < kMaxScopeRows; ++i) m_selection[(std::size_t)m_count++] = entries[i];
}

std::vector<scope_entry> CChangeScopeDlg::Selection() const {
  // m_count is a public field that callers can set, so it is clamped before it serves as an array
  // bound.
  const int n = std::clamp(m_count, 0, kMaxScopeRows);
  return std::vector<scope_entry>(m_selection.begin(), m_selection.begin() + n);
}

BOOL CChangeScopeDlg::OnInitDialog() {
  SetWindowText(singleChoice ? "选择分类或板块" : "改变范围");
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                    LVS_SHOWSELALWAYS,
                RECT{10, 10, 190, 350}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // Report view shows its items through columns, so one is needed even though the header is
  // hidden.
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 100);
  m_images.Create(16, 16);
  m_images.Add(TickStrip(), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{30, 362, 105, 388}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{115, 362, 190, 388}, this, IDCANCEL);
  // The rows come once the dialog shows.
  PostMessage(UM_FILL_ROWS, 0, 0);
  return CDialog::OnInitDialog();
}

void CChangeScopeDlg::FillRows() {
  // Both the posted message and OnOK come here. Filling again would rebuild the ticks from the
  // preloaded selection and lose the user's changes.
  if (m_filled) return;
  m_filled = true;
  m_rows = ListScopeRows();
  m_ticks.assign(m_rows.size(), 0);
  const int preloaded = std::clamp(m_count, 0, kMaxScopeRows);
  for (int i = 0; i < preloaded; ++i) {
    // A preloaded entry that matches no row is skipped, so it is also absent from the selection
    // OnOK builds. Entries that match the same row tick it once.
    const int row = FindScopeRow(m_rows, m_selection[(std::size_t)i]);
    if (row >= 0) m_ticks[(std::size_t)row] = 1;
  }
  m_list.DeleteAllItems();
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    m_list.InsertItem((int)i, ScopeEntryName(m_rows[i]), m_ticks[i] ? kImageTicked : kImageClear);
}

void CChangeScopeDlg::SetRowImage(int row) {
  m_list.SetItem(row, 0, LVIF_IMAGE, nullptr, IsTicked(row) ? kImageTicked : kImageClear, 0, 0, 0);
}

void CChangeScopeDlg::ToggleRow(int row) {
  // The range check also absorbs -1, which the list reports for a click beside the rows or when no
  // row is selected.
  if (singleChoice || row < 0 || row >= (int)m_ticks.size()) return;
  m_ticks[(std::size_t)row] = m_ticks[(std::size_t)row] ? 0 : 1;
  SetRowImage(row);
}

void CChangeScopeDlg::OnOK() {
  // Confirming before the posted message has arrived would otherwise find no rows and, in multiple
  // choice, return an empty selection.
  FillRows();
  if (singleChoice) {
    // Single choice goes by the highlighted row; ticks play no part, as ToggleRow refuses to set
    // them in this mode.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= (int)m_rows.size()) return;   // nothing chosen: the dialog stays open
    m_selection[0] = m_rows[(std::size_t)row];
    m_count = 1;
    EndDialog(IDOK);
    return;
  }
  // The selection is rebuilt in row order, not in the order of ticking, and ticked rows beyond
  // kMaxScopeRows are left out.
  m_count = 0;
  for (std::size_t i = 0; i < m_rows.size() && m_count < kMaxScopeRows; ++i)
    if (m_ticks[i]) m_selection[(std::size_t)m_count++] = m_rows[i];
  EndDialog(IDOK);
}

LRESULT CChangeScopeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_FILL_ROWS) {
    FillRows();
    return 0;
  }
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_LIST) {
      if (h->code == NM_CLICK) {
        ToggleRow(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        return 0;
      }
      if (h->code == NM_DBLCLK) {
        // A double click comes with a click on each release: in multiple
        // choice it counts once more so that the row ends toggled once.
        if (singleChoice) OnOK();
        else ToggleRow(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        return 0;
      }
      // The space bar toggles the highlighted row, of which there is at most one because the list
      // has LVS_SINGLESEL.
      if (h->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_SPACE) {
        ToggleRow(m_list.GetNextItem(-1, LVNI_SELECTED));
        return 0;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
