// The 27 formula icons (821..847) that a formula's icon drawing puts on the
// chart: nine shapes in three colours, each 16 x 16 pixels, drawn with the
// context's primitives so they scale with nothing and need no bitmap files.
#include <algorithm>

#include "platform/gui/dc.h"
#include "units/fxt/fxt_curves.h"

namespace {

// Red, green, yellow.
constexpr COLORREF kColours[3] = {0x0000FF, 0x00C000, 0x00E0FF};

void Shape(CDC* dc, int shape, int x, int y, COLORREF c) {
  CPen pen(PS_SOLID, 1, c);
  CBrush brush(c);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  switch (shape) {
    case 0: {   // arrow up
      const POINT p[7] = {{x + 8, y + 1}, {x + 14, y + 8}, {x + 10, y + 8}, {x + 10, y + 14},
                          {x + 6, y + 14}, {x + 6, y + 8},  {x + 2, y + 8}};
      dc->Polygon(p, 7);
      break;
    }
    case 1: {   // arrow down
      const POINT p[7] = {{x + 8, y + 14}, {x + 14, y + 7}, {x + 10, y + 7}, {x + 10, y + 1},
                          {x + 6, y + 1},  {x + 6, y + 7},  {x + 2, y + 7}};
      dc->Polygon(p, 7);
      break;
    }
    case 2: dc->Ellipse(x + 2, y + 2, x + 14, y + 14); break;   // disc
    case 3: dc->Rectangle(x + 3, y + 3, x + 13, y + 13); break;  // square
    case 4: {   // diamond
      const POINT p[4] = {{x + 8, y + 1}, {x + 14, y + 8}, {x + 8, y + 14}, {x + 2, y + 8}};
      dc->Polygon(p, 4);
      break;
    }
    case 5: {   // triangle up
      const POINT p[3] = {{x + 8, y + 2}, {x + 14, y + 13}, {x + 2, y + 13}};
      dc->Polygon(p, 3);
      break;
    }
    case 6: {   // triangle down
      const POINT p[3] = {{x + 2, y + 3}, {x + 14, y + 3}, {x + 8, y + 14}};
      dc->Polygon(p, 3);
      break;
    }
    case 7: {   // flag on a pole
      dc->MoveTo(x + 4, y + 1);
      dc->LineTo(x + 4, y + 15);
      const POINT p[3] = {{x + 5, y + 2}, {x + 14, y + 5}, {x + 5, y + 8}};
      dc->Polygon(p, 3);
      break;
    }
    default: {   // star of two crossing bars
      const RECT a{x + 7, y + 2, x + 9, y + 14}, b{x + 2, y + 7, x + 14, y + 9};
      dc->FillRect(&a, &brush);
      dc->FillRect(&b, &brush);
      dc->MoveTo(x + 3, y + 3);
      dc->LineTo(x + 13, y + 13);
      dc->MoveTo(x + 12, y + 3);
      dc->LineTo(x + 2, y + 13);
      break;
    }
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

}  // namespace

int DrawFxtIcon(CDC* dc, int id, int x, int y) {
  if (!dc || id < 821 || id > 847) return 0;
  const int k = id - 821;   // 0..26
  Shape(dc, k % 9, x, y, kColours[k / 9]);
  return 1;
}

void DrawFxtSignalIcon(CDC* dc, int sell, int selected, int x, int y) {
  if (!dc) return;
  const COLORREF c = sell ? 0x00C000 : 0x0000FF;
  CPen pen(PS_SOLID, 1, c);
  CBrush brush(c);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  if (!sell) {   // a head at the top, the shaft below it
    const POINT p[7] = {{x + 15, y},      {x + 25, y + 12}, {x + 19, y + 12}, {x + 19, y + 30},
                        {x + 11, y + 30}, {x + 11, y + 12}, {x + 5, y + 12}};
    dc->Polygon(p, 7);
  } else {
    const POINT p[7] = {{x + 15, y + 31}, {x + 25, y + 19}, {x + 19, y + 19}, {x + 19, y + 1},
                        {x + 11, y + 1},  {x + 11, y + 19}, {x + 5, y + 19}};
    dc->Polygon(p, 7);
  }
  if (selected) {
    CPen frame(PS_SOLID, 1, 0xFFFFFF);
    dc->SelectObject(&frame);
    const POINT f[5] = {{x, y}, {x + 29, y}, {x + 29, y + 31}, {x, y + 31}, {x, y}};
    dc->Polyline(f, 5);
    dc->SelectObject(&pen);
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void DrawFxtTitleIcon(CDC* dc, int kind, int selected, int x, int y) {
  if (!dc) return;
  if (kind == 3) {
    // The colour K-line: four small candles in the four signal colours.
    static const COLORREF kCandles[4] = {0x0000FF, 0x00C000, 0x00E0FF, 0xFF8000};
    for (int i = 0; i < 4; ++i) {
      const int cx = x + 2 + i * 4, top = y + 3 + (i % 2) * 3;
      dc->FillSolidRect(cx, top, 3, 8, kCandles[i]);
      dc->FillSolidRect(cx + 1, top - 2, 1, 12, kCandles[i]);
    }
  } else {
    // The trading system: a buy arrow up and a sell arrow down.
    Shape(dc, 0, x - 3, y, 0x0000FF);
    Shape(dc, 1, x + 4, y, 0x00C000);
  }
  if (selected) {
    CPen frame(PS_SOLID, 1, 0xFFFFFF);
    CPen* old = dc->SelectObject(&frame);
    const POINT f[5] = {{x, y}, {x + 15, y}, {x + 15, y + 15}, {x, y + 15}, {x, y}};
    dc->Polyline(f, 5);
    dc->SelectObject(old);
  }
}
