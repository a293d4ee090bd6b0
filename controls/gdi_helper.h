// CGdiHelper (g_GdiHelper): colour arithmetic, rectangle gradients, bitmap
// resources drawn stretched or with a transparent colour, window regions cut
// out of bitmaps, two fixed label painters, the system classification and the
// reader of the skin's colour values ("IDR_COLOR" of the resource library).
// Every operation creates and frees its own drawing objects and restores what
// it selected into the caller's context. UI thread only.
#pragma once
#include <string_view>
#include "controls/resource.h"
#include "platform/core/win_types.h"
#include "platform/gui/dc.h"

// The system's button-face colour, used where the controls fill with it.
constexpr COLORREF kButtonFaceColor = RGB(240, 240, 240);

class CGdiHelper {
public:
  CGdiHelper();
  virtual ~CGdiHelper();
  CGdiHelper(const CGdiHelper&) = delete;
  CGdiHelper& operator=(const CGdiHelper&) = delete;

  // From `from` at the left (top) edge to `to` at the right (bottom) edge.
  // Without the gradient primitive the rectangle is filled with the end colour
  // and painted in 4-pixel bands of interpolated colours.
  void GradientFillRect(CDC* dc, const RECT& r, COLORREF from, COLORREF to, BOOL horizontal);
  // Whether the gradient primitive is used (always on this platform; tests
  // turn it off to see the band fall-back).
  void SetGradientFillAvailable(bool available) { m_hasGradientFill = available; }
  bool HasGradientFill() const { return m_hasGradientFill; }

  COLORREF LightenColor(int amount, COLORREF c) const;
  COLORREF DarkenColor(int amount, COLORREF c) const;
  COLORREF GrayColor(COLORREF c) const;
  // a weighted by percent (0-100) plus b weighted by 100 - percent.
  COLORREF MixColors(COLORREF a, int percent, COLORREF b) const;

  // (0, 0) for null or empty bitmaps and for missing resources.
  SIZE GetBitmapSize(const CBitmap* bitmap) const;
  SIZE LoadBitmapSize(UINT id) const;
  SIZE LoadBitmapSizeByName(const char* name) const;

  // Draws at (x, y); a width or height of 0 takes the bitmap's own. Returns the size drawn.
  SIZE DrawBitmapStretched(CDC* dc, const CBitmap* bitmap, int x, int y, int width, int height);
  SIZE DrawBitmapId(CDC* dc, UINT id, int x, int y, int width, int height);
  // The bitmap stretched onto (x, y, dw, dh) with every pixel of the key
  // colour left out; the mask is made mw x mh (callers pass the control's size).
  void DrawTransparentBitmap(CDC* dc, int x, int y, int dw, int dh, int mw, int mh, COLORREF key,
                             const CBitmap* bitmap);
  // 0 when the id is 0 (or the bitmap is missing), else non-zero.
  int DrawTransparentBitmapId(CDC* dc, int x, int y, int dw, int dh, int mw, int mh, COLORREF key, UINT id);
  // The first sw x sh pixels of the source context put at (x, y, w, h) without the key colour.
  void DrawTransparentFromDC(CDC* dc, int x, int y, int w, int h, CDC* source, int sw, int sh, COLORREF key);

  // The region of every pixel that is not the key colour; returns the bitmap's
  // size. A null bitmap gives the empty region and (0, 0).
  SIZE BitmapToRegion(CRgn* region, const CBitmap* bitmap, COLORREF key);
  SIZE BitmapIdToRegion(CRgn* region, UINT id, COLORREF key);

  void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int penStyle, int width);
  // The main frame's label: Arial 15 on 0x5EC7F4 (highlighted == 1) or the
  // button face, in a rounded frame of 0x2D2D00, text centred horizontally.
  void DrawTextFont15(CDC* dc, const RECT& r, const char* text, int highlighted, COLORREF textColor);
  // Fills r and draws the text centred on one line in Arial 14.
  void FillAndDrawText(CDC* dc, const RECT& r, const char* text, COLORREF fill, COLORREF textColor);

  // The system code: 0..7 by the rules of the Windows family; this platform
  // counts as a member of the NT family that is none of the listed versions (1).
  int GetOSVersion() const;
  static int ClassifyOSVersion(bool ntFamily, int major, int minor);
  // Shows the text of the last system error (errno) in an information box;
  // nothing when there is none.
  void ShowLastError() const;

  // The value of key (key_index with index >= 0) in the text resource `name`
  // of the module (null: the program's own table): hexadecimal after "0x",
  // else decimal; 0 when the resource, the key or a readable value is missing.
  int GetSkinValue(HMODULE module, const char* name, const char* key, int index) const;
  // The same rules on a text.
  static int ParseSkinValue(std::string_view text, const char* key, int index);

private:
  bool m_hasGradientFill = true;
};

extern CGdiHelper g_GdiHelper;
