// The main window's broker-seat tracking request: the refusals without the
// extended-market connection or the Hong Kong premium right, else the seat
// becomes the tracked one of the seat units.
#include "shell/broker_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ds_market_tables.h"
#include "net/hq_messages.h"
#include "net/services/server_state.h"
#include "platform/core/msgbox.h"
#include "units/panels/seat_unit.h"

namespace {

TEST(BrokerTrack, RefusedOfflineAndWithoutTheHongKongRightElseTheSeatIsTracked) {
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  const std::string oem = g_DsOemName;
  g_DsOemName = "扩展行情";
  g_TrackedSeat = -1;
  g_DsOnline = 0;
  g_HkL2Perm = 1;
  EXPECT_EQ(0, ShowBrokerTrack(nullptr, 1234));
  g_DsOnline = 1;
  g_HkL2Perm = 0;
  EXPECT_EQ(0, ShowBrokerTrack(nullptr, 1234));
  EXPECT_EQ(-1, g_TrackedSeat);
  g_HkL2Perm = 1;
  EXPECT_EQ(1, ShowBrokerTrack(nullptr, 1234));
  EXPECT_EQ(1234, g_TrackedSeat);
  EXPECT_EQ(boxes, (std::vector<std::string>{"没有连接扩展行情，请先连接!", "实时港股才有经纪席位追踪功能!"}));
  g_DsOnline = 0;
  g_HkL2Perm = 0;
  g_TrackedSeat = -1;
  g_DsOemName = oem;
  SetMessageBoxBackend(nullptr);
}

}  // namespace
