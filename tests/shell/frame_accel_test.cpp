// The main frame's accelerators: the keys of the main menu and the security
// menu reach the active page as its commands, a greyed command takes the key
// and does nothing, and text fields keep the keys they use.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include "frame_test_util.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/frame_commands.h"
#include "shell/view_list.h"

namespace {

using namespace kvframe;

// A page that greys the commands in `greyed` by its update rule.
class GreyingView : public FakeView {
public:
  using FakeView::FakeView;
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
    FakeView::WindowProc(m, wp, lp);
    if (m != WM_UPDATE_COMMAND_UI || !greyed.count((UINT)wp)) return 0;
    reinterpret_cast<CCmdUI*>(lp)->Enable(FALSE);
    return 1;
  }
  std::set<UINT> greyed;
};

class FrameAccelTest : public FrameTest {
protected:
  void TearDown() override {
    frame.reset();
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    view.reset();
    FrameTest::TearDown();
  }
  GreyingView* OpenView(const char* kind) {
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    view = std::make_unique<GreyingView>(std::set<std::string>{kind});
    g_Views.Add(kind, view.get());
    return view.get();
  }
  int Commands(UINT cmd) const {
    int n = 0;
    for (const Received& r : view->got) n += r.message == WM_COMMAND && r.wParam == MAKEWPARAM(cmd, 1);
    return n;
  }
  int AnyCommand() const { return view->Count(WM_COMMAND); }
  std::unique_ptr<GreyingView> view;
};

TEST_F(FrameAccelTest, TheSecurityKeysReachTheActivePageAsItsCommands) {
  struct row {
    UINT vk;
    BYTE mods;
    UINT command;   // 0: not an accelerator, the key goes on
  };
  const row rows[] = {
      {'R', FCONTROL, 559},   {'Z', FALT, 32796},           {'Z', FCONTROL, 32795},
      {'D', FALT, 32797},     {'Q', FCONTROL, 33758},       {'Z', FCONTROL | FSHIFT, 0},
      {'Z', 0, 0},            {'Q', FALT, 0},               {'R', FCONTROL | FALT, 0},
      {VK_F7, 0, 0},
  };
  CreateFrame();
  for (const char* kind : {"Grid", "Com"})
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(r.vk) + " " + std::to_string(r.mods));
      OpenView(kind);
      EXPECT_EQ(r.command != 0, frame->TranslateFrameAccelerator(r.vk, r.mods) != 0);
      if (r.command) {
        EXPECT_EQ(1, Commands(r.command));
        EXPECT_EQ(1, AnyCommand());
      } else {
        EXPECT_EQ(0, AnyCommand());
      }
    }
}

TEST_F(FrameAccelTest, AGreyedCommandTakesTheKeyAndDoesNothing) {
  CreateFrame();
  GreyingView* v = OpenView("Com");
  v->greyed = {32796, 33758};
  EXPECT_TRUE(frame->TranslateFrameAccelerator('Z', FALT));
  EXPECT_TRUE(frame->TranslateFrameAccelerator('Q', FCONTROL));
  EXPECT_EQ(0, AnyCommand());
  EXPECT_EQ(2, v->Count(WM_UPDATE_COMMAND_UI));   // the page was asked
  EXPECT_TRUE(frame->TranslateFrameAccelerator('D', FALT));   // not greyed
  EXPECT_EQ(1, Commands(32797));
}

TEST_F(FrameAccelTest, WithoutAnActivePageOnlyTheFramesOwnCommandsTakeTheirKeys) {
  CreateFrame();
  while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
  ASSERT_EQ(nullptr, g_Views.GetActiveView());
  EXPECT_EQ(FindFrameCommand(559) != nullptr, frame->TranslateFrameAccelerator('R', FCONTROL) != 0);
  EXPECT_FALSE(frame->TranslateFrameAccelerator('Z', FCONTROL | FSHIFT));
}

// Real key presses in windows of the frame: a page's window takes the
// accelerator, a text field of the frame keeps the keys it uses (Ctrl+Z undoes
// there).
TEST_F(FrameAccelTest, KeysPressedInTheFrameGoThroughItsAccelerators) {
  CreateFrame();
  OpenView("Grid");
  CWnd pane(frame.get());
  QLineEdit edit(frame.get());
  auto press = [](QWidget* w, int key, Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &up);
  };
  press(&pane, Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(1, Commands(32796));
  press(&pane, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(1, Commands(559));
  edit.setText("600000");
  edit.selectAll();
  press(&edit, Qt::Key_X, Qt::ControlModifier);   // cut, then undo in the field
  press(&edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ("600000", edit.text().toStdString());
  // Keys the field has no use for go on to the frame's accelerators.
  press(&edit, Qt::Key_Q, Qt::ControlModifier);
  press(&edit, Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(1, Commands(33758));
  EXPECT_EQ(2, Commands(32796));
  EXPECT_EQ(0, Commands(32795));
  EXPECT_EQ(4, AnyCommand());
}

}  // namespace
