// Windows with numbered messages over Qt widgets: CWnd turns Qt's events into
// WM_ messages for its WindowProc and keeps a persistent backing bitmap that
// every drawing context of the window draws into (what is drawn between
// paints - cursors, rubber bands, XOR lines - stays and is shown).
//
//   class CMyView : public CWnd {
//     LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
//       switch (msg) {
//         case WM_PAINT: { CPaintDC dc(this); ...; return 0; }
//         case WM_LBUTTONDOWN: ...GET_X_LPARAM(lp)...; return 0;
//       }
//       return CWnd::WindowProc(msg, wp, lp);   // the default handling
//     }
//   };
//
// Painting: Invalidate/InvalidateRect collect an update region; the next
// paint (or UpdateWindow at once) sends WM_ERASEBKGND (when asked for) and
// WM_PAINT, whose CPaintDC is clipped to the update region, and the bitmap
// is then shown. CClientDC (or GetDC/ReleaseDC) draws into the bitmap at any
// time and shows the result when it is released.
//
// Input: mouse messages carry client coordinates in lParam and MK_ flags in
// wParam (WM_MOUSEWHEEL: keys and delta in wParam, screen position in lParam);
// every window takes double clicks. WM_KEYDOWN/WM_KEYUP carry VK_ codes
// (WM_SYSKEYDOWN while Alt is held), then WM_CHAR carries each typed
// character as its Unicode code point (Enter 0x0D, Esc 0x1B, Backspace 0x08,
// Tab 0x09). A window takes the keyboard focus when clicked.
//
// Everything here is for the UI thread.
#pragma once
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <string>
#include "platform/core/message.h"
#include "platform/gui/dc.h"

// Window styles (the ones Create looks at: WS_VISIBLE, WS_DISABLED).
enum : DWORD {
  WS_OVERLAPPED = 0x00000000, WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000, WS_THICKFRAME = 0x00040000,
  WS_SYSMENU = 0x00080000, WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000, WS_DLGFRAME = 0x00400000,
  WS_BORDER = 0x00800000, WS_CAPTION = 0x00C00000, WS_MAXIMIZE = 0x01000000, WS_CLIPCHILDREN = 0x02000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_DISABLED = 0x08000000, WS_VISIBLE = 0x10000000, WS_MINIMIZE = 0x20000000,
  WS_CHILD = 0x40000000, WS_POPUP = 0x80000000, WS_OVERLAPPEDWINDOW = 0x00CF0000
};
// ShowWindow commands.
enum : int {
  SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
  SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9
};
enum : UINT { VK_APPS = 0x5D, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE };

class CWnd : public QWidget, public CMsgTarget {
public:
  // A hidden widget with a handle; Create places it and sends WM_CREATE.
  explicit CWnd(QWidget* parent = nullptr);
  ~CWnd() override;

  // Places the window (rect in the parent's client coordinates, or on the
  // screen for a top-level window), sets its title and id, sends WM_CREATE
  // and shows it when style has WS_VISIBLE. FALSE (and hidden) when
  // WM_CREATE returned -1.
  BOOL Create(const char* windowNameUtf8, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0);
  // Sends WM_DESTROY and hides the window; the object lives on.
  BOOL DestroyWindow();

  // Every message arrives here; unhandled ones go to DefWindowProc.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Default handling: WM_CLOSE destroys the window, WM_ERASEBKGND fills the
  // background colour and returns 1, WM_PAINT validates the update region,
  // WM_CANCELMODE ends a tracked menu and the window's mouse capture.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::SendMessage(GetSafeHwnd(), message, wParam, lParam); }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return ::PostMessage(GetSafeHwnd(), message, wParam, lParam); }
  std::uintptr_t SetTimer(std::uintptr_t id, UINT elapseMs) { return ::SetTimer(GetSafeHwnd(), id, elapseMs); }
  BOOL KillTimer(std::uintptr_t id) { return ::KillTimer(GetSafeHwnd(), id); }

  static CWnd* FromHandle(HWND h);   // null for a dead handle or a target that is no window
  CWnd* GetParent() const;
  UINT GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(UINT id) { m_id = id; }
  CWnd* GetDlgItem(UINT id) const;   // a direct child window with that id, or null

