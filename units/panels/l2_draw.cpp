// Drawing helpers of the premium panels.
#include "units/panels/l2_draw.h"

#include <cstdarg>
#include <cstdio>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "platform/gui/dc.h"

// Draws texts, prices, a centred notice and small polygon markers through g_DrawKit and the device
// context. L2Price and L2DrawNotice end in L2TextRight and L2Text, which draw first and then, when
// a log is given and switched on, append the text with the horizontal range it took. Leading
// spaces are dropped from the recorded copy, so lookups compare whole strings without the padding.
// The lookups return pointers into the log's vector, which the next recorded text or Clear can
// invalidate.
const hq_drawn_text* l2_text_log::Find(const std::string& t) const {
  for (const hq_drawn_text& d : texts)
    if (d.text == t) return &d;
  return nullptr;
}

std::vector<const hq_drawn_text*> l2_text_log::All(const std::string& t) const {
  std::vector<const hq_drawn_text*> v;
  for (const hq_drawn_text& d : texts)
    if (d.text == t) v.push_back(&d);
  return v;
}

// The margin is tested in float: near 10 it absorbs rounding noise, but near 1000 neighbouring
// floats lie about 0.00006 apart, so any difference there already counts as a move.
COLORREF L2PriceColour(float value, float reference) {
  if (value > reference + 0.00001f) return SchemeColor(3);
  if (value < reference - 0.00001f) return SchemeColor(6);
  return SchemeColor(5);
}

std::string L2Fmt(const char* format, ...) {
  char t[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(t, sizeof t, format, ap);
  va_end(ap);
  return t;
}

void L2Text(l2_text_log* log, CDC* dc, int x, int y, COLORREF c, const std::string& t) {
  SIZE ext{};
  g_DrawKit.TextOutF(&ext, dc, x, y, c, "%s", t.c_str());
  std::string trimmed = t;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
  if (log && log->on) log->texts.push_back({x, y, c, trimmed, x, x + (int)ext.cx});
}

void L2TextRight(l2_text_log* log, CDC* dc, int x, int y, COLORREF c, int width, const std::string& t) {
  SIZE ext{};
  g_DrawKit.TextOutRightF(&ext, dc, x, y, c, width, "%s", t.c_str());
  std::string trimmed = t;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
  // The range is where the glyphs lie, not the box: x 10, width 50 and an extent of 30 record 40
  // to 60, while the x field stays 10.
  if (log && log->on) log->texts.push_back({x, y, c, trimmed, x + width - (int)ext.cx, x + width});
}

void L2Price(l2_text_log* log, CDC* dc, int x, int y, float value, float reference, int decimals, int width) {
  // The fallback to 2 also keeps the built format at four characters, which f has room for;
  // decimals 3 gives "%.3f".
  if (decimals < 0 || decimals > 5) decimals = 2;
  char f[8];
  std::snprintf(f, sizeof f, "%%.%df", decimals);
  char t[64];
  std::snprintf(t, sizeof t, f, (double)value);
  L2TextRight(log, dc, x, y, L2PriceColour(value, reference), width, t);
}

// Drops one character at a time and measures again, so the result is empty when not even the first
// character fits.
std::string L2CutToWidth(CDC* dc, std::string t, int width) {
  while (!t.empty() && dc->GetTextExtent(t).cx > width) {
    std::size_t n = t.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;   // a whole UTF-8 character
    t.resize(n);
  }
  return t;
}

void L2DrawNotice(l2_text_log* log, CDC* dc, int w, int h) {
  CFont* old = g_DrawKit.SelectFont(dc, 1);
  // The font is selected before this because the extents depend on it; w - 6 leaves 3 pixels on
  // either side.
  const std::string t = L2CutToWidth(dc, kLevel2OnlyNotice, w - 6);
  const SIZE ext = dc->GetTextExtent(t);
  const int x = (w - (int)ext.cx) / 2, y = (h - (int)ext.cy) / 2;
  L2Text(log, dc, x > 3 ? x : 3, y > 2 ? y : 2, SchemeColor(9), t);
  g_DrawKit.RestoreFont(dc, old);
}

void L2DrawMarker(CDC* dc, int kind, int x, int y) {
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 192, 0);
  const COLORREF c = (kind == 0 || kind == 2 || kind == 3 || kind == 6) ? red : green;
  CPen pen(PS_SOLID, 1, c);
  CBrush brush(c);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  auto down = [&](int ox) {
    const POINT p[3] = {{ox, y + 2}, {ox + 6, y + 2}, {ox + 3, y + 8}};
    dc->Polygon(p, 3);
  };
  auto up = [&](int ox) {
    const POINT p[3] = {{ox + 3, y + 2}, {ox + 6, y + 8}, {ox, y + 8}};
    dc->Polygon(p, 3);
  };
  switch (kind) {
    case 0:
    case 1: {
      const POINT p[4] = {{x + 4, y + 1}, {x + 8, y + 5}, {x + 4, y + 9}, {x, y + 5}};
      dc->Polygon(p, 4);
      break;
    }
    case 2: down(x); break;
    case 3: down(x); down(x + 6); break;
    case 4: up(x); break;
    case 5: up(x); up(x + 6); break;
    case 6: {
      const POINT p[7] = {{x + 4, y + 1}, {x + 8, y + 5}, {x + 6, y + 5}, {x + 6, y + 10},
                          {x + 2, y + 10}, {x + 2, y + 5}, {x, y + 5}};
      dc->Polygon(p, 7);
      break;
    }
    // Kind 7 and any number outside 0 to 6 end here, in green.
    default: {
      const POINT p[7] = {{x + 4, y + 10}, {x + 8, y + 6}, {x + 6, y + 6}, {x + 6, y + 1},
                          {x + 2, y + 1},  {x + 2, y + 6}, {x, y + 6}};
      dc->Polygon(p, 7);
      break;
    }
  }
  // The old objects go back before pen and brush are destroyed at the end of the function.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}
