// The road to the main-force events against the simulator's trading day
// (10:30, quotes by stamp): 分析/主力监控精灵 opens the floating monitor
// window, which fills with the big trades and minute events the server made
// of the day's trades; its tab "当前" keeps those of the active security; a
// double click opens an event's security; Escape keeps the window's place in
// user.ini; a code typed in it goes to the keyboard spirit of the main
// window. The intraday page's side tab "主" shows the same events in its
// big-order panel, where a double click opens an event's security and the
// "浮出" tab opens the window. "33" in the keyboard
// spirit opens the online popularity window with the server's lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "common/state/look_settings.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "shell/frame_protocol.h"
#include "shell/main_frame.h"
#include "shell/online_count_dlg.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_series.h"
#include "units/panels/bigorder_monitor_dlg.h"
#include "units/panels/bigorder_unit.h"

namespace road_bigorder_test {

using road::RoadTest;

class RoadBigOrderTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60 + 30;
    o.optionBits |= 0x81;   // quotes by stamp (the incremental events) and the popularity lists
  }
  CMainForceMonitorDlg* Monitor() const { return OpenWindow<CMainForceMonitorDlg>(); }
  // The (market, code, kind, second) of every event the server holds for the day.
  std::set<std::string> ServerEvents() const {
    std::set<std::string> out;
    SimDayModel model(sim->Options().seed, sim->Options().date, 10 * 60 + 30);
    for (int feed : {0, 1})
      for (const SimBigOrderEvent& e : SimBigOrderEvents(sim->Market(), model, feed))
        out.insert(EventKey(e.sec->market, e.sec->code.c_str(), e.kind, e.second));
    return out;
  }
  static std::string EventKey(int market, const char* code, int kind, int second) {
    return std::to_string(market) + std::string(code, 6) + "/" + std::to_string(kind) + "/" + std::to_string(second);
  }
  static std::string EventKey(const monitor_event& e) {
    return EventKey(e.market, e.code, e.kind, e.hour * 3600 + e.minute / 100 * 60 + e.minute % 100);
  }
  CBigvolUnit* PagePanel() const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == BIGVOL_UNIT && page->table.units[i])
        return dynamic_cast<CBigvolUnit*>(page->table.units[i]);
    return nullptr;
  }
};

TEST_F(RoadBigOrderTest, TheMonitorWindowShowsTheDaysEventsAndOpensTheirSecurity) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("分析", "主力监控精灵");
  ASSERT_TRUE(WaitFor([&] { return Monitor() != nullptr; })) << "分析/主力监控精灵 opened no window";
  EXPECT_TRUE(LastMenuEnabled("主力监控精灵"));
  EXPECT_EQ(Monitor()->GetSafeHwnd(), Frame()->m_hooks.monitorWindow);
  // The frame polls both feeds: rows of big trades and of minute events.
  ASSERT_TRUE(WaitFor([&] {
    if (!Monitor()) return false;
    std::set<int> kinds;
    for (const monitor_event& e : Monitor()->state.list) kinds.insert(e.kind);
    return Monitor()->state.count >= 20 && kinds.count(3) && kinds.size() >= 2;
  })) << "the monitor window shows no events of both feeds";
  CMainForceMonitorDlg* w = Monitor();
  const std::set<std::string> server = ServerEvents();
  for (const monitor_event& e : w->state.list) {
    EXPECT_TRUE(server.count(EventKey(e))) << EventKey(e) << " is no event of the day";
    EXPECT_LT(e.hour * 60 + e.minute / 100, 10 * 60 + 30) << EventKey(e);
    EXPECT_NE(nullptr, g_StockTable->FindStock(std::string(e.code, 6).c_str(), e.market));
  }
  // The newest at the bottom of the page.
  ASSERT_TRUE(WaitFor([&] { return w->state.visible > 0 && w->state.anchor == w->state.count - 1; }));

  // A double click on the second visible row: that security's page.
  const int row = 1;
  const monitor_event picked = w->state.list[(size_t)(w->state.first + row)];
  const std::string code(picked.code, 6);
  DoubleClick(w, QPoint(60, kMonitorRowsTop + kMonitorRowHeight * row + 7));
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "the double click did not open " << code;
  EXPECT_EQ(w->state.first + row, w->state.selected);

  // "当前": only the events of the page's security.
  Click(w, QPoint(70, 8));
  ASSERT_TRUE(WaitFor([&] { return w->state.filter == 2 && w->state.count > 0; })) << "当前 shows nothing";
  for (const monitor_event& e : w->state.list) EXPECT_EQ(code, std::string(e.code, 6));

  // Escape: the window goes, its place stays in user.ini. (The page took the
  // activation with the double click; the window manager gives it back to
  // the clicked window, which the offscreen platform does not.)
  Then([w] { w->activateWindow(); });
  AwaitActive(w);
  // Typing in the window opens the keyboard spirit of the main window.
  const std::string typed = code == "000002" ? "000004" : "000002";
  Type(QString::fromStdString(typed.substr(0, 1)));
  AwaitSpirit();
  Type(QString::fromStdString(typed.substr(1)));
  std::string shown;
  Then([&] { shown = SpiritText(); });
  Key(Qt::Key_Return);
  // (The main window takes the keyboard back as the spirit goes: wait for it,
  // so that its activation does not come after the window's below.)
  ASSERT_TRUE(WaitFor([&] {
    return ActiveKind() == "Com" && ActiveCode() == typed && QApplication::activeWindow() == FrameWidget();
  })) << "the spirit opened from the window showed \"" << shown << "\"";
  EXPECT_EQ(typed, shown);
  Then([w] { w->activateWindow(); });
  AwaitActive(w);
  Key(Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return Monitor() == nullptr; })) << "Escape did not close the window";
  EXPECT_EQ(nullptr, Frame()->m_hooks.monitorWindow);
  const std::string ini = ReadFile("Z0002/user.ini");
  EXPECT_NE(std::string::npos, ini.find("[DeepWarnDlg]"));
}