  // Geometry: client rectangles start at (0, 0); window rectangles are on the screen.
  void GetClientRect(RECT* r) const;
  void GetWindowRect(RECT* r) const;
  void ClientToScreen(POINT* p) const;
  void ClientToScreen(RECT* r) const;
  void ScreenToClient(POINT* p) const;
  void ScreenToClient(RECT* r) const;
  // In the parent's client coordinates (the screen for a top-level window).
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
  void MoveWindow(const RECT* r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
  // Returns whether the window was visible before.
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const { return isVisible(); }
  BOOL EnableWindow(BOOL enable);   // returns whether it was disabled before
  BOOL IsWindowEnabled() const { return isEnabled(); }
  void SetWindowText(const std::string& textUtf8);
  std::string GetWindowText() const;
  // The window's shape (device pixels of the window); null gives the full rectangle.
  void SetWindowRgn(const CRgn* rgn, BOOL redraw = TRUE);

  // Painting.
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* r, BOOL erase = TRUE);   // null: the whole client area
  void ValidateRect(const RECT* r);
  BOOL GetUpdateRect(RECT* r) const;   // bounding box of the update region; FALSE when empty
  // Paints the update region now (WM_ERASEBKGND/WM_PAINT into the bitmap) and shows it.
  void UpdateWindow();
  // The background colour used by the default WM_ERASEBKGND and for new bitmap area.
  void SetBackgroundColor(COLORREF c) { m_background = c; }
  COLORREF GetBackgroundColor() const { return m_background; }
  // A context over the window's bitmap; give it back with ReleaseDC (which shows it).
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  // The backing bitmap (client size).
  const QImage& GetSurfaceImage() const;

  // Mouse capture and keyboard focus; each returns the window that had it.
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool focusNextPrevChild(bool next) override;   // Tab goes to the window as a key

private:
  friend class CPaintDC;
  friend class CClientDC;
  void EnsureSurface();
  void PaintNow();
  LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);

  CBitmap m_surface;
  QRegion m_update;   // the update region (client pixels)
  bool m_erase = false;
  bool m_painting = false;
  bool m_created = false;
  UINT m_id = 0;
  COLORREF m_background = RGB(255, 255, 255);
};

// The context of one WM_PAINT: clipped to the update region, which it
// validates; sends WM_ERASEBKGND (wParam = this context) first when asked for.
class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  RECT m_rcPaint;   // bounding box of what is being painted
};

// A context over the whole client area at any time; shows what it drew when destroyed.
class CClientDC : public CDC {
public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

private:
  QPointer<QWidget> m_wnd;   // the window may go first
};

// Top-level windows. PlaceTopLevel centres w (at its present size) on
// owner's window when that is shown and not empty, else on the screen of
// owner (or the primary screen), and keeps it inside that screen's working
// area; KeepTopLevelOnScreen only pulls it back inside. ShowTopLevelPainted
// shows w and paints it at once: it waits (at most a short moment) until the
// window system has put it on the screen, so that a computation started
// right after the call never leaves it unpainted. Safe on a null w.
void PlaceTopLevel(QWidget* w, const QWidget* owner);
void KeepTopLevelOnScreen(QWidget* w);
void ShowTopLevelPainted(QWidget* w);

// Views in the frame's document area. ActivateViewFrame makes the document
// window holding view the active one and gives view the keyboard;
// CloseViewFrame sends WM_CLOSE to the nearest window above view that takes
// messages (its document window). Safe on a null view.
void ActivateViewFrame(CWnd* view);
void CloseViewFrame(CWnd* view);

// Capture and keys for any window.
BOOL ReleaseCapture();
// High bit set while the key (VK_SHIFT, VK_CONTROL, VK_MENU, mouse buttons, or
// any key seen by a CWnd) is down.
short GetKeyState(int vk);
// The virtual-key code of a Qt key (0 when it has none); keypad keys need Qt::KeypadModifier.
UINT QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers mods);
// MK_ flags of the buttons and modifiers.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
