// CSafeEdit: the single-line edit for passwords and account numbers. It
// draws itself, keeps its own caret and selection, and holds its text in
// memory only XOR-masked with a random key of its own; every plain copy it
// makes is wiped. Positions count the bytes of the GBK text. Typed keys are
// mapped as on a US keyboard whatever the system's layout, and the input
// method is off. CSafeCombo: a combo box whose edit part is a CSafeEdit.
//
// Notifications go to the parent as WM_COMMAND (wParam = MAKEWPARAM(id,
// code), lParam = the edit's handle): EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE.
// Tab, Enter, Esc, F1-F12 and the Up and Down arrows are left to the parent
// (the dialog moves between its fields with them). Window messages: WM_SETTEXT
// sets the text, WM_GETTEXT copies nothing (the text leaves only through
// GetWindowText and GetTextBuf), WM_GETTEXTLENGTH gives its byte length;
// EM_GETSEL, EM_SETSEL, EM_LIMITTEXT, EM_GETLIMITTEXT, WM_CUT, WM_COPY,
// WM_PASTE, WM_CLEAR and the ID_EDIT_ commands work as in a system edit,
// except that copy and cut are refused in password mode. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/std_controls.h"
#include "platform/gui/window.h"

// The edit's notifications, messages, dialog codes and edit commands are the
// standard controls' (platform/gui/std_controls.h).

// One key stroke as the edit applies it.
struct safe_key_event {
  std::int32_t key = 0;       // virtual-key code
  std::uint16_t repeat = 1;
  std::uint8_t scan = 0;
  std::uint8_t flags = 0;     // bit 0 extended, 1 Alt, 2 Ctrl, 3 Shift, 5 Num Lock, 6 Caps Lock
  std::uint8_t state = 0;     // bit 0 previous state, bit 1 released, bit 2 built by the edit
};

class CSafeEdit : public CWnd {
public:
  // Style bits: 0-3 the accepted characters (0 any, 1 digits, 2 letters, 3
  // digits and letters, others none), 0x10 read only, 0x20 masked display,
  // 0x40 upper case, 0x80 lower case, 0x100 context menu, 0x200 copy, 0x400
  // cut, 0x800 paste, 0x1000 sunken border, 0x2000 own font.
  enum : DWORD {
    kReadOnly = 0x10, kPassword = 0x20, kUpper = 0x40, kLower = 0x80, kContextMenu = 0x100, kCopy = 0x200,
    kCut = 0x400, kPaste = 0x800, kBorder = 0x1000, kOwnFont = 0x2000, kDefaultStyle = 0x3F20
  };

  explicit CSafeEdit(int guarded = 1);
  ~CSafeEdit() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetStyle(DWORD bits);
  DWORD GetStyle() const { return m_style; }
  // 1 when the style changed (redrawn when asked), 0 when it stayed the same.
  int ModifyStyle(DWORD remove, DWORD add, BOOL redraw);

  void GetSel(int& start, int& end) const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // At most 255; a negative n counts as 255. The text is cut to the new limit.
  void SetLimitText(int n);
  int GetLimitText() const { return m_limit; }
  int GetTextLength() const { return m_length; }

  // The plain text as UTF-8 (the caller wipes it with SecureWipe).
  std::string GetWindowText() const;
  // At most n bytes of the GBK text and a terminator at dst[n] (dst holds n + 1).
  void GetTextBuf(char* dst, int n) const;
  // Sets the text (UTF-8): refused characters drop out, the case bits apply,
  // the text is cut at the limit; EN_CHANGE follows (or the override's message).
  void SetWindowText(const std::string& textUtf8);
  void SetChangeNotify(int enabled, HWND target, UINT message);

  virtual int IsCharAllowed(int ch) const;
  // Applies one key stroke: 0 handled, 1 not handled.
  int OnKey(const safe_key_event& e);

  // One entry of the context menu (id 0: a separator).
  struct menu_entry {
    UINT id;
    const char* text;   // UTF-8
  };
  // The context menu as it stands now: copy and cut only outside password
  // mode, editing entries only when not read only; empty without style 0x100.
  std::vector<menu_entry> ContextMenuEntries() const;
  // Runs an edit command (ID_EDIT_*); false for another id.
  bool OnEditCommand(UINT id);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

private:
  std::string PlainGbk() const;            // wiped by the caller
  void StoreGbk(const std::string& gbk);   // masks and stores; no notification
  void SetGbk(std::string gbk);            // the full SetWindowText path
  std::string DisplayText(int from, int to) const;
  RECT TextArea() const;
  int TextWidth(const std::string& utf8) const;
  int CharPosToX(int pos) const;
  int PointToCharPos(int x) const;
  int AdjustToCharBoundary(int pos) const;
  int NextCharPos(int pos) const;
  int PrevCharPos(int pos) const;
  void RemoveSelection(std::string* gbk, int* caret) const;
  void InsertText(const std::string& gbk);
  void Notify(UINT code);
  void Paint();
  void Copy(bool cut);
  void Paste();
  void Clear();
  void RemoveRange(int from, int to);   // a text change from a key; the caret goes to from
  void ShowContextMenu(LPARAM screenPoint);

  [[maybe_unused]] int m_guarded;   // the guard kind asked for; this platform has one guard
  DWORD m_style = kDefaultStyle;
  std::string m_maskString = "*";
  unsigned char m_maskKey[256];
  int m_anchor = 0, m_caret = 0, m_firstVisible = 0;
  bool m_hasFocus = false, m_captured = false;
  int m_dragAnchor = 0, m_shiftAnchor = 0;
  int m_length = 0, m_limit = 255;
  unsigned char m_masked[256];
  int m_notifyEnabled = 0;
  HWND m_notifyTarget = nullptr;
  UINT m_notifyMessage = 0;
};

// A combo box whose edit is a CSafeEdit: a drop button opens the list, and
// choosing an item puts its text into the edit without EN_CHANGE. The
// parent gets WM_COMMAND CBN_SELCHANGE after a choice and the edit's
// EN_SETFOCUS / EN_KILLFOCUS under the combo's id. CB_GETEDITSEL,
// CB_SETEDITSEL and CB_LIMITTEXT act on the edit (as EM_GETSEL, EM_SETSEL
// and EM_LIMITTEXT); key messages sent to the combo itself do nothing.

class CSafeCombo : public CWnd {
public:
  explicit CSafeCombo(int guarded = 1);
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int ModifyEditStyle(DWORD remove, DWORD add, BOOL redraw);
  CSafeEdit& Edit() { return m_edit; }

  void ResetContent();
  int AddString(const std::string& textUtf8);
  int GetCount() const { return (int)m_items.size(); }
  std::string GetLBText(int index) const;
  int GetCurSel() const { return m_sel; }
  // Selects an item and puts its text into the edit (-1 clears the selection only).
  int SetCurSel(int index);
  // Opens the list (as the drop button does).
  void ShowDropDown();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  CSafeEdit m_edit;
  std::vector<std::string> m_items;
  int m_sel = -1;
};
