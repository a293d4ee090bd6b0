// The window under a point of the screen, for drops of dragged items onto
// other windows of the program. UI thread only.
#pragma once
#include "platform/core/win_types.h"

class CWnd;

// The innermost visible window of the program under the screen point (a
// child window when one is there, else its top-level window); null when
// none of the program's windows is there. Widgets that are no CWnd (the
// inside of a standard control) give the CWnd that holds them.
CWnd* WindowFromScreenPoint(POINT screen);
