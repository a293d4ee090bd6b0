// The broker seat unit on a Hong Kong stock of the sample market: entries
// read with their ends forced, the grid of rows and columns per side, the
// separators, the name switch shared by every seat unit, the double click
// and the securities it does not handle.
#include "units/panels/seat_unit.h"

#include <gtest/gtest.h>

#include "pages/page_services.h"

#include <cstring>
#include <memory>

#include "common/draw_kit.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

ds_broker_item Item(const char* text) {
  ds_broker_item e{};
  std::strncpy(reinterpret_cast<char*>(e.bytes), text, sizeof e.bytes);
  return e;
}

TEST(SeatEntries, SeatNumbersSeparatorsAndAnEntryWithoutItsEnd) {
  EXPECT_EQ(1234, SeatNumberOf(Item("1234")));
  EXPECT_EQ(5678, SeatNumberOf(Item("5678 B")));
  EXPECT_EQ(-1, SeatNumberOf(Item("+1")));
  EXPECT_EQ(-1, SeatNumberOf(Item("-2")));
  EXPECT_EQ(-1, SeatNumberOf(Item(" 3")));
  EXPECT_EQ(-1, SeatNumberOf(Item("")));
  // An entry that does not start with a digit is a seat too (number 0 without digits), not a separator.
  EXPECT_EQ(0, SeatNumberOf(Item("A")));
  EXPECT_EQ(0, SeatNumberOf(Item("B12")));
  ds_broker_item full{};
  std::memset(full.bytes, '7', sizeof full.bytes);   // 38 digits, no end
  EXPECT_EQ(37u, SeatEntryText(full).size());
  EXPECT_EQ(-1, SeatNumberOf(full));   // no seat number has that many digits
}

class SeatUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[9] = RGB(192, 192, 192);
    g_Colors[18] = RGB(200, 200, 0);
    g_DrawKit.RebuildSchemeObjects();
    g_SeatShowNames = 0;
    g_TrackedSeat = -1;
  }
  std::unique_ptr<CSeatUnit> Unit(const char* code, int w, int h) {
    security_record* s = market_.Table()->FindDsStock(31, code);
    EXPECT_NE(s, nullptr);
    unit_create_info info;
    info.unitType = SEAT_UNIT;
    auto u = std::make_unique<CSeatUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)market_.Table()->StockNumberOf(s), 0);
    u->log.on = 1;
    return u;
  }
  static void Draw(CSeatUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  kvtest::SampleMarket market_{0, true};
};

TEST_F(SeatUnitTest, ColumnsOfRowsPerSideAndSeparatorsWithoutCells) {
  auto u = Unit("00700", 300, 118);   // (118 - 28) / 18 = 5 rows; (150 - 5) / 58 = 2 columns a side
  for (int i = 0; i < 40; ++i) u->bidSeats[i] = Item(std::to_string(1000 + i).c_str());
  u->bidSeats[2] = Item("+1");
  u->askSeats[0] = Item("2001");
  kvtest::MemDC mem(300, 118);
  Draw(*u, mem);
  // Ten of the forty bid entries fit; the rest are not drawn and not reachable.
  EXPECT_NE(u->log.Find("1009"), nullptr);
  EXPECT_EQ(u->log.Find("1010"), nullptr);
  const hq_drawn_text* sixth = u->log.Find("1005");
  ASSERT_NE(sixth, nullptr);
  EXPECT_EQ(sixth->x, 5 + 58);
  EXPECT_EQ(sixth->y, 27);
  const hq_drawn_text* sep = u->log.Find("+1");
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(sep->colour, RGB(255, 0, 0));
  EXPECT_TRUE(IsRectEmpty(&u->seatCell[2]));
  const hq_drawn_text* ask = u->log.Find("2001");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->x, 150 + 5);
  EXPECT_EQ(u->SeatCellAt(POINT{150 + 10, 30}), 40);
  EXPECT_EQ(u->SeatCellAt(POINT{10, 27 + 2 * 18 + 5}), -1);   // the separator
  EXPECT_EQ(u->SeatCellAt(POINT{5, 27}), -1);                 // on the edge: not strictly inside
  EXPECT_NE(u->log.Find(" 切换到简称 "), nullptr);
}

