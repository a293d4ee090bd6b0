// The options sheet's colour page: choosing a scheme, changing one colour
// into the user's own scheme, and what OK stores.
#include <gtest/gtest.h>
#include <QTest>

#include <filesystem>

#include "common/settings_file.h"
#include "common/state/look_settings.h"
#include "libs/pomrane/pomrane.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "shell/color_page.h"
#include "shell/color_schemes.h"
#include "shell/ini_document.h"
#include "shell_fixture.h"

namespace {

class ColorPageTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    ResetSettingsGuard();
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    ReadColorSchemes();   // no file: the seven built-in schemes, 红黑 current
    DistributeCurrentScheme();
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    ResetSettingsGuard();
    ShellFolderTest::TearDown();
  }
  std::vector<std::string> boxes;
};

// What a choice does to the table: another scheme, the user's own edited
// from a built-in one, and the same scheme again (no change).
TEST_F(ColorPageTest, ChoicesTakenIntoTheTable) {
  struct choice_case {
    const char* what;
    int choose;         // -1: keep the current
    int editEntry;      // -1: no colour changed
    COLORREF colour;
    int changed;        // ApplyColorChoice's answer
    int current;        // the table's current scheme afterwards
  };
  const choice_case cases[] = {
      {"another scheme", 1, -1, 0, 1, 1},
      {"one colour of 红黑 into 自定义", -1, 3, 0x123456, 1, 0},
      {"the current scheme again", 2, -1, 0, 0, 2},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadColorSchemes();
    const scheme_record shownBefore = g_SchemeTable.schemes[g_SchemeTable.current];
    color_choice ch = ReadColorChoice();
    ASSERT_EQ(2, ch.chosen);
    if (c.choose >= 0) ch.chosen = c.choose;
    if (c.editEntry >= 0) EditChoiceColor(ch, c.editEntry, c.colour);
    EXPECT_EQ(c.changed, ApplyColorChoice(ch));
    EXPECT_EQ(c.current, g_SchemeTable.current);
    if (c.editEntry >= 0) {
      // The shown scheme with that one colour changed became the user's own.
      scheme_record want = shownBefore;
      want.colors[c.editEntry] = c.colour;
      EXPECT_EQ(0, std::memcmp(&want, &g_SchemeTable.schemes[0], sizeof want));
    }
  }
}

// OK's colours are in g_Colors at once and in scheme.dat for the next start.
TEST_F(ColorPageTest, TheNewSchemeIsDrawnAndKept) {
  color_choice ch = ReadColorChoice();
  ch.chosen = 1;   // 绿白
  ASSERT_EQ(1, ApplyColorChoice(ch));
  EXPECT_EQ(1, TakeNewColors(nullptr));
  scheme_record white;
  GetDefaultColorScheme(0, &white);
  EXPECT_EQ(white.colors[0], g_Colors[0]);
  EXPECT_EQ(white.colors[3], g_Colors[3]);
  EXPECT_TRUE(boxes.empty());

  ReadColorSchemes();
  EXPECT_EQ(1, g_SchemeTable.current);
  EXPECT_EQ("绿白", g_SchemeTable.names[1]);
  EXPECT_EQ(7, g_SchemeTable.count);
}

// A scheme.dat that could not be read at the start is never written over: the
// new colours hold for this run and the user hears why they are not kept.
TEST_F(ColorPageTest, AnUnreadableSchemeFileIsKept) {
  std::filesystem::create_directories(m_private + "scheme.dat");
  ReadColorSchemes();
  color_choice ch = ReadColorChoice();
  ch.chosen = 4;
  ASSERT_EQ(1, ApplyColorChoice(ch));
  EXPECT_EQ(0, TakeNewColors(nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(m_private + "scheme.dat"));
  scheme_record gold;
  GetDefaultColorScheme(3, &gold);
  EXPECT_EQ(gold.colors[0], g_Colors[0]);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("scheme.dat")) << boxes[0];
}

// The page: the list shows the schemes with the current one chosen; a click
// on a swatch asks for the colour and moves the choice to 自定义; choosing a
// scheme in the list shows its colours.
TEST_F(ColorPageTest, ThePageShowsAndEdits) {
  CColorPage page;
  ASSERT_TRUE(page.Create(CColorPage::IDD, nullptr));
  ASSERT_EQ(7, page.Schemes().GetCount());
  EXPECT_EQ("红黑", page.Schemes().GetText(2));
  EXPECT_EQ(2, page.Schemes().GetCurSel());
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[0], page.ShownColor(0));

  CCommonDialogHook hook([](common_dialog_request& r) {
    r.color = 0x00AA5500;
    return IDOK;
  });
  page.OnSwatch(3);   // 上涨
  ASSERT_EQ(1u, hook.Requests().size());
  EXPECT_EQ(common_dialog_request::COLOR, hook.Requests()[0].kind);
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[3], hook.Requests()[0].color);
  EXPECT_EQ(0, page.m_choice.chosen);
  EXPECT_EQ(0, page.Schemes().GetCurSel());
  EXPECT_EQ(0x00AA5500u, page.ShownColor(3));
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[0], page.ShownColor(0));   // the rest of 红黑

  page.Schemes().SetCurSel(5);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(CColorPage::IDC_SCHEMES, LBN_SELCHANGE), 0);
  EXPECT_EQ(5, page.m_choice.chosen);
  EXPECT_EQ(g_SchemeTable.schemes[5].colors[0], page.ShownColor(0));
  // Taken, the new scheme reaches the information module's pages too.
  INFO_ResetModuleState();
  ASSERT_EQ(1, page.TakeChoice(nullptr));
  const info_module_state& info = INFO_GetModuleState();
  ASSERT_FALSE(info.calls.empty());
  EXPECT_EQ("INFO_Scheme", info.calls.back());
  const std::uint32_t background = info.colors.colors[0];
  EXPECT_EQ(g_SchemeTable.schemes[5].colors[0], background);
  page.DestroyWindow();
}

}  // namespace
