// The traffic statistics dialog: start, pause and continue (traffic while
// paused not counted), reset, the rate texts, counters beyond 32 bits, and
// hiding that keeps the measurement.
#include "shell/traffic_stats_dlg.h"

#include <gtest/gtest.h>

#include "net/hq_messages.h"

namespace {

class TrafficStats : public ::testing::Test {
protected:
  void SetUp() override {
    dlg.SetClock([this] { return now; });
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  void TearDown() override {
    g_BytesIn = 0;
    g_BytesOut = 0;
  }
  std::time_t now = 1700000000;
  CTrafficStatsDlg dlg;
};

TEST_F(TrafficStats, StartPauseContinueAndReset) {
  EXPECT_EQ("-:-:-", dlg.StartTimeText());
  EXPECT_EQ("        0字节 (0.0kbps)", dlg.BytesInText());
  EXPECT_EQ("开始", dlg.StartButtonText());

  dlg.OnStartPause();
  EXPECT_EQ("暂停", dlg.StartButtonText());
  g_BytesIn += 128 * 1024;   // 1 Mbit over 8 s = 128 kbps
  g_BytesOut += 1000;
  now += 8;
  dlg.OnTimerTick();
  EXPECT_EQ("   131072字节 (128.0kbps)", dlg.BytesInText());
  EXPECT_EQ("     1000字节 (1.0kbps)", dlg.BytesOutText());
  EXPECT_EQ(CTrafficStatsDlg::TimeText(now - 8), dlg.StartTimeText());
  EXPECT_EQ(CTrafficStatsDlg::TimeText(now), dlg.EndTimeText());

  // Paused: what arrives now is dropped when the measurement goes on.
  dlg.OnStartPause();
  EXPECT_EQ("继续", dlg.StartButtonText());
  g_BytesIn += 5000;
  now += 60;
  dlg.OnTimerTick();   // no refresh while paused
  EXPECT_EQ("   131072字节 (128.0kbps)", dlg.BytesInText());
  dlg.OnStartPause();
  EXPECT_EQ(131072u, g_BytesIn.load());
  g_BytesIn += 10;
  dlg.OnTimerTick();   // the pause still counts in the seconds
  EXPECT_EQ("   131082字节 (15.1kbps)", dlg.BytesInText());

  // Hidden, it keeps measuring.
  dlg.OnCancel();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(dlg.IsRunning());
  g_BytesIn += 10;
  dlg.OnTimerTick();
  EXPECT_EQ("   131092字节 (15.1kbps)", dlg.BytesInText());

  // Reset while running: counters zero, the rate 0.0 inside the first second.
  dlg.OnReset();
  EXPECT_EQ(0u, g_BytesIn.load());
  EXPECT_EQ("        0字节 (0.0kbps)", dlg.BytesInText());
  EXPECT_EQ("暂停", dlg.StartButtonText());
}

TEST_F(TrafficStats, CountersBeyond32Bits) {
  EXPECT_EQ("5000000000字节 (39062.5kbps)", CTrafficStatsDlg::CounterText(5000000000ull, 1000));
  g_BytesIn = 0xFFFFFFF0ull;
  g_BytesIn += 0x20;
  EXPECT_EQ(0x100000010ull, g_BytesIn.load());
}

}  // namespace
