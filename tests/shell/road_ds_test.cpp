// The road to the extended markets, as the demo with --ds sets it up: the
// quote simulator and a second one serving the extended markets on a port of
// its own (connect.cfg [Other] HasDS=1 and [DSHOST], dsmarket.dat offering
// the Hong Kong market). With syscomm.ini UseDS=1 the connect window comes
// up after the login and connects by itself; the grid gets the markets' tabs,
// the 扩展行情 menu their lists; a Hong Kong code typed on the grid opens its
// page with quotes, day bars and the intraday chart from the second server;
// the menu's 断开扩展行情 closes the link and 连接扩展行情 opens the window
// again, whose 连接主站 (Enter) connects. A refused login tells the user what
// to do and leaves the window open.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/globals.h"
#include "controls/switch_ex.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/services/server_state.h"
#include "pages/com_view.h"
#include "platform/gui/dialog.h"
#include "shell/ds_connect_dlg.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "common/trading_time.h"
#include "units/zst/zst_unit.h"
#include "data/stock_table.h"

namespace {

namespace fs = std::filesystem;
using road::RoadTest;

class RoadDsTest : public RoadTest {
protected:
  // Whether the terminal connects to the extended markets after the login
  // (syscomm.ini [Other] UseDS).
  virtual bool ConnectAtStart() const { return true; }
  virtual void TuneDsServer(SimOptions&) {}

  // Runs before the quote simulator starts and the settings are written: the
  // second server, the installation's extended-market files and, when the
  // terminal connects at start, the answer to the connect window (it
  // connects by itself: nothing to press).
  void TuneSimulator(SimOptions&) override {
    SimOptions d;
    d.serves = 'D';
    d.seed = 1;
    TuneDsServer(d);
    ds = std::make_unique<CQuoteSim>(d);
    ASSERT_TRUE(ds->Start()) << "the extended-market simulator cannot listen";
    WriteFile("dsmarket.dat", "[OEM]\r\nHasHKMarket=1\r\n");
    WriteFile("Z0002/syscomm.ini", std::string("[Other]\r\nUseDS=") + (ConnectAtStart() ? "1" : "0") + "\r\n");
    if (ConnectAtStart()) OnNextDialog([this](CDialog& d) { NoteConnectWindow(d); });
  }
  std::string ConnectOtherLines() const override {
    return "HasDS=1\r\n[DSHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=ds\r\nIPAddress01=127.0.0.1\r\nPort01=" +
           std::to_string(ds->Port()) + "\r\n";
  }
  void TearDown() override {
    RoadTest::TearDown();
    if (ds) ds->Stop();
    ds.reset();
    g_DsOnline = 0;   // the exit leaves the link state as it was
    g_DsConnected = 0;
  }

  void NoteConnectWindow(CDialog& d) {
    auto* w = dynamic_cast<CDsConnectDlg*>(&d);
    connectWindow = w;
    if (w) firstStatus = w->StatusLineText();
  }
  CDsConnectDlg* ConnectWindow() const { return dynamic_cast<CDsConnectDlg*>(connectWindow.data()); }

  CHqgridView* GridView() const { return dynamic_cast<CHqgridView*>(ActiveView()); }
  // The caption of the grid's selected tab ("" without a grid).
  std::string SelectedTab() const {
    CHqgridView* v = GridView();
    CSwitchEx* bar = v && v->Grid() ? v->Grid()->TabBar() : nullptr;
    return bar ? bar->GetItemText(bar->GetCurSel()) : "";
  }
  // The bar index of the grid's tab with this caption (-1 when none).
  int TabIndex(const std::string& caption) const {
    CHqgridView* v = GridView();
    CSwitchEx* bar = v && v->Grid() ? v->Grid()->TabBar() : nullptr;
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == caption) return i;
    return -1;
  }
  bool ListStartsWith(const char* first) const {
    const std::vector<std::string> l = ActiveList();
    return !l.empty() && l.front() == first;
  }
  bool ListHolds(const char* code) const {
    for (const std::string& c : ActiveList())
      if (c == code) return true;
    return false;
  }

  std::unique_ptr<CQuoteSim> ds;
  QPointer<QWidget> connectWindow;
  std::string firstStatus;
};

