// The paging keys of the table units.
#include "units/zst/table_keys.h"

#include <algorithm>

#include "platform/gui/window.h"

// Turns a paging key into a new last row in *last and sets *moved, leaving the repaint to the
// caller.
bool TablePagingKey(WPARAM key, bool small, int count, int rows, int first, int* last, CWnd* owner, LRESULT* result,
                    bool* moved) {
  *moved = false;
  *result = 1;
  switch (key) {
    case VK_ESCAPE:
      if (small) *result = 0;
      else if (owner) owner->PostMessage(WM_COMMAND, 33285, 0);
      return true;
    case VK_PRIOR:
    case VK_UP:
      if (small && key == VK_PRIOR) return true;
      // The page before ends at the row above first, but never short of a full page: rows 20 and
      // first 5 give 19.
      if (first > 0) {
        *last = std::max(0, std::max(first, rows) - 1);
        *moved = true;
      }
      return true;
    case VK_NEXT:
    case VK_DOWN:
      if (small && key == VK_NEXT) return true;
      if (*last < count - 1) {
        *last = std::min(count - 1, *last + std::max(1, rows));
        *moved = true;
      }
      return true;
    default: return false;
  }
}
