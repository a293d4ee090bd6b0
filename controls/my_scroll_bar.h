// CMyScrollBar: the program's own scroll bar ("MyScrollBar"), drawn in the
// colours of the current scheme. A press on an arrow moves one step; a press in
// the track puts the thumb's centre under the mouse and starts a drag. Every
// position change the user makes is sent (SendMessage) to one window as its
// notify message with wParam = the new position and lParam = the notify value.
// No page steps, no auto-repeat, no timers. UI thread only.
#pragma once
#include "platform/gui/window.h"

// Sent by the own scroll bars of the grids and the trees.
inline constexpr UINT UM_HSCROLLBAR = 2129;
inline constexpr UINT UM_VSCROLLBAR = 2130;

class CMyScrollBar : public CWnd {
public:
  enum : int { kVertical = 0, kHorizontal = 1, kNone = -1 };

  CMyScrollBar();
  ~CMyScrollBar() override;

  // A visible child of parent at rect (empty by default) with the control id.
  BOOL Create(CWnd* parent, UINT id, const RECT& rect = RECT{});

  // 1 horizontal, 0 vertical, -1 none (nothing drawn, the mouse ignored).
  void SetNotify(int orientation, HWND target, UINT message, int value);
  // Positions minimum .. maximum; repaints when asked.
  void SetRange(int minimum, int maximum, BOOL redraw);
  // Clamped to minimum .. maximum; never notifies. Returns 1.
  int SetPos(int position, BOOL redraw);
  int GetPos() const { return m_pos; }
  int GetMin() const { return m_min; }
  int GetEnd() const { return m_end; }   // maximum + 1

  void SetColors(const COLORREF colours[10]);
  const COLORREF* GetColors() const { return m_colors; }
  // The ten colours of the gradient look from the background (third
  // argument); does nothing in the flat look.
  void SetColorScheme(COLORREF, int, COLORREF background, COLORREF);
  // 0 the gradient look (default), 1 the flat look.
  void SetStyle(int style) { m_style = style; }
  int GetStyle() const { return m_style; }

  // Paints the whole bar now.
  void Redraw();

  // Geometry for the owner and for tests (valid after a paint or press).
  RECT GetThumbRect() const { return m_thumb; }
  int GetThumbLength() const { return m_thumbLength; }
  float GetStep() const { return m_step; }
  bool IsDragging() const { return m_released == 0; }
  // Recomputes thumb length, step and thumb rectangle for the client size.
  void UpdateGeometry();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  struct Metrics {
    int thick = 0, length = 0, arrow = 0;
  };
  Metrics GetMetrics() const;
  void PlaceThumb(const Metrics& m);
  int Clamp(int position) const;
  void OnPress(POINT p);
  void DragStep(POINT p);
  void FinishStep(int before);
  void Paint(CDC* dc, const RECT& client);
  void DrawRaised(CDC* dc, const RECT& r);
  void DrawChevron(CDC* dc, const RECT& r, bool backward);
  void DrawFlatArrow(CDC* dc, const RECT& r, bool backward);
  void DrawGrip(CDC* dc, const RECT& r);

  HWND m_notify = nullptr;
  UINT m_message = 0;
  int m_value = 0;
  int m_orientation = kVertical;
  int m_released = 1;
  float m_step = 0;
  int m_thumbLength = 0;
  RECT m_thumb{};
  int m_pos = 0;
  int m_min = 0;
  int m_end = 1;
  COLORREF m_colors[10] = {};
  int m_style = 0;
};
