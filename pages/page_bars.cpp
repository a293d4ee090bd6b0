// The pages' tab strip of layouts and the tree colours.
#include "pages/page_bars.h"

#include "common/draw_kit.h"
#include "controls/gdi_helper.h"
#include "controls/my_scroll_bar.h"
#include "controls/resource.h"
#include "controls/tab_strip.h"
#include "common/state/look_settings.h"

// Prepares two bars of the pages from the current colours and skin: the tab strip gets its
// bitmaps, scroll buttons and colours before its window is created, so it has them at its first
// paint. The dark and light tables differ only in that the first three bitmaps trade places with
// the next three.
BOOL CreateLayoutTabStrip(CWnd* view, CTabStrip* strip, int id) {
  if (!view || !strip) return FALSE;
  strip->Init(id, 0, 10, 0);
  const COLORREF bg = g_Colors[0];
  static const UINT kDark[12] = {754, 760, 744, 756, 762, 746, 758, 764, 748, 0, 0, 743};
  static const UINT kLight[12] = {756, 762, 746, 754, 760, 744, 758, 764, 748, 0, 0, 743};
  strip->SetBitmaps(IsDarkColor(bg) ? kDark : kLight);
  // Static arrays outlive the call, so the strip may keep pointers to them.
  static const UINT kBack[3] = {750, 750, 750}, kForward[3] = {751, 751, 751};
  strip->SetScrollBitmaps(kBack, kForward);
  strip->SetColors(bg, ColorDarken(50, bg), ColorLighten(50, bg));
  if (IsDarkColor(bg)) strip->SetTabTextColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), -1);
  else strip->SetTabTextColors(RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), -1);
  return strip->Create(view, RECT{});
}

void ApplyTreeColors(CMyScrollBar* bar, COLORREF, COLORREF) {
  if (!bar) return;
  // The loop fills all ten entries before SetColors reads them.
  COLORREF colours[10];
  for (int i = 0; i < 10; ++i)
    colours[i] = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "Tree_MyScrollBar", i);
  bar->SetColors(colours);
}
