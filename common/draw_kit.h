// CDrawKit, the program's one set of pens, brushes and fonts (g_DrawKit), and
// the small routines every view, unit and control draws lines, frames, bars,
// numbers and texts with. The 17 palette pens and brushes are fixed; the
// other objects follow the current colour scheme and the font settings
// (common/state/look_settings.h) and are rebuilt when either changes.
// Drawing code selects a slot and restores the previous object afterwards.
// Texts are UTF-8. UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"
#include "platform/gui/dc.h"

// Brightness test of the own controls and the kit: 1 when red, green and blue
// are each below 100.
BOOL IsDarkColor(COLORREF colour);
// Colour arithmetic of the skin (each channel with MulDiv rounding): a channel
// moved towards 255 by amount/255, or towards 0. CGdiHelper uses the same.
COLORREF ColorLighten(int amount, COLORREF c);
COLORREF ColorDarken(int amount, COLORREF c);
// MulDiv as the system rounds it: a * b / c rounded half away from zero; -1 for c == 0.
int MulDivRound(int a, int b, int c);

// A line from (x1, y1) to (x2, y2) with the pen selected in dc.
void DrawLine(CDC* dc, int x1, int y1, int x2, int y2);
// A solid fill of the rectangle in the colour.
void FillSolid(CDC* dc, int left, int top, int right, int bottom, COLORREF colour);

class CDrawKit {
public:
  static constexpr int kPenCount = 41;
  static constexpr int kBrushCount = 30;
  static constexpr int kFontCount = 12;
  static constexpr int kBarColorCount = 11;
  static constexpr COLORREF kPalette[17] = {
      0x0000A8, 0xA80000, 0xA8A800, 0xA8A800, 0x808080, 0xA800A8, 0x969696, 0x0040A8, 0x549600,
      0xC0C000, 0x969696, 0x0040A8, 0x5454FC, 0xFC54FC, 0x54FCFC, 0xC0C0C0, 0xFFFF00};

  // Creates the palette pens (slots 24-40) and brushes (13-29) only.
  CDrawKit();
  ~CDrawKit();
  CDrawKit(const CDrawKit&) = delete;
  CDrawKit& operator=(const CDrawKit&) = delete;

  // Pen slots 0-23, brush slots 0-12 and font slots 0-11 from the current
  // scheme and font settings (the fonts need the GUI application to exist).
  void CreateSchemeObjects();
  void DeleteSchemeObjects();
  void RebuildSchemeObjects();

  // Selection returns the object selected before (for the restore call); null
  // for a slot outside the table or one not created.
  CPen* SelectPen(CDC* dc, int slot);
  void RestorePen(CDC* dc, CPen* previous);
  CBrush* SelectBrush(CDC* dc, int slot);
  void RestoreBrush(CDC* dc, CBrush* previous);
  CFont* SelectFont(CDC* dc, int slot);
  void RestoreFont(CDC* dc, CFont* previous);
  // The objects themselves (null outside the table).
  CPen* GetPen(int slot);
  CBrush* GetBrush(int slot);
  CFont* GetFont(int slot);
  // The solid colour of brush slots 0-10 used for bars too narrow to fill.
  COLORREF GetBarColor(int slot) const;

  // Lines and frames in device units. The Ex forms draw with a temporary pen
  // of the given style, width and colour.
  void DrawLineEx(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int penStyle, int width);
  void DrawDottedLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int step);
  void DrawFrame(CDC* dc, int left, int top, int right, int bottom);
  void DrawFrameEx(CDC* dc, int left, int top, int right, int bottom, COLORREF c, int penStyle, int width);
  void DrawFrameRect(CDC* dc, const RECT& r);
  void DrawFrameRectEx(CDC* dc, const RECT& r, COLORREF c, int penStyle, int width);
  void DrawDottedFrame(CDC* dc, int left, int top, int right, int bottom, COLORREF c, int step);
  void DrawDottedFrameRect(CDC* dc, const RECT& r, COLORREF c, int step);
  // Liang-Barsky clipping against the rectangle; rop 7 (R2_XORPEN) draws with
  // the colour XOR the background entry so that a second drawing restores.
  void DrawClippedLine(CDC* dc, int x1, int y1, int x2, int y2, int clipLeft, int clipTop, int clipRight,
                       int clipBottom, COLORREF c, int rop, int penStyle, int width);
  // One clipping step: false when the line is rejected.
  static bool ClipLineStep(double p, double q, double* t0, double* t1);

  // Bars: right is inclusive; bars under 3 pixels wide are a line in the
  // slot's bar colour, a bar with top == bottom fills one row.
  void FillBar(CDC* dc, int left, int top, int right, int bottom, int brushSlot);
  void FillBarRect(CDC* dc, const RECT& r, int brushSlot);

  // Texts: formatted with the C rules into 800 bytes, drawn with the font
  // selected in dc; *out (may be null) receives the extent drawn.
  void TextOutF(SIZE* out, CDC* dc, int x, int y, COLORREF c, const char* format, ...);
  // Right-aligned so that the text ends at x + width (at x when width <= 0);
  // blanks at both ends are trimmed unless the text begins with '-'.
  void TextOutRightF(SIZE* out, CDC* dc, int x, int y, COLORREF c, int width, const char* format, ...);
  void ExtTextOutF(SIZE* out, CDC* dc, RECT box, COLORREF c, UINT drawFormat, const char* format, ...);
  // Fixed pitch: every single-byte character advances half the width of one
  // CJK character, a CJK character the whole width; words start in columns.
  void TextOutFitF(SIZE* out, CDC* dc, int x, int y, COLORREF c, const char* format, ...);
  // decimalsKind 0, 1, 3, 4, 5 fixed decimals; any other: 1 decimal when
  // suffixKind >= 1 and value > 100, else 2. suffixKind 1 appends a percent
  // sign, 2 puts '+' before a positive value.
  void DrawNumber(SIZE* out, CDC* dc, int x, int y, COLORREF c, float value, int decimalsKind, int width,
                  int suffixKind);
  // DrawNumber in the rise, fall or level colour of value against reference.
  void DrawPrice(SIZE* out, CDC* dc, int x, int y, float value, float reference, int decimalsKind, int width,
                 int suffixKind);
  // The volume text in the rise (kind 0), fall (1) or third text colour.
  void DrawVolumeText(SIZE* out, CDC* dc, int x, int y, int colourKind, int width, int volume);
  void DrawTitleBox(CDC* dc, RECT box, const char* title);

  // Shapes.
  void DrawCircle(CDC* dc, int cx, int cy, const COLORREF* fill, int radius);
  void DrawCross(CDC* dc, int cx, int cy, int half);
  void DrawGradientFrame(CDC* dc, int left, int top, int right, int bottom, COLORREF base, bool vertical,
                         bool outlineOnly);

private:
  void DrawTextRight(SIZE* out, CDC* dc, int x, int y, COLORREF c, int width, const char* text);

  CPen m_pens[kPenCount];
  CBrush m_brushes[kBrushCount];
  CFont m_fonts[kFontCount];
  COLORREF m_barColors[kBarColorCount] = {};
};

// The one kit of the program.
extern CDrawKit g_DrawKit;

// Verification-code digits of the login dialog.
// Random offsets sharing their sign; unchanged when a range is 0.
void RandomOffset(int* dx, int* dy, int rangeX, int rangeY);
// Digit 0..9 in 1-pixel strokes, centred in the box and moved a little at
// random; colourMode 1 a random colour, 2 red (0x0000FF), else black.
void DrawCodeDigit(CDC* dc, int left, int top, int right, int bottom, int digit, int colourMode);
