// Mouse cursors: the standard shapes by IDC_ id, the program's drawing
// cursors registered by id, class cursors of a window, SetCursor, the wait
// cursor, and ClipCursor, which keeps the pointer inside a screen rectangle
// (a drag clipped to its window or band).
//
//   SetClassCursor(view, LoadCursor(IDC_ARROW));
//   case WM_MOUSEMOVE: SetCursor(overSplitter ? LoadCursor(IDC_SIZEWE) : LoadCursor(IDC_ARROW));
//   RECT r; view->GetClientRect(&r); view->ClientToScreen(&r); ClipCursor(&r);  ... ClipCursor(nullptr);
//   { CWaitCursor wait; LongWork(); }
//
// SetCursor shows the shape on the window that has the capture, else the
// window the mouse is over, until it is set again. While a clip rectangle
// is set, a CWnd's mouse moves are held inside it (the pointer is moved back
// and the message carries the clamped point). UI thread only.
#pragma once
#include <QImage>

#include "platform/core/win_types.h"

class CWnd;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;

enum : UINT {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646,
  IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651
};

// A standard cursor by IDC_ id, or a cursor registered under a program id;
// null when the id is unknown. Handles live as long as the process.
HCURSOR LoadCursor(UINT id);
// Registers a program cursor (drawing cursors, hand with a mark ...) under id:
// the image's pixels of maskColor are transparent; hot spot in image pixels.
HCURSOR RegisterCursor(UINT id, const QImage& image, int hotX, int hotY);
// Registers a program id that shows a standard shape (IDC_ id); null for an unknown shape.
HCURSOR RegisterCursorAlias(UINT id, UINT standardId);
// The IDC_ id or program id of a handle, 0 for null.
UINT GetCursorId(HCURSOR h);

// Shows h on the window with the capture or under the mouse; returns the
// cursor shown before (null when none was set). Null hides the cursor.
HCURSOR SetCursor(HCURSOR h);
HCURSOR GetCursor();
// The cursor a window shows while nobody sets another.
void SetClassCursor(CWnd* wnd, HCURSOR h);
HCURSOR GetClassCursor(CWnd* wnd);

// Keeps the pointer inside r (screen coordinates); null frees it.
BOOL ClipCursor(const RECT* r);
// The clip rectangle; FALSE when the pointer is free.
BOOL GetClipCursor(RECT* r);
// Clamps a screen point into the clip rectangle (unchanged when free); TRUE when it moved.
BOOL ClampToCursorClip(POINT* screenPoint);
BOOL GetCursorPos(POINT* p);
BOOL SetCursorPos(int x, int y);

// The wait cursor over the whole program while the object lives.
class CWaitCursor {
public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
private:
  bool m_on = false;
};

// For the window layer: the window the mouse is over (set by CWnd's mouse events).
void NoteMouseWindow(CWnd* wnd);
