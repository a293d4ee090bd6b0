/*
 * Keeps pens, brushes and fonts in numbered slots and draws lines, frames, bars, texts and numbers
 * with them on a device context. The constructor makes the palette slots once; CreateSchemeObjects
 * makes the rest from the scheme colours and font settings, so a change to those shows in the
 * slots only after RebuildSchemeObjects. Each Select function returns the previous object, which
 * the caller hands to the matching Restore function when done. Printf-style texts are built by
 * Format, and the right-aligned ones all end in DrawTextRight, which trims and places them.
 */
#include "common/draw_kit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "common/format.h"
#include "common/text_util.h"
#include "common/state/look_settings.h"

CDrawKit g_DrawKit;

namespace {

// Size with the closing NUL, so a formatted text is cut after 799 bytes.
constexpr int kTextBuffer = 800;

std::string Format(const char* format, va_list ap) {
  char buf[kTextBuffer];
  if (!format) return std::string();
  // Gives what vsnprintf would for a bare "%s", with the same cut. strnlen stops at 799 bytes, so
  // a longer text is not read to its end.
  if (format[0] == '%' && format[1] == 's' && format[2] == 0) {   // the cells' texts: no formatting pass
    const char* text = va_arg(ap, const char*);
    if (!text) text = "(null)";
    return std::string(text, strnlen(text, kTextBuffer - 1));
  }
  std::vsnprintf(buf, sizeof buf, format, ap);
  return buf;
}

// Blanks (only ' ') off both ends.
std::string Trimmed(const std::string& s) {
  // TrimBlanks works in place on the NUL-terminated buffer and cannot shorten the string object,
  // so the size is set afterwards from the new NUL.
  std::string t = s;
  TrimBlanks(t.data());
  t.resize(std::strlen(t.c_str()));
  return t;
}

// A field's text: blanks off both ends, but a negative number as it stands.
std::string FieldText(const std::string& s) { return s.empty() || s[0] != '-' ? Trimmed(s) : s; }

SIZE Extent(CDC* dc, const std::string& text) { return dc->GetTextExtent(text.data(), (int)text.size()); }

void SetOut(SIZE* out, SIZE s) {
  if (out) *out = s;
}

// Width of a piece in half-width cells: one per single-byte character, two
// per wider (CJK) character, as the GBK texts count their bytes.
int HalfCells(const std::string& s, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char c = (unsigned char)s[i];
    // Continuation bytes of UTF-8 (10xxxxxx) add nothing, so a three-byte character counts 2 only
    // once: "笔 " is 3 cells.
    if (c < 0x80) ++n;
    else if ((c & 0xC0) != 0x80) n += 2;   // the lead byte of a UTF-8 sequence
  }
  return n;
}

}  // namespace

// All three channels must be below 100; a pure blue is not dark.
BOOL IsDarkColor(COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

// Computes a * b / c rounded to nearest, halves away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2
// gives -3. The product is 64-bit, so it cannot overflow, but the quotient must fit an int. A zero
// c returns -1.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = (long long)a * b;
  const long long half = (c < 0 ? -(long long)c : c) / 2;
  long long q;
  if ((p < 0) != (c < 0)) q = (p - ((p < 0) ? half : -half)) / c;
  else q = (p + ((p < 0) ? -half : half)) / c;
  return (int)q;
}

