// The custom layout's split tree: boundaries, clamped ratios, locked sizes,
// collapsing, bar drags and the writing order.
#include "pages/layout_tree.h"

#include <gtest/gtest.h>

namespace {

RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
void ExpectRect(const RECT& got, const RECT& want, const char* what) {
  EXPECT_EQ(got.left, want.left) << what;
  EXPECT_EQ(got.top, want.top) << what;
  EXPECT_EQ(got.right, want.right) << what;
  EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(LayoutTree, SplitBoundariesAreTruncated) {
  struct Case {
    int direction;
    float ratio;
    RECT page, first, second;
  } cases[] = {
      {1, 30.f, R(0, 0, 1000, 600), R(0, 0, 699, 600), R(699, 0, 1000, 600)},
      {1, 50.f, R(0, 0, 1000, 600), R(0, 0, 499, 600), R(499, 0, 1000, 600)},
      {-1, 50.f, R(0, 20, 800, 620), R(0, 20, 800, 319), R(0, 319, 800, 620)},
      {1, 0.5f, R(0, 0, 1000, 600), R(0, 0, 1000, 600), R(0, 0, 0, 0)},
      {1, 99.5f, R(0, 0, 1000, 600), R(0, 0, 0, 0), R(0, 0, 1000, 600)},
  };
  for (const Case& c : cases) {
    CLayoutTree t;
    t.MakeRoot(0, nullptr, -1, -1, 4, 0, 0, c.page);
    tree_entry* n = t.Split(t.LeafOfSlot(0), 1, nullptr, -1, -1, c.direction, c.ratio, 4, 0, 0, 0);
    ASSERT_NE(n, nullptr);
    ExpectRect(t.LeafOfSlot(0)->node.rect, c.first, "first half");
    ExpectRect(t.LeafOfSlot(1)->node.rect, c.second, "second half");
    EXPECT_EQ(t.bars.size(), 1u);
  }
}

TEST(LayoutTree, LockedSizes) {
  struct Case {
    int direction;
    RECT page;
    int fixedFirst;
    RECT first, second;
  } cases[] = {
      // Taller than the parent: the whole parent, heightened beyond it.
      {-1, R(0, 0, 300, 100), 120, R(0, 0, 300, 120), R(0, 0, 0, 0)},
      {1, R(0, 0, 150, 400), 200, R(0, 0, 200, 400), R(0, 0, 0, 0)},
      // Exactly the parent's width: the whole parent; exactly its height: the exact rule.
      {1, R(0, 0, 150, 400), 150, R(0, 0, 150, 400), R(0, 0, 0, 0)},
      {-1, R(0, 0, 300, 150), 150, R(0, 0, 300, 150), R(0, 150, 300, 150)},
      {1, R(0, 0, 1000, 400), 600, R(0, 0, 600, 400), R(600, 0, 1000, 400)},
  };
  for (const Case& c : cases) {
    CLayoutTree t;
    t.MakeRoot(0, nullptr, -1, -1, 4, 0, 0, c.page);
    t.Split(t.LeafOfSlot(0), 1, nullptr, -1, -1, c.direction, 50.f, 4, 0, 0, 0);
    tree_entry* a = t.LeafOfSlot(0);
    if (c.direction == 1) a->node.Fixed_Width = c.fixedFirst;
    else a->node.Fixed_Height = c.fixedFirst;
    CLayoutTree::ApplyFixedSizes(a);
    t.Layout(t.root, c.page, {});
    ExpectRect(a->node.rect, c.first, "locked half");
    ExpectRect(t.LeafOfSlot(1)->node.rect, c.second, "other half");
    EXPECT_EQ(c.direction == 1 ? t.root->node.Fixed_Width : t.root->node.Fixed_Height, c.fixedFirst);
  }
}

TEST(LayoutTree, CollapsingASiblingOfACollapsedLeafCollapsesTheParent) {
  CLayoutTree t;
  const RECT page = R(0, 0, 1000, 600);
  t.MakeRoot(0, nullptr, -1, -1, 4, 0, 0, page);
  t.Split(t.LeafOfSlot(0), 1, nullptr, -1, -1, 1, 50.f, 4, 0, 0, 0);   // 0 | 1
  t.Split(t.LeafOfSlot(1), 2, nullptr, -1, -1, -1, 50.f, 4, 0, 0, 0);  // 1 over 2
  tree_entry* parent = t.LeafOfSlot(1)->parent;
  EXPECT_EQ(t.Collapse(t.LeafOfSlot(2)), parent);
  EXPECT_EQ(t.LeafOfSlot(1)->node.share, 100.f);
  // The other one of the two goes too: their parent collapses, slot 0 takes the page.
  t.Collapse(t.LeafOfSlot(1));
  EXPECT_LT(parent->node.share, 1.f);
  EXPECT_EQ(t.LeafOfSlot(0)->node.share, 100.f);
  t.Layout(t.root, page, {});
  ExpectRect(t.LeafOfSlot(0)->node.rect, page, "the survivor");
  EXPECT_EQ(t.Collapse(t.root), nullptr);
}

TEST(LayoutTree, DragsInsideTheMiddleAndWithoutLocksOnly) {
  CLayoutTree t;
  t.MakeRoot(0, nullptr, -1, -1, 4, 0, 0, R(0, 0, 1000, 600));
  t.Split(t.LeafOfSlot(0), 1, nullptr, -1, -1, 1, 50.f, 4, 0, 0, 0);
  struct Case {
    int x;
    int changed;
  } cases[] = {{30, 0}, {970, 0}, {622, 1}};
  for (const Case& c : cases) EXPECT_EQ(CLayoutTree::DragBar(t.root, c.x, 0), c.changed) << c.x;
  EXPECT_FLOAT_EQ(t.root->second->node.share, 37.8f);
  t.root->first->node.Fixed_Width = 100;
  EXPECT_EQ(CLayoutTree::DragBar(t.root, 500, 0), 0);
  // The written ratio is the integer part of the share.
  const std::vector<save_step> order = t.BuildSaveOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ((int)order[1].share, 37);
}

TEST(LayoutTree, SplitsStopBelowTheLastNodeId) {
  CLayoutTree t;
  t.MakeRoot(0, nullptr, -1, -1, 4, 0, 0, R(0, 0, 1000, 600));
  int slot = 0;
  for (int depth = 0; depth < 12; ++depth) {
    tree_entry* leaf = t.LeafOfSlot(slot);
    if (!t.CanSplit(leaf)) break;
    t.Split(leaf, slot + 1, nullptr, -1, -1, 1, 50.f, 4, 0, 0, 0);
    ++slot;
  }
  EXPECT_EQ(slot, 9);   // node ids 2n+2 stay below 1024: nine splits along a path
  EXPECT_FALSE(t.CanSplit(t.LeafOfSlot(slot)));
}

// Leaves whose unit could not be made (a null unit) are written like the others,
// so that a file is never shortened by looking at it.
TEST(LayoutTree, TheWritingOrderHasEveryLiveLeafAndReplaysTheTree) {
  CLayoutTree t;
  t.MakeRoot(0, nullptr, 3, -1, 4, 0, 0, R(0, 0, 1000, 600));
  t.Split(t.LeafOfSlot(0), 1, nullptr, 10, -1, 1, 40.f, 4, 0, 0, 0);   // 0 | 1
  t.Split(t.LeafOfSlot(0), 2, nullptr, 0, -1, -1, 30.f, 4, 0, 0, 0);   // 0 over 2, on the left
  t.Split(t.LeafOfSlot(1), 3, nullptr, 2, -1, -1, 50.f, 4, 0, 0, 0);   // 1 over 3
  t.Collapse(t.LeafOfSlot(2));
  const std::vector<save_step> order = t.BuildSaveOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].entry->node.slot, 0);
  EXPECT_EQ(order[0].SplitWhich, -1);
  EXPECT_EQ(order[1].entry->node.slot, 1);
  EXPECT_EQ(order[1].SplitWhich, 0);
  EXPECT_EQ(order[1].HowToSplit, 1);
  EXPECT_FLOAT_EQ(order[1].share, 40.f);
  EXPECT_EQ(order[2].entry->node.slot, 3);
  EXPECT_EQ(order[2].SplitWhich, 1);
  EXPECT_EQ(order[2].HowToSplit, -1);
}

}  // namespace
