// Drawing routines the panels share, on the draw kit: a two-column list of
// labelled values, the XOR frame that animates a window opening or closing,
// texts in rectangles, the rise/fall colour of a value, and the colour and
// font records handed to outside modules so that they look like the
// terminal. UI thread only.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

class CDC;
class CWnd;

#pragma pack(push, 1)
// One labelled value of an item list.
struct item_row {
  char label[13];
  std::uint8_t kind;            // 0 separator, 1..13 the value kinds of DrawItemList
  std::uint8_t second_column;   // 1: the right column, which ends the row
  std::int32_t ivalue;
  float fvalue;
  const char* text;
};
// The colours, fonts and flags handed to outside modules.
struct look_colors {
  COLORREF colors[40];
};
struct look_font {
  char face[40];
  std::int16_t size;
};
struct look_fonts {
  look_font fonts[3];
};
struct look_flags {
  std::int16_t menu_mode;
  std::int16_t extend_xp_style;
  std::int32_t zero;
};
#pragma pack(pop)
static_assert(sizeof(look_colors) == 160);
static_assert(sizeof(look_font) == 42);
static_assert(sizeof(look_fonts) == 126);
static_assert(sizeof(look_flags) == 8);

// The bit pattern of a missing value (not drawn) and of a volume shown as "--- ".
constexpr std::uint32_t kItemMissingBits = 0xF8F8F8F8u;
constexpr std::uint32_t kItemDashVolume = 0xF4F4F4F4u;

// The user settings these helpers follow (the shell sets them from user.ini):
// the window animation option, MenuMode and ExtendXPStyle.
extern int g_WindowAnimation;
extern int g_LookMenuMode;
extern int g_LookExtendXpStyle;

// Draws count items top-down from y within width (two columns), stopping
// before a row that would pass bottom; returns the y below the last row.
int DrawItemList(CDC* dc, int width, int bottom, int y, int count, const item_row* items, std::int16_t decimals,
                 float reference, int rowHeight, int separatorHeight);
// With the window animation on: a frame moving in 6 steps from `from` to
// `to`, XOR-drawn on the window's context (15 ms a step); else nothing.
void AnimateZoomRect(CWnd* wnd, RECT from, RECT to);
// Font 1, the rectangle less 6 pixels a side, the default text colour, centred
// vertically and word-wrapped.
void DrawTextInRect(CDC* dc, RECT r, const char* text);
// Font 1, centred both ways on one line.
void DrawLabelText(CDC* dc, RECT r, const char* text);
// Font 9 in the fall colour: "暂时只提供香港股票报价服务".
void DrawHkOnlyNotice(CDC* dc, RECT r);
// Scheme entry 26 above the reference (by more than 0.0001), 27 below, else 28.
COLORREF UpDownColor(float value, float reference);
// Fills the three records from the current scheme and settings.
void GetSchemeColorsAndFonts(look_colors* colors, look_fonts* fonts, look_flags* flags);