// The lightning page (page code 508) frames its panels at the top as well;
// an entry that is no number (a name) is a seat with a cell of its own.
TEST_F(SeatUnitTest, TheTopEdgeOfTheLightningPageAndSeatsWithoutADigit) {
  auto u = Unit("00700", 300, 118);
  u->bidSeats[0] = Item("A");
  const int x = 75;   // left of the switch box, away from every other line
  for (int top : {0, 1}) {
    g_PageTopLine = top;
    kvtest::MemDC mem(300, 118);
    Draw(*u, mem);
    const COLORREF above = mem.at(x, 0), below = mem.at(x, 1);
    if (top) {
      EXPECT_NE(above, below) << "no line at the top edge";
    } else {
      EXPECT_EQ(above, below) << "a top line without the lightning page";
    }
  }
  g_PageTopLine = 0;
  EXPECT_FALSE(IsRectEmpty(&u->seatCell[0]));
  EXPECT_EQ(u->SeatCellAt(POINT{10, 30}), 0);
}

TEST_F(SeatUnitTest, TheSwitchFlipsEveryUnitAndTheTrackedSeatIsHighlighted) {
  auto u = Unit("00700", 300, 118);
  auto v = Unit("00700", 300, 118);
  u->bidSeats[0] = Item("1000");
  g_TrackedSeat = 1000;
  kvtest::MemDC mem(300, 118);
  Draw(*u, mem);
  EXPECT_EQ(u->log.Find("1000")->colour, RGB(200, 200, 0));
  const RECT t = u->toggleRect;
  ASSERT_FALSE(IsRectEmpty(&t));
  {
    CUnitPaintScope scope(&mem.dc);
    u->ProcessMsg(WM_LBUTTONDOWN, 0, MAKELPARAM((t.left + t.right) / 2, (t.top + t.bottom) / 2));
  }
  EXPECT_EQ(1, g_SeatShowNames);
  Draw(*v, mem);
  EXPECT_NE(v->log.Find(" 切换到编号 "), nullptr);
  // An unknown seat stays a number in the names mode.
  Draw(*u, mem);
  EXPECT_NE(u->log.Find("1000"), nullptr);
}

TEST_F(SeatUnitTest, AnIndexOfTheMarketIsNotHandled) {
  auto u = Unit("HSI", 300, 118);
  EXPECT_EQ(0, u->ProcessMsg(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 30)));
  EXPECT_EQ(0, u->ProcessMsg(UM_UNIT_REQUEST, 0, 0));
}

// The broker queue answer as the extended-market server sends it: the key,
// the two counts at bytes 11 and 12, then 38-byte entries.
void SetDsAnswer(int bids, int asks, int cut, bool terminated) {
  std::vector<unsigned char> b(13, 0);
  b[0] = 31;
  std::memcpy(&b[1], "00700", 5);
  b[11] = (unsigned char)bids;
  b[12] = (unsigned char)asks;
  for (int i = 0; i < bids + asks; ++i) {
    unsigned char e[38];
    std::memset(e, terminated ? 0 : '9', sizeof e);
    const std::string seat = std::to_string(3000 + i);
    std::memcpy(e, seat.data(), seat.size());   // unterminated: digits to the very last byte
    b.insert(b.end(), e, e + 38);
  }
  b.resize(b.size() - (std::size_t)cut);
  std::memset(g_DsAnswerBuf, 0, sizeof g_DsAnswerBuf);
  std::memcpy(g_DsAnswerBuf, b.data(), b.size());
  g_DsAnswerHeader = hq_answer_header{};
  g_DsAnswerHeader.unpacked_len = (std::uint16_t)b.size();
}

TEST_F(SeatUnitTest, AShortAnswerKeepsTheListsAndEveryEntryEndsInItsRecord) {
  CHqProtocol proto;
  CHqProtocol* savedProto = g_HqProtocol;
  const int online = g_Online;
  g_HqProtocol = &proto;
  g_Online = 1;
  auto u = Unit("00700", 300, 118);
  SetDsAnswer(2, 1, 0, true);
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(1, u->answered);
  EXPECT_EQ(3000, SeatNumberOf(u->bidSeats[0]));
  EXPECT_EQ(3002, SeatNumberOf(u->askSeats[0]));
  // Counted three entries, sent two and a half: dropped, the lists as they were.
  SetDsAnswer(2, 1, 19, true);
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(3002, SeatNumberOf(u->askSeats[0]));
  // Entries without their end: each is cut at its record's last byte.
  SetDsAnswer(1, 0, 0, false);
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(0, u->bidSeats[0].bytes[37]);
  EXPECT_EQ(37u, SeatEntryText(u->bidSeats[0]).size());
  EXPECT_EQ(0, u->askSeats[0].bytes[0]);   // the ask list of the answer is empty
  g_HqProtocol = savedProto;
  g_Online = online;
}

}  // namespace
