/*
 * Provides the drawing helpers behind the program's look: gradients, colour arithmetic, stretched
 * and key-transparent bitmaps, regions cut from bitmaps, boxed text, and numbers read from skin
 * text. Methods that take a resource id load a temporary bitmap and hand it to the matching
 * CBitmap method, and both transparent paints end in PaintKeyed. The drawing methods do nothing on
 * a null dc and select the earlier objects again before their own go. The two text methods leave
 * their text colour set in the dc.
 */
#include "controls/gdi_helper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"

CGdiHelper g_GdiHelper;

namespace {

// A memory context with a bitmap selected, deselected when it goes.
struct MemDC {
  CDC dc;
  CBitmap* old = nullptr;
  MemDC(CDC* like, CBitmap* bmp) {
    dc.CreateCompatibleDC(like);
    old = dc.SelectObject(bmp);
  }
  // Runs before the bitmap is destroyed only if the bitmap was declared before the MemDC, as
  // PaintKeyed does; keep that order.
  ~MemDC() {
    if (old) dc.SelectObject(old);
  }
};

// Selecting needs a non-const pointer; the callers use the bitmap purely as a source to copy from.
CBitmap* Mutable(const CBitmap* b) { return const_cast<CBitmap*>(b); }

// Paints source (sw x sh) with its key-coloured pixels left out, through a
// mask of mw x mh: blit(from, rop) puts a work surface onto dc, first the
// mask (SRCAND) then the copy with its key pixels turned black (SRCPAINT).
template <class Blit>
void PaintKeyed(CDC* dc, CDC* source, int sw, int sh, int mw, int mh, COLORREF key, Blit blit) {
  // 1. A work copy of the source.
  CBitmap workBmp;
  if (!workBmp.CreateCompatibleBitmap(dc, sw, sh)) return;
  MemDC work(dc, &workBmp);
  work.dc.BitBlt(0, 0, sw, sh, source, 0, 0, SRCCOPY);
  // 2. The mask: key-coloured pixels become 1 (white).
  CBitmap maskBmp;
  if (!maskBmp.CreateBitmap(mw, mh, 1, 1)) return;
  MemDC mask(dc, &maskBmp);
  // A copy from colour to monochrome sets a bit to 1 where the pixel equals the source's
  // background colour, so this line picks which pixels count as key.
  work.dc.SetBkColor(key);
  mask.dc.BitBlt(0, 0, mw, mh, &work.dc, 0, 0, SRCCOPY);
  // 3. The key pixels of the work copy turn black.
  work.dc.SetBkColor(RGB(0, 0, 0));
  work.dc.SetTextColor(RGB(255, 255, 255));
  work.dc.BitBlt(0, 0, mw, mh, &mask.dc, 0, 0, SRCAND);
  // 4. Clear the opaque pixels of the destination, then paint the copy in.
  const COLORREF oldBk = dc->SetBkColor(RGB(255, 255, 255));
  const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
  // Here the mask is white at key pixels and black elsewhere, so SRCAND keeps the destination
  // under the key and blackens the rest. SRCPAINT then ORs the copy in, whose black key pixels add
  // nothing. The order of the two passes matters.
  blit(&mask.dc, SRCAND);
  blit(&work.dc, SRCPAINT);
  dc->SetBkColor(oldBk);
  dc->SetTextColor(oldText);
}

}  // namespace

CGdiHelper::CGdiHelper() = default;
CGdiHelper::~CGdiHelper() = default;

