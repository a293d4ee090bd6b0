// CTipDlg (dialog 177 "每日一帖"): one line of Tips.dat at a time, the line
// number kept in the user setting TipFilePos, with 上一帖 / 下一帖 and the
// check box 系统启动时显示 (the user setting StartTips). The main frame's
// command 182 opens it modally. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The tip of line *pos (from 0) of the text: the line itself; when the text
// ends before it, *pos becomes 0 and the first line is taken; a text with no
// line gives "Tips文件中没有内容。" and *pos 0. Lines end at LF (a CR before
// it is dropped); the text is GBK, the result UTF-8.
std::string TipAtLine(const std::string& fileText, int* pos);

class CTipDlg : public CDialog {
public:
  enum : UINT {
    IDD = 177,
    IDC_STARTUP = 1001,
    IDC_NEXT = 1002,
    IDC_PREV = 1003,
    IDC_TEXT = 1004,
  };

  // Reads tipsFile (default: Tips.dat of the current folder).
  explicit CTipDlg(CWnd* parent = nullptr, std::string tipsFile = "");

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void ShowTip();
  void OnNext();
  void OnPrev();

  bool FileMissing() const { return m_missing; }
  // The text area's text (UTF-8).
  std::string ShownText() const { return m_text.GetText(); }
  std::string Tip() const { return m_tip; }
  bool BrowseEnabled() const { return m_next.IsWindowEnabled() && m_prev.IsWindowEnabled(); }
  CButton& StartupBox() { return m_startup; }

private:
  std::string m_fileText;
  bool m_missing = false;
  std::string m_tip;
  CStatic m_icon, m_know;
  CEdit m_text;
  CButton m_startup, m_prev, m_next, m_close;
};
