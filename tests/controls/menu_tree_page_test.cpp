// The menu tree page: rows as the pane trees count them, expanding and
// collapsing, commands sent to the target, the own scroll bar moving the rows.
#include "controls/menu_tree_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/kbd_wizard_wnd.h"
#include "controls/tree_pane_base.h"

namespace {
class Target : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    if (message == WM_UPDATE_COMMAND_UI && wParam == greyed) {
      reinterpret_cast<CCmdUI*>(lParam)->Enable(FALSE);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;
  UINT greyed = 0;   // the command the target's rule disables
};

const char* kTree = R"MENU(
ITEM 501 "分时走势"
POPUP "报价分析"
  ITEM 502 "沪深Ａ股"
  POPUP "板块"
    ITEM 503 "行业板块"
    POPUP "更深"
      ITEM 504 "第四层"
    END
  END
END
SEPARATOR
POPUP "空分支"
END
ITEM 505 "财经资讯"
)MENU";

class TreePage : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(target.Create("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 400}, nullptr));
    ASSERT_TRUE(page.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &target, 9));
    ASSERT_TRUE(menu.LoadMenuDefinition(kTree));
    page.SetMenu(menu.GetSafeHmenu());
    page.SetTarget(target.GetSafeHwnd());
  }
  Target target;
  CMenuTreePage page;
  CMenu menu;
};
}  // namespace

TEST_F(TreePage, RowsCountRootsAndExpandedBranchesToTheThirdLevel) {
  ASSERT_EQ(page.GetRowCount(), 4);   // the separator is left out
  EXPECT_EQ(page.GetRowText(0), "分时走势");
  EXPECT_EQ(page.GetRowText(1), "报价分析");
  EXPECT_EQ(page.GetRowText(3), "财经资讯");   // the collapsed branch is counted past
  EXPECT_EQ(page.GetRowText(9), "");
  ASSERT_TRUE(page.Toggle(1));
  ASSERT_TRUE(page.Toggle(3));
  // 分时走势 报价分析 沪深Ａ股 板块 行业板块 更深 空分支 财经资讯
  ASSERT_EQ(page.GetRowCount(), 8);
  EXPECT_EQ(page.GetRowText(5), "更深");
  // Expanding the fourth level shows nothing more.
  EXPECT_TRUE(page.Toggle(5));
  EXPECT_EQ(page.GetRowCount(), 8);
  for (int r = 0; r < page.GetRowCount(); ++r) EXPECT_NE(page.GetRowText(r), "第四层");
  EXPECT_FALSE(page.Toggle(0));   // an item is no branch
}

TEST_F(TreePage, ActivatingAnItemSendsItsCommand) {
  page.Activate(0);
  page.Activate(1);   // a branch opens
  page.Activate(2);
  EXPECT_EQ(target.commands, (std::vector<UINT>{501, 502}));
  page.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(60, CMenuTreePage::kRowHeight * 5 + 3));
  EXPECT_EQ(target.commands.back(), 505u);
  // Keys: Up to the row above and Enter.
  for (int k = 0; k < 3; ++k) page.SendMessage(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(page.GetSelectedRow(), 2);
  page.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(target.commands.back(), 502u);
}

TEST_F(TreePage, TheScrollBarMovesTheRowsWhenTheyDoNotFit) {
  page.MoveWindow(0, 0, 200, CMenuTreePage::kRowHeight * 4);
  EXPECT_FALSE(page.ScrollBar().isVisibleTo(&page));
  page.Toggle(1);
  EXPECT_TRUE(page.ScrollBar().isVisibleTo(&page));
  EXPECT_EQ(page.ScrollBar().GetEnd(), page.GetRowCount() - 4 + 1);
  page.SendMessage(UM_VSCROLLBAR, 2, 0);
  EXPECT_EQ(page.GetFirstRow(), 2);
  // A click lands on the row under it, counted from the first shown row.
  page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 3));
  EXPECT_EQ(page.GetSelectedRow(), 2);
}

// A command its target greys shows grey in the tree and does nothing, as
// its menu item; the others keep the text colour and run.
TEST_F(TreePage, ACommandTheTargetGreysIsGreyAndDoesNothing) {
  target.greyed = 505;
  page.SetColors(RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0), RGB(0xCC, 0xDD, 0xF4));
  EXPECT_TRUE(page.IsRowEnabled(0));
  EXPECT_TRUE(page.IsRowEnabled(1));   // a branch
  EXPECT_FALSE(page.IsRowEnabled(3));
  page.Activate(3);
  page.Activate(0);
  EXPECT_EQ(target.commands, (std::vector<UINT>{501}));
  // The rows as drawn: the darkest pixel of 财经资讯's text (row 3) is the
  // grey of a disabled item, that of 分时走势 (row 0) the black of the text.
  const QImage img = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
  auto darkest = [&](int row) {
    int d = 255;
    for (int y = row * CMenuTreePage::kRowHeight; y < (row + 1) * CMenuTreePage::kRowHeight; ++y)
      for (int x = 16; x < 190; ++x) d = std::min(d, qGray(img.pixel(x, y)));
    return d;
  };
  EXPECT_LT(darkest(0), 0x30);
  EXPECT_GE(darkest(3), 0x70);
  EXPECT_LT(darkest(3), 0xC0);   // the text is there
}

// The function trees are tree panes: a typed digit opens the keyboard lookup
// with it, unless the lookup the pane opened is still up.
TEST_F(TreePage, TypedCharactersOpenTheLookupOfTheTreePanes) {
  CTreePaneBase* pane = &page;
  static std::vector<std::string> opened;
  opened.clear();
  SetKbdWizardRunner([](CKbdWizardWnd* w) {
    opened.push_back(w->text);
    return 0;
  });
  pane->SetBusy(1);
  page.SendMessage(WM_CHAR, '6', 0);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(opened.empty()) << "the open lookup takes the character itself";
  pane->SetBusy(0);
  page.SendMessage(WM_CHAR, '6', 0);
  // The lookup opens from the event loop once the key has returned.
  for (int i = 0; i < 1000 && opened.empty(); ++i) QCoreApplication::processEvents();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "6");
  EXPECT_EQ(0, pane->IsBusy());
  SetKbdWizardRunner(nullptr);
}