COLORREF ColorLighten(int amount, COLORREF c) {
  // Moves each channel by amount/255 of its distance to white: with amount 25, 0 becomes 25, 55
  // becomes 75 and 255 stays. The amount must lie in 0..255 to keep the channels in range.
  auto ch = [amount](int v) { return v + MulDivRound(255 - v, amount, 255); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

COLORREF ColorDarken(int amount, COLORREF c) {
  // Scales each channel towards black: with amount 25, 255 becomes 230 and 0 stays 0.
  auto ch = [amount](int v) { return MulDivRound(v, 255 - amount, 255); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

void DrawLine(CDC* dc, int x1, int y1, int x2, int y2) {
  if (!dc) return;
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

void FillSolid(CDC* dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (!dc) return;
  RECT r{left, top, right, bottom};
  CBrush b(colour);
  dc->FillRect(&r, &b);
}

// Runs for g_DrawKit during static initialisation, so it makes only the palette objects, which
// need no scheme: pens 24-40 and brushes 13-29. The slots below them are filled by
// CreateSchemeObjects.
CDrawKit::CDrawKit() {
  for (int i = 0; i < 17; ++i) {
    m_pens[24 + i].CreatePen(PS_SOLID, 1, kPalette[i]);
    m_brushes[13 + i].CreateSolidBrush(kPalette[i]);
  }
}

CDrawKit::~CDrawKit() {
  for (int i = 0; i < 17; ++i) {
    m_pens[24 + i].DeleteObject();
    m_brushes[13 + i].DeleteObject();
  }
}

// Fills pens 0-23, brushes 0-12 and the fonts. To run it again, go through RebuildSchemeObjects,
// which frees the old objects first.
void CDrawKit::CreateSchemeObjects() {
  const COLORREF bg = SchemeColor(0);
  // The band must stand out from the background either way: black gives 25 in each channel, white
  // gives 230. It becomes brush 10.
  const COLORREF band = IsDarkColor(bg) ? ColorLighten(25, bg) : ColorDarken(25, bg);
  // Bar colours of brush slots 0-10.
  const COLORREF bars[kBarColorCount] = {SchemeColor(3), SchemeColor(4), SchemeColor(3), SchemeColor(5),
                                         SchemeColor(6), SchemeColor(10), SchemeColor(0), 0x808080,
                                         0x0000FF, 0x008000, 0x808080};
  // FillBar takes the colour from this copy when a bar is too narrow for the brush.
  std::memcpy(m_barColors, bars, sizeof m_barColors);

  struct PenDef { COLORREF c; int style; int width; };
  // The position is the slot number callers pass to SelectPen, so entries must keep their places.
  // Slot 2 is the dotted pen DrawDottedLine uses for slanted lines; slot 12 gets its width from
  // g_BoldZstLine.
  const PenDef pens[24] = {
      {SchemeColor(1), PS_SOLID, 1},  {SchemeColor(1), PS_SOLID, 2},  {SchemeColor(1), PS_DOT, 1},
      {SchemeColor(2), PS_SOLID, 1},  {SchemeColor(9), PS_SOLID, 1},  {SchemeColor(3), PS_SOLID, 1},
      {SchemeColor(4), PS_SOLID, 1},  {SchemeColor(3), PS_SOLID, 1},  {SchemeColor(6), PS_SOLID, 1},
      {SchemeColor(5), PS_SOLID, 1},  {SchemeColor(8), PS_SOLID, 1},  {SchemeColor(18), PS_SOLID, 1},
      {SchemeColor(12), PS_SOLID, g_BoldZstLine ? 2 : 1},
      {SchemeColor(13), PS_SOLID, 1}, {SchemeColor(14), PS_SOLID, 1}, {SchemeColor(15), PS_SOLID, 1},
      {SchemeColor(16), PS_SOLID, 1}, {SchemeColor(17), PS_SOLID, 1}, {SchemeColor(3), PS_SOLID, 1},
      {SchemeColor(6), PS_SOLID, 1},  {SchemeColor(5), PS_SOLID, 1},  {SchemeColor(22), PS_SOLID, 1},
      {SchemeColor(23), PS_SOLID, 1}, {0x808080, PS_SOLID, 1},
  };
  for (int i = 0; i < 24; ++i) m_pens[i].CreatePen(pens[i].style, pens[i].width, pens[i].c);

  const COLORREF brushes[13] = {SchemeColor(3), SchemeColor(4), SchemeColor(3), SchemeColor(5), SchemeColor(6),
                                SchemeColor(10), SchemeColor(0), 0x808080, 0x0000FF, 0x008000, band, 0xC0C0C0,
                                SchemeColor(1)};
  for (int i = 0; i < 13; ++i) m_brushes[i].CreateSolidBrush(brushes[i]);

  const BYTE platformQuality = g_IsNtFamily ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
  // The setting number counts from 1, so setting 1 reads g_FontSettings[0]. A weightOverride of 0
  // keeps the weight of the setting.
  auto fromSetting = [&](int slot, int setting, int weightOverride, BYTE quality) {
    const font_setting& s = g_FontSettings[setting - 1];
    const BYTE charset = (g_IsNtFamily && strcasecmp(s.face, "System") == 0) ? ANSI_CHARSET : DEFAULT_CHARSET;
    m_fonts[slot].CreateFont(s.height, 0, 0, 0, weightOverride ? weightOverride : s.weight, 0, 0, 0, charset, 0, 0,
                             quality, 0, s.face);
  };
  auto fixed = [&](int slot, const char* face, int height, int weight) {
    m_fonts[slot].CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, face);
  };
  // The big-font option only swaps the setting behind slot 0, so callers select the same slot in
  // both modes.
  fromSetting(0, g_BigFontGrid ? 7 : 1, 0, platformQuality);
  fromSetting(1, 2, 0, platformQuality);
  // Slots 1 and 2 share setting 2, as slots 4 and 5 share setting 5; the second of each pair is
  // the same face at weight 600.
  fromSetting(2, 2, 600, platformQuality);
  fromSetting(3, 4, 0, platformQuality);
  fromSetting(4, 5, 0, ANTIALIASED_QUALITY);
  fromSetting(5, 5, 600, ANTIALIASED_QUALITY);
  fixed(6, "宋体", 12, 400);
  fromSetting(7, 6, 0, ANTIALIASED_QUALITY);
  fixed(8, "楷体_GB2312", 21, 700);
  fixed(9, "Arial", 21, 700);
  fixed(10, "Arial", 20, 700);
  // A negative height asks for the character height, a positive one for the cell height, which
  // includes the internal leading.
  fixed(11, "Arial", -24, 700);
}

// Leaves the palette pens from 24 and brushes from 13 alone, since the constructor makes them only
// once. No device context may still have one of the deleted objects selected.
void CDrawKit::DeleteSchemeObjects() {
  for (int i = 0; i < 24; ++i) m_pens[i].DeleteObject();
  for (int i = 0; i < 13; ++i) m_brushes[i].DeleteObject();
  for (int i = 0; i < kFontCount; ++i) m_fonts[i].DeleteObject();
}

// The slots are members, so pointers from GetPen, GetBrush and GetFont still point at their slot
// afterwards, now with the new object in it.
void CDrawKit::RebuildSchemeObjects() {
  DeleteSchemeObjects();
  CreateSchemeObjects();
}

// Null only for a slot out of range; a slot whose object has not been created still gives a
// pointer, hence the IsNull tests in the Select functions.
CPen* CDrawKit::GetPen(int slot) { return slot >= 0 && slot < kPenCount ? &m_pens[slot] : nullptr; }
CBrush* CDrawKit::GetBrush(int slot) { return slot >= 0 && slot < kBrushCount ? &m_brushes[slot] : nullptr; }
CFont* CDrawKit::GetFont(int slot) { return slot >= 0 && slot < kFontCount ? &m_fonts[slot] : nullptr; }

COLORREF CDrawKit::GetBarColor(int slot) const {
  return slot >= 0 && slot < kBarColorCount ? m_barColors[slot] : 0;
}

// Null means nothing was selected. RestorePen ignores null, so a caller can pass the result on
// without a test; brushes and fonts work the same way.
CPen* CDrawKit::SelectPen(CDC* dc, int slot) {
  CPen* p = GetPen(slot);
  return dc && p && !p->IsNull() ? dc->SelectObject(p) : nullptr;
}
void CDrawKit::RestorePen(CDC* dc, CPen* previous) {
  if (dc && previous) dc->SelectObject(previous);
}
CBrush* CDrawKit::SelectBrush(CDC* dc, int slot) {
  CBrush* b = GetBrush(slot);
  return dc && b && !b->IsNull() ? dc->SelectObject(b) : nullptr;
}
void CDrawKit::RestoreBrush(CDC* dc, CBrush* previous) {
  if (dc && previous) dc->SelectObject(previous);
}
CFont* CDrawKit::SelectFont(CDC* dc, int slot) {
  CFont* f = GetFont(slot);
  return dc && f && !f->IsNull() ? dc->SelectObject(f) : nullptr;
}
void CDrawKit::RestoreFont(CDC* dc, CFont* previous) {
  if (dc && previous) dc->SelectObject(previous);
}

void CDrawKit::DrawLineEx(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int penStyle, int width) {
  if (!dc) return;
  CPen pen(penStyle, width, c);
  CPen* old = dc->SelectObject(&pen);
  DrawLine(dc, x1, y1, x2, y2);
  // The pen is a local object, so it has to leave the context before it is destroyed at the end of
  // the function.
  if (old) dc->SelectObject(old);
}

namespace {
// The dots of [lo, hi) every step pixels.
int DotCount(int lo, int hi, int step) {
  // Rounds up, because the first dot sits on lo itself: 0 to 10 by 3 has dots at 0, 3, 6 and 9, so
  // 4. Equal ends give none. The 64-bit sum cannot overflow for distant ends.
  const long long n = ((long long)hi - lo + step - 1) / step;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int)n;
}
}  // namespace

void CDrawKit::DrawDottedLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int step) {
  if (!dc) return;
  // DotCount divides by step, so 0 must not reach it.
  if (step < 1) step = 1;
  if (x1 == x2) {
    // Puts the ends in order, so the dots start at the smaller coordinate whichever way the line
    // was given.
    const int lo = y1 < y2 ? y1 : y2, hi = y1 < y2 ? y2 : y1;
    dc->SetPixelRun(x1, lo, 0, step, DotCount(lo, hi, step), c);
  } else if (y1 == y2) {
    const int lo = x1 < x2 ? x1 : x2, hi = x1 < x2 ? x2 : x1;
    dc->SetPixelRun(lo, y1, step, 0, DotCount(lo, hi, step), c);
  } else {
    // Slanted lines take colour and spacing from pen slot 2; c and step have no effect here.
    CPen* old = SelectPen(dc, 2);
    DrawLine(dc, x1, y1, x2, y2);
    RestorePen(dc, old);
  }
}

void CDrawKit::DrawFrame(CDC* dc, int left, int top, int right, int bottom) {
  if (!dc) return;
  // The first corner is repeated to close the frame. It is drawn with the pen the caller has
  // selected, and right and bottom are coordinates of the edges themselves.
  const POINT pts[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  dc->Polyline(pts, 5);
}

void CDrawKit::DrawFrameEx(CDC* dc, int left, int top, int right, int bottom, COLORREF c, int penStyle, int width) {
  if (!dc) return;
  CPen pen(penStyle, width, c);
  CPen* old = dc->SelectObject(&pen);
  DrawFrame(dc, left, top, right, bottom);
  if (old) dc->SelectObject(old);
}

void CDrawKit::DrawFrameRect(CDC* dc, const RECT& r) { DrawFrame(dc, r.left, r.top, r.right, r.bottom); }

void CDrawKit::DrawFrameRectEx(CDC* dc, const RECT& r, COLORREF c, int penStyle, int width) {
  DrawFrameEx(dc, r.left, r.top, r.right, r.bottom, c, penStyle, width);
}

void CDrawKit::DrawDottedFrame(CDC* dc, int left, int top, int right, int bottom, COLORREF c, int step) {
  DrawDottedLine(dc, left, top, right, top, c, step);
  DrawDottedLine(dc, right, top, right, bottom, c, step);
  DrawDottedLine(dc, left, bottom, right, bottom, c, step);
  DrawDottedLine(dc, left, top, left, bottom, c, step);
}

void CDrawKit::DrawDottedFrameRect(CDC* dc, const RECT& r, COLORREF c, int step) {
  DrawDottedFrame(dc, r.left, r.top, r.right, r.bottom, c, step);
}

// One edge of Liang-Barsky clipping, where t0..t1 is the part of the line still visible. A
// negative p enters at this edge and can raise t0, a positive p leaves and can lower t1, and p ==
// 0 runs parallel, visible only when q >= 0. False means nothing is left.
bool CDrawKit::ClipLineStep(double p, double q, double* t0, double* t1) {
  if (p == 0) return q >= 0;
  const double r = q / p;
  if (p < 0) {
    if (r > *t1) return false;
    if (r > *t0) *t0 = r;
  } else {
    if (r < *t0) return false;
    if (r < *t1) *t1 = r;
  }
  return true;
}

void CDrawKit::DrawClippedLine(CDC* dc, int x1, int y1, int x2, int y2, int clipLeft, int clipTop, int clipRight,
                               int clipBottom, COLORREF c, int rop, int penStyle, int width) {
  if (!dc) return;
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  // From x -10 to 30 with clipLeft 0, p is -40 and q is -10, so t0 becomes 0.25 and the line
  // starts at -10 + 0.25 * 40 = 0.
  if (!ClipLineStep(-dx, x1 - clipLeft, &t0, &t1) || !ClipLineStep(dx, clipRight - x1, &t0, &t1) ||
      !ClipLineStep(-dy, y1 - clipTop, &t0, &t1) || !ClipLineStep(dy, clipBottom - y1, &t0, &t1))
    return;
  int ax = x1, ay = y1, bx = x2, by = y2;
  // An end that was not clipped keeps its exact coordinates; only clipped ends are computed, cut
  // to whole pixels.
  if (t1 < 1) {
    bx = (int)(x1 + t1 * dx);
    by = (int)(y1 + t1 * dy);
  }
  if (t0 > 0) {
    ax = (int)(x1 + t0 * dx);
    ay = (int)(y1 + t0 * dy);
  }
  // XORing with the background first makes the line appear in c over background pixels, and a
  // second identical call removes it. Any other rop value draws in the context's current mode.
  if (rop == R2_XORPEN) {
    const int oldRop = dc->SetROP2(R2_XORPEN);
    DrawLineEx(dc, ax, ay, bx, by, (c ^ SchemeColor(0)) & 0xFFFFFF, penStyle, width);
    dc->SetROP2(oldRop);
  } else {
    DrawLineEx(dc, ax, ay, bx, by, c, penStyle, width);
  }
}

void CDrawKit::FillBar(CDC* dc, int left, int top, int right, int bottom, int brushSlot) {
  if (!dc) return;
  // Callers give right as the last column of the bar, whereas FillRect leaves its right edge out.
  const int exclusiveRight = right + 1;
  if (std::abs(exclusiveRight - left) < 3) {
    COLORREF c = 0;
    if (brushSlot >= 0 && brushSlot < kBarColorCount) c = m_barColors[brushSlot];
    else if (brushSlot >= 13 && brushSlot <= 29) c = kPalette[brushSlot - 13];
    else if (CBrush* b = GetBrush(brushSlot)) c = b->GetColor();   // slots 11 and 12 keep no bar colour
    // Bars under 3 pixels wide become one line in the middle: left 10 and right 11 give x = (10 +
    // 12) / 2 = 11.
    const int x = (left + exclusiveRight) / 2;
    DrawLineEx(dc, x, top, x, bottom, c, PS_SOLID, 1);
    return;
  }
  CBrush* b = GetBrush(brushSlot);
  if (!b || b->IsNull()) return;
  // A bar of no height still gets one row, so an unchanged value remains visible.
  RECT r{left, top, exclusiveRight, top == bottom ? bottom + 1 : bottom};
  dc->FillRect(&r, b);
}

void CDrawKit::FillBarRect(CDC* dc, const RECT& r, int brushSlot) { FillBar(dc, r.left, r.top, r.right, r.bottom, brushSlot); }

// Unlike the right-aligned texts, this one is not trimmed. The size is written only when there is
// a context.
void CDrawKit::TextOutF(SIZE* out, CDC* dc, int x, int y, COLORREF c, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = Format(format, ap);
  va_end(ap);
  if (!dc) return;
  dc->SetTextColor(c);
  dc->TextOut(x, y, text);
  SetOut(out, Extent(dc, text));
}

// Without a positive width x is the left edge, otherwise the text ends at x + width: x 100, width
// 60 and a 24-pixel text start at 136. A text wider than the field runs out to the left of x. raw
// must not be null.
void CDrawKit::DrawTextRight(SIZE* out, CDC* dc, int x, int y, COLORREF c, int width, const char* raw) {
  if (!dc) return;
  const std::string text = FieldText(raw);
  const SIZE ext = Extent(dc, text);
  dc->SetTextColor(c);
  dc->TextOut(width <= 0 ? x : x + width - ext.cx, y, text);
  SetOut(out, ext);
}

void CDrawKit::TextOutRightF(SIZE* out, CDC* dc, int x, int y, COLORREF c, int width, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = Format(format, ap);
  va_end(ap);
  DrawTextRight(out, dc, x, y, c, width, text.c_str());
}

void CDrawKit::ExtTextOutF(SIZE* out, CDC* dc, RECT box, COLORREF c, UINT drawFormat, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = FieldText(Format(format, ap));
  va_end(ap);
  if (!dc) return;
  // Measures the text as a single line, so for a word-wrapped text the size reported is not that
  // of the block drawn.
  const SIZE ext = Extent(dc, text);
  dc->SetTextColor(c);
  dc->DrawText(text, &box, drawFormat);
  SetOut(out, ext);
}

void CDrawKit::TextOutFitF(SIZE* out, CDC* dc, int x, int y, COLORREF c, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string text = Format(format, ap);
  va_end(ap);
  if (!dc) return;
  dc->SetTextColor(c);
  // The width of this character sets the grid: each half-width cell takes half of it, whatever the
  // font's own widths are.
  const SIZE cjk = Extent(dc, "笔");
  int advance = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') continue;
    const std::string piece = text.substr(start, i + 1 - start);
    dc->TextOut(x + advance, y, piece);
    // With a 12-pixel character, "AB " is 3 cells and moves the next piece on by 18 pixels. Each
    // piece starts on the grid, so width errors do not add up along the text.
    advance += HalfCells(text, start, i + 1) * cjk.cx / 2;
    start = i + 1;
  }
  const std::string rest = text.substr(start);
  if (!rest.empty()) dc->TextOut(x + advance, y, rest);
  SetOut(out, SIZE{advance + HalfCells(text, start, text.size()) * cjk.cx / 2, cjk.cy});
}

void CDrawKit::DrawNumber(SIZE* out, CDC* dc, int x, int y, COLORREF c, float value, int decimalsKind, int width,
                          int suffixKind) {
  const char* fmt;
  switch (decimalsKind) {
    case 0: fmt = "%9.0f"; break;
    case 1: fmt = "%9.1f"; break;
    case 3: fmt = "%9.3f"; break;
    case 4: fmt = "%9.4f"; break;
    case 5: fmt = "%9.5f"; break;
    // Two decimals, also for a decimalsKind not listed. With a suffix, values above 100 drop to
    // one: 123.456 prints as 123.5, while 99.5 prints as 99.50.
    default: fmt = (suffixKind >= 1 && value > 100) ? "%9.1f" : "%9.2f"; break;
  }
  char text[100];
  std::snprintf(text, sizeof text, fmt, (double)value);
  // "%%" of suffix kind 1 prints as one percent sign: the text is the format below.
  FormatValueSuffix(suffixKind, value > 0.0001f, text, 100);
  TextOutRightF(out, dc, x, y, c, width, text);
}

void CDrawKit::DrawPrice(SIZE* out, CDC* dc, int x, int y, float value, float reference, int decimalsKind, int width,
                         int suffixKind) {
  // Entry 5 stands for unchanged and also for a NaN, which fails both tests. In float arithmetic
  // the tolerance is lost from 256 up, where adding 0.00001 rounds back to the reference.
  COLORREF c = SchemeColor(5);
  if (value > reference + 0.00001f) c = SchemeColor(3);
  else if (value < reference - 0.00001f) c = SchemeColor(6);
  DrawNumber(out, dc, x, y, c, value, decimalsKind, width, suffixKind);
}

void CDrawKit::DrawVolumeText(SIZE* out, CDC* dc, int x, int y, int colourKind, int width, int volume) {
  const COLORREF c = colourKind == 0 ? SchemeColor(3) : colourKind == 1 ? SchemeColor(6) : SchemeColor(18);
  DrawTextRight(out, dc, x, y, c, width, FormatVolumeText(volume).c_str());
}

void CDrawKit::DrawTitleBox(CDC* dc, RECT box, const char* title) {
  // The fill comes first because it also covers the column of the right edge; the frame is then
  // drawn over it with the caller's pen.
  FillBarRect(dc, box, 5);
  DrawFrameRect(dc, box);
  TextOutRightF(nullptr, dc, box.left + 1, box.top, SchemeColor(9), 0, title ? title : "");
}

void CDrawKit::DrawCircle(CDC* dc, int cx, int cy, const COLORREF* fill, int radius) {
  if (!dc) return;
  dc->Ellipse(cx - radius, cy - radius, cx + radius, cy + radius);
  // A null fill leaves just the ellipse, in the pen and brush the caller has selected.
  if (fill) {
    CRgn rgn;
    RECT r{cx - radius, cy - radius, cx + radius, cy + radius};
    // The region is built from device coordinates, so the box is converted on a copy first.
    dc->LPtoDP(&r);
    rgn.CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
    CBrush b(*fill);
    dc->FillRgn(&rgn, &b);
  }
}

void CDrawKit::DrawCross(CDC* dc, int cx, int cy, int half) {
  DrawLine(dc, cx - half, cy - half, cx + half, cy + half);
  DrawLine(dc, cx + half, cy - half, cx - half, cy + half);
}

void CDrawKit::DrawGradientFrame(CDC* dc, int left, int top, int right, int bottom, COLORREF base, bool vertical,
                                 bool outlineOnly) {
  if (!dc || right - left <= 0 || bottom - top <= 0) return;
  if (outlineOnly) {
    DrawLineEx(dc, left, top, right, top, base, PS_SOLID, 1);
    DrawLineEx(dc, right, top, right, bottom, base, PS_SOLID, 1);
    DrawLineEx(dc, right, bottom, left, bottom, base, PS_SOLID, 1);
    DrawLineEx(dc, left, bottom, left, top, base, PS_SOLID, 1);
    return;
  }
  const int ch[3] = {GetRValue(base), GetGValue(base), GetBValue(base)};
  int light[3];
  // The highlight raises each channel to 224 and keeps channels already above that, so a light
  // base changes little.
  for (int i = 0; i < 3; ++i) light[i] = ch[i] < 224 ? 224 : ch[i];
  const int n = vertical ? right - left : bottom - top;
  const float f = n / 3.0f;
  const float halfPi = 1.5707963f;
  for (int i = 0; i < n; ++i) {
    int v[3];
    if (i <= f) {
      // Rises from 0 at the first line to 1 at line f, so the shade starts exactly at the base
      // colour.
      const float g = f > 0 ? 1.0f - std::sin(halfPi - i * halfPi / f) : 0.0f;
      for (int k = 0; k < 3; ++k) v[k] = (int)(ch[k] + g * (light[k] - ch[k]));
    } else {
      const float g = std::sin((i - f) * halfPi / f * 0.5f);
      for (int k = 0; k < 3; ++k) v[k] = (int)(light[k] - (light[k] - ch[k]) * g);
    }
    const COLORREF c = RGB(v[0], v[1], v[2]);
    if (vertical) DrawLineEx(dc, left + i, top, left + i, bottom, c, PS_SOLID, 1);
    else DrawLineEx(dc, left, top + i, right, top + i, c, PS_SOLID, 1);
  }
}

void RandomOffset(int* dx, int* dy, int rangeX, int rangeY) {
  // Leaves both outputs untouched here, so callers set them beforehand. The ranges are meant to be
  // positive and give 0 to range - 1.
  if (!dx || !dy || rangeX == 0 || rangeY == 0) return;
  *dx = std::rand() % rangeX;
  *dy = std::rand() % rangeY;
  // Negating both makes some offsets go left and up: with ranges 2 and 3, (1, 2) becomes (-1, -2)
  // and (0, 1) becomes (0, -1), so dy runs from -2 to 1.
  if (*dx < *dy) {
    *dx = -*dx;
    *dy = -*dy;
  }
}

void DrawCodeDigit(CDC* dc, int left, int top, int right, int bottom, int digit, int colourMode) {
  if (!dc || digit < 0 || digit > 9) return;
  static const COLORREF kRandom[6] = {0x0000FF, 0xFF00EE, 0xFF0000, 0xFF9900, 0x0080FF, 0x008000};
  COLORREF c = 0;
  if (colourMode == 1) c = kRandom[std::rand() % 6];
  else if (colourMode == 2) c = 0x0000FF;
  CPen pen(PS_SOLID, 1, c);
  CPen* old = dc->SelectObject(&pen);
  int dx = 0, dy = 0;
  RandomOffset(&dx, &dy, 2, 3);
  // The 3-pixel margin takes up the offset: with dy from -2 to 1 the digit stays between top + 1
  // and bottom - 2.
  const int t = top + 3 + dy, b = bottom - 3 + dy;
  const int h = b - t;
  // Half as wide as high, but at least 2, so the left and right strokes stay apart in a low box.
  // From top 0 to bottom 20 without offset, h is 14 and w is 7.
  const int w = h / 2 > 2 ? h / 2 : 2;
  const int cx = left + (right - left) / 2 + dx;
  const int l = cx - w / 2, r = l + w, m = t + h / 2;
  // Seven strokes: top, upper right, lower right, bottom, lower left, upper
  // left, middle; the digits' segments, plus a slanted lead-in for 1 and 7.
  static const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  auto seg = [&](int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  };
  const unsigned s = kSegments[digit];
  if (s & 0x01) seg(l + 1, t, r, t);
  if (s & 0x02) seg(r, t, r, m + 1);
  if (s & 0x04) seg(r, m, r, b + 1);
  if (s & 0x08) seg(l, b, r, b);
  if (s & 0x10) seg(l, m, l, b);
  if (s & 0x20) seg(l, t + 1, l, m + 1);
  if (s & 0x40) seg(l, m, r, m);
  if (digit == 1) seg(r - 2, t + 2, r, t);          // the slanted head of 1
  if (digit == 7) seg(r, t, r - 1, t + 2);
  if (digit == 0) seg(l + 1, b - 1, r - 1, t + 1);  // tells 0 from the letter O
  if (old) dc->SelectObject(old);
}
