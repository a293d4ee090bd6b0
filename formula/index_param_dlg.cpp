// The parameter dialog of one chart formula.
#include "formula/index_param_dlg.h"

#include "common/calc_engine.h"
#include "platform/core/gbk.h"

// Shows one formula's parameters in an embedded panel and applies them on closing. SetIndex must
// come before the dialog is created, because OnInitDialog looks the formula up and fills the panel
// from the stored numbers. The pointer found there then decides whether closing and restoring may
// touch the panel. Changes that concern the chart are posted to the owner window, which may be
// null.
CIndexParamDlg::CIndexParamDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(420, 250); }

void CIndexParamDlg::SetIndex(int group, int number, int periodSlot, CWnd* owner) {
  m_group = group;
  m_number = number;
  m_slot = periodSlot;
  m_owner = owner;
}

std::string CIndexParamDlg::CaptionFor(int group, const std::string& name) {
  switch (group) {
    case 0: return "[" + name + "]指标参数调整";
    case 2: return "[" + name + "]交易系统指示参数调整";
    case 3: return "[" + name + "]五彩K线指示参数调整";
    default: return "";
  }
}

BOOL CIndexParamDlg::OnInitDialog() {
  const RECT place{8, 8, 412, 200};
  m_place.Create("", WS_CHILD, place, this, IDC_PLACE);
  m_ok.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{330, 212, 410, 238}, this, IDOK);
  m_restore.Create("恢复缺省", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{150, 212, 230, 238}, this, IDC_RESTORE);
  m_delete.Create("删除指示", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{240, 212, 320, 238}, this, IDC_DELETE);
  // Stays null without an engine; OnOK and the restore button test it before using the panel,
  // which is created only below.
  m_info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(m_group, (long)m_number) : nullptr;
  if (!m_info) {
    // An unknown formula: the dialog stays empty.
    m_restore.ShowWindow(SW_HIDE);
    m_delete.ShowWindow(SW_HIDE);
    return CDialog::OnInitDialog();
  }
  const RECT r{place.left + 2, place.top + 2, place.right - 2, place.bottom - 2};
  m_panel.CreatePanel(this, r, kPanelId);
  m_panel.SetContext(r.left, r.top, r.right, r.bottom, m_owner);
  m_panel.HideParamControls();
  m_panel.SetIndex(m_group, m_number, m_slot, 0, 0, nullptr);
  SetWindowText(CaptionFor(m_group, GbkToUtf8(std::string(FieldText(m_info->name, sizeof m_info->name)))));
  // Group 0 offers no delete button; groups 2 and 3 keep it.
  if (m_group == 0) m_delete.ShowWindow(SW_HIDE);
  return CDialog::OnInitDialog();
}

void CIndexParamDlg::OnOK() {
  if (m_info) m_panel.ApplyValues(nullptr);
  EndDialog(IDOK);
}

// Both buttons leave the dialog open. Posting, unlike sending, lets the owner act after this
// handler has returned.
LRESULT CIndexParamDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_RESTORE:
        if (m_info) {
          m_panel.RestoreDefaults();
          if (m_owner) m_owner->PostMessage(UM_INDEX_PARAM_CHANGED, 0, 0);
        }
        return 0;
      case IDC_DELETE:
        // Nothing is deleted here: the owner receives a Delete key press, as if typed in its
        // window.
        if (m_owner) m_owner->PostMessage(WM_KEYDOWN, VK_DELETE, 0);
        return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
