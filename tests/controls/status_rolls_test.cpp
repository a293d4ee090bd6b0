// The status bar's scrolling rows: no marquee while the rows are locked; the
// slow row above the fast one when both are open, the status window one
// pixel higher than the rows would give; only the slow row in the first
// row; the logo only when its pictures are there; the fill and apply hooks
// reach both marquees; the marquees' messages go on to the frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include "controls/frame_bars.h"
#include "controls/marquee.h"

namespace {

// Each case builds a status bar under a recording frame window and checks where its marquees and
// status window end up. The bar takes its layout from the global g_StatusRows, its pictures from a
// temporary folder and its callbacks from StatusRollHooks, so a case sets these up before it calls
// Make. The fixture saves both globals and puts them back, which keeps the cases independent.
// Frame notes the message numbers 7429 to 7432 that arrive and still passes them to CWnd.
class Frame : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 7429 && message <= 7432) got.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> got;
};

class StatusRolls : public ::testing::Test {
protected:
  void SetUp() override {
    saved = g_StatusRows;
    savedHooks = StatusRollHooks();
    frame.Create("frame", 0, RECT{0, 0, 800, 100}, nullptr);
    // The process id keeps test processes running side by side out of each other's folder; the
    // closing slash is needed because file names are appended directly.
    folder = (std::filesystem::temp_directory_path() / ("kv_rolls_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    g_StatusRows = saved;
    // The hooks set by a case capture its locals by reference, so they must not stay installed for
    // the next one.
    StatusRollHooks() = savedHooks;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void Rows(int locked, int fast, int slow, int slowSupported) {
    // Starts from a cleared record, so fields not set here don't carry over from an earlier case.
    g_StatusRows = status_rows{};
    g_StatusRows.locked = locked;
    g_StatusRows.row1Shown = fast;
    g_StatusRows.row2Shown = slow;
    g_StatusRows.row2Supported = slowSupported;
  }
  // GetWindowRect gives screen coordinates; converting them to the bar's client area makes the
  // expected values independent of where the frame stands.
  RECT ChildRect(CWnd* w) const {
    RECT r;
    w->GetWindowRect(&r);
    bar->ScreenToClient(&r);
    return r;
  }
  void Make() {
    bar = std::make_unique<CMyStatusBar>();
    bar->logoFolder = folder;
    ASSERT_TRUE(bar->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 66}, &frame, CMyStatusBar::kBarId));
    QCoreApplication::sendPostedEvents();
  }
  void Logos(bool one, bool two) {
    // The width of 44 is what LogoWidth reports and where the marquees then start.
    QImage img(44, 48, QImage::Format_RGB32);
    img.fill(Qt::red);
    if (one) img.save(QString::fromStdString(folder + "roll_logo.bmp"), "BMP");
    if (two) img.save(QString::fromStdString(folder + "roll_logo2.bmp"), "BMP");
  }
  status_rows saved;
  status_roll_hooks savedHooks;
  Frame frame;
  std::string folder;
  // Declared after frame, so it is destroyed first and the child window goes before its parent.
  std::unique_ptr<CMyStatusBar> bar;
};

TEST_F(StatusRolls, LockedRowsHaveNoMarqueeAndTheStatusWindowStartsTwoPixelsDown) {
  // Both rows are marked as shown and both pictures exist, so the lock alone accounts for the
  // missing marquees and logo.
  Rows(1, 1, 1, 1);
  Logos(true, true);
  Make();
  EXPECT_EQ(nullptr, bar->FastMarquee());
  EXPECT_EQ(nullptr, bar->SlowMarquee());
  EXPECT_EQ(0, bar->LogoWidth());
  EXPECT_EQ(2, ChildRect(&bar->StatusWnd()).top);
}

TEST_F(StatusRolls, BothRowsSlowAboveFastAndTheLogoOfTwoRows) {
  Rows(0, 1, 1, 1);
  Logos(true, true);
  Make();
  ASSERT_NE(nullptr, bar->FastMarquee());
  ASSERT_NE(nullptr, bar->SlowMarquee());
  EXPECT_EQ(44, bar->LogoWidth());
  EXPECT_EQ(2, ChildRect(bar->SlowMarquee()).top);
  EXPECT_EQ(24, ChildRect(bar->FastMarquee()).top);
  EXPECT_EQ(44, ChildRect(bar->FastMarquee()).left);
  EXPECT_EQ(22, ChildRect(bar->FastMarquee()).bottom - ChildRect(bar->FastMarquee()).top);
  // Two rows count 24 each from the top margin of 2, less one pixel: 49. With a single row there
  // is no such pixel, and the window starts at 26.
  EXPECT_EQ(2 + 48 - 1, ChildRect(&bar->StatusWnd()).top);
}

TEST_F(StatusRolls, OnlyTheSlowRowTakesTheFirstRowAndAMissingSecondLogoMeansNone) {
  Rows(0, 0, 1, 1);
  Logos(true, false);
  Make();
  EXPECT_EQ(0, bar->LogoWidth());
  EXPECT_EQ(2, ChildRect(bar->SlowMarquee()).top);
  // The fast marquee exists even when its row is closed; it is merely hidden.
  EXPECT_FALSE(bar->FastMarquee()->IsWindowVisible());
  EXPECT_EQ(2 + 24, ChildRect(&bar->StatusWnd()).top);
}

TEST_F(StatusRolls, HooksFillBothAndMessagesGoToTheFrame) {
  std::vector<std::pair<int, WPARAM>> filled;
  int applied = 0;
  StatusRollHooks().fill = [&](CMarquee*, int index, WPARAM w) { filled.emplace_back(index, w); };
  StatusRollHooks().apply = [&](CMarquee*, int, std::uintptr_t) { ++applied; };
  Rows(0, 1, 1, 1);
  Make();
  EXPECT_EQ(2, applied);
  // Both marquees are filled with 0 before either is filled with 1.
  EXPECT_EQ((std::vector<std::pair<int, WPARAM>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}), filled);
  bar->SendMessage(7431, 0, 0);
  bar->SendMessage(7429, 2, 1);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ((std::vector<UINT>{7431, 7429}), frame.got);
}

}  // namespace
