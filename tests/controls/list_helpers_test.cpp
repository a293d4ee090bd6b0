// The filtered edit's modes, the colour list's colours and the line-style samples.
#include "controls/list_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gui/dc.h"

// Checks the plain functions behind the filtered edit, the colour and icon lists and the
// line-style combo, without creating a window. Most tests walk a table of inputs and expected
// results. The edit filter has two entries that must agree: FilterEditAccepts judges one typed
// character, and FilterEditText applies the same modes to a pasted text.
TEST(FilterEdit, PunctuationHasThirtyOneCharacters) { EXPECT_EQ(std::strlen(kFilterPunctuation), 31u); }

TEST(FilterEdit, TypedCharactersByMode) {
  struct Case {
    int mode;
    char ch;
    bool accepted;
  } cases[] = {{0, '#', true},  {1, '5', true},  {1, 'a', false}, {1, '.', false}, {2, 'a', true},
               {2, '.', false}, {2, '"', false}, {3, '.', true},  {3, '/', true},  {3, '-', false},
               {4, '.', true},  {4, '/', false}, {5, 'F', true},  {5, 'g', false}, {5, '0', true}};
  for (const Case& c : cases) EXPECT_EQ(FilterEditAccepts(c.mode, (unsigned char)c.ch), c.accepted) << c.mode << c.ch;
  // Backspace, Tab and other control characters are never refused.
  for (int mode = 0; mode <= 5; ++mode) {
    // Refusing these would stop the user from deleting, leaving the field or pasting, whatever the
    // mode.
    EXPECT_TRUE(FilterEditAccepts(mode, 0x08));
    EXPECT_TRUE(FilterEditAccepts(mode, 0x09));
    EXPECT_TRUE(FilterEditAccepts(mode, 0x16));   // Ctrl+V
  }
}

TEST(FilterEdit, PastedTextIsCutAtTheFirstRefusedCharacter) {
  EXPECT_EQ(FilterEditText(1, "12a34"), "12");
  EXPECT_EQ(FilterEditText(1, "600000"), "600000");
  EXPECT_EQ(FilterEditText(2, "abc,def"), "abc");
  EXPECT_EQ(FilterEditText(3, "a.b/c-d"), "a.b/c");
  EXPECT_EQ(FilterEditText(4, "1.5/2"), "1.5");
  // The x is no hex digit, so only the 0 before it stays; the valid 1F after it is not picked up
  // again.
  EXPECT_EQ(FilterEditText(5, "0x1F"), "0");
  EXPECT_EQ(FilterEditText(5, "1Fz"), "1F");
  EXPECT_EQ(FilterEditText(0, "a#b"), "a#b");
  EXPECT_EQ(FilterEditText(2, "浦发,银行"), "浦发");   // multi-byte characters stay
}

TEST(ColorList, ColoursByItemData) {
  EXPECT_EQ(ColorListTextColor(0), RGB(0, 0, 0));
  EXPECT_EQ(ColorListTextColor(2), RGB(255, 0, 0));
  EXPECT_EQ(ColorListTextColor(5), RGB(128, 0, 0));
  // Numbers outside the colour table, above or below, fall back to black.
  EXPECT_EQ(ColorListTextColor(9), RGB(0, 0, 0));
  EXPECT_EQ(ColorListTextColor(-1), RGB(0, 0, 0));
  // The icon value comes back whole, with the 0x1000 bit that IconListMarked tests still in it.
  EXPECT_EQ(IconListIcon(0x1003), 0x1003);
  EXPECT_TRUE(IconListMarked(0x1003));
  EXPECT_FALSE(IconListMarked(0x0003));
}

TEST(LineStyleCombo, SamplesByItemData) {
  struct Case {
    int data, style, width, margin;
  } cases[] = {{0, PS_SOLID, 1, 5}, {1, PS_DASH, 1, 5},  {2, PS_DOT, 1, 5},   {3, PS_DASHDOT, 1, 5},
               {4, PS_DASHDOTDOT, 1, 5}, {5, PS_SOLID, 1, 5}, {6, PS_SOLID, 2, 5}, {7, PS_SOLID, 3, 6},
               {8, PS_SOLID, 4, 6}, {9, PS_SOLID, 5, 7},  {10, PS_SOLID, 6, 7}, {11, PS_SOLID, 7, 8},
               {12, PS_SOLID, 8, 8}, {13, PS_SOLID, 9, 9}, {14, PS_SOLID, 10, 9}};
  // From 5 on the width is data - 4, and the margin is 5 + (width - 1) / 2 in whole numbers: data
  // 9 gives width 5 and margin 7.
  for (const Case& c : cases) {
    line_sample s;
    ASSERT_TRUE(LineStyleSample(c.data, &s)) << c.data;
    EXPECT_EQ(s.penStyle, c.style) << c.data;
    EXPECT_EQ(s.width, c.width) << c.data;
    EXPECT_EQ(s.margin, c.margin) << c.data;
  }
  line_sample s;
  // 14 is the last style; numbers beyond either end are reported as false.
  EXPECT_FALSE(LineStyleSample(15, &s));
  EXPECT_FALSE(LineStyleSample(-1, &s));
}
