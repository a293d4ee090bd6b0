// CMyDockBar: the layout rule of the frame's dock bars when the main tool bar
// hides itself automatically: a bar takes its docked size from its side of
// the rectangle left for bars and views, except the main tool bar, which lies
// the frame's auto-hide offset below the top of the frame's client area (24
// pixels at start, below the caption bar) and takes no space, so that it lies
// over the views. UI thread only.
#pragma once
#include "platform/core/win_types.h"

class CMyDockBar {
public:
  // The framework's dock bar ids.
  enum : int { kTop = 59419, kLeft = 59420, kRight = 59421, kBottom = 59422 };
  static constexpr int kStartOffset = 24;

  explicit CMyDockBar(int side) : m_side(side) {}
  int GetSide() const { return m_side; }
  // The auto-hide option (user.ini [Other] AutoHideBar) and the frame's offset.
  void SetAutoHide(bool on) { m_autoHide = on; }
  void SetAutoHideOffset(int offset) { m_offset = offset; }
  int GetAutoHideOffset() const { return m_offset; }

  // Places a bar of its docked size in *layout (the frame's client rectangle
  // less what earlier bars took) and takes that space from the dock side,
  // limited to the space left. The main tool bar under the auto-hide rule is
  // placed clientTop + offset down and takes nothing. Returns the bar's rectangle.
  RECT LayoutBar(RECT* layout, SIZE docked, bool isMainToolBar, int clientTop) const;

private:
  int m_side;
  bool m_autoHide = false;
  int m_offset = kStartOffset;
};
