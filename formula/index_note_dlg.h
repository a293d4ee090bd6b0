// CIndexNoteDlg (dialog 487): the usage note of one formula in a read-only
// rich edit, captioned "[name]指标用法". UI thread only.
#pragma once
#include <string>

#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"

class CIndexNoteDlg : public CDialog {
public:
  enum : UINT { IDD = 487, IDC_NOTE = 1996 };

  explicit CIndexNoteDlg(CWnd* parent = nullptr);
  // By name (GBK, as the engine keeps it); an unknown name sets nothing.
  void SetIndex(int group, const char* nameGbk);
  // By number; special takes entry number of the special drawing indicators.
  void SetIndexByNumber(int group, int number, int special);

  BOOL OnInitDialog() override;

  const std::string& Caption() const { return m_caption; }   // UTF-8
  const std::string& Note() const { return m_note; }         // UTF-8, as set
  // The text the rich edit shows: CR LF pairs removed, after a leading CR LF.
  static std::string ShownText(const std::string& note);
  CRichEditCtrl& NoteCtrl() { return m_text; }

private:
  void Take(const char* nameGbk, const char* noteGbk, std::size_t nameLen);
  std::string m_caption, m_note;
  CRichEditCtrl m_text;
  CButton m_ok;
};
