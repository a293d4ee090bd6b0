/*
 * Checks rectangle intersection and union against a table, with the result apart from the inputs
 * and on top of one of them, and then the packing of colours and signed coordinates.
 */
#include <gtest/gtest.h>

#include "platform/core/win_types.h"

namespace {

RECT R(int l, int t, int r, int b) {
  RECT x;
  SetRect(&x, l, t, r, b);
  return x;
}

struct RectCase {
  RECT a, b;
  BOOL intersects;
  RECT inter;
  BOOL unites;
  RECT uni;
};

TEST(WinTypes, IntersectAndUnionTable) {
  const RectCase cases[] = {
      {R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10), TRUE, R(0, 0, 15, 15)},
      {R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0), TRUE, R(0, 0, 20, 10)},   // touching edges
      {R(0, 0, 10, 10), R(20, 20, 30, 30), FALSE, R(0, 0, 0, 0), TRUE, R(0, 0, 30, 30)},
      {R(0, 0, 10, 10), R(2, 2, 4, 4), TRUE, R(2, 2, 4, 4), TRUE, R(0, 0, 10, 10)},
      {R(0, 0, 0, 0), R(2, 2, 4, 4), FALSE, R(0, 0, 0, 0), TRUE, R(2, 2, 4, 4)},           // empty ignored in union
      {R(5, 5, 1, 1), R(0, 0, 0, 0), FALSE, R(0, 0, 0, 0), FALSE, R(0, 0, 0, 0)},          // both empty
      {R(-10, -10, -1, -1), R(-5, -20, 5, -2), TRUE, R(-5, -10, -1, -2), TRUE, R(-10, -20, 5, -1)},
  };
  for (const RectCase& c : cases) {
    // A value no case expects, so a function that leaves the result alone when it returns FALSE is
    // caught too.
    RECT out = R(99, 99, 99, 99);
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    EXPECT_EQ(out, c.inter);
    out = R(99, 99, 99, 99);
    EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.unites);
    EXPECT_EQ(out, c.uni);
  }
}

TEST(WinTypes, ResultMayAliasAnInput) {
  RECT a = R(0, 0, 10, 10), b = R(5, 5, 15, 15);
  EXPECT_TRUE(IntersectRect(&a, &a, &b));
  EXPECT_EQ(a, R(5, 5, 10, 10));
  // a was overwritten above and is set again; b still holds its first value and now serves as
  // input and output.
  a = R(0, 0, 10, 10);
  EXPECT_TRUE(UnionRect(&b, &a, &b));
  EXPECT_EQ(b, R(0, 0, 15, 15));
}

TEST(WinTypes, ColorAndParams) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  // -3 cut to 16 bits is 0xFFFD; GET_X_LPARAM has to extend the sign, or 65533 would come out.
  LPARAM lp = MAKELPARAM((unsigned)-3 & 0xFFFF, 7);
  EXPECT_EQ(GET_X_LPARAM(lp), -3);
  EXPECT_EQ(GET_Y_LPARAM(lp), 7);
}

}  // namespace