TEST_F(RoadBigOrderTest, TheIntradayPagesPanelAndItsFloatTab) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("600000");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; })) << "no page of 600000";
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);   // the intraday chart of the page
  ASSERT_TRUE(WaitFor([&] { return ActivePageMode() == PAGE_INTRADAY; })) << "F5 showed no intraday chart";
  CSwitchEx* bar = ActiveChartPage()->TabBar(0);
  ASSERT_NE(nullptr, bar);
  RECT tab{}, label{};
  ASSERT_TRUE(bar->GetItemRects(7, &tab, &label));
  Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return PagePanel() != nullptr; })) << "the tab 主 showed no big-order panel";
  ASSERT_TRUE(WaitFor([&] { return PagePanel() && PagePanel()->state.count >= 10 && PagePanel()->state.visible > 0; }))
      << "the big-order panel shows no events";
  EXPECT_GE(g_BigvolUnitCount, 1);
  // What the screen shows: the panel's rows in the rise or fall colour.
  CComView* page = ActiveChartPage();
  int slot = -1;
  for (int i = 0; i < page->table.unitCount; ++i)
    if (page->table.units[i] == PagePanel()) slot = i;
  ASSERT_GE(slot, 0);
  const RECT r = page->table.unitRects[slot];
  // The text is smoothed: pixels near the rise or fall colour count.
  auto near = [](QRgb p, COLORREF c) {
    return std::abs(qRed(p) - (int)GetRValue(c)) < 40 && std::abs(qGreen(p) - (int)GetGValue(c)) < 40 &&
           std::abs(qBlue(p) - (int)GetBValue(c)) < 40;
  };
  ASSERT_TRUE(WaitFor([&] {
    const QImage img = Screen(ActiveWidget());
    int n = 0;
    for (int y = r.top + kMonitorRowsTop; y < r.bottom && y < img.height(); ++y)
      for (int x = r.left + 90; x < r.left + 150 && x < img.width(); ++x)
        if (near(img.pixel(x, y), SchemeColor(3)) || near(img.pixel(x, y), SchemeColor(6))) ++n;
    return n > 50;
  })) << "the panel's rows are not on the screen";
  // A double click on the first visible row: its security in the page.
  CBigvolUnit* panel = PagePanel();
  const monitor_event first = panel->state.list[(size_t)panel->state.first];
  const std::string code(first.code, 6);
  DoubleClick(ActiveWidget(), QPoint(r.left + 40, r.top + kMonitorRowsTop + 7));
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "the double click on the panel did not open " << code;
  ASSERT_TRUE(WaitFor([&] { return PagePanel() != nullptr; }));
  // 浮出: the monitor window.
  Click(ActiveWidget(), QPoint(r.left + 98, r.top + 8));
  ASSERT_TRUE(WaitFor([&] { return Monitor() != nullptr; })) << "浮出 opened no window";
}

TEST_F(RoadBigOrderTest, TheOnlinePopularityWindowFromTheSpirit) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type("33");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] {
    auto* w = OpenWindow<COnlineCountDlg>();
    return w && w->hasAnswer;
  })) << "33 opened no popularity window with the server's lists";
  auto* w = OpenWindow<COnlineCountDlg>();
  EXPECT_STREQ("quote-sim", w->answer.server);
  for (int list = 0; list < kPopularityLists; ++list) {
    ASSERT_GT(w->answer.counts[list], 0) << list;
    for (int i = 0; i < w->answer.counts[list]; ++i) EXPECT_NE(nullptr, g_StockTable->GetStockByIndex(w->answer.numbers[list][i]));
  }
  // A double click on the first row of the first list opens it.
  const std::string code = CodeOf(w->answer.numbers[0][0]);
  DoubleClick(w, QPoint(40, COnlineCountDlg::kTop + COnlineCountDlg::kRow + 5));
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; })) << "no page of " << code;
}

}  // namespace road_bigorder_test
