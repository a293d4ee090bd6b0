// Basic types of the platform layer: the Win32-era integer types, geometry,
// COLORREF, pointer-sized message parameters and the standard message, key
// and mouse constants the terminal's code is written against.
#pragma once
#include <cstdint>
#include <cstddef>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;   // pointer-sized, as on Win32
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR, as stored in the scheme files

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#pragma pack(push, 1)
// Three plain structs of 32-bit members, packed without padding. Members start at zero, so a
// declared but unset rectangle is empty.
struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
#pragma pack(pop)
// Stops the build if a member type or the packing ever changes these sizes.
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) gives 0x563412. Each part is cut to 8 bits,
// so 256 becomes 0 instead of spilling into the next colour.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (COLORREF)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return (BYTE)(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return (BYTE)((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return (BYTE)((c >> 16) & 0xFF); }

// LOWORD and HIWORD look at the low 32 bits only; on a 64-bit build the upper half of a
// pointer-sized value is ignored.
constexpr WORD LOWORD(std::uintptr_t v) { return (WORD)(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return (WORD)((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
  // The step through int32 extends the sign to pointer size, as a signed LPARAM needs: lo 5 and hi
  // 0xFFFF give -65531.
  return (LPARAM)(std::int32_t)((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
// Unlike MAKELPARAM this stays unsigned: lo 5 and hi 0xFFFF give 0xFFFF0005, with the upper half
// zero on a 64-bit build.
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return (WPARAM)((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
// The cast to short keeps negative coordinates, such as a point left of the window: a low word of
// 0xFFFF gives -1, not 65535.
constexpr short GET_X_LPARAM(LPARAM lp) { return (short)LOWORD((std::uintptr_t)lp); }
constexpr short GET_Y_LPARAM(LPARAM lp) { return (short)HIWORD((std::uintptr_t)lp); }

// Rectangle helpers with Win32 semantics (right and bottom are exclusive).
inline void SetRect(RECT* r, int l, int t, int rr, int b) { r->left = l; r->top = t; r->right = rr; r->bottom = b; }
inline void SetRectEmpty(RECT* r) { *r = RECT{}; }
// Inverted rectangles count as empty too: left 10 with right 5 is empty. The pointer must not be
// null.
inline BOOL IsRectEmpty(const RECT* r) { return r->right <= r->left || r->bottom <= r->top; }
// A rectangle 0,0,10,10 holds the point 9,9 but not 10,9, so adjoining rectangles never share a
// point.
inline BOOL PtInRect(const RECT* r, POINT p) { return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom; }
inline void OffsetRect(RECT* r, int dx, int dy) { r->left += dx; r->right += dx; r->top += dy; r->bottom += dy; }
// Moves every side, so the width grows by twice dx: 10,10,20,20 by 2 and 3 becomes 8,7,22,23.
// Negative amounts shrink and can invert a small rectangle.
inline void InflateRect(RECT* r, int dx, int dy) { r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy; }
// Negative for an inverted rectangle; test with IsRectEmpty before using it as a size.
inline int RectWidth(const RECT& r) { return r.right - r.left; }
inline int RectHeight(const RECT& r) { return r.bottom - r.top; }
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// Compares coordinates, not areas: two empty rectangles at different places are unequal.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// Standard window messages (Win32 values).
enum : UINT {
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
  WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024,
  WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_COPYDATA = 0x004A, WM_NOTIFY = 0x004E,
  WM_CONTEXTMENU = 0x007B, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONDBLCLK = 0x00A3, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F,
  WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORSTATIC = 0x0138,
  WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208, WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215,
  WM_MOVING = 0x0216, WM_MDIACTIVATE = 0x0222, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232,
  WM_MOUSEHOVER = 0x02A1, WM_MOUSELEAVE = 0x02A3, WM_HOTKEY = 0x0312, WM_PRINT = 0x0317,
  // Private message numbers start at WM_USER, and a second range at WM_APP; they are meant to be
  // used as offsets, such as WM_USER + 1.
  WM_USER = 0x0400, WM_APP = 0x8000
};

// Virtual-key codes.
enum : UINT {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
  VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F,
  // The unnumbered names count up from 0x60, so VK_NUMPAD9 is 0x69, just below VK_MULTIPLY, and
  // code - VK_NUMPAD0 gives the digit.
  VK_NUMPAD0 = 0x60, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6,
  VK_NUMPAD7, VK_NUMPAD8, VK_NUMPAD9, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
  // Counts up in the same way, which makes VK_F12 0x7B; inserting a name in between would shift
  // all that follow.
  VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0
};

// Mouse-message key flags (wParam of the mouse messages).
enum : UINT { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };

// WM_SIZE kinds, WM_ACTIVATE states, scroll codes.
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : UINT {
  // Vertical and horizontal names share their values; whether WM_VSCROLL or WM_HSCROLL carries the
  // code tells the direction.
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6,
  SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};

// Data block of WM_COPYDATA.
struct COPYDATASTRUCT {
  std::uintptr_t dwData = 0;
  // The length in bytes of the block at lpData. The struct only points at that block and does not
  // free it.
  DWORD cbData = 0;
  const void* lpData = nullptr;
};
