// The list choice dialog.
#include "shell/select_list_dlg.h"

#include <QString>

// Shows a modal list of texts and returns the index picked. The caller fills titleText, selected
// and the items before DoModal, because OnInitDialog copies them into the controls once. OK, or a
// double click on a row, stores the list's selection in selected and ends the dialog.
CSelectListDlg::CSelectListDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(320, 260);
  SetTitle("请选择");
}

void CSelectListDlg::AddItem(const std::string& text) {
  // The cut counts UTF-16 units, not bytes, so 250 common Chinese characters (750 bytes of UTF-8)
  // stay whole.
  const QString q = QString::fromUtf8(text.data(), (int)text.size());
  m_items.push_back(q.left(250).toUtf8().toStdString());
}

BOOL CSelectListDlg::OnInitDialog() {
  m_title.Create(titleText.c_str(), WS_CHILD | WS_VISIBLE, RECT{10, 8, 310, 26}, this, IDC_TITLE);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, RECT{10, 30, 310, 214}, this, IDC_LIST);
  for (const std::string& s : m_items) m_list.AddString(s);
  // An index outside the items leaves the list without a selection.
  if (selected >= 0 && selected < (int)m_items.size()) m_list.SetCurSel(selected);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{150, 224, 225, 250}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{235, 224, 310, 250}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CSelectListDlg::OnOK() {
  selected = m_list.GetCurSel();
  if (selected < 0) selected = -1;
  EndDialog(IDOK);
}

LRESULT CSelectListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
