// The formula password prompt.
#include "controls/password_dlg.h"

#include <algorithm>
#include <cstring>

#include "common/blowfish.h"
#include "platform/core/gbk.h"

std::string GetFormulaPasswordKey() { return GetCipherKey(kFormulaPasswordKeyRole, ""); }

bool FormulaPasswordMatches(const unsigned char block[20], const std::string& typedGbk, const std::string& key) {
  if (!block) return false;
  unsigned char copy[20];
  std::memcpy(copy, block, sizeof copy);
  CBlowfish cipher;
  if (!key.empty()) cipher.SetKey(key.data(), (short)std::min<size_t>(key.size(), 56));
  cipher.Decrypt(copy, 16);
  copy[19] = 0;
  // The stored text against the typed one without an early exit: every byte
  // up to the block's end is looked at, whatever matched before.
  unsigned diff = typedGbk.size() > 19 ? 1u : 0u;
  unsigned ended = 0;   // all ones once the stored text has ended
  for (std::size_t i = 0; i < 20; ++i) {
    const unsigned a = copy[i];
    const unsigned b = i < typedGbk.size() ? (unsigned char)typedGbk[i] : 0u;
    diff |= (a ^ b) & ~ended;
    ended |= 0u - ((a - 1u) >> 31);
  }
  std::memset(copy, 0, sizeof copy);
  return diff == 0;
}

CPasswordDlg::CPasswordDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("密码保护--请输入密码!");
  // 187 x 71 dialog units of the 9-point font.
  SetInitialSize(281, 115);
}

void CPasswordDlg::SetStoredBlock(const void* block20) {
  if (block20) std::memcpy(m_block, block20, sizeof m_block);
}

BOOL CPasswordDlg::OnInitDialog() {
  m_labelCtrl.Create(m_label.c_str(), WS_CHILD | WS_VISIBLE, RECT{10, 11, 270, 28}, this, IDC_LABEL);
  m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, RECT{10, 35, 270, 59}, this,
                IDC_PASSWORD);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{110, 76, 185, 100}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{195, 76, 270, 100}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CPasswordDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_LABEL, m_label);
  DDX_Text(dx, IDC_PASSWORD, m_password);
}

void CPasswordDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (FormulaPasswordMatches(m_block, Utf8ToGbk(m_password), GetFormulaPasswordKey())) {
    EndDialog(IDOK);
    return;
  }
  // Wrong: try again, the whole text selected.
  GotoDlgCtrl(&m_edit);
  m_edit.SetSel(0, -1);
}
