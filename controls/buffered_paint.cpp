// Painting through a memory bitmap.
#include "controls/buffered_paint.h"

#include "platform/gui/dc.h"

// Creates the CPaintDC before the empty-size check because its begin and end of painting validate
// the window; returning without it would bring WM_PAINT again and again.
void PaintBuffered(CWnd* wnd, const std::function<void(CDC* dc, const RECT& client)>& paint) {
  CPaintDC dc(wnd);
  RECT client;
  wnd->GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&dc, client.right, client.bottom);
  CBitmap* old = mem.SelectObject(&bmp);
  paint(&mem, client);
  dc.BitBlt(0, 0, client.right, client.bottom, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
}
