// The urgent notice: read from its file, shown with its title and text when
// it is still current, and reached from the notice thread's message, the
// frame's notice answer and the menu command 服务器通告.
#include "shell/urgent_notice.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QCoreApplication>

#include "net/hq_protocol.h"
#include "net/session_thread.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"
#include "frame_test_util.h"

namespace {

using namespace kvframe;

std::string Record(int endDate, const char* title, const char* text) {
  urgent_notice n;
  std::memset(&n, 0, sizeof n);
  n.end_date = endDate;
  const std::string t = Utf8ToGbk(title), x = Utf8ToGbk(text);
  std::memcpy(n.title, t.data(), t.size());
  std::memcpy(n.text, x.data(), x.size());
  return std::string((const char*)&n, sizeof n);
}

class UrgentNoticeTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    hook = std::make_unique<CModalDialogHook>([this](CDialog& d) {
      auto& dlg = static_cast<CUrgentNoticeDlg&>(d);
      shown.push_back(dlg.GetWindowText() + "|" + dlg.Text().GetWindowText());
      dlg.EndDialog(IDOK);
    });
  }
  void TearDown() override {
    hook.reset();
    FrameTest::TearDown();
  }
  void Store(const char* name, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomic(g_HomePath + "tmp\\" + name, bytes));
  }
  // The notice shown on its own (a window of its own, not modal): noted and
  // closed as the user's 关闭 would.
  int Automatic(int kind) {
    const int r = ShowUrgentNotice(1, kind);
    if (CUrgentNoticeDlg* w = ShownUrgentNotice()) {
      shown.push_back(w->GetWindowText() + "|" + w->Text().GetWindowText());
      w->SendMessage(WM_COMMAND, IDOK, 0);
    }
    return r;
  }
  void ShowFrame() {
    CreateFrame();
    frame->ShowWindow(SW_SHOW);
  }
  std::unique_ptr<CModalDialogHook> hook;
  std::vector<std::string> shown;
};

TEST_F(UrgentNoticeTest, ShownOnlyWhenCurrentAndNotEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
    int kind;
    int result;
  };
  const Case cases[] = {
      {"current", Record(20991231, "停机通知", "今晚维护"), 2, 1},
      {"ended", Record(20000101, "停机通知", "今晚维护"), 2, 0},
      {"empty text", Record(20991231, "停机通知", ""), 2, 0},
      {"cut file", Record(20991231, "停机通知", "今晚维护").substr(0, 200), 2, 0},
      {"empty file (no notice)", std::string(), 0, 0},
      {"server notice", Record(20991231, "", "盘后"), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown.clear();
    Store(c.kind == 2 ? "bg_urgent.dat" : "urgent.dat", c.bytes);
    EXPECT_EQ(Automatic(c.kind), c.result);
    EXPECT_EQ((int)shown.size(), c.result);
    EXPECT_EQ(nullptr, ShownUrgentNotice());
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "服务器通告|盘后");   // without a title the window has the menu's name
  EXPECT_EQ(Automatic(1), 0);                // no file for other kinds
  // The end date counts against the server's trading date once it is known.
  const int serverDate = g_ServerDate;
  Store("urgent.dat", Record(20240105, "", "周五收市"));
  g_ServerDate = 20240105;
  EXPECT_EQ(Automatic(0), 1);
  g_ServerDate = 20240108;
  EXPECT_EQ(Automatic(0), 0);
  g_ServerDate = serverDate;
}

TEST_F(UrgentNoticeTest, NothingWhileTheProgramIsHidden) {
  Store("bg_urgent.dat", Record(20991231, "停机通知", "今晚维护"));
  CreateFrame();   // created, not shown
  EXPECT_EQ(Automatic(2), 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(UrgentNoticeTest, TheNoticeThreadsMessageShowsTheBackgroundNotice) {
  Store("bg_urgent.dat", Record(20991231, "停机通知", "今晚维护"));
  ShowFrame();
  frame->SendMessage(UM_NOTICE_READY, 2, 0);
  ASSERT_NE(nullptr, ShownUrgentNotice());
  EXPECT_EQ("停机通知", ShownUrgentNotice()->GetWindowText());
  EXPECT_TRUE(shown.empty());   // no modal window
}

// A notice that comes on its own leaves the keyboard with the window the
// user types in, and a later one shows in the same window.
TEST_F(UrgentNoticeTest, ANoticeOnItsOwnLeavesTheKeyboardWhereItWas) {
  Store("urgent.dat", Record(20991231, "主站通告", "今晚维护"));
  ShowFrame();
  frame->activateWindow();
  QApplication::setActiveWindow(frame.get());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), frame.get());
  ASSERT_EQ(ShowUrgentNotice(1, 0), 1);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  CUrgentNoticeDlg* w = ShownUrgentNotice();
  ASSERT_NE(nullptr, w);
  EXPECT_FALSE(w->IsModal());
  EXPECT_EQ(QApplication::activeWindow(), frame.get()) << "the notice took the keyboard";
  Store("urgent.dat", Record(20991231, "主站通告", "明日休市"));
  ASSERT_EQ(ShowUrgentNotice(1, 0), 1);
  EXPECT_EQ(w, ShownUrgentNotice());
  EXPECT_EQ("明日休市", w->Text().GetWindowText());
  w->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(nullptr, ShownUrgentNotice());
  EXPECT_TRUE(shown.empty());
}

TEST_F(UrgentNoticeTest, TheMenuCommandShowsTheServerNoticeOrSaysThereIsNone) {
  ShowFrame();
  frame->SendMessage(WM_COMMAND, 33307, 0);
  EXPECT_EQ(nullptr, ShownUrgentNotice());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "无通告信息!");
  Store("urgent.dat", Record(20991231, "通告", "明日休市"));
  frame->SendMessage(WM_COMMAND, 33307, 0);
  CUrgentNoticeDlg* w = ShownUrgentNotice();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ("通告|明日休市", w->GetWindowText() + "|" + w->Text().GetWindowText());
  EXPECT_EQ(QApplication::activeWindow(), w) << "asked for, the notice takes the keyboard";
  EXPECT_EQ(boxes.size(), 1u);
  w->SendMessage(WM_COMMAND, IDOK, 0);
}

}  // namespace
