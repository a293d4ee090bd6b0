// The custom layout's split tree: splits, collapses, geometry, bars and the writing order.
#include "pages/layout_tree.h"

#include <algorithm>

namespace {

// Keeps a page's splits as a binary tree and derives rectangles, splitter bars and save steps from
// it. An entry sits in nodeSlots at its id, its children at 2 * id + 1 and 2 * id + 2; leaves hold
// the units. Split, Collapse and DragBar change shares, and Layout then cuts the rectangles from
// the top down. A closed unit keeps its entry with share 0, so code walking the tree must test the
// share too: below 1 means closed.
const RECT kEmpty{0, 0, 0, 0};

bool IsZeroRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The leaf reached from e by stepping into the first live child (else the
// second live one); e itself when neither is live.
tree_entry* FirstLeaf(tree_entry* e) {
  tree_entry* n = e;
  while (n && !n->IsLeaf()) {
    if (n->first && n->first->node.share >= 1.f) n = n->first;
    else if (n->second && n->second->node.share >= 1.f) n = n->second;
    else break;
  }
  return n;
}

}  // namespace

CLayoutTree::CLayoutTree() = default;
CLayoutTree::~CLayoutTree() { Free(); }

// Goes through nodeSlots, so entries closed by Collapse are deleted too. root and bars point to
// the same objects and must be cleared with them.
void CLayoutTree::Free() {
  for (tree_entry*& e : nodeSlots) {
    delete e;
    e = nullptr;
  }
  root = nullptr;
  bars.clear();
}

tree_entry* CLayoutTree::MakeRoot(int slot, CUnit* unit, int type, int style, int groupCode, int control, int locked,
                                  const RECT& page) {
  Free();
  auto* e = new tree_entry;
  layout_node& n = e->node;
  n.id = 0;
  n.direction = 0;
  n.share = 100.f;
  n.rect = page;
  n.type = type;
  n.style = (std::int16_t)style;
  n.group = (std::int16_t)groupCode;
  n.IsContrallUnit = control;
  n.IsLocked = locked;
  n.unit = unit;
  n.slot = slot;
  root = e;
  nodeSlots[0] = e;
  return e;
}

// Inner nodes carry slot -1, so a negative slot must not be searched for. Collapse leaves the slot
// set, so a closed leaf can still be found.
tree_entry* CLayoutTree::LeafOfSlot(int slot) const {
  if (slot < 0) return nullptr;
  for (tree_entry* e : nodeSlots)
    if (e && e->IsLeaf() && e->node.slot == slot) return e;
  return nullptr;
}

tree_entry* CLayoutTree::LeafOfUnit(const CUnit* unit) const {
  if (!unit) return nullptr;
  for (tree_entry* e : nodeSlots)
    if (e && e->IsLeaf() && e->node.unit == unit) return e;
  return nullptr;
}

// Both children need a place in nodeSlots: leaf 3 needs 7 and 8. This limits the depth, not the
// number of units.
int CLayoutTree::CanSplit(const tree_entry* leaf) const {
  if (!leaf || !leaf->IsLeaf()) return 0;
  const int id = leaf->node.id;
  return 2 * id + 2 < kLayoutNodeSlots ? 1 : 0;
}

// Turns leaf into an inner node: its unit moves to a new first child, the new unit becomes the
// second. With ratio 30 the old unit keeps 70. A caller's pointer to leaf no longer leads to the
// old unit.
tree_entry* CLayoutTree::Split(tree_entry* leaf, int newSlot, CUnit* newUnit, int type, int style, int direction,
                               float ratio, int groupCode, int control, int locked, COLORREF barColor) {
  if (!CanSplit(leaf)) return nullptr;
  if (ratio < 1.f) ratio = 0.f;
  else if (ratio > 99.f) ratio = 100.f;
  const int id = leaf->node.id;
  auto* a = new tree_entry;
  // Must come before leaf->node is reset below, or the old unit and its settings would be lost.
  a->node = leaf->node;
  a->node.id = 2 * id + 1;
  a->node.direction = 0;
  a->node.share = 100.f - ratio;
  auto* c = new tree_entry;
  layout_node& cn = c->node;
  cn.id = 2 * id + 2;
  cn.direction = direction;
  cn.share = ratio;
  cn.type = type;
  cn.style = (std::int16_t)style;
  cn.group = (std::int16_t)groupCode;
  cn.IsContrallUnit = control;
  cn.IsLocked = locked;
  cn.unit = newUnit;
  cn.slot = newSlot;
  layout_node& p = leaf->node;
  p.direction = direction;
  p.unit = nullptr;
  p.type = -1;
  p.style = -1;
  p.group = -1;
  p.IsContrallUnit = 0;
  p.IsLocked = 1;
  p.Fixed_Width = p.Fixed_Height = 0;
  p.slot = -1;
  a->parent = c->parent = leaf;
  leaf->first = a;
  leaf->second = c;
  nodeSlots[a->node.id] = a;
  nodeSlots[c->node.id] = c;
  ChildGeometry(leaf);
  splitter_bar bar;
  bar.direction = direction;
  bar.rect = BarRect(direction, a->node.rect, c->node.rect);
  bar.color = barColor;
  bar.entry = leaf;
  bars.push_back(bar);
  return c;
}

// The bar reaches 2 pixels into either side: halves meeting at x = 100 give 98 to 102.
RECT CLayoutTree::BarRect(int direction, const RECT& a, const RECT& c) {
  if (RectWidth(a) <= 0 || RectHeight(a) <= 0 || RectWidth(c) <= 0 || RectHeight(c) <= 0) return kEmpty;
  if (direction == 1) return RECT{a.right - 2, a.top, c.left + 2, c.bottom};
  if (direction == -1) return RECT{a.left, a.bottom - 2, c.right, c.top + 2};
  return kEmpty;
}

// Only the first child's share counts; the second gets the remaining room.
void CLayoutTree::ChildGeometry(tree_entry* pe) {
  if (!pe || !pe->first || !pe->second) return;
  const layout_node& P = pe->node;
  if (P.direction == 0) return;
  layout_node& A = pe->first->node;
  layout_node& C = pe->second->node;
  const RECT pr = P.rect;
  const float s = A.share;
  if (s < 1.f) {
    A.rect = kEmpty;
    C.rect = pr;
  } else if (s > 99.f) {
    A.rect = pr;
    C.rect = kEmpty;
  } else if (P.direction == -1) {
    const int T = pr.top, B = pr.bottom, H = B - T;
    // 0.01f is slightly under 0.01 and the cast cuts off, so 70 percent of height 400 from top 0
    // gives 279, not 280.
    int y = (int)(T + (double)s * (double)0.01f * H);
    bool whole = false;
    // A locked size acts as a minimum. With top 0, height 400 and share 50 the cut is at 199; a
    // locked 250 moves it to 250, a locked 150 changes nothing. The second side's lock counts only
    // when the first's does not apply.
    if (A.Fixed_Height > 0 && A.Fixed_Height >= y - T) {
      if (A.Fixed_Height > H) {
        A.rect = pr;
        C.rect = kEmpty;
        whole = true;
      } else {
        y = T + A.Fixed_Height;
      }
    } else if (C.Fixed_Height > 0 && C.Fixed_Height >= B - y) {
      if (C.Fixed_Height > H) {
        C.rect = pr;
        A.rect = kEmpty;
        whole = true;
      } else {
        y = B - C.Fixed_Height;
      }
    }
    if (!whole) {
      A.rect = RECT{pr.left, T, pr.right, y};
      C.rect = RECT{pr.left, y, pr.right, B};
    }
  } else {
    const int L = pr.left, R = pr.right, W = R - L;
    int x = (int)(L + (double)s * (double)0.01f * W);
    bool whole = false;
    if (A.Fixed_Width > 0 && A.Fixed_Width >= x - L) {
      if (A.Fixed_Width >= W) {
        A.rect = pr;
        C.rect = kEmpty;
        whole = true;
      } else {
        x = L + A.Fixed_Width;
      }
    } else if (C.Fixed_Width > 0 && C.Fixed_Width >= R - x) {
      if (C.Fixed_Width >= W) {
        C.rect = pr;
        A.rect = kEmpty;
        whole = true;
      } else {
        x = R - C.Fixed_Width;
      }
    }
    if (!whole) {
      A.rect = RECT{L, pr.top, x, pr.bottom};
      C.rect = RECT{x, pr.top, R, pr.bottom};
    }
  }
  // A leaf of the page is never narrower or lower than its locked size.
  for (tree_entry* ch : {pe->first, pe->second}) {
    layout_node& n = ch->node;
    if (!ch->IsLeaf() || n.slot < 0 || IsZeroRect(n.rect)) continue;
    if (n.Fixed_Width > 0 && RectWidth(n.rect) < n.Fixed_Width) n.rect.right = n.rect.left + n.Fixed_Width;
    if (n.Fixed_Height > 0 && RectHeight(n.rect) < n.Fixed_Height) n.rect.bottom = n.rect.top + n.Fixed_Height;
  }
}

// Closes e, gives its room to the sibling and returns the entry to lay out again. If the sibling
// is closed too, the parent is closed in turn, and so on upwards. The root gives null.
tree_entry* CLayoutTree::Collapse(tree_entry* e) {
  if (!e || !e->parent) return nullptr;
  tree_entry* p = e->parent;
  tree_entry* sibling = p->first == e ? p->second : p->second == e ? p->first : nullptr;
  if (!sibling) return p;
  e->node.share = 0.f;
  e->node.Fixed_Width = e->node.Fixed_Height = 0;
  e->node.rect = kEmpty;
  if (sibling->node.share < 1.f) {
    tree_entry* up = Collapse(p);
    return up ? up : p;
  }
  sibling->node.share = 100.f;
  return p;
}

// place is also called for closed leaves that still have a slot; their rectangle is then zero.
void CLayoutTree::Layout(tree_entry* e, const RECT& page, const std::function<void(tree_entry*)>& place) {
  if (!e) return;
  if (e == root || e == nodeSlots[0]) e->node.rect = page;
  if (e->first && e->second) {
    ChildGeometry(e);
    for (splitter_bar& b : bars)
      if (b.entry == e) {
        b.direction = e->node.direction;
        b.rect = BarRect(b.direction, e->first->node.rect, e->second->node.rect);
      }
    for (tree_entry* ch : {e->first, e->second}) {
      if (!ch->IsLeaf()) Layout(ch, page, place);
      else if (ch->node.slot >= 0 && place) place(ch);
    }
  } else if (e->IsLeaf() && e->node.slot >= 0 && place && (e == root || e->parent == nullptr)) {
    place(e);
  }
}

// Run this after changing a leaf's locked size and before Layout. Side by side, widths 200 and 150
// add up to 350 and the larger height counts; stacked, it is the reverse.
void CLayoutTree::ApplyFixedSizes(tree_entry* e) {
  while (e && e->parent) {
    tree_entry* p = e->parent;
    if (!p->first || !p->second) break;
    const layout_node& a = p->first->node;
    const layout_node& c = p->second->node;
    if (p->node.direction == 1) {
      p->node.Fixed_Width = a.Fixed_Width + c.Fixed_Width;
      p->node.Fixed_Height = std::max(a.Fixed_Height, c.Fixed_Height);
    } else {
      p->node.Fixed_Height = a.Fixed_Height + c.Fixed_Height;
      p->node.Fixed_Width = std::max(a.Fixed_Width, c.Fixed_Width);
    }
    e = p;
  }
}

void CLayoutTree::SwapNodes(tree_entry* a, tree_entry* b) {
  if (!a || !b || a == b) return;
  std::swap(a->node, b->node);
  // The ids go back because each must match its entry's place in nodeSlots. Share, rectangle and
  // locked sizes travel with the unit.
  std::swap(a->node.id, b->node.id);
}

// Changes shares only; Layout must follow. With a split 400 wide from x = 100, dropping at 220
// gives 30 and 70.
int CLayoutTree::DragBar(tree_entry* split, int x, int y) {
  if (!split || !split->first || !split->second) return 0;
  const layout_node& P = split->node;
  layout_node& a = split->first->node;
  layout_node& c = split->second->node;
  double e = 0;
  if (P.direction == 1) {
    if (a.Fixed_Width > 0 || c.Fixed_Width > 0 || RectWidth(P.rect) <= 0) return 0;
    e = 100.0 * (x - P.rect.left) / RectWidth(P.rect);
  } else {
    if (a.Fixed_Height > 0 || c.Fixed_Height > 0 || RectHeight(P.rect) <= 0) return 0;
    e = 100.0 * (y - P.rect.top) / RectHeight(P.rect);
  }
  if (!(e > 3.0 && e < 97.0)) return 0;
  a.share = (float)e;
  c.share = (float)(100.0 - e);
  return 1;
}

// Where bars overlap, last picks the one added latest.
int CLayoutTree::BarAt(POINT p, bool last) const {
  int found = -1;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const RECT& r = bars[i].rect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      found = (int)i;
      if (!last) break;
    }
  }
  return found;
}

