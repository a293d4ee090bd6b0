// The look the start-up sets before anything draws: the current colour scheme
// (g_Colors, g_ColorsExt and the text-view colours, copied from scheme.dat)
// and the font settings of user.ini [Other]. The draw kit builds its pens,
// brushes and fonts from them. UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

// One stored colour scheme of scheme.dat: 36 COLORREFs (144 bytes).
struct scheme_record {
  COLORREF colors[36];
};
// The 21 drawing colours of the current scheme (84 bytes): 0 background,
// 1 and 2 line colours, 3 rise, 5 flat, 6 fall, 9 default text, 12..17
// indicator lines, 18 a third text colour; 19 and 20 are reserved.
struct color_scheme {
  COLORREF colors[21];
  COLORREF& operator[](int i) { return colors[i]; }
  const COLORREF& operator[](int i) const { return colors[i]; }
};
static_assert(sizeof(scheme_record) == 144);
static_assert(sizeof(color_scheme) == 84);

// The current scheme, spread out: entries 0 to 20 in g_Colors, 21 to 31 (the
// extended colours of grids, controls and panels) in g_ColorsExt, 32 and 33
// the text views' text and background colours, 34 and 35 two further
// colours. All black until the start-up copies the current scheme in.
extern color_scheme g_Colors;
extern COLORREF g_ColorsExt[11];
// The same eleven entries under the name the ground floor uses.
extern COLORREF (&g_ColorsExtra)[11];
extern COLORREF g_TextViewColor;
extern COLORREF g_TextViewBkColor;
extern COLORREF g_SchemeColor34;
extern COLORREF g_SchemeColor35;

// Entry n (0 .. 35) of the current scheme; 0 outside.
COLORREF SchemeColor(int entry);
// Copies a whole scheme into the globals above.
void ApplyColorScheme(const scheme_record& scheme);

// One font setting: face (UTF-8), GDI height (positive: cell height,
// negative: character height) and weight.
struct font_setting {
  char face[40];
  int height;
  int weight;
};
// FONTNAME1..7, FONTSIZE1..7, FontWeigth1..7, with the defaults
// "System" 16 400, "Arial" 15 400, "宋体" 14 400, "System" 16 400,
// "宋体" 14 400, "System" 16 400, "Tahoma" -16 700.
extern font_setting g_FontSettings[7];
// Restores the defaults above.
void ResetFontSettings();
// Stores font setting n (1 to 7) as user.ini gives it: the face (UTF-8) cut to
// 38 bytes (at a character boundary), an empty face keeping the default one.
// Other n are ignored.
void SetFontSetting(int n, const char* face, int height, int weight);
extern int g_BigFontGrid;    // BigFontGrid: the grids use font setting 7
extern int g_BoldZstLine;    // BoldZSTLine: the intraday price line 2 pixels wide
// 1 on the NT family of systems (always here); chooses antialiased fonts and
// the bold fixed label fonts of Windows 9x when 0.
extern int g_IsNtFamily;
