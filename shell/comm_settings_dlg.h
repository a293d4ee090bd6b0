// CCommSettingsDlg: the modal dialog 1449 "通讯设置". The user chooses the
// master server of each service (quotes, information, trading centres,
// extended markets, premium quotes), edits the host lists, switches the
// automatic connections and the fastest-host search, and sets the proxy and
// the fast channel. OK writes connect.cfg, usercomm.ini and syscomm.ini (the
// proxy password only into the secret store) and updates the running quote
// and extended-market lists and g_ProxySettings; Cancel changes nothing.
// Opened by the login dialog, the main frame (9272) and the extended-market
// connect dialog. UI thread only.
#pragma once
#include <memory>
#include <string>

#include "controls/owner_buttons.h"
#include "net/host_list.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CCommSettingsDlg : public CDialog {
public:
  enum : UINT {
    IDD = 1449,
    // host rows: list, add, modify, delete, label
    IDC_HQ_LIST = 1450, IDC_HQ_ADD = 1610, IDC_HQ_MODIFY = 1451, IDC_HQ_DELETE = 1462, IDC_HQ_LABEL = 1877,
    IDC_INFO_LIST = 1463, IDC_INFO_ADD = 1467, IDC_INFO_MODIFY = 1468, IDC_INFO_DELETE = 1470, IDC_INFO_LABEL = 1368,
    IDC_TRADE_LIST = 1452, IDC_TRADE_ADD = 1453, IDC_TRADE_MODIFY = 1454, IDC_TRADE_DELETE = 1471,
    IDC_TRADE_LABEL = 1729,
    IDC_DS_LIST = 1473, IDC_DS_ADD = 1475, IDC_DS_MODIFY = 1476, IDC_DS_DELETE = 1480, IDC_DS_LABEL = 1369,
    IDC_L2_LIST = 1477, IDC_L2_ADD = 1478, IDC_L2_MODIFY = 1479, IDC_L2_DELETE = 1481, IDC_L2_LABEL = 1730,
    // proxy
    IDC_USE_PROXY = 1455, IDC_SOCKS4 = 1456, IDC_SOCKS5 = 1457, IDC_HTTP = 1458, IDC_PROXY_ADDRESS = 1466,
    IDC_PROXY_PORT = 1459, IDC_PROXY_USER = 1460, IDC_PROXY_PASSWORD = 1461, IDC_ADDRESS_LABEL = 1469,
    IDC_USER_LABEL = 1464, IDC_PASSWORD_LABEL = 1465, IDC_TEST_PROXY = 1904, IDC_SELECT_RELAY = 1905,
    // switches and further buttons
    IDC_AUTO_INFO = 1413, IDC_FASTEST = 4421, IDC_AUTO_QUOTES = 1414, IDC_FAST_CHANNEL = 1820, IDC_AUTO_DS = 4422,
    IDC_MSG_SETTINGS = 1933, IDC_LOGIN_MODE = 1935, IDC_HINT = 1936,
  };
  // The five rows (and the host edit dialog's list kinds 1, 3, 2, 4, 5).
  enum Row { kQuotes = 0, kInformation, kTrading, kExtended, kPremium, kRows };

  explicit CCommSettingsDlg(CWnd* parent = nullptr);
  ~CCommSettingsDlg() override;

  // Set by the caller before DoModal.
  int showTrading = 0;     // show the trading-centre row
  int showLoginMode = 0;   // offer the login-mode button

  // The edited values (after IDOK they were saved).
  int useProxy = 0;
  int proxyKind = 2;       // 0 SOCKS4, 1 SOCKS5, 2 HTTP
  UINT proxyPort = 80;
  std::string proxyAddress, proxyUser, proxyPassword;   // UTF-8
  int autoInfoConnect = 0, findFastest = 0, autoConnectQuotes = 0, fastChannel = 0, autoConnectDs = 0;
  int relayPrimary = 0;
  int locked = 0;          // connect.cfg [Other] ForbidOtherHost

  host_list& List(int row) { return m_lists[row]; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void AddHost(int row);
  void ModifyHost(int row);
  void DeleteHost(int row);
  void FillHostCombo(int row, int selectLast);
  void EnableHostEditing(int fastest);
  void OnFindFastest();
  void OnUseProxy();
  void OnProxyKind(int kind);
  void UpdateAuthControls();
  void OnFastChannel();
  void SelectFastChannel();
  void TestProxy();

  // The list operations behind the buttons. AppendHost: the new entry's
  // index, -1 when the list is full; name and address cut at 48 characters
  // (whole GBK characters), the address trimmed. RemoveHost: removes entry
  // sel (the later ones move up) and returns the position to select next;
  // the primary follows: the deleted primary becomes sel modulo the new
  // count, a primary after sel moves up with its host. -1 when refused.
  static int AppendHost(host_list& list, const std::string& nameUtf8, const std::string& addressUtf8, UINT port);
  static void SetHost(host_list& list, int index, const std::string& nameUtf8, const std::string& addressUtf8,
                      UINT port);
  static int RemoveHost(host_list& list, int sel);
  // The entry text of a host: " name(address)", or " name" when names only.
  static std::string HostText(const host_list& list, int index, int nameOnly);

private:
  CComboBox& Combo(int row) { return m_combo[row]; }
  void ShowRow(int row, bool show);
  bool Save();   // false when a settings file could not take its keys

  std::unique_ptr<host_list[]> m_lists;
  CComboBox m_combo[kRows];
  CButton m_add[kRows], m_modify[kRows], m_delete[kRows];
  CStatic m_label[kRows];
  CButton m_hostGroup, m_proxyGroup;
  CButton m_useProxy, m_kind[3], m_autoInfo, m_fastest, m_autoQuotes, m_fastChannelBox, m_autoDs;
  CEdit m_address, m_port, m_user, m_password;
  CStatic m_addressLabel, m_portLabel, m_userLabel, m_passwordLabel, m_hint;
  CButton m_test, m_selectRelay, m_ok, m_cancel;
  // The flat buttons of the messaging program's settings (red text) and the
  // login mode (blue text).
  CFlatButton m_msgSettings, m_loginMode;
};
