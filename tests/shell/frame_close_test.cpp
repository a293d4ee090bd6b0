// Closing the main frame: the order of the shutdown steps, the question, the
// busy and silent closes, the re-login choice, the day-data offer around
// 15:40, the recorded bar and pane states and the user.ini written.
#include <gtest/gtest.h>

#include "common/trading_time.h"
#include "grid/hqgrid_unit.h"
#include "frame_test_util.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/frame_commands.h"

namespace {

using namespace kvframe;


// Closes a CMainFrame by WM_CLOSE and watches the shutdown through hooks that only count, record
// or give a preset answer. SetUp fills configure before it calls CreateFrame, so the hooks and the
// tests share the fixture's members: steps, broadcasts and the counters flow out, confirm and
// behind flow in. A test sets its inputs, calls Close and then reads the members, the frame
// globals and user.ini. The clock starts at 10:00 with today's list, too early for a download
// offer, so a test of the offer moves the minute.
class CloseTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseTestClock(10 * 60);
    configure = [this](CMainFrame& f) {
      f.m_hooks.closeStep = [this](int s) { steps.push_back(s); };
      f.m_hooks.exitConfirm = [this] {
        ++questions;
        return confirm;
      };
      f.m_hooks.dayDataBehind = [this] { return behind; };
      // The comma expression counts the offer and then yields 0, so the frame gets the same answer
      // to each offer.
      f.m_hooks.askDownloadData = [this](const char*) { return ++offers, 0; };
      f.m_hooks.broadcast = [this](UINT m, WPARAM wp, LPARAM) { broadcasts.push_back({m, wp}); };
      // The three module hooks share one counter: a full close must bring it to 3, and the order
      // of the modules is read from steps.
      f.m_hooks.nuvikExit = [this] { ++moduleExits; };
      f.m_hooks.advhqExit = [this] { ++moduleExits; };
      f.m_hooks.infoUninit = [this] { ++moduleExits; };
    };
    CreateFrame();
    g_ListNotCurrent = 0;   // the loaded list is today's
  }
  void TearDown() override {
    FrameTest::TearDown();
  }
  void Close() { frame->SendMessage(WM_CLOSE, 0, 0); }
  bool Has(int step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }

  std::vector<int> steps;
  std::vector<Received> broadcasts;
  // confirm is what the exitConfirm hook answers: 0 keeps the window, 1 closes, 2 closes and
  // leaves g_RestartAfterExit at 1.
  int questions = 0, confirm = 1, offers = 0, moduleExits = 0;
  bool behind = false;
};