void CGdiHelper::GradientFillRect(CDC* dc, const RECT& r, COLORREF from, COLORREF to, BOOL horizontal) {
  if (!dc) return;
  if (m_hasGradientFill) {
    TRIVERTEX v[2];
    v[0].x = r.left;
    v[0].y = r.top;
    // The vertex channels are 16 bits wide, so 0xFF is passed as 0xFF00.
    v[0].Red = (WORD)(GetRValue(from) << 8);
    v[0].Green = (WORD)(GetGValue(from) << 8);
    v[0].Blue = (WORD)(GetBValue(from) << 8);
    v[1].x = r.right;
    v[1].y = r.bottom;
    v[1].Red = (WORD)(GetRValue(to) << 8);
    v[1].Green = (WORD)(GetGValue(to) << 8);
    v[1].Blue = (WORD)(GetBValue(to) << 8);
    GRADIENT_RECT g{0, 1};
    dc->GradientFill(v, 2, &g, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
    return;
  }
  // Without GradientFill the area first gets the end colour, then bands 4 pixels wide on top. For
  // a span of 10, n is 6 and bands start at 0 and 4; the last 2 pixels keep the end colour.
  CBrush end(to);
  dc->FillRect(&r, &end);
  const int span = horizontal ? r.right - r.left : r.bottom - r.top;
  const int n = span - 4;
  // A span below 4 has no room for a band and shows the end colour alone.
  if (n < 0) return;
  for (int i = 0; i <= n; i += 4) {
    // A span of exactly 4 makes n 0; the test avoids the division and gives one band in the
    // starting colour.
    auto ch = [&](int a, int b) { return n == 0 ? a : a + MulDivRound(b - a, i, n); };
    const COLORREF c = RGB(ch(GetRValue(from), GetRValue(to)), ch(GetGValue(from), GetGValue(to)),
                           ch(GetBValue(from), GetBValue(to)));
    RECT band = horizontal ? RECT{r.left + i, r.top, r.left + i + 4, r.bottom}
                           : RECT{r.left, r.top + i, r.right, r.top + i + 4};
    CBrush b(c);
    dc->FillRect(&band, &b);
  }
}

COLORREF CGdiHelper::LightenColor(int amount, COLORREF c) const { return ColorLighten(amount, c); }
COLORREF CGdiHelper::DarkenColor(int amount, COLORREF c) const { return ColorDarken(amount, c); }

COLORREF CGdiHelper::GrayColor(COLORREF c) const {
  // The plain mean of the channels, rounded down: pure red (255, 0, 0) becomes 85 in each.
  const int v = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
  return RGB(v, v, v);
}

COLORREF CGdiHelper::MixColors(COLORREF a, int percent, COLORREF b) const {
  // The percentage is the share of a: 25 with channels 200 and 100 gives 50 + 75 = 125. Each part
  // is rounded on its own.
  auto ch = [percent](int x, int y) { return MulDivRound(x, percent, 100) + MulDivRound(y, 100 - percent, 100); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

SIZE CGdiHelper::GetBitmapSize(const CBitmap* bitmap) const {
  if (!bitmap || bitmap->IsNull()) return SIZE{};
  return bitmap->GetBitmapSize();
}

SIZE CGdiHelper::LoadBitmapSize(UINT id) const {
  CBitmap b;
  if (id == 0 || !LoadBitmapResource(&b, id)) return SIZE{};
  return b.GetBitmapSize();
}

SIZE CGdiHelper::LoadBitmapSizeByName(const char* name) const {
  CBitmap b;
  if (!name || !LoadBitmapResource(&b, name)) return SIZE{};
  return b.GetBitmapSize();
}

SIZE CGdiHelper::DrawBitmapStretched(CDC* dc, const CBitmap* bitmap, int x, int y, int width, int height) {
  if (!dc || !bitmap || bitmap->IsNull()) return SIZE{};
  const SIZE own = bitmap->GetBitmapSize();
  MemDC mem(dc, Mutable(bitmap));
  if (width == 0 && height == 0) {
    dc->BitBlt(x, y, own.cx, own.cy, &mem.dc, 0, 0, SRCCOPY);
    return own;
  }
  // A single 0 keeps the bitmap's own size on that axis: a 16 x 16 bitmap with width 0 and height
  // 40 is drawn 16 x 40.
  const int w = width ? width : own.cx, h = height ? height : own.cy;
  dc->StretchBlt(x, y, w, h, &mem.dc, 0, 0, own.cx, own.cy, SRCCOPY);
  return SIZE{w, h};
}

SIZE CGdiHelper::DrawBitmapId(CDC* dc, UINT id, int x, int y, int width, int height) {
  CBitmap b;
  if (id == 0 || !LoadBitmapResource(&b, id)) return SIZE{};
  return DrawBitmapStretched(dc, &b, x, y, width, height);
}

void CGdiHelper::DrawTransparentBitmap(CDC* dc, int x, int y, int dw, int dh, int mw, int mh, COLORREF key,
                                       const CBitmap* bitmap) {
  if (!dc || !bitmap || bitmap->IsNull() || mw <= 0 || mh <= 0) return;
  const SIZE bs = bitmap->GetBitmapSize();
  MemDC src(dc, Mutable(bitmap));
  // The mask size mw x mh is counted in bitmap pixels, while dw x dh is the destination to which
  // both passes stretch the whole bitmap.
  PaintKeyed(dc, &src.dc, bs.cx, bs.cy, mw, mh, key,
             [&](CDC* from, DWORD rop) { dc->StretchBlt(x, y, dw, dh, from, 0, 0, bs.cx, bs.cy, rop); });
}

int CGdiHelper::DrawTransparentBitmapId(CDC* dc, int x, int y, int dw, int dh, int mw, int mh, COLORREF key,
                                        UINT id) {
  if (id == 0) return 0;
  CBitmap b;
  if (!LoadBitmapResource(&b, id)) return 0;
  DrawTransparentBitmap(dc, x, y, dw, dh, mw, mh, key, &b);
  return 1;
}

void CGdiHelper::DrawTransparentFromDC(CDC* dc, int x, int y, int w, int h, CDC* source, int sw, int sh,
                                       COLORREF key) {
  if (!dc || !source || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Painted without scaling: w x h is both the painted area and the mask, and sw x sh only sizes
  // the work copy.
  PaintKeyed(dc, source, sw, sh, w, h, key, [&](CDC* from, DWORD rop) { dc->BitBlt(x, y, w, h, from, 0, 0, rop); });
}

SIZE CGdiHelper::BitmapToRegion(CRgn* region, const CBitmap* bitmap, COLORREF key) {
  if (!region) return SIZE{};
  region->DeleteObject();
  // Emptied before the bitmap is checked, so a null bitmap leaves a valid, empty region and not
  // the old shape.
  region->CreateRectRgn(0, 0, 0, 0);
  if (!bitmap || bitmap->IsNull()) return SIZE{};
  const QImage& img = bitmap->GetImage();
  const SIZE size = bitmap->GetBitmapSize();
  const std::uint32_t keyPixel = ColorToPixel(key) & 0xFFFFFF;
  for (int y = 0; y < size.cy; ++y) {
    const std::uint32_t* row = (const std::uint32_t*)img.constScanLine(y);
    int x = 0;
    while (x < size.cx) {
      while (x < size.cx && (row[x] & 0xFFFFFF) == keyPixel) ++x;   // only the colour bytes count
      const int x0 = x;
      while (x < size.cx && (row[x] & 0xFFFFFF) != keyPixel) ++x;
      // Each stretch without the key colour becomes a rectangle one pixel high. With K as key, the
      // row K K A A A K gives x 2 to 5, the right edge exclusive; key pixels at the end of a row
      // give x == x0 and add nothing.
      if (x > x0) {
        CRgn run;
        run.CreateRectRgn(x0, y, x, y + 1);
        region->CombineRgn(region, &run, RGN_OR);
      }
    }
  }
  return size;
}

SIZE CGdiHelper::BitmapIdToRegion(CRgn* region, UINT id, COLORREF key) {
  CBitmap b;
  if (id == 0 || !LoadBitmapResource(&b, id)) {
    // A failed load empties the region too, as BitmapToRegion does for a null bitmap.
    if (region) {
      region->DeleteObject();
      region->CreateRectRgn(0, 0, 0, 0);
    }
    return SIZE{};
  }
  return BitmapToRegion(region, &b, key);
}

void CGdiHelper::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c, int penStyle, int width) {
  if (!dc) return;
  CPen pen(penStyle, width, c);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  if (old) dc->SelectObject(old);
}

void CGdiHelper::DrawTextFont15(CDC* dc, const RECT& r, const char* text, int highlighted, COLORREF textColor) {
  if (!dc) return;
  CFont font;
  font.CreateFont(15, 0, 0, 0, g_IsNtFamily ? FW_NORMAL : FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                  ANTIALIASED_QUALITY, 0, "Arial");
  CBrush brush(highlighted == 1 ? (COLORREF)0x5EC7F4 : kButtonFaceColor);
  CPen pen(PS_SOLID, 1, 0x2D2D00);
  CFont* oldFont = dc->SelectObject(&font);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->RoundRect(r.left, r.top, r.right, r.bottom, 4, 4);
  dc->SetTextColor(textColor);
  // A copy, because DrawText takes a rectangle it may change.
  RECT box = r;
  dc->DrawText(text ? text : "", -1, &box, DT_CENTER);
  if (oldPen) dc->SelectObject(oldPen);
  if (oldBrush) dc->SelectObject(oldBrush);
  if (oldFont) dc->SelectObject(oldFont);
}

void CGdiHelper::FillAndDrawText(CDC* dc, const RECT& r, const char* text, COLORREF fill, COLORREF textColor) {
  if (!dc) return;
  CBrush brush(fill);
  dc->FillRect(&r, &brush);
  CFont font;
  font.CreateFont(14, 0, 0, 0, g_IsNtFamily ? FW_NORMAL : FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                  ANTIALIASED_QUALITY, 0, "Arial");
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetTextColor(textColor);
  RECT box = r;
  // DT_VCENTER works only together with DT_SINGLELINE, so line breaks in the text start no new
  // line here.
  dc->DrawText(text ? text : "", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (oldFont) dc->SelectObject(oldFont);
}

int CGdiHelper::ClassifyOSVersion(bool ntFamily, int major, int minor) {
  // In the NT family only exact matches have their own number: 5.1 gives 7, while 6.0 falls
  // through to 1.
  if (ntFamily) {
    if (major == 4) return 5;
    if (major == 5 && minor == 0) return 6;
    if (major == 5 && minor == 1) return 7;
    return 1;
  }
  if (major < 4) return 0;
  if (major == 4 && minor == 10) return 3;
  if (major == 4 && minor == 90) return 4;
  // What is left outside the NT family, such as 4.0, gives 2.
  return 2;
}

// These fixed arguments match none of the listed versions, so the result is 1.
int CGdiHelper::GetOSVersion() const { return ClassifyOSVersion(true, 0, 0); }

void CGdiHelper::ShowLastError() const {
  // Read first, before another library call can change errno; 0 means there is nothing to show.
  const int code = errno;
  if (code == 0) return;
  const char* text = std::strerror(code);
  char buf[64];
  if (!text || !*text) {
    std::snprintf(buf, sizeof buf, "Error message 0x%lx not found", (unsigned long)code);
    text = buf;
  }
  AppMessageBox(nullptr, text, MB_ICONINFORMATION);
}

int CGdiHelper::ParseSkinValue(std::string_view resource, const char* key, int index) {
  if (!key) return 0;
  std::string text(resource);
  // Gives the last line an end as well, so its value is found like the others.
  text += "\r\n";
  std::string keyText = key;
  // Index 2 turns the key "Top" into "Top_2"; a negative index searches for the key as it stands.
  if (index >= 0) keyText += "_" + std::to_string(index);
  const std::size_t pos = text.find(keyText);
  if (pos == std::string::npos || keyText.empty()) return 0;
  // In "Top_2=0x10" this steps over the "=", so the value read is "0x10", which gives 16.
  const std::size_t start = pos + keyText.size() + 1;   // one separator character
  if (start > text.size()) return 0;
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  std::string value = text.substr(start, end - start);
  if (value.size() > 255) value.resize(255);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!value.empty() && blank(value.back())) value.pop_back();
  std::size_t lead = 0;
  while (lead < value.size() && blank(value[lead])) ++lead;
  value.erase(0, lead);
  unsigned hex = 0;
  int dec = 0;
  // Only a lower-case "0x" right at the start selects hexadecimal; anything else is read as a
  // decimal number, with a sign if there is one, and text that is no number gives 0.
  if (value.size() >= 2 && value[0] == '0' && value[1] == 'x')
    return std::sscanf(value.c_str(), "%x", &hex) == 1 ? (int)hex : 0;
  return std::sscanf(value.c_str(), "%d", &dec) == 1 ? dec : 0;
}

int CGdiHelper::GetSkinValue(HMODULE module, const char* name, const char* key, int index) const {
  const std::string_view text = FindResourceData(module, name, RT_HTML);
  // An empty resource gives 0 just as an absent key does, so callers cannot tell either from a
  // stored 0.
  if (text.empty()) return 0;
  return ParseSkinValue(text, key, index);
}
