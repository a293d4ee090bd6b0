// CHostEditDlg: the modal dialog 1467 that adds a host to one of the
// communication settings' lists or changes one: name, address and port. The
// caller sets adding and listKind (and, for a change, name, address and
// port) before DoModal and reads name, address and port after IDOK; it cuts
// name and address at 48 characters and trims the address. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CHostEditDlg : public CDialog {
public:
  enum : UINT { IDD = 1467, IDC_NAME = 1468, IDC_ADDRESS = 1469, IDC_PORT = 7003,
                IDC_NAME_LABEL = 2221, IDC_ADDRESS_LABEL = 1470, IDC_PORT_LABEL = 1471 };
  // listKind values.
  enum { kQuotes = 1, kTrading = 2, kInformation = 3, kExtended = 4, kPremium = 5 };

  explicit CHostEditDlg(CWnd* parent = nullptr);

  std::string name;      // UTF-8, at most 100 characters
  std::string address;
  UINT port = 7709;      // 1..65535
  int adding = 1;        // 1 add a host, 0 change one
  int listKind = kQuotes;
  // The display name of the extended markets for their labels (connect.cfg's OEM name).
  std::string dsOemName = "扩展行情";

  // The port proposed for a new host of a list kind.
  static UINT DefaultPort(int listKind);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;

private:
  CStatic m_nameLabel, m_addressLabel, m_portLabel;
  CEdit m_name, m_address, m_port;
  CButton m_ok, m_cancel;
};
