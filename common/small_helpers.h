// Small helpers shared by the views: the fuzzy comparison of codes and pinyin
// initials of every type-ahead search, the shared state of a double-byte
// input collected for the keyboard spirit, and geometry tests. UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

class CWnd;
class CNewMenu;

// Compares length characters of a (a candidate's text) and b (the typed
// text): '?' in either matches anything, and a's Z matches b's C, C Z, N L,
// L N, X H and Q X. 0 when all match, 1 otherwise; a text that ends before
// length matches only where the other ends too. Inline: the keyboard spirit
// calls it for every security at every keystroke.
inline int MatchCodePattern(const char* a, const char* b, unsigned length) {
  if (!a || !b) return 1;
  for (unsigned i = 0; i < length; ++i) {
    const char x = a[i], y = b[i];
    if (x == y) {
      if (!x) return 0;   // both ended together
      continue;
    }
    if (x == '?' || y == '?') {
      if (!x || !y) return 1;   // a '?' never reads past the other's end
      continue;
    }
    if (!((x == 'Z' && y == 'C') || (x == 'C' && y == 'Z') || (x == 'N' && y == 'L') || (x == 'L' && y == 'N') ||
          (x == 'X' && y == 'H') || (x == 'Q' && y == 'X')))
      return 1;
  }
  return 0;
}

// The Chinese characters typed into a view, collected for the keyboard spirit
// until the main frame's timer 100 opens it (GBK bytes, at most 19).
struct wizard_input {
  CWnd* view = nullptr;
  std::int32_t collecting = 0;
  char text[20] = {};
};
extern wizard_input g_WizardInput;
constexpr int kWizardInputBytes = 19;
// Starts a collection for view with the GBK bytes of one character.
void StartWizardInput(CWnd* view, const char* gbk, int length);
// Appends bytes while there is room for whole characters: a character that
// would pass the 19 bytes is dropped (returns 0), never stored in part.
int AppendWizardInput(const char* gbk, int length);
void ClearWizardInput();

// Distance of (x, y) from the line through (x1, y1) and (x2, y2); the
// distance to (x1, y1) when the two points coincide.
double PointLineDistance(int x, int y, int x1, int y1, int x2, int y2);
// 1 when l < x < r and t < y < b (edges excluded).
int PointInRectStrict(int l, int t, int r, int b, int x, int y);
// 1 when the point (client coordinates of the dialog) lies in the control's
// rectangle; 0 when there is no such control.
int IsPointOnDlgItem(CWnd* dialog, int itemId, int x, int y);
// All four coordinates 0; returns r.
RECT* ClearRect(RECT* r);
// Starts a new menu column at the item of that position (MF_MENUBARBREAK);
// nothing for a missing item or a sub-menu.
void MenuBarBreak(int position, CNewMenu* menu);