TEST_F(CloseTest, TheStepsRunInOrderAndUserIniIsWritten) {
  FakeView first({"Com"}), grid({"Grid"}), news({"News"});
  // The registry holds pointers to these stack objects; the close empties it before the test
  // returns, so none is left behind.
  g_Views.Add("行情图", &first);
  g_Views.Add("行情报价", &grid);
  g_Views.Add("新闻", &news);
  frame->SetFirstPage(&first);
  frame->show();
  frame->TreePane().ShowWindow(SW_SHOW);
  frame->TreePane().SetActiveTab(2);
  frame->AuxPane().ShowWindow(SW_HIDE);
  frame->StatusBar().ShowWindow(SW_HIDE);
  // Zeroed so that LastTreeSel=2 in the file can come only from the active tab set above.
  g_UserSettings.LastTreeSel = 0;
  Close();
  const std::vector<int> expected = {
      CLOSE_STEP_QUESTION,      CLOSE_STEP_EXIT_BROADCAST, CLOSE_STEP_MESSAGING,     CLOSE_STEP_STOP_SESSION,
      CLOSE_STEP_RECORD_STATES, CLOSE_STEP_CLOSE_VIEWS,    CLOSE_STEP_NUVIK_EXIT,    CLOSE_STEP_EMPTY_REGISTRY,
      CLOSE_STEP_WRITE_SETTINGS, CLOSE_STEP_INFO_UNINIT,   CLOSE_STEP_ADVHQ_EXIT,    CLOSE_STEP_CLIPBOARD,
      CLOSE_STEP_FREE_NOTICE,   CLOSE_STEP_DESTROY};
  // Compares the whole list, so a missing, extra or swapped step fails.
  EXPECT_EQ(expected, steps);
  EXPECT_EQ(1, questions);
  EXPECT_EQ(3, moduleExits);
  // Both variants of "Exit_Getmsg", wParam 1; the folder-bound one differs.
  ASSERT_EQ(2u, broadcasts.size());
  EXPECT_EQ(frame->GetExitMessage(0), broadcasts[0].message);
  EXPECT_EQ(frame->GetExitMessage(1), broadcasts[1].message);
  EXPECT_NE(broadcasts[0].message, broadcasts[1].message);
  EXPECT_EQ(RegisterWindowMessage("Exit_Getmsg"), broadcasts[0].message);
  EXPECT_EQ(1u, broadcasts[0].wParam);
  // Every view's frame was asked to close, the first page included.
  EXPECT_EQ(1, first.closes);
  EXPECT_EQ(1, grid.closes);
  EXPECT_EQ(1, news.closes);
  // No connection event reaches the frame any more; the registry is frozen.
  EXPECT_EQ(nullptr, g_AnswerWnd.load());
  EXPECT_EQ(0, g_MainFrameReady);
  EXPECT_EQ(1, g_FrameClosing);
  EXPECT_EQ(0, g_Views.GetViewCount());
  g_Views.Add("x", &first);
  EXPECT_EQ(0, g_Views.GetViewCount());
  EXPECT_FALSE(frame->IsWindowVisible());
  // The recorded states are in user.ini.
  const std::string ini = ReadPrivate("user.ini");
  EXPECT_NE(std::string::npos, ini.find("bTreeShow=1")) << ini;
  EXPECT_NE(std::string::npos, ini.find("bRestShow=0"));
  EXPECT_NE(std::string::npos, ini.find("bStatusBarShow=0"));
  EXPECT_NE(std::string::npos, ini.find("LastTreeSel=2"));
  // A second close request does nothing.
  steps.clear();
  Close();
  EXPECT_TRUE(steps.empty());
}

// The list the grid showed last goes into user.ini, for the next start.
TEST_F(CloseTest, TheGridsLastListIsWritten) {
  g_GridLastListType = -1;
  g_GridLastSector = 3;
  Close();
  const std::string ini = ReadPrivate("user.ini");
  // The line end is part of the search: without it a value such as 30 would match as well.
  EXPECT_NE(std::string::npos, ini.find("FirstGPType=-1\r\n")) << ini;
  EXPECT_NE(std::string::npos, ini.find("FirstBlockFlag=3\r\n")) << ini;
  g_GridLastListType = 6;
  g_GridLastSector = -1;
}

TEST_F(CloseTest, ABusyComputationKeepsTheWindow) {
  g_BusyComputing = 1;
  g_MemoryErrorClose = 1;
  Close();
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(0, g_MemoryErrorClose);
  EXPECT_EQ(1, g_MainFrameReady);
  g_BusyComputing = 0;   // afterwards the close asks as usual
  confirm = 0;
  Close();
  EXPECT_EQ(1, questions);
  // A refused close gets as far as the question and records nothing after it.
  EXPECT_EQ((std::vector<int>{CLOSE_STEP_QUESTION}), steps);
  EXPECT_EQ(1, g_MainFrameReady);
  EXPECT_FALSE(ExistsPrivate("user.ini"));
}

TEST_F(CloseTest, ASilentCloseAsksNothingAndStillWritesTheSettings) {
  g_SilentClose = 1;
  // Data behind at 16:00 would bring the offer in an ordinary close, so the zero below is due to
  // g_SilentClose.
  behind = true;
  g_testMinute = 16 * 60;
  Close();
  EXPECT_EQ(0, questions);
  EXPECT_EQ(0, offers);
  EXPECT_FALSE(Has(CLOSE_STEP_QUESTION));
  EXPECT_TRUE(Has(CLOSE_STEP_WRITE_SETTINGS));
  EXPECT_TRUE(ExistsPrivate("user.ini"));
}

