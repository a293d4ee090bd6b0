// Scrolling information: the split of the title columns into the fast and
// the slow list, the marquee's text items (titles, the urgent notice's
// title, the status message only while current), the stored width of the
// floating window, the settings dialog's factor check and its switch
// between the two marquees, and the window opened and closed with its
// position kept.
#include "shell/scroll_info_bar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/hq_protocol.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "shell/global_defaults.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

ext_info_title Title(const char* utf8) {
  ext_info_title t{};
  std::strncpy(t.text, Utf8ToGbk(utf8).c_str(), sizeof t.text - 1);
  return t;
}

TEST(RollTitles, FlaggedColumnsGoToTheSlowList) {
  roll_titles t;
  t.columns[0][0] = Title("甲");
  t.columns[0][1] = Title("乙");
  t.counts[0] = 2;
  t.columns[2][0] = Title("丙");
  t.counts[2] = 1;
  t.slowFlags[2] = 1;
  t.columns[3][0] = Title("丁");
  t.counts[3] = 1;
  t.counts[4] = 99;   // more than a column holds: 30
  SplitFlaggedRecords(&t);
  ASSERT_EQ(2u + 1u + 30u, t.fast.size());
  EXPECT_EQ(Utf8ToGbk("丁"), t.fast[2].text);
  ASSERT_EQ(1u, t.slow.size());
  EXPECT_EQ(Utf8ToGbk("丙"), t.slow[0].text);
  t.slowFlags[2] = 0;
  SplitFlaggedRecords(&t);
  EXPECT_TRUE(t.slow.empty());
}

class RollItems : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    savedSettings = g_UserSettings;
    savedStatus = g_StatusMessage;
    savedUrgent = g_UrgentTitle;
    savedTitles = g_RollTitles.fast;
  }
  void TearDown() override {
    CScrollInfoBar::CloseCurrent();
    g_UserSettings = savedSettings;
    g_StatusMessage = savedStatus;
    g_UrgentTitle = savedUrgent;
    g_RollTitles.fast = savedTitles;
    ShellFolderTest::TearDown();
  }
  user_settings savedSettings;
  status_message savedStatus;
  std::string savedUrgent;
  std::vector<ext_info_title> savedTitles;
};

TEST_F(RollItems, TitlesTheUrgentNoticeAndTheCurrentStatusMessage) {
  CWnd parent;
  parent.Create("p", 0, RECT{0, 0, 600, 30}, nullptr);
  CMarquee* m = NewMarquee(&parent, 199);
  ASSERT_NE(nullptr, m);
  g_RollTitles.fast = {Title("沪指收涨"), Title("两市成交放量")};
  g_UrgentTitle = Utf8ToGbk("主站通告");
  g_StatusMessage = status_message{};
  std::strcpy(g_StatusMessage.text, Utf8ToGbk("模拟行情运行中").c_str());
  FillMarqueeItems(m, 0, 0, 0x3C78DC);
  // The status message without its end date is not current.
  EXPECT_EQ((std::vector<std::string>{"沪指收涨", "两市成交放量", "主站通告"}), m->ShownTexts());
  EXPECT_EQ(2, m->TextItems()[1].position);
  EXPECT_EQ(0x3C78DCu, m->TextItems()[1].colour);
  EXPECT_EQ(0, m->TextItems()[2].position);
  g_StatusMessage.end_date = 20240105;
  std::strcpy(g_StatusMessage.link, "http://127.0.0.1/");
  FillMarqueeItems(m, 0, 0, 0);
  ASSERT_EQ(4u, m->TextItems().size());
  EXPECT_STREQ("http://127.0.0.1/", m->TextItems()[3].link);
  FillMarqueeItems(m, 1, 0, 0);   // the slow list is empty
  EXPECT_EQ((std::vector<std::string>{"主站通告", "模拟行情运行中"}), m->ShownTexts());
  FillMarqueeItems(m, 0, 7, 0);   // neither texts nor securities: nothing changes
  EXPECT_EQ(4u - 2u, m->TextItems().size());
  DelMarquee(m);
}

TEST(RollBar, StoredWidthIsChecked) {
  EXPECT_EQ(465, CScrollInfoBar::CheckedWidth(200, 1920));
  EXPECT_EQ(280, CScrollInfoBar::CheckedWidth(280, 1920));
  EXPECT_EQ(2880, CScrollInfoBar::CheckedWidth(2880, 1920));
  EXPECT_EQ(465, CScrollInfoBar::CheckedWidth(2881, 1920));
}

