// The road to the broker seats of a Hong Kong stock: a login whose server
// grants the Hong Kong right alone (quote-sim --hk-right), the extended
// markets reached through the protected host list that right reads, 00700
// typed on the grid, F5 to its intraday page, where the seat unit stands
// beside the chart with the broker queue of the best bid and ask from the
// second server; a click on its switch shows the brokers' short names, a
// double click on a seat follows it in the highlight colour.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <string>

#include "common/state/look_settings.h"
#include "libs/brenlo/kiv_ini.h"
#include "net/host_list.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "pages/com_view.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "units/panels/seat_unit.h"

namespace {

using road::RoadTest;

class RoadSeatsTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.hkRight = 1;
    SimOptions d;
    d.serves = 'D';
    d.seed = 1;
    ds = std::make_unique<CQuoteSim>(d);
    ASSERT_TRUE(ds->Start()) << "the extended-market simulator cannot listen";
    WriteFile("dsmarket.dat", "[OEM]\r\nHasHKMarket=1\r\n");
    WriteFile("Z0002/syscomm.ini", "[Other]\r\nUseDS=1\r\n");
    // With the Hong Kong right the extended-market hosts come from the protected host file.
    const std::string hosts = "[DSHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=ds\r\nIPAddress01=127.0.0.1\r\nPort01=" +
                              std::to_string(ds->Port()) + "\r\n";
    ASSERT_EQ(1, WriteKivIni((root + "kivcomte.dat").c_str(), GetProtectedHostPassword().c_str(), hosts));
    OnNextDialog([](CDialog&) {});   // the connect window connects by itself
  }
  std::string ConnectOtherLines() const override { return "HasDS=1\r\n"; }
  void TearDown() override {
    RoadTest::TearDown();
    if (ds) ds->Stop();
    ds.reset();
    g_DsOnline = 0;
    g_DsConnected = 0;
    ParseUserRights("", "");
    g_L2PermSh = g_L2PermSz = 0;
    g_HkL2Perm = 0;
    g_TrackedSeat = -1;
    g_SeatShowNames = 0;
  }
  CSeatUnit* Seats() const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == SEAT_UNIT) return dynamic_cast<CSeatUnit*>(page->table.units[i]);
    return nullptr;
  }
  // 00700 typed on the grid, F5: its intraday page with the broker queue come.
  void OpenSeats() {
    ASSERT_TRUE(WaitFor([&] { return g_RightH == 1; })) << "the login took no Hong Kong right";
    EXPECT_EQ(0, g_L2PermSh) << "the right alone, no premium quotes of the home markets";
    ASSERT_TRUE(WaitFor([] { return g_DsOnline.load() == 1; })) << "the extended markets did not come online";
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
    Type("00700");
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "00700"; }))
        << "00700 + Enter opened " << ActiveKind() << " " << ActiveCode();
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 did not open the intraday chart";
    ASSERT_TRUE(WaitFor([&] { return Seats() != nullptr; })) << "the intraday page has no seat unit";
    ASSERT_TRUE(WaitFor([&] { return Seats()->answered == 1 && Seats()->bidSeats[0].bytes[0] != 0; }))
        << "the broker queue did not come";
    EXPECT_GE(ds->RequestCount(9218), 1) << "the broker queue was not asked of the second server";
  }
  std::unique_ptr<CQuoteSim> ds;
};

TEST_F(RoadSeatsTest, TheHongKongRightShowsTheBrokerSeatsOfTheIntradayPage) {
  ASSERT_NO_FATAL_FAILURE(OpenSeats());
  CSeatUnit* s = Seats();
  EXPECT_GT(RectWidth(s->rect), 100);
  EXPECT_GT(RectHeight(s->rect), 40);
  EXPECT_GT(RectWidth(s->seatCell[0]), 0) << "no seat was drawn";
  // The switch between numbers and short names, shared by every seat unit.
  const int names = g_SeatShowNames;
  const RECT t = s->toggleRect;
  Click(ActiveWidget(), QPoint(s->rect.left + (t.left + t.right) / 2, s->rect.top + (t.top + t.bottom) / 2));
  EXPECT_TRUE(WaitFor([&] { return g_SeatShowNames != names; })) << "the switch did not toggle";
  g_SeatShowNames = 0;
}

// A double click on a seat follows it: the main window takes it as the
// tracked seat, and the seat units draw it in the highlight colour.
TEST_F(RoadSeatsTest, ADoubleClickOnASeatFollowsItInTheHighlightColour) {
  ASSERT_NO_FATAL_FAILURE(OpenSeats());
  CSeatUnit* s = Seats();
  int k = 0;
  while (k < 40 && RectWidth(s->seatCell[k]) <= 0) ++k;
  ASSERT_LT(k, 40) << "no bid seat was drawn";
  const int seat = SeatNumberOf(s->bidSeats[k]);
  ASSERT_GT(seat, 0);
  const RECT cell = s->seatCell[k];
  const QRect area(s->rect.left + cell.left, s->rect.top + cell.top, RectWidth(cell), RectHeight(cell));
  EXPECT_EQ(CountColour(Screen(ActiveWidget()), SchemeColor(18), area), 0) << "a seat highlighted before any was followed";
  DoubleClick(ActiveWidget(), area.center());
  ASSERT_TRUE(WaitFor([&] { return g_TrackedSeat == seat; })) << "the double click followed no seat: " << g_TrackedSeat;
  EXPECT_TRUE(boxes.empty()) << "refused: " << (boxes.empty() ? "" : boxes.back());
  ASSERT_TRUE(WaitFor([&] { return CountColour(Screen(ActiveWidget()), SchemeColor(18), area) > 0; }))
      << "the followed seat is not drawn in the highlight colour";
}

}  // namespace