TEST_F(RoadDsTest, AfterTheLoginTheExtendedMarketsComeOnlineWithTheirTabs) {
  ASSERT_TRUE(WaitFor([] { return g_DsOnline.load() == 1; })) << "the extended markets did not come online";
  EXPECT_EQ(1, DialogsSeen());
  ASSERT_FALSE(dialogTitles.empty());
  EXPECT_EQ("连接扩展行情主站", dialogTitles.front());
  // It greets, then connects by itself (before anything is pressed).
  EXPECT_TRUE(firstStatus == "欢迎使用扩展行情系统." || firstStatus == "正在连接服务器,请稍等...") << firstStatus;
  EXPECT_GE(ds->RequestCount(9205), 1) << "the code table was not asked for";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_EQ("Grid", ActiveKind());
  ASSERT_TRUE(WaitFor([&] { return TabIndex("香港主板") > 0; })) << "the grid has no 香港主板 tab";
  EXPECT_GT(TabIndex("香港指数"), 0);
  EXPECT_GT(TabIndex("中金所期货"), 0);
  EXPECT_EQ(-1, TabIndex("旧版市场")) << "a market below 12 is dropped";
}

// The grid's tab and the menu's item show the market's list, its tab selected.
TEST_F(RoadDsTest, TheTabAndTheMenuShowAnExtendedMarketsList) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && TabIndex("香港主板") > 0 && !ActiveList().empty(); }));
  ASSERT_EQ("000001", ActiveList().front());
  CHqgridView* v = GridView();
  ASSERT_NE(v, nullptr);
  CSwitchEx* bar = v->Grid()->TabBar();
  RECT tab{}, label{};
  ASSERT_TRUE(bar->GetItemRects(TabIndex("香港主板"), &tab, &label));
  Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return ListHolds("00700"); })) << "the 香港主板 tab did not show the market; first row "
                                                             << (ActiveList().empty() ? "" : ActiveList().front());
  EXPECT_EQ("00001", ActiveList().front());
  EXPECT_EQ("香港主板", SelectedTab());
  EXPECT_GE(ds->RequestCount(9211), 1) << "the rows' quotes were not asked for";

  PickFromMenu("扩展行情", "香港指数");
  ASSERT_TRUE(WaitFor([&] { return ListHolds("HSI"); })) << "the menu's 香港指数 did not show the index list";
  EXPECT_FALSE(ListHolds("00700"));
  EXPECT_EQ("香港指数", SelectedTab());
  EXPECT_TRUE(LastMenuEnabled("断开扩展行情"));
  EXPECT_FALSE(LastMenuEnabled("连接扩展行情"));

  // Back to a home-market class from the same bar: its first list tab.
  const std::string first = bar->GetItemText(1);
  ASSERT_TRUE(bar->GetItemRects(1, &tab, &label));
  Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  EXPECT_TRUE(WaitFor([&] { return ListStartsWith("000001") || ListStartsWith("600000"); })) << first;
  EXPECT_EQ(first, SelectedTab());
}

// A double click of the real mouse on a Hong Kong row opens that share's
// page, as Enter does (the release after it used to bring the grid back).
TEST_F(RoadDsTest, ADoubleClickOnAHongKongRowOpensItsPage) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && TabIndex("香港主板") > 0 && !ActiveList().empty(); }));
  CHqgridView* v = GridView();
  ASSERT_NE(v, nullptr);
  CSwitchEx* bar = v->Grid()->TabBar();
  RECT tab{}, label{};
  ASSERT_TRUE(bar->GetItemRects(TabIndex("香港主板"), &tab, &label));
  Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return ListHolds("00700"); })) << "the 香港主板 tab did not show the market";
  const std::string code = ActiveList().at(1);
  const RECT r = v->Grid()->GetRect();
  const QPoint p(r.left + 200, r.top + v->Grid()->headerHeight + v->Grid()->rowHeight + v->Grid()->rowHeight / 2);
  QPointer<QWidget> page(v);
  Then([page, p] {
    if (!page) return;
    QWidget* top = page->window();
    if (QWindow* win = top ? top->windowHandle() : nullptr)
      QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, page->mapTo(top, p));
  });
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; }))
      << "a double click on a Hong Kong row opened no page; active " << ActiveKind() << " at " << ActiveCode();
  EXPECT_EQ(code, ActiveCode());
}

