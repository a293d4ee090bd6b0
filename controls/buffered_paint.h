// Painting a window through a memory bitmap of its client size, so that a
// control that draws its parts one over the other never flickers.
#pragma once
#include <functional>

#include "platform/gui/window.h"

// Answers WM_PAINT of wnd: paint draws into a memory device context of the
// client size (client rectangle passed), which is then copied to the window.
// Nothing is drawn when the client area is empty. UI thread only.
void PaintBuffered(CWnd* wnd, const std::function<void(CDC* dc, const RECT& client)>& paint);