std::vector<save_step> CLayoutTree::BuildSaveOrder() const {
  std::vector<save_step> out;
  BuildSaveOrder(root, &out);
  return out;
}

// An entry's position in out is its step number. For A beside C, with C split into C1 above C2,
// the list is A, C1 splitting step 0, C2 splitting step 1: a side's first leaf stands for the
// whole side until its own split follows.
void CLayoutTree::BuildSaveOrder(tree_entry* e, std::vector<save_step>* out) const {
  if (!e || e->node.share < 1.f) return;
  if (e->IsLeaf()) {
    if (e == root && e->node.slot >= 0) out->push_back(save_step{-1, 0, 100.f, e});
    return;
  }
  if (!e->first || !e->second) return;
  auto indexOf = [out](const tree_entry* x) {
    for (std::size_t i = 0; i < out->size(); ++i)
      if ((*out)[i].entry == x) return (int)i;
    return -1;
  };
  tree_entry* a = FirstLeaf(e);
  if (a && a->IsLeaf() && a->node.slot >= 0 && a->node.share >= 1.f && out->empty())
    out->push_back(save_step{-1, 0, 100.f, a});
  const int i = indexOf(a);
  tree_entry* b = FirstLeaf(e->second);
  // A closed side yields no step. If the first side is closed, FirstLeaf(e) already went into the
  // second, so b equals a.
  if (e->second->node.share >= 1.f && b && b->IsLeaf() && b != a && b->node.slot >= 0 && b->node.share >= 1.f &&
      indexOf(b) < 0) {
    if (out->empty()) out->push_back(save_step{i, 0, 100.f, b});
    else out->push_back(save_step{i, e->node.direction, e->second->node.share, b});
  }
  BuildSaveOrder(e->first, out);
  BuildSaveOrder(e->second, out);
}
