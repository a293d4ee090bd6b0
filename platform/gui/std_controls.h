// The standard controls as Qt widgets hosted in a CWnd, with Win32-like
// wrappers and notifications: edit, button (push, check, radio, group),
// static text, combo box (drop-down, drop-down list, owner-drawn), list
// box, and the clipboard's text.
//
//   CEdit edit; edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 120, 32}, dlg, 1724);
//   CComboBox combo; combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, r, dlg, 1300);
//   combo.AddString("日线"); combo.SetCurSel(0);
//
// Notifications go to the parent as WM_COMMAND (MAKEWPARAM(id, code), the
// control's HWND): EN_CHANGE, BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE,
// CBN_DROPDOWN, CBN_CLOSEUP, LBN_SELCHANGE, LBN_DBLCLK. The common controls
// (list_ctrl.h, tree_ctrl.h, common_ctrls.h) send WM_NOTIFY with an NMHDR.
// An owner-drawn combo box or list box asks its parent to draw each item
// with WM_DRAWITEM (DRAWITEMSTRUCT, a drawing context over the item) and
// WM_MEASUREITEM for the item height. UI thread only.
#pragma once
#include <QPointer>
#include <string>
#include <vector>

#include "platform/gui/window.h"

class QWidget;

// Header of every WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom = nullptr;
  std::uintptr_t idFrom = 0;
  UINT code = 0;
};
enum : UINT {
  NM_FIRST = 0u, NM_CLICK = (UINT)-2, NM_DBLCLK = (UINT)-3, NM_RETURN = (UINT)-4, NM_RCLICK = (UINT)-5,
  NM_RDBLCLK = (UINT)-6, NM_SETFOCUS = (UINT)-7, NM_KILLFOCUS = (UINT)-8, NM_CUSTOMDRAW = (UINT)-12
};
enum : UINT { WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORLISTBOX = 0x0134 };
// WM_GETDLGCODE answers: what keys a control keeps for itself in a dialog.
enum : UINT { WM_GETDLGCODE = 0x0087, WM_NEXTDLGCTL = 0x0028 };
// Edit messages (Win32 values), the clipboard messages and the combo box's edit-part messages.
enum : UINT {
  WM_GETTEXTLENGTH = 0x000E, EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_LIMITTEXT = 0x00C5,
  EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_GETLIMITTEXT = 0x00D5,
  WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303,
  CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142
};
// The standard edit commands (WM_COMMAND ids) of an edit's context menu.
enum : UINT {
  ID_EDIT_CLEAR = 57632, ID_EDIT_CLEAR_ALL = 57633, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637, ID_EDIT_SELECT_ALL = 57642
};
enum : UINT {
  DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004, DLGC_WANTMESSAGE = 0x0004,
  DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010, DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040,
  DLGC_WANTCHARS = 0x0080, DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000
};
// Control notification codes (WM_COMMAND high word).
enum : UINT {
  BN_CLICKED = 0, BN_DOUBLECLICKED = 5, EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400, EN_MAXTEXT = 0x0501, CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9,
  LBN_SELCHANGE = 1, LBN_DBLCLK = 2, STN_CLICKED = 0, STN_DBLCLK = 1
};
// Styles.
enum : DWORD {
  ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004, ES_UPPERCASE = 0x0008,
  ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040, ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800,
  ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000,
  BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4,
  BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB,
  BS_TYPEMASK = 0xF,
  SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200,
  CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_OWNERDRAWFIXED = 0x10,
  CBS_OWNERDRAWVARIABLE = 0x20, CBS_HASSTRINGS = 0x200, CBS_SORT = 0x100,
  LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_OWNERDRAWFIXED = 0x10, LBS_HASSTRINGS = 0x40, LBS_MULTIPLESEL = 0x8,
  LBS_EXTENDEDSEL = 0x800
};
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
enum : int { CB_ERR = -1, LB_ERR = -1 };
// Owner draw.
enum : UINT { ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODA_DRAWENTIRE = 1, ODS_SELECTED = 1,
              ODS_DISABLED = 4, ODS_FOCUS = 0x10, ODS_COMBOBOXEDIT = 0x1000 };
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;        // (UINT)-1 for the empty edit part
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;     // ODS_ flags
  HWND hwndItem = nullptr;
  CDC* pDC = nullptr;     // a context over the item, origin at the control's client origin
  RECT rcItem{};
  std::uintptr_t itemData = 0;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;    // the parent fills this in
  std::uintptr_t itemData = 0;
};

