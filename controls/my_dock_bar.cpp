// The dock bars' layout rule.
#include "controls/my_dock_bar.h"

#include <algorithm>

// Places a bar by cutting a strip off one side of the caller's rectangle and shrinking that
// rectangle in place, so the order of calls decides which bar lies further out.
RECT CMyDockBar::LayoutBar(RECT* layout, SIZE docked, bool isMainToolBar, int clientTop) const {
  RECT r{};
  if (!layout) return r;
  const int width = std::max<int>(0, layout->right - layout->left);
  const int height = std::max<int>(0, layout->bottom - layout->top);
  if (m_autoHide && isMainToolBar) {
    const int top = clientTop + m_offset;
    // The width is limited to the space left, but the height stays docked.cy, and *layout is not
    // touched.
    SetRect(&r, layout->left, top, layout->left + std::min<int>(docked.cx, width), top + docked.cy);
    return r;   // the views keep the space under it
  }
  switch (m_side) {
    case kTop: {
      // With docked.cy 30 and 20 pixels left, h is 20: top meets bottom but does not pass it.
      const int h = std::min<int>(docked.cy, height);
      SetRect(&r, layout->left, layout->top, layout->right, layout->top + h);
      layout->top += h;
      break;
    }
    case kBottom: {
      const int h = std::min<int>(docked.cy, height);
      SetRect(&r, layout->left, layout->bottom - h, layout->right, layout->bottom);
      layout->bottom -= h;
      break;
    }
    case kLeft: {
      const int w = std::min<int>(docked.cx, width);
      SetRect(&r, layout->left, layout->top, layout->left + w, layout->bottom);
      layout->left += w;
      break;
    }
    case kRight: {
      const int w = std::min<int>(docked.cx, width);
      SetRect(&r, layout->right - w, layout->top, layout->right, layout->bottom);
      layout->right -= w;
      break;
    }
    default: break;
  }
  return r;
}
