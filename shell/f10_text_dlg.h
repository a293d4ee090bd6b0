// The fundamental-data (F10) text of one security in a window of its own,
// for builds without the text page: the text comes from the quote server in
// parts (the after-hours download's requests, under its owner number while
// the window is open) and is kept in the security's F10 file; offline the
// file alone is shown. UI thread only.
#pragma once
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

struct security_record;

class CF10TextDlg : public CDialog {
public:
  enum : UINT { IDC_F10_TEXT = 1501, IDC_F10_STATUS = 1502 };

  // s is borrowed from the securities table; null shows the notice alone.
  explicit CF10TextDlg(const security_record* s, CWnd* parent = nullptr);
  ~CF10TextDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Inside a page unit (the layout kind 基本资料): the text over the unit's
  // width and height with the status line under it, no close button.
  void FitPane(int width, int height);

  // What the window shows (UTF-8): the text, and the line under it.
  std::string Text() const { return m_shown; }
  const std::string& Status() const { return m_statusText; }
  bool Loading() const { return m_loading; }

  // The title of the window for a security: "基本资料 - 600000 浦发银行".
  static std::string TitleFor(const security_record* s);

private:
  void RequestPart();
  void OnAnswer();
  void Finish(bool fromServer);
  void ShowText(const std::string& gbk);
  void SetStatus(const std::string& text);

  const security_record* m_stock;
  std::string m_path;      // the security's F10 file
  std::string m_acc;       // GBK text received so far
  long m_offset = 0;
  short m_lastReqId = 0;
  bool m_loading = false;
  HWND m_previousOwner = nullptr;
  std::string m_shown, m_statusText;
  CEdit m_text;
  CStatic m_status;
  CButton m_close;
};

// F10 on the current security: its text in the window above, or a notice
// when there is no security or nothing to show. Returns the dialog's result.
int ShowF10Text(CWnd* owner, int stockNumber);
