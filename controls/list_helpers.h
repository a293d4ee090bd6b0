// The rules of the small list and edit controls, kept apart from their
// windows so that the dialogs and the tests share them: the filtered edit's
// character sets by mode, the colour list's text colours, the icon list's
// item data and the line-style combo's pen by item data.
#pragma once
#include <string>

#include "platform/core/win_types.h"

// The punctuation of the filtered edit's modes 2 to 4 (31 characters).
extern const char kFilterPunctuation[];

// Whether a typed printable character is accepted in the mode (0 any, 1
// digits, 2 no punctuation, 3 no punctuation but "." and "/", 4 no
// punctuation but ".", 5 hexadecimal digits). Control characters and bytes
// of multi-byte characters are never refused.
bool FilterEditAccepts(int mode, unsigned ch);
// The text kept after a change (pasting included): the leading run of
// accepted characters; unchanged in mode 0 and for unknown modes.
std::string FilterEditText(int mode, const std::string& text);

// The colour list's text colour for an item's data (0 black, 1 RGB(64, 0,
// 128), 2 red, 3 blue, 4 RGB(0, 0, 128), 5 RGB(128, 0, 0); others black).
COLORREF ColorListTextColor(int data);
inline constexpr COLORREF kColorListSelectedFill = RGB(0, 0, 128);
inline constexpr COLORREF kColorListSelectedText = RGB(255, 255, 0);
inline constexpr int kColorListItemHeight = 19;

// The icon list's item data: the icon in the low 16 bits, 0x1000 marks the item.
inline int IconListIcon(std::uintptr_t data) { return (int)(data & 0xFFFF); }
inline bool IconListMarked(std::uintptr_t data) { return (data & 0x1000) != 0; }

// The line-style combo's sample of an item: pen style, width and the
// margin at both ends; false (no line) for data above 14 or below 0.
struct line_sample {
  int penStyle = 0;
  int width = 1;
  int margin = 5;
};
bool LineStyleSample(int data, line_sample* out);
