// The caption bar's menus through the menu kit's scripted choice: a button
// opens its submenu under itself, the command reaches the frame, moving the
// mouse onto another button or pressing Left / Right switches menus as a menu
// bar does, and the inserted submenus and adjustments are in place.
#include "controls/caption_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <vector>

#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"

namespace {

constexpr UINT kMenuId = 9128;
const char* kDefinition = R"MENU(
POPUP "系统(&S)"
  ITEM 9281 "盘后数据下载"
  ITEM 931 "苇航Zu"
  ITEM 9280 "访问网站"
END
POPUP "功能(&F)"
  ITEM 33039 "报价分析\tF10"
  ITEM 33040 "即时分析"
END
POPUP "报价(&Q)"
  ITEM 33050 "沪深Ａ股"
END
POPUP "分析(&A)"
  ITEM 33060 "分时图"
END
POPUP "资讯(&N)"
  ITEM 605 "财经资讯"
  ITEM 33739 "视频"
  ITEM 33768 "更多"
END
POPUP "工具(&T)"
  ITEM 4000 "旧工具"
  ITEM 4001 "选项"
END
POPUP "帮助(&H)"
  ITEM 32968 "邮件"
  ITEM 9282 "关于"
END
)MENU";

class Frame : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_EXITMENULOOP && bar) bar->OnFrameExitMenuLoop();
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  CCaptionBar* bar = nullptr;
  std::vector<UINT> commands;
};

void Pump() {
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

class CaptionMenus : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    InstallQtMenuTracker();
    ASSERT_TRUE(RegisterMenuResource(kMenuId, kDefinition));
    ASSERT_TRUE(frame.Create("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 1000, 300}, nullptr));
    frame.bar = &bar;
    bar.SetFrame(&frame);
  }
  void Build(const caption_options& o = caption_options{}) {
    bar.SetOptions(o);
    ASSERT_TRUE(bar.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1000, 24}, &frame, CCaptionBar::kBarId));
    bar.RebuildButtons(kMenuId);
    EXPECT_EQ(bar.GetMenuButtonCount(), 0);   // not painted yet
    bar.Invalidate(FALSE);
    bar.UpdateWindow();                       // the first paint builds the buttons
    ASSERT_GE(bar.GetMenuButtonCount(), 7);
  }
  // The screen point at the centre of menu button i.
  POINT Over(int i) {
    const RECT r = bar.GetMenuRects()[(size_t)i];
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar.ClientToScreen(&p);
    return p;
  }
  void Click(int i) {
    bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, (LPARAM)(CCaptionBar::kMenuButtonBase + i));
    Pump();
  }

  Frame frame;
  CCaptionBar bar;
};

}  // namespace

TEST_F(CaptionMenus, ButtonsComeFromTheMenuAndOpenTheirSubmenuBelow) {
  Build();
  EXPECT_EQ(bar.GetMenuButtonCount(), 7);
  EXPECT_EQ(bar.GetMenuButton(0)->GetText(), "系统(S)");
  CMenuScript script;
  script.Choose(9281);
  Click(0);
  ASSERT_EQ(script.Tracked().size(), 1u);
  const tracked_menu_info& m = script.Tracked()[0];
  EXPECT_TRUE(m.Has(9281));
  EXPECT_FALSE(m.Has(931));   // deleted before it shows without the option
  EXPECT_EQ(m.owner, frame.GetSafeHwnd());
  POINT below{bar.GetMenuRects()[0].left, bar.GetMenuRects()[0].bottom};
  bar.ClientToScreen(&below);
  EXPECT_EQ(m.pt.x, below.x);
  EXPECT_EQ(m.pt.y, below.y);
  EXPECT_EQ(frame.commands, std::vector<UINT>{9281});
  // After the menu the button is unchecked and nothing reopens.
  EXPECT_EQ(bar.GetCheckedMenuButton(), -1);
  EXPECT_EQ(bar.GetOpenMenu(), nullptr);
  EXPECT_EQ(script.Tracked().size(), 1u);
}

