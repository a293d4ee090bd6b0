// The pane tree control: rows counted down to the third level, collapsed
// branches counted past, no scroll bars of its own, paints announced.
#include "controls/skin_tree_ctrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>

namespace {
// A tree with three roots, one of them four levels deep, is asked for the item at a given row
// before and after its branches are opened. Pane is the tree's parent window and counts the
// refresh messages that the tree sends when it paints, handing every message on to CWnd. The same
// tree then serves the checks on scroll bars, on updates and on painting.
class Pane : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_TREE_REFRESH_MSG) ++refreshes;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int refreshes = 0;
};
}  // namespace

TEST(SkinTree, RowsOfTheShownItems) {
  Pane pane;
  ASSERT_TRUE(pane.Create("p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 300}, nullptr));
  CSkinTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &pane, 2001));
  HTREEITEM a = tree.InsertItem("沪深市场", TVI_ROOT);
  HTREEITEM a1 = tree.InsertItem("上证Ａ股", a);
  HTREEITEM a2 = tree.InsertItem("板块", a);
  HTREEITEM a21 = tree.InsertItem("行业", a2);
  HTREEITEM a211 = tree.InsertItem("第四层", a21);
  HTREEITEM b = tree.InsertItem("资讯", TVI_ROOT);
  tree.InsertItem("公告", b);   // b stays collapsed
  HTREEITEM c = tree.InsertItem("指标", TVI_ROOT);

  EXPECT_EQ(GetTreeItemByRow(&tree, 0), a);
  EXPECT_EQ(GetTreeItemByRow(&tree, 1), b);   // a is collapsed: counted past
  EXPECT_EQ(GetTreeItemByRow(&tree, 2), c);
  EXPECT_EQ(GetTreeItemByRow(&tree, 3), nullptr);
  tree.Expand(a, TVE_EXPAND);
  tree.Expand(a2, TVE_EXPAND);
  // Opening the third level puts a211 on show, so its absence from the rows below comes from its
  // depth and not from a collapsed parent.
  tree.Expand(a21, TVE_EXPAND);
  EXPECT_EQ(GetTreeItemByRow(&tree, 1), a1);
  EXPECT_EQ(GetTreeItemByRow(&tree, 2), a2);
  EXPECT_EQ(GetTreeItemByRow(&tree, 3), a21);
  EXPECT_EQ(GetTreeItemByRow(&tree, 4), b);   // the fourth level is never a row
  for (int r = 0; r < 10; ++r) EXPECT_NE(GetTreeItemByRow(&tree, r), a211);
  EXPECT_EQ(GetTreeItemByRow(nullptr, 0), nullptr);
  EXPECT_EQ(GetTreeItemByRow(&tree, -1), nullptr);

  EXPECT_EQ(tree.GetTree()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  tree.OnItemExpanding();
  // Updates stay off between the two calls, so OnItemExpanding needs its OnItemExpanded or the
  // tree would stop repainting.
  EXPECT_FALSE(tree.updatesEnabled());
  tree.OnItemExpanded();
  EXPECT_TRUE(tree.updatesEnabled());
  tree.GetTree()->viewport()->repaint();
  // Several passes let messages queued by the paint, and those they queue in turn, reach the pane
  // before the counts are read.
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  EXPECT_GE(tree.GetRefreshCount(), 1);
  EXPECT_GE(pane.refreshes, 1);
}
