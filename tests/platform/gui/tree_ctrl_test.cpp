// The tree control: items by handle, order of insertion, selection and
// expansion notifications, refused expansion, dead handles.
#include "platform/gui/tree_ctrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/ui_dispatcher.h"

namespace {

// Exercises the tree control through a parent window that records what the control notifies. Pane
// receives WM_NOTIFY in WindowProc, keeps the lParam of each newly selected item, counts finished
// expansions and answers a pending one with refuse. The single test builds two roots and three
// children, then selects, expands and deletes, so each step works on the tree the previous one
// left.
class Pane : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == TVN_SELCHANGED) selected.push_back(reinterpret_cast<NMTREEVIEW*>(h)->itemNew.lParam);
      // A nonzero answer stops the expansion before it happens, so the item stays collapsed.
      if (h->code == TVN_ITEMEXPANDING) return refuse;
      if (h->code == TVN_ITEMEXPANDED) ++expanded;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<LPARAM> selected;
  int expanded = 0;
  LRESULT refuse = 0;
};

TEST(TreeCtrl, ItemsSelectionAndExpansion) {
  InstallQtDispatcher();
  Pane pane;
  pane.Create("p", WS_VISIBLE, RECT{0, 0, 200, 300}, nullptr);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, RECT{0, 0, 200, 300}, &pane, 2001));
  HTREEITEM sh = tree.InsertItem("上海市场");
  HTREEITEM sz = tree.InsertItem("深圳市场");
  HTREEITEM b = tree.InsertItem("上证Ｂ股", sh);
  // TVI_FIRST puts a ahead of the existing b, and bond names b as the item to follow, so the
  // children read a, b, bond although b was inserted first.
  HTREEITEM a = tree.InsertItem("上证Ａ股", sh, TVI_FIRST);
  HTREEITEM bond = tree.InsertItem("上证债券", sh, b);
  ASSERT_TRUE(sh && sz && a && b && bond);
  EXPECT_EQ(tree.InsertItem("x", reinterpret_cast<HTREEITEM>(0x1234)), nullptr);   // a dead parent
  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetRootItem(), sh);
  EXPECT_EQ(tree.GetNextSiblingItem(sh), sz);
  EXPECT_EQ(tree.GetChildItem(sh), a);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_EQ(tree.GetNextSiblingItem(b), bond);
  EXPECT_EQ(tree.GetParentItem(bond), sh);
  EXPECT_TRUE(tree.ItemHasChildren(sh));
  EXPECT_FALSE(tree.ItemHasChildren(sz));
  // Pane records this value from itemNew.lParam, so it has to be set before the item is selected.
  tree.SetItemData(a, 33103);
  tree.SetItemData(b, 33104);
  ASSERT_TRUE(tree.SelectItem(a));
  ASSERT_TRUE(tree.SelectItem(b));
  EXPECT_EQ(pane.selected, (std::vector<LPARAM>{33103, 33104}));
  EXPECT_EQ(tree.GetSelectedItem(), b);
  EXPECT_EQ(tree.GetItemText(b), "上证Ｂ股");
  EXPECT_TRUE(tree.Expand(sh, TVE_COLLAPSE));   // selecting a child showed it, as the control does
  pane.refuse = 1;
  EXPECT_FALSE(tree.Expand(sh, TVE_EXPAND));
  EXPECT_FALSE(tree.GetItemState(sh, TVIS_EXPANDED));
  pane.refuse = 0;
  // Compared as a difference, because the selections above may already have expanded the parent
  // and raised the count.
  int before = pane.expanded;
  EXPECT_TRUE(tree.Expand(sh, TVE_EXPAND));
  EXPECT_TRUE(tree.GetItemState(sh, TVIS_EXPANDED));
  EXPECT_EQ(pane.expanded, before + 1);
  EXPECT_FALSE(tree.Expand(sz, TVE_EXPAND));   // nothing to expand
  EXPECT_TRUE(tree.DeleteItem(sh));
  // sh goes with its three children: 5 - 4 leaves only sz.
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetItemText(a), "");   // the handle died with its parent
  EXPECT_FALSE(tree.SetItemText(b, "x"));
  tree.DeleteAllItems();
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

}  // namespace
