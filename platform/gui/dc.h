// The drawing context: a GDI-style device context over a memory bitmap
// (QImage, premultiplied ARGB32, always opaque), with pens, brushes, fonts,
// bitmaps and regions, raster operations, clipping and a viewport origin.
//
// Rules kept from the Win32 drawing model the terminal's code is written
// against:
//  - coordinates are integers in pixels; right and bottom edges are exclusive;
//    LineTo leaves out its end pixel; nothing is antialiased but text;
//  - 1-pixel pens are cosmetic: PS_DOT, PS_DASH ... keep their pattern across
//    the segments of one polyline, and in OPAQUE mode the gaps take the
//    background colour; pens wider than 1 are drawn solid;
//  - SetROP2 applies to pens and brush fills of shapes (not to text, FillRect,
//    FillSolidRect or blits); every raster operation works on the pixels, so
//    drawing twice with R2_XORPEN or R2_NOT restores every pixel;
//  - a monochrome bitmap takes the background colour of the source as white
//    when blitted from colour, and gives text colour (0) and background colour
//    (1) when blitted onto colour;
//  - Rectangle frames from the inside with the pen's width; ellipses, arcs,
//    pies, chords, round rectangles and polygons are rasterised by Qt
//    (without antialiasing), so their edge pixels may differ slightly from GDI;
//  - fonts need the QGuiApplication (or QApplication) to exist;
//  - SelectObject copies what it needs from the object: deleting or changing
//    an object while it is selected does not disturb the context. The object
//    returned is the one selected before (for the matching restore).
//
// Texts are UTF-8. Colours are COLORREF (0x00BBGGRR), converted once when a
// pen, brush or colour is set. Everything here is for the UI thread.
#pragma once
#include <QImage>
#include <memory>
#include <string>
#include <vector>
#include "platform/core/win_types.h"

// Pen styles.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_INSIDEFRAME = 6 };
// Brush styles and hatches.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Binary raster operations (SetROP2).
enum : int {
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
  R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16
};
// Ternary raster operations (BitBlt, PatBlt, StretchBlt).
enum : DWORD {
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062
};
// DrawText formats.
enum : UINT {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000
};
// Text alignment (SetTextAlign).
enum : UINT { TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
// ExtTextOut options.
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };
// Stock objects.
enum : int {
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
  HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
  ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17
};
// Font weights, qualities and character sets.
enum : int { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900 };
enum : BYTE { DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, GB2312_CHARSET = 134 };
// Region results and combine modes.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
// GradientFill.
enum : DWORD { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1 };

struct TRIVERTEX {
  LONG x = 0;
  LONG y = 0;
  WORD Red = 0;     // 16-bit channels: a COLORREF channel shifted left by 8
  WORD Green = 0;
  WORD Blue = 0;
  WORD Alpha = 0;
};
struct GRADIENT_RECT {
  DWORD UpperLeft = 0;
  DWORD LowerRight = 0;
};

// lfFaceName is UTF-8 here (callers convert GBK names from the files).
struct LOGFONT {
  LONG lfHeight = 0;      // > 0: cell height; < 0: character height; 0: default
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = DEFAULT_QUALITY;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[64] = {};
};

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};

class CDC;

// Base of the drawing objects; IsNull() until a Create call succeeded.
class CGdiObject {
public:
  enum Kind { kPen, kBrush, kFont, kBitmap, kRgn };
  virtual ~CGdiObject() = default;
  virtual Kind GetKind() const = 0;
  virtual bool IsNull() const = 0;
  virtual BOOL DeleteObject() = 0;   // frees the object; a context that selected it keeps its copy
};

