// The premium-quote settings dialog.
#include "shell/l2_set_dlg.h"

#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/text_util.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "shell/global_defaults.h"
#include "shell/l2_login.h"
#include "shell/link_opener.h"

namespace {

// Shows the dialog where the user picks a premium-quote login type and enters an account, and
// opens the two web pages that belong to it. OnInitDialog creates the controls in code, fills them
// from ReadSavedL2Login and shows the account fields only for the own-account type; WindowProc
// keeps that in step with the list. OnOK has CheckL2Account test the input and saves through
// WriteSavedL2Login before closing. The list index is used directly as the stored type, so the
// order of kTypeTexts must match the L2_LOGIN_ values.
constexpr COLORREF kBackground = RGB(246, 251, 254);
// The premium-service page of the maker, for an address connect.cfg leaves empty.
constexpr const char kPremiumServicePage[] = "http://www.example.com/kivw/level2/";

const char* const kTypeTexts[3] = {"根据资金账号自动登录", "输入苇航高级行情帐号", "使用传统行情数据"};

// Dialog units of the template into pixels.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

// Both configured addresses fall back to the same page when their key is empty or missing; longer
// ones are cut to 197 bytes.
std::string ConfiguredAddress(const char* key) {
  std::string a = ProfileGetString("UserHost", key, "", g_HomePath + "connect.cfg");
  if (a.size() > 197) a.resize(197);
  return a.empty() ? std::string(kPremiumServicePage) : a;
}

}  // namespace

// Returns 0 when the input will do, 1 for a missing user and 2 for a missing password. The name is
// trimmed in place for every type, so one of blanks only counts as missing; the password is not
// trimmed.
int CheckL2Account(int type, std::string* user, const std::string& password) {
  TrimCString(*user);
  if (type != L2_LOGIN_OWN_ACCOUNT) return 0;
  if (user->empty()) return 1;
  if (password.empty()) return 2;
  return 0;
}

std::string L2RegisterAddress() { return ConfiguredAddress("Web_RegisterURL"); }
std::string L2UserInfoAddress() { return ConfiguredAddress("Web_UserInfoURL"); }

int OpenL2Address(HWND owner, const std::string& address) {
  const std::string web = NormaliseWebAddress(address);
  // An address that normalises to nothing opens no page and gives 0.
  if (web.empty()) return 0;
  link_source from;
  from.origin = LINK_FROM_WEB_PAGE;   // a configured text: never a link command
  return OpenLink(owner, web, 0, from);
}

CL2SetDlg::CL2SetDlg(CWnd* parent) : CDialog(IDD, parent) {
  // The size is 318 by 200 dialog units, scaled with the factors of Du: 477 by 325 pixels.
  SetInitialSize(318 * 3 / 2, 200 * 13 / 8);
  SetTitle("高级设置");
}

CL2SetDlg::~CL2SetDlg() {
  // The member holds the password for the dialog's whole life, after a cancel too.
  SecureWipe(&password);
}

void CL2SetDlg::ShowAccountControls(bool on) {
  const int cmd = on ? SW_SHOW : SW_HIDE;
  m_passEdit.ShowWindow(cmd);
  m_userEdit.ShowWindow(cmd);
  m_userLabel.ShowWindow(cmd);
  m_passLabel.ShowWindow(cmd);
}

