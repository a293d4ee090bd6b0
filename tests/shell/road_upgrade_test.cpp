// The upgrade notices after the start. A server that offers a new version
// (the simulator's --upgrade-mode) gets its new-version window beside the
// grid, which keeps the keys; with the client-version check switched off
// and the last notice long ago, the upgrade dialog asks, and its check box
// stops the reminders. user.ini [LevelUp] keeps when the user was told.
#include <gtest/gtest.h>

#include <string>

#include "shell/global_defaults.h"
#include "shell/ini_document.h"
#include "shell/upgrade_notice_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

int LevelUp(const std::string& bytes, const char* key) {
  CIniDocument ini;
  ini.Parse(bytes);
  return ini.GetInt("LevelUp", key, 0);
}

class RoadNewVersionTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.upgradeMode = 2; }
  std::string UserIniLines() const override { return "[LevelUp]\r\nLastTime=20200101\r\n"; }
};

TEST_F(RoadNewVersionTest, TheNewVersionComesBesideTheGridAndTheKeysStayWithIt) {
  ASSERT_TRUE(WaitFor([&] { return ShownNewVersionNotice() != nullptr; })) << "no new-version window at the start";
  CNewVersionDlg* w = ShownNewVersionNotice();
  EXPECT_EQ("新版本提示", w->GetWindowText());
  EXPECT_EQ("发现新版本 V5.67: 模拟主站新版本", w->Title());
  EXPECT_NE(std::string::npos, w->Changes().find("分析图增加筹码分布"));
  EXPECT_TRUE(dialogTitles.empty()) << "a modal window came up: " << dialogTitles[0];
  // Told today: both dates are stored at once, not only at the exit.
  EXPECT_EQ(g_TodayDate, LevelUp(ReadFile("Z0002/user.ini"), "LastTime"));
  EXPECT_EQ(g_TodayDate, LevelUp(ReadFile("Z0002/user.ini"), "NoticeTime"));
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down did not reach the grid: " << ActiveCode();
  ASSERT_NE(nullptr, ShownNewVersionNotice()) << "the window closed on the grid's key";
  QWidget* ok = w->GetDlgItem(IDOK);
  ASSERT_NE(nullptr, ok);
  Click(ok, ok->rect().center());
  ASSERT_TRUE(WaitFor([&] { return ShownNewVersionNotice() == nullptr; })) << "确定 left the window open";
}

class RoadUpgradeAskTest : public RoadTest {
protected:
  std::string ConnectOtherLines() const override { return "NoAutoup=1\r\n"; }
  std::string UserIniLines() const override { return "[LevelUp]\r\nLastTime=20200101\r\n"; }
};

TEST_F(RoadUpgradeAskTest, TheCheckBoxStopsTheReminder) {
  std::string text;
  OnNextDialog([&](CDialog& d) {
    auto* dlg = dynamic_cast<CUpgradeNoticeDlg*>(&d);
    if (!dlg) return;
    text = dlg->Text();
    dlg->NoRemindBox().Click();
    dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 1; })) << "no upgrade dialog at the start";
  ASSERT_FALSE(dialogTitles.empty());
  EXPECT_EQ("升级提示", dialogTitles[0]);
  EXPECT_NE(std::string::npos, text.find("自动升级"));
  EXPECT_EQ(g_TodayDate, LevelUp(ReadFile("Z0002/user.ini"), "LastTime"));
  EXPECT_EQ(nullptr, ShownNewVersionNotice());
}

}  // namespace

// The choices themselves.
TEST(UpgradeNotice, WhichNoticeAndWhenTheNewVersionIsDue) {
  EXPECT_EQ(kUpgradeNoticeNewVersion, UpgradeNoticeKind(false, 20261228, 20261228));
  EXPECT_EQ(kUpgradeNoticeNone, UpgradeNoticeKind(true, 0, 20261228));          // never told: nothing
  EXPECT_EQ(kUpgradeNoticeNone, UpgradeNoticeKind(true, 20260929, 20261028));   // 99 date numbers
  EXPECT_EQ(kUpgradeNoticeAsk, UpgradeNoticeKind(true, 20260928, 20261028));    // 100
  new_version_record r{};
  struct Case { int mode, lastShown, today; bool due; };
  const Case cases[] = {
      {0, 0, 20261228, false},        {1, 0, 20261228, true},         {1, 20261222, 20261228, false},
      {1, 20261221, 20261228, true},  {1, 20261130, 20261207, true},  // 7 days over a month's end
      {2, 20261228, 20261228, true},  {5, 20261228, 20261228, true},
  };
  for (const Case& c : cases) {
    r.mode = (std::uint8_t)c.mode;
    EXPECT_EQ(c.due, NewVersionNoticeDue(r, c.lastShown, c.today)) << c.mode << " " << c.lastShown << " " << c.today;
  }
}