class CPen : public CGdiObject {
public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // width 0 counts as 1. Returns FALSE for an unknown style.
  BOOL CreatePen(int style, int width, COLORREF color);
  Kind GetKind() const override { return kPen; }
  bool IsNull() const override { return !m_valid; }
  BOOL DeleteObject() override;
  int GetStyle() const { return m_style; }
  int GetWidth() const { return m_width; }
  COLORREF GetColor() const { return m_color; }

private:
  friend class CDC;
  bool m_valid = false;
  int m_style = PS_SOLID;
  int m_width = 1;
  COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  // Hatched: the lines in color, the rest in the background colour (OPAQUE) or untouched.
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreateNullBrush();
  Kind GetKind() const override { return kBrush; }
  bool IsNull() const override { return !m_valid; }
  BOOL DeleteObject() override;
  UINT GetStyle() const { return m_style; }
  COLORREF GetColor() const { return m_color; }

private:
  friend class CDC;
  bool m_valid = false;
  UINT m_style = BS_SOLID;
  int m_hatch = 0;
  COLORREF m_color = 0;
};

struct FontData;   // the resolved Qt font and its metrics

// Faces are mapped to the installed fonts: the Chinese faces ("宋体",
// "新宋体", "黑体", "楷体_GB2312", "微软雅黑" ...) to WenQuanYi Micro Hei,
// "Arial", "Tahoma", "Verdana", "System" ... to DejaVu Sans ("System" always
// bold, as the raster font looks), "Courier New", "Fixedsys" to DejaVu Sans
// Mono; any face falls back to WenQuanYi Micro Hei for Chinese characters.
class CFont : public CGdiObject {
public:
  CFont() = default;
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily, const char* faceUtf8);
  BOOL CreateFontIndirect(const LOGFONT* lf);
  // Short form: face, GDI height (see LOGFONT), weight.
  BOOL CreateSimple(const char* faceUtf8, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false);
  Kind GetKind() const override { return kFont; }
  bool IsNull() const override { return !m_data; }
  BOOL DeleteObject() override;
  BOOL GetLogFont(LOGFONT* lf) const;
  // The Qt family actually used (for diagnostics and tests).
  std::string GetResolvedFamily() const;

private:
  friend class CDC;
  std::shared_ptr<const FontData> m_data;
};

struct BitmapData;   // the pixels and the monochrome flag

class CBitmap : public CGdiObject {
public:
  CBitmap() = default;
  // A colour bitmap of w x h, black, or monochrome when the context holds a
  // monochrome bitmap. Returns FALSE for sizes outside 1..32767.
  BOOL CreateCompatibleBitmap(CDC* dc, int w, int h);
  // planes x bitsPerPixel == 1 gives a monochrome bitmap (black); anything else colour.
  BOOL CreateBitmap(int w, int h, UINT planes = 1, UINT bitsPerPixel = 32);
  // Copies a Qt image (converted to opaque premultiplied ARGB32). FALSE for a null image.
  BOOL CreateFromImage(const QImage& image);
  // Reads a BMP/PNG file (UTF-8 path). FALSE when it cannot be read.
  BOOL LoadFromFile(const std::string& pathUtf8);
  Kind GetKind() const override { return kBitmap; }
  bool IsNull() const override { return !m_data; }
  BOOL DeleteObject() override;
  SIZE GetBitmapSize() const;   // (0, 0) when null
  bool IsMonochrome() const;
  // The pixels (a null image when null). Do not keep a copy while drawing into it.
  const QImage& GetImage() const;

private:
  friend class CDC;
  std::shared_ptr<BitmapData> m_data;
};

class CRgn : public CGdiObject {
public:
  CRgn();
  ~CRgn() override;
  CRgn(const CRgn&) = delete;
  CRgn& operator=(const CRgn&) = delete;
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(const RECT* r);
  BOOL CreateEllipticRgn(int l, int t, int r, int b);
  BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
  void SetRectRgn(int l, int t, int r, int b);
  // dst = a op b, as CombineRgn; returns the region type.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  BOOL PtInRegion(int x, int y) const;
  int GetRgnBox(RECT* r) const;
  int OffsetRgn(int dx, int dy);
  Kind GetKind() const override { return kRgn; }
  bool IsNull() const override { return !m_valid; }
  BOOL DeleteObject() override;
  // The region as rectangles (device pixels), for window shapes.
  std::vector<RECT> GetRects() const;

private:
  friend class CDC;
  struct Impl;
  Impl* m_impl;
  bool m_valid = false;
};