TEST_F(CloseTest, ReLoginLeavesTheRestartFlagAndOffersNoDownload) {
  confirm = 2;
  behind = true;
  g_testMinute = 16 * 60;
  Close();
  EXPECT_EQ(1, g_RestartAfterExit);
  EXPECT_EQ(0, offers);
  EXPECT_TRUE(Has(CLOSE_STEP_DESTROY));
}

TEST_F(CloseTest, TheDayDataOfferAt1541) {
  behind = true;
  // 15 * 60 + 41 is minute 941, the first past 940 (15:40); the next test shows that 940 itself is
  // still too early.
  g_testMinute = 15 * 60 + 41;
  Close();
  EXPECT_EQ(1, offers);
  EXPECT_TRUE(Has(CLOSE_STEP_DOWNLOAD_OFFER));
}

TEST_F(CloseTest, NoDayDataOfferAt1540) {
  behind = true;
  g_testMinute = 15 * 60 + 40;
  Close();
  EXPECT_EQ(0, offers);
}

TEST_F(CloseTest, AnOldListMovesTheOfferToHalfPastTen) {
  behind = true;
  // Overrides the 0 of SetUp; minute 631 (10:31) then suffices, far below the 940 that is too
  // early with a current list.
  g_ListNotCurrent = 1;
  g_testMinute = 10 * 60 + 31;
  Close();
  EXPECT_EQ(1, offers);
}

TEST_F(CloseTest, NoDayDataOfferWithCurrentData) {
  behind = false;
  g_testMinute = 16 * 60;
  Close();
  EXPECT_EQ(0, offers);
}

TEST_F(CloseTest, ACertificateKeyIsAskedAboutInsteadOfTheConfirmation) {
  // Set on the finished frame: the close looks the hook up when it runs. The cancelled first close
  // must leave the frame able to close again.
  frame->m_hooks.certificateKeyPresent = [] { return 1; };
  boxAnswer = IDCANCEL;
  Close();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("USBKEY"));
  EXPECT_EQ(0, questions);
  EXPECT_FALSE(Has(CLOSE_STEP_DESTROY));
  boxAnswer = IDOK;
  Close();
  EXPECT_TRUE(Has(CLOSE_STEP_DESTROY));
}

TEST_F(CloseTest, AFailingModuleInTheGuardedBlockDoesNotStopTheClose) {
  frame->m_hooks.nuvikExit = [] { throw std::runtime_error("module"); };
  Close();
  // The step is recorded although its hook threw; the exception skips the settings step but not
  // the destroying one.
  EXPECT_TRUE(Has(CLOSE_STEP_NUVIK_EXIT));
  EXPECT_FALSE(Has(CLOSE_STEP_WRITE_SETTINGS));
  EXPECT_TRUE(Has(CLOSE_STEP_DESTROY));
}

}  // namespace

namespace {

// The system menu ends with 退出系统, which closes as the close button does:
// the question first, and a "no" keeps the window.
TEST_F(CloseTest, TheSystemMenusExitAsksAndCloses) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
  CMenu* system = menu.GetSubMenu(0);
  ASSERT_NE(system, nullptr);
  const int last = system->GetMenuItemCount() - 1;
  ASSERT_GT(last, 0);
  EXPECT_EQ(system->GetMenuItemID(last), 57665u);
  EXPECT_EQ(system->GetMenuString((UINT)last, MF_BYPOSITION), "退出系统");
  int enabled = 0;
  QueryFrameCommandState(*frame, 57665, &enabled, nullptr);
  EXPECT_EQ(enabled, 1);
  confirm = 0;
  EXPECT_TRUE(frame->RunFrameCommand(57665));
  // The answer is read only after the posted messages have run.
  ui.Pump();
  EXPECT_EQ(1, questions);
  EXPECT_FALSE(Has(CLOSE_STEP_DESTROY));
  confirm = 1;
  EXPECT_TRUE(frame->RunFrameCommand(57665));
  ui.Pump();
  EXPECT_EQ(2, questions);
  EXPECT_TRUE(Has(CLOSE_STEP_DESTROY));
}

}  // namespace
