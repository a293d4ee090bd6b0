// CRiskDisclosureDlg (dialog 11009 "风险披露声明"): the text of declare.txt
// and the check box the user ticks to agree; "同意" is enabled only while it
// is ticked. The login dialog opens it once per run before a start-up
// login when declare.txt exists; "不同意" stops that login. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CRiskDisclosureDlg : public CDialog {
public:
  enum : UINT { IDD = 11009, IDC_TEXT = 1474, IDC_AGREE_BOX = 1958 };

  // text: the declaration (UTF-8); agreed: the stored agreement flag the box starts from.
  CRiskDisclosureDlg(CWnd* parent, std::string text, bool agreed);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  bool Agreed() const { return m_agreed; }
  bool AgreeEnabled() const { return m_ok.IsWindowEnabled(); }
  CButton& AgreeBox() { return m_box; }
  std::string Text() const { return m_edit.GetText(); }

private:
  std::string m_text;
  bool m_agreed = false;
  CEdit m_edit;
  CButton m_box, m_ok, m_cancel;
};

// The declaration of the home folder's declare.txt (GBK on disk) as UTF-8; "" when it cannot be read.
std::string ReadRiskDeclaration(const std::string& path);