TEST(RollBar, TheDefaultPlaceIsAboveTheStatusBarAtTheRight) {
  struct Case {
    RECT frame;
    int statusTop, width;
    RECT place;
  } cases[] = {
      {{0, 0, 1280, 800}, 780, 465, {815, 758, 1280, 780}},
      {{100, 50, 1380, 850}, 830, 465, {915, 808, 1380, 830}},
      {{0, 0, 300, 200}, 200, 465, {0, 178, 465, 200}},     // wider than the frame: at its left
      {{0, 0, 1280, 800}, 2000, 465, {815, 778, 1280, 800}}, // a status bar outside the frame
  };
  for (const Case& c : cases) {
    const RECT r = CScrollInfoBar::DefaultPlace(c.frame, c.statusTop, c.width, 22);
    EXPECT_EQ((int)c.place.left, (int)r.left);
    EXPECT_EQ((int)c.place.top, (int)r.top);
    EXPECT_EQ((int)c.place.right, (int)r.right);
    EXPECT_EQ((int)c.place.bottom, (int)r.bottom);
  }
}

TEST(RollSettings, FactorsOutsideTheRangeAreRefused) {
  struct Case {
    const char* text;
    int ok;
  } cases[] = {{"0", 0}, {"1", 1}, {"50000", 1}, {"50001", 0}, {"", 0}, {"-5", 0}, {"12a", 0}, {"9999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.ok, CScrollInfoSettingsDlg::ValidFactor(c.text, nullptr)) << c.text;
}

TEST_F(RollItems, SettingsDialogKeepsEachMarqueesFieldsAndWritesThemOnOk) {
  g_Switches.SupportSlowStatusRoll = 1;
  g_UserSettings.MovingSpaceTime_Fast = 16;
  g_UserSettings.MovingSpaceTime_Slow = 25;
  CScrollInfoSettingsDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ("16", dlg.SpaceEdit().GetText());
  dlg.SpaceEdit().SetText("40");
  dlg.StocksRadio().Click();
  dlg.SelectMarquee(1);
  EXPECT_EQ("25", dlg.SpaceEdit().GetText());
  dlg.SpaceEdit().SetText("0");   // refused: the dialog stays on the slow marquee
  dlg.SelectMarquee(0);
  EXPECT_EQ(1, dlg.Which().GetCurSel());
  dlg.SpaceEdit().SetText("30");
  dlg.SelectMarquee(0);
  EXPECT_EQ("40", dlg.SpaceEdit().GetText());
  dlg.OnOK();
  EXPECT_EQ(40, g_UserSettings.MovingSpaceTime_Fast);
  EXPECT_EQ(30, g_UserSettings.MovingSpaceTime_Slow);
  EXPECT_EQ(1, g_UserSettings.InfoType);
  EXPECT_EQ(0, g_UserSettings.InfoType_Slow);
  g_Switches.SupportSlowStatusRoll = 0;
}

TEST_F(RollItems, TheWindowKeepsItsPlaceAndWidth) {
  WritePrivate("user.ini", "[movinginfo]\r\nleft=30\r\ntop=40\r\nwidth=200\r\n");
  CScrollInfoBar* bar = CScrollInfoBar::Open(nullptr);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(bar, CScrollInfoBar::Open(nullptr));   // one window
  EXPECT_EQ(465, bar->BarWidth());   // a stored width below 280
  ASSERT_NE(nullptr, bar->Marquee());
  bar->SendMessage(UM_ROLL_APPLY, 0, 0);
  EXPECT_EQ((std::uintptr_t)CScrollInfoBar::kTimerId, bar->Marquee()->TimerId());
  bar->move(50, 60);
  CScrollInfoBar::CloseCurrent();
  EXPECT_EQ(nullptr, CScrollInfoBar::Current());
  const std::string ini = m_private + "user.ini";
  EXPECT_EQ(50u, GetPrivateProfileInt("movinginfo", "left", 0, ini.c_str()));
  EXPECT_EQ(465u, GetPrivateProfileInt("movinginfo", "width", 0, ini.c_str()));
}

// The close and settings buttons are icon buttons; a click on the close
// button closes the window as before.
TEST_F(RollItems, TheIconButtonsOfTheWindow) {
  CScrollInfoBar* bar = CScrollInfoBar::Open(nullptr);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(&bar->CloseButton(), bar->GetDlgItem(CScrollInfoBar::IDC_CLOSE));
  EXPECT_EQ(&bar->SettingsButton(), bar->GetDlgItem(CScrollInfoBar::IDC_SETTINGS));
  RECT c;
  bar->GetClientRect(&c);
  RECT r;
  bar->CloseButton().GetWindowRect(&r);
  bar->ScreenToClient(&r);
  EXPECT_EQ(c.right, r.right);
  EXPECT_EQ(18, r.right - r.left);
  bar->CloseButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  bar->CloseButton().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(nullptr, CScrollInfoBar::Current());
}

}  // namespace