// A standard control: a Qt widget filling a CWnd.
class CQtCtrl : public CWnd {
public:
  CQtCtrl();
  ~CQtCtrl() override;
  QWidget* GetWidget() const { return m_widget; }
  // Sends WM_COMMAND (MAKEWPARAM(id, code), this control) to the parent.
  void NotifyCommand(UINT code);
  // Sends WM_NOTIFY with hdr (hwndFrom, idFrom filled in) to the parent; its answer.
  LRESULT NotifyParent(NMHDR* hdr);
  LRESULT NotifyParent(UINT code);
  void SetFont(const QFont& f);
  DWORD GetStyleFlags() const { return m_style; }

protected:
  // Hosts w (taking it) and creates the window.
  BOOL CreateHosted(QWidget* w, const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void resizeEvent(QResizeEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  DWORD m_style = 0;

private:
  QPointer<QWidget> m_widget;
};

class CEdit : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetSel(int start, int end, BOOL noScroll = FALSE);   // (0, -1) selects all
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const std::string& textUtf8);
  void SetLimitText(int maxChars);   // 0: no limit
  int GetLimitText() const;
  void SetReadOnly(BOOL on = TRUE);
  BOOL GetReadOnly() const;
  void SetPasswordChar(char c);      // 0 shows the text
  std::string GetText() const;
  void SetText(const std::string& textUtf8);   // sends no EN_CHANGE
  int GetLineCount() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CButton : public CQtCtrl {
public:
  BOOL Create(const char* textUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const;      // BST_
  void SetCheck(int check);  // sends nothing
  // Presses the button as a click does: toggles an automatic check box or
  // radio button, then BN_CLICKED to the parent.
  void Click();
  UINT GetButtonStyle() const { return m_style & BS_TYPEMASK; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CStatic : public CQtCtrl {
public:
  BOOL Create(const char* textUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  void SetTextColor(COLORREF c);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CComboBox : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const std::string& textUtf8);             // index, CB_ERR on failure
  int InsertString(int index, const std::string& textUtf8);   // -1 appends
  int DeleteString(int index);                            // remaining count, CB_ERR
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;                                  // CB_ERR for none
  int SetCurSel(int index);                               // -1 clears; CB_ERR when out of range
  std::string GetLBText(int index) const;
  int FindStringExact(int startAfter, const std::string& textUtf8) const;
  int SelectString(int startAfter, const std::string& prefixUtf8);
  int SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  BOOL SetItemHeight(int index, int cy);   // -1: the edit part
  int GetItemHeight(int index) const;
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  void SetDroppedWidth(int cx);
  std::string GetText() const;   // the edit part, or the selected item of a drop-down list
  void SetEditText(const std::string& textUtf8);
  void LimitText(int maxChars);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  int m_itemHeight = 0;
};

class CListBox : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(const std::string& textUtf8);
  int InsertString(int index, const std::string& textUtf8);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;              // multiple selection
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;
  std::string GetText(int index) const;
  int SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int SetItemHeight(int index, int cy);
  int GetItemHeight(int index) const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  int m_itemHeight = 0;
};

// Clipboard text (UTF-8): FALSE / empty when there is none or no clipboard.
BOOL SetClipboardText(const std::string& textUtf8);
std::string GetClipboardText();
BOOL IsClipboardTextAvailable();
