// The look the start-up sets before anything draws: the current colour scheme
// (g_Colors, g_ColorsExtra and the text-view colours, copied from scheme.dat)
// and the font settings of user.ini [Other]. The draw kit builds its pens,
// brushes and fonts from them. UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

#pragma pack(push, 1)
// One colour scheme of scheme.dat: 36 COLORREFs (144 bytes).
struct color_scheme {
  COLORREF entries[36];
};
#pragma pack(pop)
static_assert(sizeof(color_scheme) == 144);

// Entries 0 to 20 of the current scheme (0 background, 1 grid lines, 3 rise,
// 5 level, 6 fall, 9 default text ...), entries 21 to 31, the text views'
// text and background colours (32, 33) and the two further colours (34, 35).
// All black until the start-up copies the current scheme in.
extern COLORREF g_Colors[21];
extern COLORREF g_ColorsExtra[11];
extern COLORREF g_TextViewColor;
extern COLORREF g_TextViewBkColor;
extern COLORREF g_SchemeColor34;
extern COLORREF g_SchemeColor35;

// Entry n (0 .. 35) of the current scheme; 0 outside.
COLORREF SchemeColor(int entry);
// Copies a whole scheme into the globals above.
void ApplyColorScheme(const color_scheme& scheme);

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
extern int g_BigFontGrid;    // BigFontGrid: the grids use font setting 7
extern int g_BoldZstLine;    // BoldZSTLine: the intraday price line 2 pixels wide
// 1 on the NT family of systems (always here); chooses antialiased fonts and
// the bold fixed label fonts of Windows 9x when 0.
extern int g_IsNtFamily;
