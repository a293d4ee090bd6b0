// Item lists, the zoom frame, texts in rectangles and the look records.
#include "common/draw_helpers.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "common/draw_kit.h"
#include "common/format.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"

int g_WindowAnimation = 0;
int g_LookMenuMode = 1;
int g_LookExtendXpStyle = 1;

namespace {

// Compares the bits, since the missing pattern read as a float is an ordinary huge negative number
// and not a NaN that a float test could pick out.
bool MissingFloat(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits == kItemMissingBits;
}
bool MissingInt(std::int32_t v) { return (std::uint32_t)v == kItemMissingBits; }

constexpr UINT kWrapFormat = 20;     // vertically centred, word-wrapped
constexpr UINT kCentredFormat = 37;  // centred both ways, one line

void DrawValue(CDC* dc, const item_row& it, int x, int width, int y, std::int16_t decimals, float reference) {
  const bool floatKind = it.kind == 1 || it.kind == 2 || it.kind == 3 || it.kind == 8 || it.kind == 9 ||
                         it.kind == 12 || it.kind == 13;
  // Only the member the kind draws from is tested. Kind 11 draws text, so whatever stands in
  // ivalue must not hide it, and kind 12 depends on fvalue alone.
  if (floatKind ? MissingFloat(it.fvalue) : (it.kind != 11 && MissingInt(it.ivalue))) return;
  const auto volume = [&](int entry) {
    // "--- " starts with '-', so the right-aligned output does not trim it; its last blank keeps
    // the dashes off the column's edge.
    const std::string t = (std::uint32_t)it.ivalue == kItemDashVolume ? "--- " : FormatVolumeText(it.ivalue);
    g_DrawKit.TextOutRightF(nullptr, dc, x, y, SchemeColor(entry), width, "%s", t.c_str());
  };
  switch (it.kind) {
    // Kind 1 is coloured against the reference, kinds 2 and 3 against 0, so those two show their
    // sign.
    case 1: g_DrawKit.DrawPrice(nullptr, dc, x, y, it.fvalue, reference, decimals, width, 0); break;
    case 2: g_DrawKit.DrawPrice(nullptr, dc, x, y, it.fvalue, 0.f, decimals, width, 0); break;
    case 3: g_DrawKit.DrawPrice(nullptr, dc, x, y, it.fvalue, 0.f, 2, width, 1); break;
    case 4: volume(18); break;
    case 5: volume(3); break;
    case 6: volume(6); break;
    case 7: g_DrawKit.TextOutRightF(nullptr, dc, x, y, SchemeColor(18), width, "%d", (int)it.ivalue); break;
    case 8: g_DrawKit.DrawNumber(nullptr, dc, x, y, SchemeColor(9), it.fvalue, decimals, width, 0); break;
    case 9: g_DrawKit.DrawNumber(nullptr, dc, x, y, SchemeColor(9), it.fvalue, 2, width, 1); break;
    case 10: volume(9); break;
    case 11: g_DrawKit.TextOutRightF(nullptr, dc, x, y, SchemeColor(9), width, "%s", it.text ? it.text : ""); break;
    case 12:
      g_DrawKit.DrawPrice(nullptr, dc, x, y, it.fvalue, reference, decimals, width, 0);
      // The number goes just right of the column. The missing pattern is negative as an int32, so
      // the test for above 0 leaves it out too.
      if (it.ivalue > 0) g_DrawKit.TextOutF(nullptr, dc, x + width + 2, y, SchemeColor(9), "(%d)", (int)it.ivalue);
      break;
    case 13:
      g_DrawKit.TextOutRightF(nullptr, dc, x, y, SchemeColor(9), width, "%s", FormatAmountShort(it.fvalue).c_str());
      break;
    default: break;
  }
}

}  // namespace

int DrawItemList(CDC* dc, int width, int bottom, int y, int count, const item_row* items, std::int16_t decimals,
                 float reference, int rowHeight, int separatorHeight) {
  if (!dc || !items) return y;
  const int half = width / 2;
  for (int i = 0; i < count; ++i) {
    const item_row& it = items[i];
    if (it.kind == 0) {
      // A separator spans both columns and is not tested against bottom; only value rows are.
      DrawLine(dc, 0, y + 1, width, y + 1);
      y += separatorHeight;
      continue;
    }
    // The fit test takes 16 pixels as the height of a row, whatever rowHeight is.
    if (y + 16 > bottom) break;
    const int x = it.second_column ? half + 3 : 3;
    // A label may fill all 13 bytes without a NUL; the extra zero byte ends it.
    char label[sizeof it.label + 1] = {};
    std::memcpy(label, it.label, sizeof it.label);
    if (label[0]) g_DrawKit.TextOutF(nullptr, dc, x, y, SchemeColor(9), "%s", label);
    // Label and value share x, the one starting there and the other ending at x + half - 5. With
    // width 200 the columns run from 3 to 98 and from 103 to 198.
    DrawValue(dc, it, x, half - 5, y, decimals, reference);
    // Only a right-column item moves y on. A left item leaves y for its partner, so each left item
    // needs a right one after it before a new row can start.
    if (it.second_column) y += rowHeight;
  }
  return y;
}

