// Rectangle arithmetic with Win32 semantics (right and bottom exclusive).
#include "platform/core/win_types.h"

#include <algorithm>

// Computes the overlap and the bounding box of two rectangles. Each result is finished before dst
// is written, so dst may be a or b itself. An empty result zeroes dst and returns FALSE.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (!a || !b) {
    SetRectEmpty(dst);
    return FALSE;
  }
  RECT r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dst);
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

// An empty or null input adds nothing: its stray coordinates must not stretch the box, so the
// other rectangle is copied as it is.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  const bool aEmpty = !a || IsRectEmpty(a);
  const bool bEmpty = !b || IsRectEmpty(b);
  if (aEmpty && bEmpty) {
    SetRectEmpty(dst);
    return FALSE;
  }
  if (aEmpty) {
    *dst = *b;
    return TRUE;
  }
  if (bEmpty) {
    *dst = *a;
    return TRUE;
  }
  RECT r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *dst = r;
  return TRUE;
}