// Each extended market's tab shows the columns its market record names: the
// futures' set (持仓量, 结算, 仓差 ...), the Hong Kong shares' (单位, 参考价).
TEST_F(RoadDsTest, AFuturesTabShowsTheFuturesColumns) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && TabIndex("香港期货") > 0 && !ActiveList().empty(); }));
  CHqgridView* v = GridView();
  ASSERT_NE(v, nullptr);
  CSwitchEx* bar = v->Grid()->TabBar();
  const auto open = [&](const char* caption, const char* code) {
    RECT tab{}, label{};
    ASSERT_TRUE(bar->GetItemRects(TabIndex(caption), &tab, &label));
    Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
    ASSERT_TRUE(WaitFor([&] { return ListHolds(code); })) << caption;
  };
  const auto columns = [&] { return v->Grid()->m_Columns; };
  open("香港期货", "HSI2601");
  EXPECT_EQ(3, v->Grid()->m_ColumnKind);
  for (int id : {17, 89, 90, 107, 108, 109})
    EXPECT_NE(std::find(columns().begin(), columns().end(), id), columns().end()) << id;
  open("香港主板", "00700");
  EXPECT_EQ(2, v->Grid()->m_ColumnKind);
  for (int id : {92, 98, 99})
    EXPECT_NE(std::find(columns().begin(), columns().end(), id), columns().end()) << id;
}

// A Hong Kong code typed on the grid opens its page: quotes, day bars and the
// intraday chart come from the second server.
TEST_F(RoadDsTest, AHongKongCodeOpensItsPageFromTheSecondServer) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && !ActiveList().empty(); }));
  Type("00700");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "00700"; }))
      << "00700 + Enter opened " << ActiveKind() << " " << ActiveCode();
  EXPECT_EQ(PAGE_ANALYSIS, ActivePageMode());
  EXPECT_TRUE(WaitFor([&] { return ChartBarsDrawn(); })) << "the analysis chart draws no candles";
  EXPECT_TRUE(WaitFor([&] { return ds->RequestCount(9215) >= 1; })) << "the day bars were not asked of the second server";
  EXPECT_TRUE(WaitFor([&] { return ds->RequestCount(9211) >= 1; })) << "the quote was not asked of the second server";
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 did not open the intraday chart";
  EXPECT_EQ("00700", ActiveCode());
  EXPECT_TRUE(WaitFor([&] { return ds->RequestCount(9213) >= 1; })) << "the trend was not asked of the second server";
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "Esc did not go back to the grid";
}

// 断开扩展行情 closes the link and says so; 连接扩展行情 opens the window,
// whose 连接主站 (the default button: Enter) connects again.
TEST_F(RoadDsTest, TheMenuDisconnectsAndConnectsAgain) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && ConnectWindow() == nullptr; }));
  PickFromMenu("扩展行情", "断开扩展行情");
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 0; })) << "断开扩展行情 left the markets online";
  EXPECT_FALSE(g_DsConnection->IsConnected());
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("扩展行情连接被断开!", boxes.back());

  std::string before, pressed;
  OnNextDialog([this, &before, &pressed](CDialog& d) {
    NoteConnectWindow(d);
    before = firstStatus;
    Key(Qt::Key_Return);   // 连接主站
    Then([this, &pressed] {
      if (CDsConnectDlg* w = ConnectWindow()) pressed = w->StatusLineText();
    });
  });
  PickFromMenu("扩展行情", "连接扩展行情");
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1; })) << "连接主站 did not connect; status: " << before;
  EXPECT_EQ(2, DialogsSeen());
  EXPECT_EQ("欢迎使用扩展行情系统.", before);
  EXPECT_EQ("正在连接服务器,请稍等...", pressed) << "Enter did not press 连接主站";
  EXPECT_EQ(nullptr, ConnectWindow()) << "the window stays open after the connect";
  EXPECT_TRUE(LastMenuEnabled("连接扩展行情"));
  EXPECT_GE(ds->RequestCount(9300), 2);
}