void AnimateZoomRect(CWnd* wnd, RECT from, RECT to) {
  if (!g_WindowAnimation || !wnd) return;
  CDC* dc = wnd->GetDC();
  if (!dc) return;
  CPen* oldPen = g_DrawKit.SelectPen(dc, 9);
  const int oldRop = dc->SetROP2(R2_XORPEN);
  // Over pixels of scheme entry 0 the XOR with this colour shows entry 5, and drawing the same
  // frame again brings the old pixels back.
  const COLORREF colour = SchemeColor(0) ^ SchemeColor(5);
  // Moves i sixths of the way and never below 0: from 60 to 120, step 3 gives 90 and step 6 gives
  // exactly 120.
  const auto step = [](LONG a, LONG b, int i) {
    const long v = a + (long)(b - a) * i / 6;
    return (LONG)(v < 0 ? 0 : v);
  };
  RECT previous{};
  for (int i = 1; i <= 6; ++i) {
    const RECT r{step(from.left, to.left, i), step(from.top, to.top, i), step(from.right, to.right, i),
                 step(from.bottom, to.bottom, i)};
    if (i > 1) g_DrawKit.DrawFrameRectEx(dc, previous, colour, PS_SOLID, 1);   // erase the last frame
    g_DrawKit.DrawFrameRectEx(dc, r, colour, PS_SOLID, 1);
    previous = r;
    // The sleep holds up the calling thread, at least 90 ms over the six steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // The loop leaves its last frame on screen; this second drawing removes it. It must come before
  // the raster mode is put back.
  g_DrawKit.DrawFrameRectEx(dc, previous, colour, PS_SOLID, 1);
  dc->SetROP2(oldRop);
  g_DrawKit.RestorePen(dc, oldPen);
  wnd->ReleaseDC(dc);
}

void DrawTextInRect(CDC* dc, RECT r, const char* text) {
  if (!dc) return;
  CFont* old = g_DrawKit.SelectFont(dc, 1);
  const RECT box{r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
  // The text goes in as an argument of "%s", so percent signs in it print as they are. It is cut
  // after 799 bytes.
  g_DrawKit.ExtTextOutF(nullptr, dc, box, SchemeColor(9), kWrapFormat, "%s", text ? text : "");
  g_DrawKit.RestoreFont(dc, old);
}

void DrawLabelText(CDC* dc, RECT r, const char* text) {
  if (!dc) return;
  CFont* old = g_DrawKit.SelectFont(dc, 1);
  g_DrawKit.ExtTextOutF(nullptr, dc, r, SchemeColor(9), kCentredFormat, "%s", text ? text : "");
  g_DrawKit.RestoreFont(dc, old);
}

void DrawHkOnlyNotice(CDC* dc, RECT r) {
  if (!dc) return;
  CFont* old = g_DrawKit.SelectFont(dc, 9);
  g_DrawKit.ExtTextOutF(nullptr, dc, r, SchemeColor(6), kCentredFormat, "%s", "暂时只提供香港股票报价服务");
  g_DrawKit.RestoreFont(dc, old);
}

// Differences up to 0.0001 count as equal, so 10.00005 against 10 gives entry 28.
COLORREF UpDownColor(float value, float reference) {
  if (value - reference > 0.0001f) return SchemeColor(26);
  if (reference - value > 0.0001f) return SchemeColor(27);
  return SchemeColor(28);
}

void GetSchemeColorsAndFonts(look_colors* colors, look_fonts* fonts, look_flags* flags) {
  if (colors) {
    // The position is the record's colour number and the value the scheme entry it takes: colour 2
    // gets entry 9. The order is the layout the receiving modules read, so new entries must not
    // shift it.
    static const int kEntries[35] = {0,  0,  9,  1,  2,  3,  4,  6,  5,  30, 7,  10, 29, 22, 23, 24, 25, 31,
                                     32, 34, 32, 10, 26, 34, 26, 30, 3,  30, 31, 14, 13, 12, 15, 16, 17};
    for (int i = 0; i < 35; ++i) colors->colors[i] = SchemeColor(kEntries[i]);
    // Fixed colours that do not follow the scheme. A COLORREF holds blue, green, red from the high
    // byte down, so 0x0000FF is red.
    colors->colors[35] = 0x0000FF;
    colors->colors[36] = 0x008000;
    colors->colors[37] = 0x400040;
    colors->colors[38] = 0xFFFF80;
    colors->colors[39] = SchemeColor(2);
  }
  if (fonts) {
    std::memset(fonts, 0, sizeof *fonts);
    for (int i = 0; i < 3; ++i) {
      // Copies at most 39 bytes; the memset above has zeroed the last one, so the face name always
      // ends in a NUL.
      std::strncpy(fonts->fonts[i].face, g_FontSettings[i].face, sizeof fonts->fonts[i].face - 1);
      fonts->fonts[i].size = (std::int16_t)g_FontSettings[i].height;
    }
  }
  if (flags) {
    flags->menu_mode = (std::int16_t)g_LookMenuMode;
    flags->extend_xp_style = (std::int16_t)g_LookExtendXpStyle;
    flags->zero = 0;
  }
}
