// The risk disclosure dialog.
#include "shell/risk_disclosure_dlg.h"

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"

namespace {
// Shows a declaration text and lets the user agree only by ticking the box. The tick state starts
// from the stored flag, WindowProc makes the button follow each click, and OnOK checks the box
// again before recording the agreement.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }
}  // namespace

std::string ReadRiskDeclaration(const std::string& path) {
  std::string bytes;
  // A file that cannot be read within the limit of 1 MiB gives an empty text.
  if (!ReadWholeFile(path, &bytes, (std::size_t)1 << 20)) return "";
  return GbkToUtf8(bytes);
}

CRiskDisclosureDlg::CRiskDisclosureDlg(CWnd* parent, std::string text, bool agreed)
    : CDialog(IDD, parent), m_text(std::move(text)), m_agreed(agreed) {
  SetTitle("风险披露声明");
  SetInitialSize(400 * 3 / 2, 255 * 13 / 8);
}

BOOL CRiskDisclosureDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_edit.Create(vis | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, Du(7, 7, 386, 205), this, IDC_TEXT);
  m_edit.SetText(m_text);
  m_box.Create("本人已仔细阅读及确认明白上述风险披露声明的内容,并同意承担其中所述的风险",
               vis | WS_TABSTOP | BS_AUTOCHECKBOX, Du(7, 216, 386, 12), this, IDC_AGREE_BOX);
  m_box.SetCheck(m_agreed ? BST_CHECKED : BST_UNCHECKED);
  // Du scales by 3/2 across and 13/8 down with integer division: this button runs from 420 to 495
  // and from 380 to 404.
  m_ok.Create("同意", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(280, 234, 50, 15), this, IDOK);
  m_cancel.Create("不同意", vis | WS_TABSTOP, Du(338, 234, 50, 15), this, IDCANCEL);
  // No click has arrived yet, so the first state must be set by hand.
  m_ok.EnableWindow(m_agreed ? TRUE : FALSE);
  return CDialog::OnInitDialog();
}

void CRiskDisclosureDlg::OnOK() {
  if (m_box.GetCheck() != BST_CHECKED) return;   // Enter while "同意" is off
  m_agreed = true;
  EndDialog(IDOK);
}

LRESULT CRiskDisclosureDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_AGREE_BOX && HIWORD(wParam) == BN_CLICKED) {
    m_ok.EnableWindow(m_box.GetCheck() == BST_CHECKED ? TRUE : FALSE);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
