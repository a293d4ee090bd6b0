// CPasswordDlg: the modal prompt (dialog 504, "密码保护--请输入密码!") for the
// password of a protected formula. It closes with OK only when the typed text
// equals the formula's password, which the caller hands over in the form it
// is stored with the formula: 20 bytes whose first 16 are enciphered. A
// wrong password keeps the dialog open with the text selected; nothing is
// shown. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The cipher key of the stored formula passwords: the settings file's
// [CipherKeys] FormulaPassword, empty by default (the unkeyed cipher, as the
// formula files are written).
inline constexpr const char kFormulaPasswordKeyRole[] = "FormulaPassword";
std::string GetFormulaPasswordKey();

// Whether typed (GBK) is the password of the stored block: a copy of the
// block's first 16 bytes deciphered (two 8-byte blocks) with the key (empty:
// the cipher's initial tables), cut after 19 bytes and compared as text.
bool FormulaPasswordMatches(const unsigned char block[20], const std::string& typedGbk, const std::string& key);

class CPasswordDlg : public CDialog {
public:
  enum : UINT { IDD = 504, IDC_PASSWORD = 1186, IDC_LABEL = 2221 };

  explicit CPasswordDlg(CWnd* parent = nullptr);

  std::string m_label;      // the formula's name (UTF-8)
  std::string m_password;   // the typed text (UTF-8)
  unsigned char m_block[20] = {};
  void SetStoredBlock(const void* block20);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* dx) override;
  CEdit& Edit() { return m_edit; }

private:
  CEdit m_edit;
  CStatic m_labelCtrl;
  CButton m_ok, m_cancel;
};