// Stock objects (never deleted).
CGdiObject* GetStockObject(int index);

struct DcState;   // everything SaveDC keeps

class CDC {
public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory context holding a 1 x 1 monochrome bitmap until one is selected.
  BOOL CreateCompatibleDC(CDC* other);
  BOOL DeleteDC();

  // Selection: returns the previous object of the same kind (a stock object
  // at first), or null when the object is null or cannot go into this context.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* obj);
  CGdiObject* SelectStockObject(int index);
  // The object selected now (a stock object when none was selected).
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // Colours and modes; each returns the previous value.
  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int rop);
  int GetROP2() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;
  int SetPolyFillMode(int mode);

  // Origins: device = logical - window origin + viewport origin.
  POINT SetViewportOrg(int x, int y);
  POINT SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  POINT OffsetViewportOrg(int dx, int dy);
  POINT GetViewportOrg() const;
  POINT SetWindowOrg(int x, int y);
  POINT GetWindowOrg() const;
  void LPtoDP(POINT* pts, int count = 1) const;
  void DPtoLP(POINT* pts, int count = 1) const;
  void LPtoDP(RECT* r) const;
  void DPtoLP(RECT* r) const;

  // Clipping. Regions are in device pixels; rectangles in logical units.
  // Return the region type (NULLREGION, SIMPLEREGION, COMPLEXREGION).
  int SelectClipRgn(const CRgn* rgn);   // null removes the clip
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(const RECT* r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int GetClipBox(RECT* r) const;   // logical
  BOOL PtVisible(int x, int y) const;
  // Saves the whole state (objects, colours, modes, origins, clip, position);
  // returns its level (1, 2, ...). RestoreDC(-1) is the last one; RestoreDC(n)
  // goes back to level n and drops the later ones. FALSE for a bad level.
  int SaveDC();
  BOOL RestoreDC(int level);

  // Lines with the current pen.
  POINT MoveTo(int x, int y);
  POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  POINT GetCurrentPosition() const;
  BOOL Polyline(const POINT* pts, int count);
  BOOL PolylineTo(const POINT* pts, int count);
  // Arcs go counter-clockwise from the radial through (x3, y3) to the one through (x4, y4).
  BOOL Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
  BOOL Arc(const RECT* r, POINT start, POINT end) { return Arc(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y); }

  // Shapes: outline with the current pen, inside with the current brush.
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int ew, int eh);
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
  BOOL Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
  BOOL Polygon(const POINT* pts, int count);

  // Fills that ignore the raster operation.
  // FillSolidRect also makes c the background colour (as it always has).
  void FillSolidRect(const RECT* r, COLORREF c);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  int FillRect(const RECT* r, CBrush* brush);
  int FrameRect(const RECT* r, CBrush* brush);   // 1-pixel frame inside r
  BOOL FillRgn(const CRgn* rgn, CBrush* brush);  // region in device pixels
  // Top and left edges in topLeft, right and bottom edges in bottomRight.
  void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  void InvertRect(const RECT* r);
  void DrawFocusRect(const RECT* r);   // XOR of every other pixel of the frame
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
  // Rectangles only (GRADIENT_RECT meshes); colours run from the upper-left
  // vertex at the left/top edge towards the lower-right one at the exclusive edge.
  BOOL GradientFill(const TRIVERTEX* v, UINT nVertex, const void* mesh, UINT nMesh, DWORD mode);
  // Convenience: from at the left (top) edge to to at the right (bottom) edge.
  void FillGradientRect(const RECT* r, COLORREF from, COLORREF to, bool horizontal);

  COLORREF SetPixel(int x, int y, COLORREF c);   // returns the colour set, or 0xFFFFFFFF outside
  BOOL SetPixelV(int x, int y, COLORREF c);
  // SetPixelV of count pixels from (x, y), each (dx, dy) after the one before
  // (a dotted line of single pixels in one call).
  void SetPixelRun(int x, int y, int dx, int dy, int count, COLORREF c);
  COLORREF GetPixel(int x, int y) const;         // 0xFFFFFFFF (CLR_INVALID) outside the bitmap

  // Blits between contexts (src may be this context). Source pixels outside
  // the source bitmap are not drawn. FALSE when src has no bitmap.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop);
  // Nearest-pixel stretch; a negative size mirrors and runs back from the
  // given pixel (x + w + 1 .. x), so (w - 1, -w) flips a w-wide picture in place.
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);
  // Copies all but the pixels of the key colour.
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, COLORREF key);

  // Text with the current font and text colour; OPAQUE mode fills behind it
  // in the background colour. len < 0: up to the terminating zero.
  BOOL TextOut(int x, int y, const char* text, int len = -1);
  // Texts on whole pixels are blended from cached glyph coverage, pixel for
  // pixel as the painter draws them; off sends every text to the painter
  // (for comparing the two).
  static void SetDirectGlyphBlending(bool on);
  // Short ways of the calls a grid repaint makes by the thousand: level and
  // upright solid lines filled as runs, one-colour PATINVERT as one XOR,
  // one-line DrawText texts that need no processing drawn straight, and
  // texts kept by their bytes with their width and glyphs. Off sends each
  // call its general way (for comparing the two).
  static void SetShortPaths(bool on);
  BOOL TextOut(int x, int y, const std::string& text) { return TextOut(x, y, text.data(), (int)text.size()); }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const char* text, int len = -1);
  // Draws (or with DT_CALCRECT measures, updating r->right and r->bottom) and
  // returns the height of the text. Vertical alignment needs DT_SINGLELINE.
  int DrawText(const char* text, int len, RECT* r, UINT format);
  int DrawText(const std::string& text, RECT* r, UINT format) { return DrawText(text.data(), (int)text.size(), r, format); }
  SIZE GetTextExtent(const char* text, int len = -1) const;
  SIZE GetTextExtent(const std::string& text) const { return GetTextExtent(text.data(), (int)text.size()); }
  BOOL GetTextMetrics(TEXTMETRIC* tm) const;

  // The bitmap drawn into (null for a context without one).
  QImage* GetSurface() const;
  bool IsMonochrome() const;

