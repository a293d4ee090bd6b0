// The user's own shortcuts: 工具/系统设置, page 快捷键, a text and a code
// added there (a code no exchange lists is refused with a message) go into
// shortcut.dat at OK, and the text typed on the grid opens the security
// through the keyboard spirit at once.
#include <gtest/gtest.h>

#include <QTabBar>

#include <functional>

#include "platform/gui/property_sheet.h"
#include "shell/shortcut_page.h"
#include "tests/support/road_fixture.h"

namespace {

class RoadShortcutTest : public road::RoadTest {};

TEST_F(RoadShortcutTest, AShortcutAddedInTheOptionsOpensItsSecurityFromTheSpirit) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const int seen = DialogsSeen();
  const std::size_t before = boxes.size();
  int rows = -1;
  OnNextDialog([&](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    if (!sheet) return;
    CShortCutPage* page = nullptr;
    for (int i = 0; i < sheet->GetPageCount() && !page; ++i) page = dynamic_cast<CShortCutPage*>(sheet->GetPage(i));
    if (!page) return;
    // The page's tab, as the user clicks it.
    QTabBar* tabs = sheet->findChild<QTabBar*>();
    ASSERT_NE(nullptr, tabs);
    const int index = sheet->GetPageIndex(page);
    Click(tabs, tabs->tabRect(index).center());
    // The page makes its controls when its tab is first shown: they are looked up as the clicks come.
    const auto middle = [this](std::function<QWidget*()> w) {
      Click(w, [w] { return w() ? w()->rect().center() : QPoint(); });
    };
    middle([page] { return page->KeyEdit().GetWidget(); });
    Type("pf");
    middle([page] { return page->CodeEdit().GetWidget(); });
    Type("123456");
    middle([page] { return page->GetDlgItem(CShortCutPage::IDC_ADD); });   // refused: no such code
    Then([page] { page->CodeEdit().SetText(""); });
    middle([page] { return page->CodeEdit().GetWidget(); });
    Type("600000");
    middle([page] { return page->GetDlgItem(CShortCutPage::IDC_ADD); });
    Then([&rows, page] { rows = page->List().GetItemCount(); });
    ClickMiddle(sheet->GetDlgItem(IDOK));
  });
  PickFromMenu("工具", "系统设置");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == seen + 1 && !OpenWindow<CPropertySheet>(); }))
      << "系统设置 did not open and close";
  ASSERT_GT(boxes.size(), before);
  EXPECT_EQ("证券代码不存在!", boxes[before]);
  EXPECT_EQ(1, rows);
  EXPECT_EQ("PF,1,600000\r\n", ReadFile("Z0002/shortcut.dat"));
  Type("PF");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; }))
      << "the shortcut opened no page of 600000: " << ActiveKind() << " " << ActiveCode();
}

TEST_F(RoadShortcutTest, WhatAShortcutMayHold) {
  shortcut_table t;
  struct Case { const char* key; const char* code; const char* error; };
  const Case cases[] = {
      {"", "600000", "请输入快捷键!"},
      {"  ", "600000", "请输入快捷键!"},
      {"A,B", "600000", "快捷键最多8个字符,不能含有\",\"和\"|\"!"},
      {"A|B", "600000", "快捷键最多8个字符,不能含有\",\"和\"|\"!"},
      {"ABCDEFGHI", "600000", "快捷键最多8个字符,不能含有\",\"和\"|\"!"},
      {"PF", "60000", "证券代码不存在!"},
      {"PF", "123456", "证券代码不存在!"},
      {" pf ", "600000", ""},
      {"PF", "000001", ""},   // the key's old security is replaced
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, AddShortcut(t, c.key, c.code)) << c.key << " " << c.code;
  ASSERT_EQ(1u, t.size());
  EXPECT_STREQ("000001", t.begin()->second.code);
  EXPECT_EQ(0, t.begin()->second.market);
  EXPECT_EQ("PF", t.begin()->first);
}

}  // namespace
