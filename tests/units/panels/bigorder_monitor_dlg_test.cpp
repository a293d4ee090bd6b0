// The floating main-force monitor window: its place from user.ini
// [DeepWarnDlg] (a place off the screen is not taken), the place and size it
// keeps on closing, the list it builds again on UM_UNIT_RESET_LIST, the page
// keys and the wheel, and the frame's hook told of it.
#include "units/panels/bigorder_monitor_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <string>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "platform/core/profile.h"
#include "shell/frame_messages.h"
#include "tests/support/sample_market.h"

namespace bigorder_monitor_test {

class MonitorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_DrawKit.RebuildSchemeObjects();
    for (int i = 0; i < 30; ++i) {
      monitor_event e{};
      e.market = (std::int16_t)(i % 2 ? 0 : 1);
      std::strncpy(e.code, i % 2 ? "000001" : "600000", 6);
      e.kind = 3;
      const float price = 8.f + (float)i;
      std::memcpy(&e.value, &price, 4);
      e.hour = 10;
      e.minute = (std::int16_t)(i * 100);
      log.push_back(e);
    }
    g_MonitorLogSource = [this](const monitor_event** events) {
      *events = log.data();
      return (int)log.size();
    };
    g_MonitorWindowHook = [this](HWND w) { hooked.push_back(w); };
    CMainForceMonitorDlg::s_width = CMainForceMonitorDlg::s_height = 0;
  }
  void TearDown() override {
    g_MonitorLogSource = nullptr;
    g_MonitorWindowHook = nullptr;
  }
  void WritePlace(int left, int top) {
    market.Dir().Write("user.ini", "[DeepWarnDlg]\r\nleft=" + std::to_string(left) + "\r\ntop=" + std::to_string(top) + "\r\n");
  }
  static int Ini(const char* key) {
    return (int)GetPrivateProfileInt("DeepWarnDlg", key, -12345, (g_PrivatePath + "user.ini").c_str());
  }
  kvtest::SampleMarket market{0, false};
  std::vector<monitor_event> log;
  std::vector<HWND> hooked;
};

TEST_F(MonitorWindowTest, TakesItsSavedPlaceAndKeepsItOnClosing) {
  WritePlace(120, 90);
  CMainForceMonitorDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(QPoint(120, 90), dlg.pos());
  ASSERT_EQ(1u, hooked.size());
  EXPECT_EQ(dlg.GetSafeHwnd(), hooked[0]);
  EXPECT_EQ(30, dlg.state.count);
  dlg.move(140, 100);
  dlg.resize(360, 280);
  dlg.OnCancel();
  RECT r;
  dlg.GetWindowRect(&r);
  EXPECT_EQ((int)r.left, Ini("left"));
  EXPECT_EQ((int)r.top, Ini("top"));
  EXPECT_EQ(360, CMainForceMonitorDlg::s_width);
  EXPECT_EQ(280, CMainForceMonitorDlg::s_height);
  ASSERT_EQ(2u, hooked.size());
  EXPECT_EQ(nullptr, hooked[1]);
  dlg.DestroyWindow();
  // The next window takes the kept size.
  CMainForceMonitorDlg next;
  ASSERT_TRUE(next.CreateModeless(nullptr));
  EXPECT_EQ(360, next.width());
  EXPECT_EQ(280, next.height());
  next.DestroyWindow();
}

TEST_F(MonitorWindowTest, APlaceOffTheScreenIsNotTaken) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  for (const QPoint p : {QPoint(screen.width() + 50, 40), QPoint(-400, 40), QPoint(40, -200), QPoint(40, screen.height())}) {
    WritePlace(p.x(), p.y());
    CMainForceMonitorDlg dlg;
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    EXPECT_NE(p, dlg.pos()) << p.x() << "," << p.y();
    dlg.DestroyWindow();
  }
}

TEST_F(MonitorWindowTest, NewEventsThePageKeysAndTheWheel) {
  CMainForceMonitorDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  dlg.resize(320, 22 + 15 * 10 + 40);   // the frame is part of the window: at least ten rows
  RECT rc;
  dlg.GetClientRect(&rc);
  LayoutMonitorList(dlg.state, 0, rc.bottom);
  const int rows = dlg.state.rowsPerPage;
  ASSERT_GE(rows, 2);
  EXPECT_EQ(29, dlg.state.anchor);
  dlg.SendMessage(WM_KEYDOWN, VK_UP, 0);   // nothing selected: the last visible row
  EXPECT_EQ(29, dlg.state.selected);
  dlg.SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(29 - rows, dlg.state.selected);
  // New events: built again, the newest at the bottom, the selection kept.
  log.push_back(log[0]);
  dlg.SendMessage(UM_UNIT_RESET_LIST, 0, 0);
  EXPECT_EQ(31, dlg.state.count);
  EXPECT_EQ(-1, dlg.state.anchor);
  EXPECT_EQ(29 - rows, dlg.state.selected);
  // The wheel down posts a page down.
  LayoutMonitorList(dlg.state, 0, rc.bottom);
  dlg.state.selected = dlg.state.first;
  dlg.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (unsigned)(std::uint16_t)-120), 0);
  QApplication::processEvents();
  EXPECT_EQ(std::min(30, dlg.state.first + rows), dlg.state.selected);
  // Enter does not close it.
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  dlg.DestroyWindow();
}

}  // namespace bigorder_monitor_test
