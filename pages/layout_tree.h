// The split tree of a custom layout: the page area halved side by side or
// one above the other, again and again, one unit per leaf. Node n has the
// children 2n+1 (first half: left or top) and 2n+2 (second half); ids stay
// below 1024. The tree keeps the geometry (shares, locked sizes, the bars
// between halves) and which unit slot each leaf holds; the page owns the
// units. Plain C++, UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/win_types.h"

class CUnit;

inline constexpr int kLayoutNodeSlots = 1024;

struct layout_node {
  std::int32_t id = 0;
  std::int32_t direction = 0;      // split node: 1 side by side, -1 stacked
  float share = 100.f;             // percent of the parent's extent
  RECT rect{};
  std::int32_t type = -1;          // unit type of the leaf; -1 split node or blank unit
  std::int32_t IsContrallUnit = 0;
  CUnit* unit = nullptr;           // owned by the page's unit table
  std::int16_t style = -1;
  std::int16_t group = -1;         // group code; -1 split node
  std::int32_t IsLocked = 1;
  std::int32_t Fixed_Width = 0;
  std::int32_t Fixed_Height = 0;
  // The unit slot of the leaf (-1 for split nodes). A leaf whose unit could
  // not be made keeps its slot, so it is found, laid out and saved as well.
  std::int32_t slot = -1;
};

struct tree_entry {
  layout_node node;
  tree_entry* parent = nullptr;
  tree_entry* first = nullptr;
  tree_entry* second = nullptr;
  bool IsLeaf() const { return !first && !second; }
};

struct splitter_bar {
  std::int32_t direction = 0;
  RECT rect{};
  COLORREF color = 0;
  tree_entry* entry = nullptr;     // the split node
};

// One record of the writing order: replaying them rebuilds the tree.
struct save_step {
  std::int32_t SplitWhich = -1;    // index into the list, -1 none
  std::int32_t HowToSplit = 0;
  float share = 100.f;
  tree_entry* entry = nullptr;     // the leaf
};

class CLayoutTree {
public:
  CLayoutTree();
  ~CLayoutTree();
  CLayoutTree(const CLayoutTree&) = delete;
  CLayoutTree& operator=(const CLayoutTree&) = delete;

  // Deletes every node; the bars go too.
  void Free();
  // The root leaf over the page area; replaces a tree there was.
  tree_entry* MakeRoot(int slot, CUnit* unit, int type, int style, int groupCode, int control, int locked,
                       const RECT& page);
  // The leaf that holds the slot; null when none.
  tree_entry* LeafOfSlot(int slot) const;
  tree_entry* LeafOfUnit(const CUnit* unit) const;
  // 1 when the leaf may be split: it is a leaf and both new ids stay below 1024.
  int CanSplit(const tree_entry* leaf) const;
  // Splits the leaf (checked with CanSplit first): the first half keeps the
  // leaf's unit, the second gets newSlot / newUnit with the ratio (clamped:
  // below 1 gives 0, above 99 gives 100). Adds the bar. The new second half.
  tree_entry* Split(tree_entry* leaf, int newSlot, CUnit* newUnit, int type, int style, int direction, float ratio,
                    int groupCode, int control, int locked, COLORREF barColor);
  // Marks a leaf deleted, its space to its sibling; the entry to lay out again (null without parent).
  tree_entry* Collapse(tree_entry* e);
  // Computes the rectangles of the subtree (the root takes page) and its
  // bars; place gets every leaf that holds a slot, in tree order.
  void Layout(tree_entry* e, const RECT& page, const std::function<void(tree_entry* leaf)>& place);
  // The child geometry of a split node.
  static void ChildGeometry(tree_entry* p);
  static RECT BarRect(int direction, const RECT& a, const RECT& c);
  // A leaf's minimum sizes up to the root.
  static void ApplyFixedSizes(tree_entry* e);
  // Exchanges every field but the id of the two leaves (their slots too).
  void SwapNodes(tree_entry* a, tree_entry* b);
  // The writing order (every live leaf: a share of at least 1 all the way up).
  std::vector<save_step> BuildSaveOrder() const;
  // A drag of the bar to x (side by side) or y (stacked): 1 when the shares changed.
  static int DragBar(tree_entry* split, int x, int y);
  // The first bar whose rectangle holds the point; -1 none (last: the last one).
  int BarAt(POINT p, bool last = false) const;

  tree_entry* nodeSlots[kLayoutNodeSlots] = {};
  tree_entry* root = nullptr;
  std::vector<splitter_bar> bars;

private:
  void BuildSaveOrder(tree_entry* e, std::vector<save_step>* out) const;
};
