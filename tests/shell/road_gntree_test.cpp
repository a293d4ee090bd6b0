// The function tree lists the user's layout pages under 定制版面 as the
// menu bar does: a double click on 定制版面 opens the branch, one on the
// page opens the layout.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <string>

#include "controls/menu_tree_page.h"
#include "controls/tab_control_bar.h"
#include "pages/com_view2.h"
#include "shell/function_trees.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

class RoadGnTreeTest : public road::RoadTest {
protected:
  void PrepareInstallation() override {
    // An edition with the plain function tree (功能, 资讯, 股票, 指标).
    WriteFile("connect.cfg", ReadFile("connect.cfg") + "\r\n[Version]\r\nNewJy=2\r\n");
    WriteFile("Z0002/pad/pg.sp",
              "[DEAFULTGP]\r\nName=Pg\r\nCmdNum=1\r\nUnitNum=1\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=ZST_UNIT\r\nIsContrallUnit=1\r\n");
  }
  int RowOf(CMenuTreePage* tree, const std::string& text) const {
    for (int r = 0; r < tree->GetRowCount(); ++r)
      if (tree->GetRowText(r) == text) return r;
    return -1;
  }
  QPoint RowPoint(CMenuTreePage* tree, const std::string& text) const {
    const int r = RowOf(tree, text);
    return QPoint(40, (r - tree->GetFirstRow()) * CMenuTreePage::kRowHeight + CMenuTreePage::kRowHeight / 2);
  }
};

TEST_F(RoadGnTreeTest, TheFunctionTreeOpensALayoutPage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CTabControlBar& pane = Frame()->TreePane();
  const int tab = pane.TabOfKind(0);
  ASSERT_GE(tab, 0);
  Then([&pane, tab] {
    pane.ShowWindow(SW_SHOW);
    pane.SetActiveTab(tab);
  });
  Frame()->RecalcLayout();
  auto* tree = dynamic_cast<CGnTree*>(pane.GetPage(tab));
  ASSERT_NE(nullptr, tree);
  ASSERT_TRUE(WaitFor([&] { return tree->isVisible() && RowOf(tree, "定制版面") >= 0; })) << "no 定制版面 in the tree";
  DoubleClick(tree, RowPoint(tree, "定制版面"));
  ASSERT_TRUE(WaitFor([&] { return RowOf(tree, "Pg") >= 0; })) << "the layout page is not under 定制版面";
  EXPECT_EQ(2100u, tree->GetRowCommand(RowOf(tree, "Pg")));
  DoubleClick(tree, RowPoint(tree, "Pg"));
  ASSERT_TRUE(WaitFor([&] { return dynamic_cast<CComView2*>(ActiveView()) != nullptr; }))
      << "Pg opened no layout; kind " << ActiveKind();
}

}  // namespace
