// Code matching, the collected double-byte input and geometry tests.
#include "common/small_helpers.h"

#include <cmath>
#include <cstring>

#include <string>

#include "platform/core/menu.h"
#include "platform/gui/window.h"

wizard_input g_WizardInput;

void ClearWizardInput() { g_WizardInput = wizard_input{}; }

// Whatever was collected before is dropped, also for another view. If the bytes do not fit, the
// collection still starts, with empty text.
void StartWizardInput(CWnd* view, const char* gbk, int length) {
  ClearWizardInput();
  g_WizardInput.view = view;
  g_WizardInput.collecting = 1;
  AppendWizardInput(gbk, length);
}

int AppendWizardInput(const char* gbk, int length) {
  if (!gbk || length <= 0) return 0;
  const int have = (int)std::strlen(g_WizardInput.text);
  // With 17 bytes held, a two-byte character just fits; with 18 it is refused. The twentieth byte
  // of text is for the NUL.
  if (have + length > kWizardInputBytes) return 0;
  std::memcpy(g_WizardInput.text + have, gbk, (std::size_t)length);
  g_WizardInput.text[have + length] = 0;
  return 1;
}

// The cross product divided by the line's length. For the line (0, 0) to (10, 0) and the point (3,
// 4) this is 40 / 10 = 4. The line has no ends: (50, 4) gives 4 as well.
double PointLineDistance(int x, int y, int x1, int y1, int x2, int y2) {
  const double dx = (double)x2 - x1, dy = (double)y2 - y1;
  if (dx == 0 && dy == 0) return std::hypot((double)x - x1, (double)y - y1);
  return std::fabs(dy * ((double)x - x1) - dx * ((double)y - y1)) / std::hypot(dx, dy);
}

int PointInRectStrict(int l, int t, int r, int b, int x, int y) { return l < x && x < r && t < y && y < b ? 1 : 0; }

int IsPointOnDlgItem(CWnd* dialog, int itemId, int x, int y) {
  if (!dialog) return 0;
  CWnd* item = dialog->GetDlgItem((UINT)itemId);
  if (!item) return 0;
  RECT r;
  item->GetWindowRect(&r);
  // The control's rectangle comes in screen coordinates, while the point is in the dialog's.
  dialog->ScreenToClient(&r);
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
}

RECT* ClearRect(RECT* r) {
  if (r) *r = RECT{0, 0, 0, 0};
  return r;
}

void MenuBarBreak(int position, CNewMenu* menu) {
  if (!menu || position < 0) return;
  const UINT state = menu->GetMenuState((UINT)position, MF_BYPOSITION);
  if (state == (UINT)-1 || (state & MF_POPUP)) return;
  const UINT id = menu->GetMenuItemID(position);
  const std::string text = menu->GetMenuString((UINT)position, MF_BYPOSITION);
  // ModifyMenu replaces the whole item, so its state, id and text are read first and passed back
  // with the break added.
  const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_DEFAULT | MFT_RADIOCHECK);
  menu->ModifyMenu((UINT)position, MF_BYPOSITION | keep | MF_MENUBARBREAK, id, text.c_str());
}
