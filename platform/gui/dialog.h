// Dialogs built in code: CDialog (modal DoModal/EndDialog or modeless
// Create, OnOK/OnCancel, Enter and Esc, tab order, controls by id) and the
// data exchange helpers (DDX_/DDV_) that UpdateData runs.
//
//   class CReplayDlg : public CDialog {
//   public:
//     CReplayDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(260, 120); }
//     UINT m_speed = 10;
//     BOOL OnInitDialog() override {
//       m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 90, 32}, this, 1724);
//       m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{..}, this, IDOK);
//       return CDialog::OnInitDialog();                       // UpdateData(FALSE)
//     }
//     void DoDataExchange(CDataExchange* dx) override {
//       DDX_Text(dx, 1724, m_speed);
//       DDV_MinMaxUInt(dx, m_speed, 1, 600);                  // the range message on violation
//     }
//     CEdit m_edit; CButton m_ok;
//   };
//   CReplayDlg dlg(frame); if (dlg.DoModal() == IDOK) ... dlg.m_speed ...
//
// OK (the IDOK command, Enter outside a multi-line edit) runs OnOK, which
// keeps the dialog open when UpdateData(TRUE) fails; Cancel (IDCANCEL, Esc,
// the close box) runs OnCancel. Tab and Shift+Tab move through the controls
// created with WS_TABSTOP, in creation order.
//
// Tests answer modal dialogs with a hook: CModalDialogHook runs a function
// once the dialog is initialised and shown; it may fill controls and press
// buttons (CButton::Click) or call EndDialog, so DoModal returns at once.
// UI thread only.
#pragma once
#include <QPointer>
#include <functional>
#include <string>

#include "platform/core/msgbox.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/window.h"

class CDialog;
class QEventLoop;

// Dialog styles (the ones that matter here).
enum : DWORD { DS_MODALFRAME = 0x80, DS_CENTER = 0x0800, DS_SETFONT = 0x40 };

// One pass of data exchange between a dialog's controls and its members.
class CDataExchange {
public:
  CDataExchange(CDialog* dlg, BOOL saveAndValidate) : m_pDlgWnd(dlg), m_bSaveAndValidate(saveAndValidate) {}
  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;   // TRUE: controls to members (and validate)
  UINT m_idLastControl = 0;  // the control the next DDV_ checks
  BOOL m_bFailed = FALSE;
  // The control of id, remembered for the messages and the focus on failure.
  CWnd* PrepareCtrl(UINT id);
  // Marks the pass failed (the focus goes to the last control).
  void Fail();
};

// Exchange helpers. Loading writes the member into the control; saving
// parses the control's text and fails with the framework's message when it
// is no number ("请输入一个整数。" / "请输入一个数字。").
void DDX_Text(CDataExchange* dx, UINT id, int& value);
void DDX_Text(CDataExchange* dx, UINT id, UINT& value);
void DDX_Text(CDataExchange* dx, UINT id, long& value);
void DDX_Text(CDataExchange* dx, UINT id, float& value);
void DDX_Text(CDataExchange* dx, UINT id, double& value);
void DDX_Text(CDataExchange* dx, UINT id, std::string& value);   // UTF-8
void DDX_Check(CDataExchange* dx, UINT id, int& value);           // 0, 1 (2 indeterminate)
// The radio group starting at firstId (the following radio buttons up to
// the next WS_GROUP): the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, UINT firstId, int& value);
void DDX_CBIndex(CDataExchange* dx, UINT id, int& value);
void DDX_CBString(CDataExchange* dx, UINT id, std::string& value);
void DDX_LBIndex(CDataExchange* dx, UINT id, int& value);
// Range checks on saving, for the control of the DDX_ call before; the
// message "请输入一个在 %1 和 %2 之间的整数。" (numbers: "...之间的数字。").
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minVal, long maxVal);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minVal, double maxVal);
// Loading limits the edit; saving refuses longer text with "请输入不多于 %1 个字符。".
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);

