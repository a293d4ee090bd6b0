// CPublishNoticeDlg (dialog 6200, "发布通告"): the text of a notice the
// premium account publishes to the server's users. OK with a text hands it
// to the frame's session thread, which publishes it at its next cycles and
// tells the outcome ("发布通告成功!" / "发布通告失败!"); an empty text is not
// taken (the dialog stays open with a word about it). UI thread only.
#pragma once
#include <functional>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CPublishNoticeDlg : public CDialog {
public:
  enum : UINT { IDD = 6200, IDC_TEXT = 1001, IDC_PROMPT = 1002 };
  // The longest notice in characters (the server takes 2,048 bytes of GBK).
  static constexpr int kMaxChars = 1000;

  explicit CPublishNoticeDlg(CWnd* parent = nullptr);

  std::string text;   // the notice after OK (UTF-8, blanks at both ends trimmed)

  BOOL OnInitDialog() override;
  void OnOK() override;
  CEdit& TextEdit() { return m_text; }
  CButton& PublishButton() { return m_ok; }

private:
  CStatic m_prompt;
  CEdit m_text;
  CButton m_ok, m_cancel;
};
