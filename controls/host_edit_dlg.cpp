// The host edit dialog.
#include "controls/host_edit_dlg.h"

#include "common/app_msgbox.h"

namespace {

// Blanks inside the text stay: for "  a b " a is 2 and b is 4, so substr(2, 3) gives "a b". A text
// of blanks alone comes back empty, which lets OnOK refuse it as a missing name.
std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n";
  const std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}

}  // namespace

CHostEditDlg::CHostEditDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(300, 150); }

UINT CHostEditDlg::DefaultPort(int listKind) {
  switch (listKind) {
    case kInformation: return 7711;
    case kTrading: return 7708;
    case kExtended: return 7721;
    default: return 7709;
  }
}

BOOL CHostEditDlg::OnInitDialog() {
  // Replaces whatever port the caller set, but only for a new host; a changed host keeps its own.
  if (adding) port = DefaultPort(listKind);
  SetWindowText(adding ? "添加主站" : "修改主站");
  std::string kind;
  switch (listKind) {
    case kQuotes: kind = "行情主站"; break;
    case kTrading: kind = "交易中心"; break;
    case kInformation: kind = "资讯主站"; break;
    case kExtended: kind = dsOemName + "主站"; break;
    case kPremium: kind = "Level2主站"; break;
    default: kind = "主站"; break;
  }
  const DWORD label = WS_CHILD | WS_VISIBLE;
  const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  m_nameLabel.Create((kind + "名称:").c_str(), label, RECT{10, 14, 110, 32}, this,
                     IDC_NAME_LABEL);
  m_name.Create(edit, RECT{115, 12, 290, 34}, this, IDC_NAME);
  m_addressLabel.Create((kind + "地址:").c_str(), label, RECT{10, 44, 110, 62}, this, IDC_ADDRESS_LABEL);
  m_address.Create(edit, RECT{115, 42, 290, 64}, this, IDC_ADDRESS);
  m_portLabel.Create("服务端口:", label, RECT{10, 74, 110, 92}, this, IDC_PORT_LABEL);
  m_port.Create(edit, RECT{115, 72, 200, 94}, this, IDC_PORT);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{120, 112, 195, 138}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{205, 112, 280, 138}, this, IDCANCEL);
  // Called after the controls exist, because the base class's first data exchange fills the edits
  // from name, address and port.
  return CDialog::OnInitDialog();
}

void CHostEditDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_NAME, name);
  DDV_MaxChars(dx, name, 100);
  DDX_Text(dx, IDC_ADDRESS, address);
  DDX_Text(dx, IDC_PORT, port);
  // Port 0 is refused here; the failed exchange makes UpdateData return FALSE and OnOK leaves the
  // dialog open.
  DDV_MinMaxUInt(dx, port, 1, 65535);
}

void CHostEditDlg::OnOK() {
  // The fields take the typed values before the checks below run, so after a refused OK and a
  // cancel they may differ from what the caller set.
  if (!UpdateData(TRUE)) return;   // the range message was shown
  if (address.empty()) {
    AppMessageBox(GetSafeHwnd(), "主站地址不能为空!", MB_ICONWARNING);
    return;
  }
  // Trimmed before the test, so a name of blanks counts as empty and the caller reads the trimmed
  // form.
  name = Trimmed(name);
  if (name.empty()) {
    AppMessageBox(GetSafeHwnd(), "主站名称不能为空!", MB_ICONWARNING);
    return;
  }
  EndDialog(IDOK);
}
