// The title bar unit (see tv_unit.h).
#include "units/panels/tv_unit.h"

#include <algorithm>
#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "data/stock_marks.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"

// Paints a title strip with the security's code, name and mark icon and, outside a layout, a
// return label. DrawTitle measures each text to place the next and stores the label's rectangle,
// which the mouse handler later tests, so a click depends on an earlier paint. A hit posts
// UM_L2_WIDE to the owner.
CTvUnit::CTvUnit(const unit_create_info* info) : CUnit(info) {}

void CTvUnit::DrawTitle(CDC* dc) {
  if (!g_HqHasTopView || !security || !dc) return;
  const int W = g_FixedWidth;
  // The block is g_FixedWidth wide and set against the right edge; a narrower unit starts it at 0.
  const int x0 = std::max(0, RectWidth(rect) - W);
  CFont* old = dc->SelectObject(g_DrawKit.GetFont(7));
  // strnlen bounds the copy, as a code that fills its array has no terminator.
  const std::string code(security->code, strnlen(security->code, sizeof security->code));
  SIZE sz{};
  g_DrawKit.TextOutF(&sz, dc, x0 + 36, 6, g_Colors[7], "%6s ", code.c_str());
  const std::string name = GbkToUtf8(std::string(security->name, strnlen(security->name, sizeof security->name)));
  SIZE nz{};
  g_DrawKit.TextOutFitF(&nz, dc, x0 + 36 + sz.cx, 6, g_Colors[7], "%s", name.c_str());
  DrawStockMarkIcon(security, dc, x0 + 36 + sz.cx + nz.cx, 3, rect.left, rect.top, owner);
  if (!inLayout) {
    dc->SelectObject(g_DrawKit.GetFont(2));
    SIZE bz{};
    g_DrawKit.TextOutF(&bz, dc, x0 + W - 28, 6, RGB(0xC0, 0x00, 0xC0), "%s", "返回");
    // In unit coordinates and wider than the text, which starts 28 pixels from the block's right
    // edge, to give an easier target.
    backRect = RECT{x0 + W - 50, 6, x0 + W, 26};
  }
  // old is the font from before the first selection, so one restore covers both changes.
  if (old) dc->SelectObject(old);
}

LRESULT CTvUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  auto fill = [&](CDC* dc) {
    RECT r{0, 0, w, h};
    if (CBrush* b = g_DrawKit.GetBrush(6); b && !b->IsNull()) dc->FillRect(&r, b);
    else dc->FillSolidRect(&r, g_Colors[0]);
  };
  // Without a security there is no title, and clicks go to CUnit untested.
  if (!security) {
    if (message == WM_PAINT) {
      PaintInMemory(fill);
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      PaintInMemory([&](CDC* dc) {
        fill(dc);
        dc->SetBkMode(TRANSPARENT);
        CFont* oldFont = dc->SelectObject(g_DrawKit.GetFont(6));
        CPen* oldPen = dc->SelectObject(g_DrawKit.GetPen(0));
        dc->MoveTo(0, 0);
        dc->LineTo(0, h);
        if (g_HqPanelsLeft && !inLayout) {
          dc->MoveTo(w - 1, 0);
          dc->LineTo(w - 1, h);
        }
        dc->MoveTo(0, h - 1);
        dc->LineTo(w, h - 1);
        DrawTitle(dc);
        if (oldPen) dc->SelectObject(oldPen);
        if (oldFont) dc->SelectObject(oldFont);
      });
      return 1;
    case WM_TIMER: return 1;
    case WM_LBUTTONDOWN: {
      // The short casts keep negative coordinates negative before the shift into unit coordinates.
      const POINT p{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
      // Posted, not sent, so this handler returns before the owner acts on it.
      if (!inLayout && PtInRect(&backRect, p) && owner) owner->PostMessage(UM_L2_WIDE, 0, 0);
      return 1;
    }
    case UM_UNIT_SET_STOCK:
      CUnit::ProcessMsg(message, wParam, lParam);
      ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      return 1;
    case UM_UNIT_REQUEST: return 1;   // the title bar asks for no data
    case UM_UNIT_CHART_CURSOR:
      // wParam 0 repaints without passing through UM_UNIT_REQUEST.
      ProcessMsg(WM_PAINT, 0, 0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

CUnit* CreateTvUnit(const unit_create_info* info) { return new CTvUnit(info); }