TEST_F(CaptionMenus, MovingTheMouseOntoTheNextButtonSwitchesMenus) {
  Build();
  CMenuScript script;
  POINT cursor = Over(0);
  bar.cursorPos = [&] { return cursor; };
  script
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(9281));
        // Still over its own button: nothing happens.
        bar.SendMessage(UM_SKINBUTTON_REPEAT, 0, CCaptionBar::kMenuButtonBase);
        EXPECT_EQ(bar.GetCheckedMenuButton(), 0);
        cursor = Over(1);
        bar.SendMessage(UM_SKINBUTTON_REPEAT, 0, CCaptionBar::kMenuButtonBase);
        EXPECT_EQ(bar.GetCheckedMenuButton(), 1);
        return 9281;   // the cancelled menu chooses nothing
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33039));
        EXPECT_FALSE(info.Has(9281));
        return 33040;
      });
  Click(0);
  ASSERT_EQ(script.Tracked().size(), 2u);
  EXPECT_EQ(frame.commands, std::vector<UINT>{33040});
  EXPECT_EQ(bar.GetCheckedMenuButton(), -1);
  EXPECT_EQ(bar.GetOpenMenu(), nullptr);
}

TEST_F(CaptionMenus, LeftAndRightMoveBetweenMenus) {
  Build();
  CMenuScript script;
  script
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33060));   // 分析
        bar.OnMenuKey(VK_RIGHT);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(605));     // 资讯
        bar.OnMenuKey(VK_LEFT);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33060));   // back on 分析
        bar.OnMenuKey(VK_LEFT);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33050));   // 报价
        return 0;                        // Esc: the loop ends
      });
  Click(3);
  EXPECT_EQ(script.Tracked().size(), 4u);
  EXPECT_TRUE(frame.commands.empty());
  EXPECT_EQ(bar.GetCheckedMenuButton(), -1);
  // Left from the first menu wraps to the last one.
  CMenuScript wrap;
  wrap.Do([&](const tracked_menu_info&) -> UINT {
        bar.OnMenuKey(VK_LEFT);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(9282));   // 帮助
        return 0;
      });
  Click(0);
  EXPECT_EQ(wrap.Tracked().size(), 2u);
}

TEST_F(CaptionMenus, AfterAKeySwitchTheRestingCursorDoesNotTakeTheMenuBack) {
  Build();
  CMenuScript script;
  POINT cursor = Over(1);
  bar.cursorPos = [&] { return cursor; };
  script
      .Do([&](const tracked_menu_info&) -> UINT {
        bar.OnMenuKey(VK_RIGHT);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33050));   // 报价, with the cursor still on 功能
        bar.SendMessage(UM_SKINBUTTON_REPEAT, 0, CCaptionBar::kMenuButtonBase + 2);
        EXPECT_EQ(bar.GetCheckedMenuButton(), 2);
        cursor.x += 1;                  // the mouse moves: it takes over again
        bar.SendMessage(UM_SKINBUTTON_REPEAT, 0, CCaptionBar::kMenuButtonBase + 2);
        EXPECT_EQ(bar.GetCheckedMenuButton(), 1);
        return 0;
      })
      .Do([&](const tracked_menu_info& info) -> UINT {
        EXPECT_TRUE(info.Has(33039));   // 功能 again
        // The mouse leaves the bar: the buttons' own 50 ms repeat (a real
        // timer, late on a loaded machine) has nothing more to open.
        cursor = POINT{-1000, -1000};
        return 0;
      });
  Click(1);
  EXPECT_EQ(script.Tracked().size(), 3u);
}

