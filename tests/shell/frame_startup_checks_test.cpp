// The main frame's start-up checks: the stored server notice shown once the
// window is up (not offline, not with NoUrgent) and the keyboard given back
// to the main window after it; in local-data mode the offer to complete
// local day data that do not reach the trading date.
#include "shell/frame_startup_checks.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>

#include "common/state/shell_state.h"
#include "frame_test_util.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/gui/dialog.h"
#include "shell/urgent_notice.h"
#include "shell/user_settings.h"

namespace {

using namespace kvframe;

TEST(LocalDayDataIncomplete, TheRuleOfTheStartQuestion) {
  struct Case {
    int last, trading, minute, listNotCurrent, result;
  };
  // 2024-01-08 is a Monday: the weekday before it is Friday 2024-01-05.
  const Case cases[] = {
      {20240108, 20240108, 600, 1, 0},   // the file reaches the trading date
      {20240105, 20240108, 600, 0, 0},   // the day before, before 15:40
      {20240105, 20240108, 940, 0, 0},   // 15:40 itself
      {20240105, 20240108, 941, 0, 1},   // after 15:40 today's bars are due
      {20240105, 20240108, 600, 1, 1},   // the list is not current
      {20240104, 20240108, 600, 0, 1},   // a whole trading day is missing
      {20240104, 20240105, 600, 0, 0},   // Thursday before Friday
      {20240103, 20240105, 600, 0, 1},
      {20240101, 0, 941, 1, 0},          // no trading date known
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, LocalDayDataIncomplete(c.last, c.trading, c.minute, c.listNotCurrent))
        << c.last << " " << c.trading << " " << c.minute << " " << c.listNotCurrent;
}

std::string Notice(const char* title, const char* text) {
  urgent_notice n;
  std::memset(&n, 0, sizeof n);
  n.end_date = 20991231;
  const std::string t = Utf8ToGbk(title), x = Utf8ToGbk(text);
  std::memcpy(n.title, t.data(), t.size());
  std::memcpy(n.text, x.data(), x.size());
  return std::string((const char*)&n, sizeof n);
}

class StartupChecksTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    hook = std::make_unique<CModalDialogHook>([this](CDialog& d) {
      shown.push_back(d.GetWindowText());
      d.EndDialog(IDCANCEL);
    });
  }
  void TearDown() override {
    hook.reset();
    g_Offline = 0;
    g_ServerDate = 0;
    FrameTest::TearDown();
  }
  // The frame as the program starts it: created, shown, its posted messages run.
  void Start() {
    CreateFrame();
    frame->ShowWindow(SW_SHOW);
    ui.Pump();
    ui.PumpFor(20);
  }
  std::unique_ptr<CModalDialogHook> hook;
  std::vector<std::string> shown;
};

TEST_F(StartupChecksTest, TheStoredServerNoticeIsShownAtStart) {
  ASSERT_TRUE(WriteFileAtomic(g_HomePath + "tmp\\urgent.dat", Notice("开市通告", "今日正常交易")));
  Start();
  ASSERT_NE(nullptr, ShownUrgentNotice());
  EXPECT_EQ("开市通告", ShownUrgentNotice()->GetWindowText());
  EXPECT_TRUE(shown.empty());   // not a modal window
  // The keys go to the main window while the notice is open.
  EXPECT_EQ(QApplication::activeWindow(), static_cast<QWidget*>(frame.get()));
}

TEST_F(StartupChecksTest, NoNoticeOfflineOrWithNoUrgent) {
  ASSERT_TRUE(WriteFileAtomic(g_HomePath + "tmp\\urgent.dat", Notice("开市通告", "今日正常交易")));
  g_Offline = 1;
  Start();
  EXPECT_EQ(nullptr, ShownUrgentNotice());
  frame.reset();
  g_Offline = 0;
  g_FrameConfig.noUrgent = 1;
  Start();
  EXPECT_EQ(nullptr, ShownUrgentNotice());
}

TEST_F(StartupChecksTest, LocalDataModeOffersTheDownloadOfMissingDays) {
  g_Online = 1;
  g_ServerDate = 20991231;   // far after the (missing) local day file
  g_UserSettings.LocalData = 1;
  boxAnswer = IDNO;
  Start();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("您选择了本地数据模式,经检测,本地日线数据可能不全,\r\n\r\n现在是否要下载补全?\n\n", boxes[0]);
  EXPECT_TRUE(shown.empty());   // No: no download dialog
  // Without local-data mode nothing is asked.
  frame.reset();
  boxes.clear();
  g_UserSettings.LocalData = 0;
  Start();
  EXPECT_TRUE(boxes.empty());
  g_Online = 0;
}

TEST_F(StartupChecksTest, TheTipOfTheDayOpensWhenAskedForAtStart) {
  g_FrameConfig.noUrgent = 1;
  ASSERT_TRUE(WriteFileAtomic(g_HomePath + "Tips.dat", "first tip\r\nsecond tip\r\n"));
  g_UserSettings.StartTips = 1;
  Start();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ("每日一帖", shown[0]);
  frame.reset();
  shown.clear();
  g_UserSettings.StartTips = 0;
  Start();
  EXPECT_TRUE(shown.empty());
  g_FrameConfig.noUrgent = 0;
}

}  // namespace