// The messages themselves (the tests and the dialogs' own checks use them).
std::string DdvIntRangeMessage(long long minVal, long long maxVal);
std::string DdvRealRangeMessage(double minVal, double maxVal, bool isFloat);
// Parsing as the exchange does: optional blanks around the number, nothing
// else; FALSE when the text is no number of that kind (or out of its type).
BOOL ParseDlgInt(const std::string& text, long long* out);
BOOL ParseDlgReal(const std::string& text, double* out);
// The text of a number as loading writes it (%.*g with 6 digits for float, 15 for double).
std::string FormatDlgReal(double v, bool isFloat);

// The caption of the exchange's messages (the program sets its title; default "kivw").
void SetDialogMessageCaption(const std::string& caption);

class CDialog : public CWnd {
public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modal: creates the window (title, size and centre as set), runs
  // OnInitDialog, shows it application-modal and returns the EndDialog
  // result once it ends; -1 when the window could not be created.
  virtual std::intptr_t DoModal();
  // Modeless: creates, initialises and shows it; FALSE on failure.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL CreateModeless(CWnd* parent = nullptr) { return Create(m_nIDTemplate, parent); }
  // Ends a modal dialog with the result (DoModal returns it); hides a modeless one.
  void EndDialog(int result);
  // As a child window of parent at r (property pages, dialogs inside panes): created and initialised.
  BOOL CreateChild(CWnd* parent, const RECT& r);
  BOOL IsModal() const { return m_modal; }
  UINT GetTemplateId() const { return m_nIDTemplate; }

  // Controls data exchange; FALSE (with the message shown) when a check failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  virtual BOOL OnInitDialog();   // UpdateData(FALSE); TRUE: the first tab stop gets the focus
  virtual void OnOK();           // UpdateData(TRUE), then EndDialog(IDOK)
  virtual void OnCancel();       // EndDialog(IDCANCEL)
  virtual void DoDataExchange(CDataExchange* dx);

  // The default push button (Enter); IDOK unless set.
  void SetDefID(UINT id) { m_defId = id; }
  UINT GetDefID() const { return m_defId; }
  // Focus to a control / the next or previous tab stop.
  void GotoDlgCtrl(CWnd* ctrl);
  void NextDlgCtrl();
  void PrevDlgCtrl();

  // Controls by id.
  void SetDlgItemText(UINT id, const std::string& textUtf8);
  std::string GetDlgItemText(UINT id) const;
  void SetDlgItemInt(UINT id, int value, BOOL isSigned = TRUE);
  // The number in the control; *ok FALSE when it holds none.
  int GetDlgItemInt(UINT id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(UINT id, UINT check);
  UINT IsDlgButtonChecked(UINT id) const;
  void CheckRadioButton(UINT firstId, UINT lastId, UINT checkId);

  // Before creation: client size (default 320 x 200), title, centred over the parent.
  void SetInitialSize(int cx, int cy) { m_size = SIZE{cx, cy}; }
  void SetTitle(const std::string& titleUtf8) { m_title = titleUtf8; }
  // From OnInitDialog of a modeless dialog: Create leaves the window hidden
  // (it is shown later, when it is asked for).
  void StayHiddenAfterCreate() { m_stayHidden = true; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

private:
  BOOL CreateWindowAndInit(CWnd* parent, bool modal);
  bool HandleDialogKey(QWidget* target, int key, Qt::KeyboardModifiers mods);

  SIZE m_size{320, 200};
  std::string m_title;
  UINT m_defId = 1;   // IDOK
  bool m_modal = false;
  bool m_stayHidden = false;
  bool m_ended = false;
  int m_result = 0;
  QEventLoop* m_loop = nullptr;
};

// Runs fn on every modal dialog once it is initialised and shown (before
// its loop), for the lifetime of the object; the previous hook comes back
// afterwards.
class CModalDialogHook {
public:
  explicit CModalDialogHook(std::function<void(CDialog&)> fn);
  ~CModalDialogHook();
  CModalDialogHook(const CModalDialogHook&) = delete;
  CModalDialogHook& operator=(const CModalDialogHook&) = delete;
  int Count() const { return m_count; }   // dialogs seen

private:
  std::function<void(CDialog&)> m_fn;
  std::function<void(CDialog&)> m_prev;
  int m_count = 0;
};
