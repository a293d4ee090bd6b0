// Fuzzy code matching, the collected double-byte input and the geometry tests.
#include <gtest/gtest.h>

#include <cstring>

#include "common/small_helpers.h"
#include "platform/core/menu.h"

namespace {

// Checks small free functions with fixed inputs: code matching, a bounded input buffer, plane
// geometry and a menu flag. The tests are independent of each other; the wizard input is the one
// that works on a shared global, g_WizardInput, and it clears that at its end.
TEST(MatchCodePattern, WildcardsAndSoundPairs) {
  struct Case {
    const char *a, *b;
    unsigned n;
    int result;
  };
  // Result 0 means a match. n caps the comparison, so ABC and ABD match for 2 characters and
  // differ for 3. Equal strings shorter than n match too, but ? needs a real character and does
  // not match the end of a string.
  const Case cases[] = {
      {"ZS", "CS", 2, 0}, {"CS", "ZS", 2, 0}, {"NX", "LX", 2, 0}, {"LX", "NX", 2, 0},
      {"XX", "HX", 2, 0},   // X before H counts
      {"HX", "XX", 2, 1},   // not the other way
      {"QX", "XX", 2, 0}, {"XX", "XQ", 2, 1}, {"A?C", "ABC", 3, 0}, {"ABC", "A?C", 3, 0},
      {"ABC", "ABD", 2, 0}, {"ABC", "ABD", 3, 1}, {"AB", "ABC", 3, 1}, {"A", "A", 5, 0},
      {"?", "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(MatchCodePattern(c.a, c.b, c.n), c.result);
  }
}

TEST(WizardInput, StopsAtNineteenBytes) {
  StartWizardInput(nullptr, "\xD6\xD0", 2);
  EXPECT_EQ(g_WizardInput.collecting, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(AppendWizardInput("\xB9\xFA", 2), 1);   // 18 bytes
  EXPECT_EQ(AppendWizardInput("\xB9\xFA", 2), 0);                               // would make 20
  EXPECT_EQ(AppendWizardInput("A", 1), 1);                                       // 19
  // A refused append leaves the text as it was, so the length is still 19 afterwards.
  EXPECT_EQ(AppendWizardInput("B", 1), 0);
  EXPECT_EQ(std::strlen(g_WizardInput.text), 19u);
  ClearWizardInput();
  EXPECT_EQ(g_WizardInput.collecting, 0);
  EXPECT_EQ(g_WizardInput.text[0], 0);
}

TEST(Geometry, DistancesAndRectangles) {
  EXPECT_DOUBLE_EQ(PointLineDistance(0, 5, -3, 0, 7, 0), 5.0);
  // Both ends of the line coincide, so the distance to that point is returned: 3 and 4 give 5.
  EXPECT_DOUBLE_EQ(PointLineDistance(3, 4, 0, 0, 0, 0), 5.0);
  EXPECT_EQ(PointInRectStrict(0, 0, 10, 10, 5, 5), 1);
  // Points on an edge count as outside, here x = 0 and below y = 10.
  EXPECT_EQ(PointInRectStrict(0, 0, 10, 10, 0, 5), 0);
  EXPECT_EQ(PointInRectStrict(0, 0, 10, 10, 5, 10), 0);
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(ClearRect(&r), &r);
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
  EXPECT_EQ(IsPointOnDlgItem(nullptr, 1, 0, 0), 0);
}

TEST(MenuBarBreak, NewColumnAtTheItem) {
  CNewMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 100, "A");
  menu.AppendMenu(MF_STRING | MF_GRAYED, 101, "B");
  // The index is a position, not a command id. The break is added to the item's existing state, so
  // its grey flag, id and text must survive.
  MenuBarBreak(1, &menu);
  EXPECT_TRUE(menu.GetMenuState(1, MF_BYPOSITION) & MF_MENUBARBREAK);
  EXPECT_TRUE(menu.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(menu.GetMenuItemID(1), 101u);
  EXPECT_EQ(menu.GetMenuString(1, MF_BYPOSITION), "B");
  EXPECT_FALSE(menu.GetMenuState(0, MF_BYPOSITION) & MF_MENUBARBREAK);
  MenuBarBreak(5, &menu);   // no such item
  MenuBarBreak(0, nullptr);
}

}  // namespace
