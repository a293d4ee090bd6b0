// The dialogs of the drawn lines, shared by both charts: the text tool's
// text entry (469 "文字工具"), the property dialog of one line (864
// "画线属性") and the browser of all lines (808 "画线浏览"), with the texts
// they show for a line.
#pragma once
#include <string>
#include <vector>

#include "controls/owner_buttons.h"
#include "controls/owner_lists.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"
#include "data/draw_line_store.h"

struct security_record;

// The user settings of the text notes ("TxtFontSize" 1..50, "TxtColor"); the
// shell points them at its settings at start-up.
extern int* g_DrawNoteSizeSetting;
extern int* g_DrawNoteColourSetting;
int DrawNoteDefaultSize();

// Texts of a line as the dialogs show them.
std::string DrawLineSecurityText(const draw_line_record& r);
std::string DrawLinePaneText(const draw_line_record& r);
std::string DrawLinePeriodText(int period);
std::string DrawLineTimeText(int period, int time);
std::string DrawLineAnchorsText(const draw_line_record& r);

// The text of a new note: IDOK with the text (UTF-8) and its colour.
class CDrawTextDlg : public CDialog {
public:
  enum { IDD = 469, IDC_TEXT = 1001, IDC_COLOUR = 1002 };
  explicit CDrawTextDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  std::string text;
  COLORREF colour = 0;

private:
  CEdit m_text;
  CColorButton m_colour;
  CStatic m_label, m_colourLabel;
  CButton m_ok, m_cancel;
};
int AskDrawNoteText(CWnd* owner, std::string* text, COLORREF* colour);

class CDrawLinePropDlg : public CDialog {
public:
  enum { IDD = 864 };
  explicit CDrawLinePropDlg(CWnd* parent);
  void SetLine(const draw_line_record* line);
  void GetLine(draw_line_record* out) const;
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Dialog state (public for the tests).
  draw_line_record m_line{};
  int m_anchors = 0;
  COLORREF m_colour = 0;
  int m_style = 0, m_width = 0;
  int m_default = 1;   // "使用系统默认的颜色,线型和线宽"

private:
  void ApplyEnableRules();
  CStatic m_labels[16];
  CStatic m_tool, m_security, m_pane, m_period, m_times[3];
  CEdit m_values[3];
  CButton m_check, m_ok, m_cancel;
  CColorButton m_colourBtn;
  CLineStyleCombo m_styleCombo, m_widthCombo;
  CEdit m_text, m_size;
  CSpinButtonCtrl m_spin;
};

class CDrawLineBrowseDlg : public CDialog {
public:
  enum { IDD = 808, IDC_LIST = 1943, IDC_DELETE = 1942, IDC_EDIT = 2014 };
  explicit CDrawLineBrowseDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DeleteSelected();
  void EditSelected();
  void Fill();
  CListCtrl& List() { return m_list; }

  std::vector<draw_line_record> m_copy;
  bool m_haveCopy = false;
  int m_saveFailed = 0;

private:
  void Select(int row);
  CListCtrl m_list;
  CButton m_delete, m_edit, m_ok, m_cancel;
};

// The browser over the store; IDOK when the user left with OK.
int RunDrawLineBrowser(CWnd* owner);
// Whether a stored line belongs to the security (market and code).
bool DrawLineOfSecurity(const draw_line_record& r, const security_record* s);
// Asks "您要删除该证券关联的所有画线吗 ?" when the security has lines, and
// deletes them all on yes.
void AskDeleteSecurityLines(HWND owner, const security_record* s);
// The property dialog on a copy of store line index; on OK the copy replaces
// it and the store is saved (a failed save is told). IDOK or IDCANCEL.
int EditDrawLine(CWnd* owner, int index);