protected:
  // Window contexts: draw into the given bitmap; it cannot be deselected.
  // sysClip (device pixels, may be empty for none) limits every drawing.
  void AttachWindowSurface(const std::shared_ptr<BitmapData>& surface, const std::vector<RECT>* sysClip);
  static const std::shared_ptr<BitmapData>& BitmapDataOf(const CBitmap& b) { return b.m_data; }

private:
  friend class CPictureDC;
  struct Impl;
  Impl* m_impl;
};

// A picture of w x h placed at logical (x, y) of a target, drawn as a memory
// context of that size blitted there would give it. When the target's clip is
// one rectangle the picture goes straight into the target: its state is kept
// and comes back at Finish, the origin moves to (x, y), the clip narrows to
// the picture and everything else starts as in a new memory context. A target
// clipped to many rectangles gets the picture through a memory bitmap (the
// one in *keep when given, made anew when its size changed, kept there for
// the next picture), blitted at Finish.
class CPictureDC {
public:
  CPictureDC(CDC* target, int x, int y, int w, int h, std::unique_ptr<CBitmap>* keep = nullptr);
  ~CPictureDC() { Finish(); }
  CPictureDC(const CPictureDC&) = delete;
  CPictureDC& operator=(const CPictureDC&) = delete;
  // The context to draw the picture into (its origin at the picture's corner).
  CDC* dc() { return m_direct ? m_target : &m_memory; }
  bool IsDirect() const { return m_direct; }
  // Gives the target its state back, or blits the memory picture; once.
  void Finish();

private:
  CDC* m_target;
  int m_x, m_y, m_w, m_h;
  bool m_direct = false, m_done = false;
  int m_level = 0, m_stylePos = 0;
  CDC m_memory;
  CBitmap m_ownBitmap;
  CBitmap* m_oldBitmap = nullptr;
};

// The per-pixel colour of a COLORREF in the bitmaps (opaque 0xAARRGGBB), and back.
constexpr std::uint32_t ColorToPixel(COLORREF c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF PixelToColor(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