BOOL CL2SetDlg::OnInitDialog() {
  SetWindowText(g_PreName + " 高级行情设置");
  m_typeLabel.Create("登录类型:", WS_CHILD | WS_VISIBLE | SS_RIGHT, Du(3, 114, 38, 10), this, IDC_L2_TYPE_LABEL);
  m_type.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, Du(44, 112, 120, 63), this, IDC_L2_TYPE);
  m_credit.Create("苇航行情", WS_CHILD | WS_VISIBLE | SS_RIGHT, Du(169, 114, 144, 10), this, IDC_L2_CREDIT);
  m_userLabel.Create("登录用户:", WS_CHILD | WS_VISIBLE | SS_RIGHT, Du(3, 130, 38, 12), this, IDC_L2_USER_LABEL);
  m_userEdit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, Du(44, 129, 120, 13), this, IDC_L2_USER);
  m_service.Create("了解和申请高级行情服务", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOTIFY, Du(208, 129, 107, 13), this,
                   IDC_L2_SERVICE);
  m_passLabel.Create("用户密码:", WS_CHILD | WS_VISIBLE | SS_RIGHT, Du(3, 147, 38, 12), this, IDC_L2_PASS_LABEL);
  m_passEdit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, Du(44, 146, 120, 13), this,
                    IDC_L2_PASS);
  m_account.Create("我的苇航高级行情帐户信息", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOTIFY, Du(208, 147, 107, 13),
                   this, IDC_L2_ACCOUNT);
  m_note.Create("苇航高级行情为收费行情，包含Level2等行情；传统行情数据为免费行情。若高级行情出现故障，请使用传统行情。",
                WS_CHILD | WS_VISIBLE, Du(5, 169, 163, 25), this, IDC_L2_NOTE);
  m_ok.Create("保存设置", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(215, 177, 42, 15), this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, Du(269, 177, 42, 15), this, IDCANCEL);
  CDialog::OnInitDialog();

  m_note.SetTextColor(RGB(255, 0, 0)).SetBkColor(kBackground);
  m_type.SetItemHeight(0, 18);
  m_type.SetItemHeight(-1, 18);
  for (const char* t : kTypeTexts) m_type.AddString(t);
  // The same 19 that ReadSavedL2Login cuts the stored name to, so a name typed here comes back
  // whole.
  m_userEdit.SetLimitText(19);
  m_passEdit.SetLimitText(19);

  int type = 0;
  ReadSavedL2Login(&user, &password, &type);
  // The stored number is passed on unchecked, so one such as 7 has to become 0 before it serves as
  // a list index.
  if (type < 0 || type > 2) type = 0;
  // Comes after the range check so that nothing stored can override it. With the list disabled,
  // OnOK reads this same type back.
  if (g_Level2Options.must) {
    m_type.EnableWindow(FALSE);
    type = L2_LOGIN_OWN_ACCOUNT;
  }
  m_type.SetCurSel(type);
  ShowAccountControls(type == L2_LOGIN_OWN_ACCOUNT);
  for (CHyperLink* link : {&m_service, &m_account}) {
    // Each link reports to this window with its own message, and WindowProc opens the address.
    link->SetNotify(GetSafeHwnd(), link == &m_service ? UM_L2_SERVICE_LINK : UM_L2_ACCOUNT_LINK);
    link->SetUnderline(FALSE);
    link->SetHandCursor(TRUE);
    link->SetColours(RGB(255, 0, 0), RGB(128, 128, 64));
  }
  m_userEdit.SetText(user);
  m_passEdit.SetText(password);
  if (type == L2_LOGIN_OWN_ACCOUNT) {
    if (user.empty()) m_userEdit.SetFocus();
    else if (password.empty()) m_passEdit.SetFocus();
    else m_ok.SetFocus();
    // FALSE tells the dialog code that the focus is already set, here to the first empty field or
    // else the save button; TRUE would let it choose the first control. With a saved name but no
    // password, typing starts in the password field.
    return FALSE;
  }
  return TRUE;
}

void CL2SetDlg::OnOK() {
  user = m_userEdit.GetText();
  // The password read at start is wiped before the typed one replaces it.
  SecureWipe(&password);
  password = m_passEdit.GetText();   // taken as typed: blanks may belong to it
  // GetCurSel is negative when nothing is selected; that counts as type 0.
  const int type = m_type.GetCurSel() < 0 ? 0 : m_type.GetCurSel();
  // Both failures return before the save, so the dialog stays open with the focus in the field to
  // fill.
  switch (CheckL2Account(type, &user, password)) {
    case 1:
      AppMessageBox(GetSafeHwnd(), "请输入用户名", MB_ICONWARNING);
      m_userEdit.SetFocus();
      return;
    case 2:
      AppMessageBox(GetSafeHwnd(), "请输入密码", MB_ICONWARNING);
      m_passEdit.SetFocus();
      return;
    default: break;
  }
  // The fields are saved for every type, hidden or not, so changing to another type keeps the
  // account. For the types that need no account an empty password gets this far and removes the
  // stored one.
  WriteSavedL2Login(user, password, type);
  EndDialog(IDOK);
}

LRESULT CL2SetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_L2_SERVICE_LINK) {
    OpenL2Address(GetSafeHwnd(), L2RegisterAddress());
    return 0;
  }
  if (message == UM_L2_ACCOUNT_LINK) {
    OpenL2Address(GetSafeHwnd(), L2UserInfoAddress());
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_L2_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
    // Hiding does not clear the fields, so what was typed is back when the type is chosen again.
    ShowAccountControls(m_type.GetCurSel() == L2_LOGIN_OWN_ACCOUNT);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// IDOK means that OnOK has accepted the input and called WriteSavedL2Login.
int RunL2SettingsDialog() {
  CL2SetDlg dlg(nullptr);
  return (int)dlg.DoModal();
}
