// Closing the program keeps the hot-sector report's last kind in user.ini
// (CurBlockFlag), the kind the report starts on next time.
#include <gtest/gtest.h>

#include "common/trading_time.h"
#include "frame_test_util.h"
#include "grid/report_hot_sector.h"

namespace {

using namespace kvframe;

class CloseReportsTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    UseTestClock(10 * 60);
    configure = [](CMainFrame& f) {
      f.m_hooks.exitConfirm = [] { return 1; };
      f.m_hooks.dayDataBehind = [] { return false; };
    };
    CreateFrame();
    g_ListNotCurrent = 0;
  }
};

TEST_F(CloseReportsTest, TheHotSectorKindIsWritten) {
  g_HotSectorKind = 3;
  frame->SendMessage(WM_CLOSE, 0, 0);
  const std::string ini = ReadPrivate("user.ini");
  EXPECT_NE(std::string::npos, ini.find("CurBlockFlag=3\r\n")) << ini;
  g_HotSectorKind = 0;
}

}  // namespace
