// The smaller common controls over Qt widgets: spin (up-down) buttons with
// a buddy edit, slider, date-time picker, progress bar and the read-only
// rich edit of the text views (coloured runs of text).
//
//   CSpinButtonCtrl spin; spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, r, dlg, 1725);
//   spin.SetBuddy(&edit); spin.SetRange32(1, 600); spin.SetPos32(10);
//   CDateTimeCtrl date; date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, r, dlg, 1400);
//   date.SetTime(now); date.SetRange(earliest, latest);
//   CRichEditCtrl text; text.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, r, view, 141);
//   text.AppendText("涨停", RGB(255, 0, 0));
//
// Notifications: the spin sends UDN_DELTAPOS (NMUPDOWN; a non-zero answer
// refuses the step) and then WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with
// SB_THUMBPOSITION and the new position; the slider WM_HSCROLL / WM_VSCROLL
// with TB_ codes; the date-time picker DTN_DATETIMECHANGE. All with the
// control's HWND in lParam. UI thread only.
#pragma once
#include <ctime>
#include <string>

#include "platform/gui/std_controls.h"

enum : DWORD {
  UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8, UDS_AUTOBUDDY = 0x10,
  UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80,
  TBS_HORZ = 0x0, TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_NOTICKS = 0x10,
  DTS_SHORTDATEFORMAT = 0x0, DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2, DTS_LONGDATEFORMAT = 0x4, DTS_TIMEFORMAT = 0x9,
  PBS_SMOOTH = 0x1, PBS_VERTICAL = 0x4
};
enum : UINT { UDN_DELTAPOS = (UINT)-722, DTN_DATETIMECHANGE = (UINT)-759 };
enum : UINT {
  TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5,
  TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8
};
enum : DWORD { GDT_VALID = 0, GDT_NONE = 1 };

struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;     // the position before the step
  int iDelta = 0;   // +1 up (or right), -1 down
};
struct NMDATETIMECHANGE {
  NMHDR hdr;
  DWORD dwFlags = GDT_VALID;
  std::time_t time = 0;   // local time
};

class CSpinButtonCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  CWnd* SetBuddy(CWnd* buddy);   // the previous buddy
  CWnd* GetBuddy() const { return m_buddy; }
  void SetRange32(int lo, int hi);
  void SetRange(int lo, int hi) { SetRange32(lo, hi); }
  void GetRange32(int& lo, int& hi) const { lo = m_lo; hi = m_hi; }
  int SetPos32(int pos);   // the previous position; clamped to the range
  int SetPos(int pos) { return SetPos32(pos); }
  int GetPos32(BOOL* error = nullptr) const;   // reads the buddy's number with UDS_SETBUDDYINT
  int GetPos() const { return GetPos32(); }
  // One step as a click on an arrow does (+1 up, -1 down); FALSE when refused or at an end without UDS_WRAP.
  BOOL Step(int delta);

private:
  CWnd* m_buddy = nullptr;
  int m_lo = 0, m_hi = 100, m_pos = 0;
};

class CSliderCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int lo, int hi, BOOL redraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);   // sends nothing
  int GetPos() const;
  void SetTicFreq(int freq);
  int SetPageSize(int size);
  int SetLineSize(int size);
};

class CDateTimeCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Local time; FALSE outside the range (nothing changes).
  BOOL SetTime(std::time_t t);
  DWORD GetTime(std::time_t* t) const;   // GDT_VALID
  // Dates (YYYYMMDD) as the terminal's files keep them.
  BOOL SetDate(long yyyymmdd);
  long GetDate() const;
  BOOL SetRange(std::time_t earliest, std::time_t latest);
  BOOL GetRange(std::time_t* earliest, std::time_t* latest) const;
  void SetFormat(const std::string& qtFormat);   // e.g. "yyyy-MM-dd", "HH:mm"
};

class CProgressCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange32(int lo, int hi);
  void SetRange(short lo, short hi) { SetRange32(lo, hi); }
  void GetRange(int& lo, int& hi) const;
  int SetPos(int pos);   // the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
  void SetBarColor(COLORREF c);

private:
  int m_step = 10;
};

// The read-only rich text of the text views: runs of text with colours.
class CRichEditCtrl : public CQtCtrl {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetText(const std::string& textUtf8);   // plain text in the default colour
  std::string GetText() const;
  // Adds text in a colour (CLR_DEFAULT: the default one), optionally bold.
  void AppendText(const std::string& textUtf8, COLORREF color = 0xFF000000, bool bold = false);
  void SetDefaultColor(COLORREF c);
  void SetBackgroundColor(COLORREF c);
  void SetReadOnly(BOOL on = TRUE);
  void SetFontFace(const std::string& faceUtf8, int pixelHeight);
  int GetLineCount() const;
  void LineScroll(int lines);
  int GetFirstVisibleLine() const;
  void SetSel(int start, int end);
  std::string GetSelText() const;
  void Copy();   // the selection to the clipboard
  // The colour of the character at position (0xFF000000 when out of range).
  COLORREF GetCharColor(int pos) const;

private:
  COLORREF m_default = 0;
};
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
