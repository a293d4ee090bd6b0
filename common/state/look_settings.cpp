/*
 * Holds the colors and fonts in use as globals and maps scheme entries 0 to 35 onto them.
 * ApplyColorScheme spreads a record over two arrays and four single variables, and SchemeColor
 * reads by the same split, so both must change together. The fonts start equal to a default table,
 * which also serves the reset and fills in for a missing face.
 */
#include "common/state/look_settings.h"

#include <cstring>

color_scheme g_Colors = {};
COLORREF g_ColorsExt[11] = {};
COLORREF (&g_ColorsExtra)[11] = g_ColorsExt;
COLORREF g_TextViewColor = 0;
COLORREF g_TextViewBkColor = 0;
COLORREF g_SchemeColor34 = 0;
COLORREF g_SchemeColor35 = 0;

COLORREF SchemeColor(int entry) {
  if (entry >= 0 && entry <= 20) return g_Colors[entry];
  if (entry >= 21 && entry <= 31) return g_ColorsExt[entry - 21];
  switch (entry) {
    case 32: return g_TextViewColor;
    case 33: return g_TextViewBkColor;
    case 34: return g_SchemeColor34;
    case 35: return g_SchemeColor35;
    default: return 0;
  }
}

void ApplyColorScheme(const scheme_record& s) {
  for (int i = 0; i <= 20; ++i) g_Colors[i] = s.colors[i];
  for (int i = 21; i <= 31; ++i) g_ColorsExt[i - 21] = s.colors[i];
  g_TextViewColor = s.colors[32];
  g_TextViewBkColor = s.colors[33];
  g_SchemeColor34 = s.colors[34];
  g_SchemeColor35 = s.colors[35];
}

namespace {
// Must stay equal to the initial g_FontSettings below, or a reset would differ from a fresh start.
const font_setting kDefaultFonts[7] = {
    {"System", 16, 400}, {"Arial", 15, 400}, {"宋体", 14, 400}, {"System", 16, 400},
    {"宋体", 14, 400},   {"System", 16, 400}, {"Tahoma", -16, 700},
};
}  // namespace

font_setting g_FontSettings[7] = {
    {"System", 16, 400}, {"Arial", 15, 400}, {"宋体", 14, 400}, {"System", 16, 400},
    {"宋体", 14, 400},   {"System", 16, 400}, {"Tahoma", -16, 700},
};

void ResetFontSettings() { std::memcpy(g_FontSettings, kDefaultFonts, sizeof g_FontSettings); }

// n counts from 1, the table from 0; other numbers change nothing.
void SetFontSetting(int n, const char* face, int height, int weight) {
  if (n < 1 || n > 7) return;
  font_setting& f = g_FontSettings[n - 1];
  const char* from = (face && *face) ? face : kDefaultFonts[n - 1].face;
  std::size_t len = std::strlen(from);
  // Thirteen 3-byte characters take 39 bytes; byte 38 lies inside the last one, so the cut moves
  // back to 36 and keeps twelve.
  if (len > 38) {
    len = 38;
    while (len > 0 && ((unsigned char)from[len] & 0xC0) == 0x80) --len;   // not inside a character
  }
  std::memset(f.face, 0, sizeof f.face);
  std::memcpy(f.face, from, len);
  f.height = height;
  f.weight = weight;
}

int g_BigFontGrid = 0;
int g_BoldZstLine = 0;
int g_IsNtFamily = 1;