TEST_F(CaptionMenus, InsertedSubmenusAndAdjustments) {
  caption_options o;
  o.level2Extras = true;
  o.kqs = true;
  o.noAdvert = true;
  o.webListName = "网页";
  o.webPages = {{"首页", "http://a"}, {"", ""}, {"论坛", "http://b"}};
  o.hasVoma = true;
  o.emailStr = "联系我们";
  Build(o);
  // 系统 功能 报价 分析 资讯 深度 网页 工具 帮助
  ASSERT_EQ(bar.GetMenuButtonCount(), 9);
  EXPECT_EQ(bar.GetMenuTexts()[5], "深度(&G)");
  EXPECT_EQ(bar.GetMenuTexts()[6], "网页");
  CMenuScript script;
  script.Cancel().Cancel().Cancel().Cancel().Cancel();
  Click(5);
  Click(6);
  Click(7);
  Click(8);
  Click(0);
  ASSERT_EQ(script.Tracked().size(), 5u);
  const auto& depth = script.Tracked()[0];
  EXPECT_TRUE(depth.Has(33191));
  EXPECT_TRUE(depth.Has(5323));
  EXPECT_FALSE(depth.Has(5324));
  EXPECT_FALSE(depth.Has(5326));
  const auto& web = script.Tracked()[1];
  EXPECT_TRUE(web.Has(CCaptionBar::kWebPageFirst));
  EXPECT_FALSE(web.Has(CCaptionBar::kWebPageFirst + 1));   // a separator
  EXPECT_TRUE(web.Has(CCaptionBar::kWebPageFirst + 2));
  EXPECT_FALSE(script.Tracked()[2].Has(4000));   // the tools menu loses 4000
  EXPECT_TRUE(script.Tracked()[2].Has(4001));
  const menu_item_info* mail = script.Tracked()[3].Item(32968);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->text, "联系我们");
  EXPECT_TRUE(script.Tracked()[4].Has(931));   // inserted again with the option
}

TEST_F(CaptionMenus, FunctionButtonsSendTheirCommands) {
  caption_options o;
  o.captionHqUrl = "http://hq.example";
  Build(o);
  std::vector<std::string> links;
  bar.openLink = [&](const std::string& url, bool) { links.push_back(url); };
  bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, CCaptionBar::ID_BT0);
  bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, CCaptionBar::ID_BT2);
  bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, CCaptionBar::ID_BT1);
  bar.SendMessage(UM_SKINBUTTON_CLICKED, 0, CCaptionBar::ID_BT3);
  EXPECT_EQ(frame.commands, (std::vector<UINT>{9280, 605, 33029}));
  EXPECT_EQ(links, std::vector<std::string>{"http://hq.example"});
  EXPECT_EQ(bar.GetFunctionButton(4), nullptr);   // no web buttons configured
  // The title stops left of the function buttons.
  EXPECT_LE(bar.GetTitleLimit(), bar.GetSystemRect(2).left - 10);
}

// The function buttons are not blank: each carries the text of what it
// opens, drawn on its face, and greys with the command it sends.
TEST_F(CaptionMenus, FunctionButtonsCarryTheTextOfWhatTheyOpen) {
  Build();
  const struct {
    int index;
    UINT id;
    const char* text;
    UINT command;
  } rows[] = {{0, CCaptionBar::ID_BT0, "访问网站", 9280},
              {1, CCaptionBar::ID_BT1, "交易委托", 33029},
              {2, CCaptionBar::ID_BT2, "财经资讯", 605},
              {3, CCaptionBar::ID_BT3, "行情", 372}};
  for (const auto& r : rows) {
    CSkinButton* b = bar.GetFunctionButton(r.index);
    ASSERT_NE(b, nullptr) << r.text;
    EXPECT_EQ(b->GetText(), r.text);
    EXPECT_EQ(bar.FunctionButtonCommand(r.id), r.command) << r.text;
    // Text pixels (white on the blue face) are drawn.
    if (b->width() < 40) b->resize(64, 24);   // no skin here: the size of its face
    b->Invalidate(FALSE);
    b->UpdateWindow();
    const QImage face = b->GetSurfaceImage();
    int white = 0;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x) white += qRed(face.pixel(x, y)) > 0xB0 && qGreen(face.pixel(x, y)) > 0xB0;
    EXPECT_GT(white, 10) << r.text;
  }
  bar.EnableFunctionButton(CCaptionBar::ID_BT0, false);
  EXPECT_FALSE(bar.GetFunctionButton(0)->IsWindowEnabled());
  bar.EnableFunctionButton(CCaptionBar::ID_BT0, true);
  EXPECT_TRUE(bar.GetFunctionButton(0)->IsWindowEnabled());
  caption_options eight;
  eight.edition = 8;
  EXPECT_EQ(CCaptionBar::FunctionButtonText(CCaptionBar::ID_BT0, eight), "交易委托");
}
