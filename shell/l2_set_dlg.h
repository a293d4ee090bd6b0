// CL2SetDlg: the modal dialog 790 in which the user chooses how the terminal
// logs on to premium quotes (根据资金账号自动登录, 输入苇航高级行情帐号,
// 使用传统行情数据) and enters the premium account; "保存设置" keeps the
// choice and the user name in user.ini [L2] and the password in the desktop
// secret store. The login window opens it (its command 224). UI thread only.
#pragma once
#include <string>

#include "controls/color_label.h"
#include "controls/hyperlink.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// Posted by the two links to the dialog.
inline constexpr UINT UM_L2_SERVICE_LINK = 6467;
inline constexpr UINT UM_L2_ACCOUNT_LINK = 6468;

// What "保存设置" checks: the user name trimmed at both ends (the password
// is taken as typed). 0 when it may be saved; for type 1, 1 when the user
// name is empty ("请输入用户名"), 2 when the password is ("请输入密码").
int CheckL2Account(int type, std::string* user, const std::string& password);

// The register address (connect.cfg [UserHost] Web_RegisterURL) and the
// account-information address (Web_UserInfoURL), the premium-service page
// when a key is empty; at most 197 bytes each.
std::string L2RegisterAddress();
std::string L2UserInfoAddress();
// Opens a configured address with the link opener, only as an http or https
// address (no link command, no file, no other scheme). 1 when opened.
int OpenL2Address(HWND owner, const std::string& address);

class CL2SetDlg : public CDialog {
public:
  enum : UINT {
    IDD = 790, IDC_L2_TYPE = 1920, IDC_L2_USER = 1921, IDC_L2_PASS = 1922, IDC_L2_SERVICE = 1923,
    IDC_L2_ACCOUNT = 1925, IDC_L2_NOTE = 1726, IDC_L2_USER_LABEL = 5030, IDC_L2_PASS_LABEL = 5031,
    IDC_L2_TYPE_LABEL = 7901, IDC_L2_CREDIT = 7902
  };
  explicit CL2SetDlg(CWnd* parent = nullptr);
  ~CL2SetDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The edits' texts (UTF-8), exchanged with the controls.
  std::string password, user;

  CComboBox& TypeCombo() { return m_type; }
  CEdit& UserEdit() { return m_userEdit; }
  CEdit& PasswordEdit() { return m_passEdit; }
  CHyperLink& ServiceLink() { return m_service; }
  CHyperLink& AccountLink() { return m_account; }
  CButton& SaveButton() { return m_ok; }

private:
  void ShowAccountControls(bool on);
  CHyperLink m_account, m_service;
  CColorLabel m_note;
  CComboBox m_type;
  CEdit m_userEdit, m_passEdit;
  CStatic m_typeLabel, m_userLabel, m_passLabel, m_credit;
  CButton m_ok, m_cancel;
};

// Runs the dialog without a parent (the login window's command 224);
// returns its result.
int RunL2SettingsDialog();