// An extended market's list chosen while the extended link is down: the
// connect window comes first, and once 连接主站 connected the list shows.
TEST_F(RoadDsTest, AnExtendedListWithTheLinkDownConnectsFirst) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && ConnectWindow() == nullptr && !ActiveList().empty(); }));
  PickFromMenu("扩展行情", "断开扩展行情");
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 0; })) << "断开扩展行情 left the markets online";
  const int seen = DialogsSeen();
  OnNextDialog([this](CDialog& d) {
    NoteConnectWindow(d);
    Key(Qt::Key_Return);   // 连接主站
  });
  PickFromMenu("扩展行情", "香港指数");
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1; })) << "the list opened no connect window, or it did not connect";
  EXPECT_EQ(seen + 1, DialogsSeen());
  EXPECT_TRUE(WaitFor([&] { return ListHolds("HSI"); })) << "the index list stays empty after the connect; first row "
                                                         << (ActiveList().empty() ? "" : ActiveList().front());
}

// A refused extended login: the window stays, its status line names the
// server's reason and what the user can do; Esc closes it.
class RoadDsRefusedTest : public RoadDsTest {
protected:
  bool ConnectAtStart() const override { return false; }
  void TuneDsServer(SimOptions& d) override { d.dsRefuseLogin = 1; }
};

TEST_F(RoadDsRefusedTest, ARefusedLoginTellsWhatToDo) {
  EXPECT_EQ(0, DialogsSeen()) << "the connect window came without UseDS";
  std::string status;
  bool okAgain = false;
  OnNextDialog([this, &status, &okAgain](CDialog& d) {
    NoteConnectWindow(d);
    Key(Qt::Key_Return);   // 连接主站
    Await([this] { return ds->RequestCount(9300) >= 1 && ConnectWindow() &&
                          ConnectWindow()->StatusLineText().find("拒绝") != std::string::npos; },
          "the refusal in the status line");
    Then([this, &status, &okAgain] {
      if (CDsConnectDlg* w = ConnectWindow()) {
        status = w->StatusLineText();
        okAgain = w->ConnectEnabled();
      }
    });
    Key(Qt::Key_Escape);
  });
  PickFromMenu("扩展行情", "连接扩展行情");
  ASSERT_TRUE(WaitFor([&] { return !status.empty() && ConnectWindow() == nullptr; }))
      << "the refusal was not shown; status: " << status;
  EXPECT_EQ(DsLoginRefusedText("扩展行情用户未授权"), status);
  EXPECT_NE(status.find("重新登录"), std::string::npos) << "the status does not say what to do";
  EXPECT_TRUE(okAgain) << "连接主站 stays greyed after the refusal";
  EXPECT_EQ(0, g_DsOnline.load());
  EXPECT_TRUE(boxes.empty());
}

// Hong Kong keeps its own hours, 09:30-12:00 and 13:00-16:00: at 15:30 a
// Hong Kong stock's intraday chart spans 330 minutes and has traded 300 of
// them, past the exchanges' close at 15:00.
class RoadDsHkHoursTest : public RoadDsTest {
protected:
  void TuneDsServer(SimOptions& d) override { d.clockMinute = 15 * 60 + 30; }
};

TEST_F(RoadDsHkHoursTest, AHongKongStocksIntradayChartHasItsSessions) {
  ASSERT_TRUE(WaitFor([&] { return g_DsOnline.load() == 1 && !ActiveList().empty(); }));
  Type("00700");
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "00700"; }));
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_minuteCount > 0;
  })) << "no intraday chart of 00700";
  EXPECT_EQ(330, z->m_dayMinutes) << "the chart's day is not Hong Kong's";
  // 300 minutes complete, the chart counting the minute in progress as well.
  EXPECT_TRUE(WaitFor([&] { return z->m_minuteCount == 300 || z->m_minuteCount == 301; }))
      << "the chart holds " << z->m_minuteCount << " minutes, not those up to 15:30";
  const security_record* s = g_StockTable->FindStock("00700", 31);
  ASSERT_NE(s, nullptr);
  trading_sessions ses{};
  GetSecuritySessions(s, &ses);
  EXPECT_EQ(570, ses.open1);
  EXPECT_EQ(720, ses.close1);
  EXPECT_EQ(780, ses.open2);
  EXPECT_EQ(960, ses.close2);
}

}  // namespace
