// The history-day window on the user's road against the quote simulator: the
// whole frame logged in, the analysis chart of 600000, real key events. The
// cursor keys put the cross-hair on a day bar, Enter opens that day's window,
// its intraday chart loads the day from the server (the last minute's price
// is the bar's close), PageUp steps to the day bar before with its own
// minutes, the chart's menu overlays the market index, and Esc closes the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <string>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/view_switch.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "net/hq_protocol.h"
#include "pages/com_view.h"
#include "platform/gui/menu_track.h"
#include "shell/doc_templates.h"
#include "common/state/main_window.h"
#include "common/state/look_settings.h"
#include "tools/quote-sim/quote_sim.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/his_day_wnd.h"
#include "units/zst/zst_unit.h"

namespace {

using namespace kvframe;

class HistoryDayRoadTest : public FrameEnvTest {
protected:
  void SetUp() override {
    FrameEnvTest::SetUp();
    g_FrameConfig.netErrorReLogin = 0;
    SimOptions o;
    o.seed = 11;
    o.szCount = 40;
    o.shCount = 40;
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    WriteSimMarket(sim->Market(), true);
    g_StockTable = new CStockTable();
    ASSERT_EQ(1, g_StockTable->Load(0));
    g_HqConnection = new CHqConnection(0);
    g_HqConnection->SetTimeouts(2000, 2000);
    g_HqProtocol = new CHqProtocol();
    ASSERT_TRUE(login.Run(ui, sim->Port()));
    if (!g_CalcInterface) {
      CreateCalcEngine();
      ownEngine = true;
    }
    frame = std::make_unique<CMainFrame>();
    frame->reconnectDelayMs = [] { return 0; };
    frame->m_linkLossPauseMs = 0;
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
    SetMainWindowHandle(frame->GetSafeHwnd());
    RegisterFxtUnit();
    RegisterZstUnits();
    // The window's answers reach it as the program's wiring routes them.
    g_HistoryDayWindowHook = [this](HWND w) { frame->SetOwnerWindow(kHistoryDayOwner, w); };
    frame->resize(1200, 760);
    frame->show();
    frame->RecalcLayout();
    RegisterDocTemplates();
  }
  void TearDown() override {
    g_HistoryDayWindowHook = nullptr;
    SetMainWindowHandle(nullptr);
    frame.reset();
    if (g_HqConnection) g_HqConnection->Close();
    ui.Pump();
    delete g_HqConnection;
    g_HqConnection = nullptr;
    delete g_HqProtocol;
    g_HqProtocol = nullptr;
    delete g_StockTable;
    g_StockTable = nullptr;
    if (sim) sim->Stop();
    if (ownEngine) DeleteCalcEngine();
    FrameEnvTest::TearDown();
  }
  CComView* Page() {
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (auto* c = dynamic_cast<CComView*>(g_Views.GetViewAt(i))) return c;
    return nullptr;
  }
  CFxtUnit* Chart() {
    CComView* com = Page();
    if (!com) return nullptr;
    for (int i = 0; i < com->table.unitCount; ++i)
      if (auto* f = dynamic_cast<CFxtUnit*>(com->table.units[i])) return f;
    return nullptr;
  }
  bool OpenChart(const char* code, int market) {
    std::int16_t row = (std::int16_t)g_StockTable->FindIndex(code, market);
    if (row < 0) return false;
    OpenSecurityIfAllowed(code, (std::int16_t)market, &row, 1, row, nullptr);
    return PumpUntil(ui, [&] {
      frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
      return Chart() && Chart()->BarCount() > 20 && Chart()->m_barsShown;
    });
  }
  QWidget* Focus() {
    auto* page = dynamic_cast<QWidget*>(Page());
    if (page && !QApplication::focusWidget()) page->setFocus();
    QWidget* w = QApplication::focusWidget();
    return w ? w : page;
  }
  // Waits for the window's chart to hold the minutes of its day.
  bool DayLoaded(CZstUnit* z, int day) {
    return PumpUntil(ui, [&] {
      frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
      return z->date == day && z->m_minuteCount > 0 && z->m_today[(size_t)z->m_minuteCount - 1].price > 0.001f;
    });
  }

  std::unique_ptr<CQuoteSim> sim;
  LoginStandIn login;
  std::unique_ptr<CMainFrame> frame;
  bool ownEngine = false;
};

TEST_F(HistoryDayRoadTest, EnterOnADayBarOpensItsDayAndPageUpStepsToTheDayBefore) {
  ASSERT_TRUE(OpenChart("600000", 1));
  CFxtUnit* c = Chart();
  ui.Pump();
  QTest::keyClick(Focus(), Qt::Key_Left);
  QTest::keyClick(Focus(), Qt::Key_Left);
  QTest::keyClick(Focus(), Qt::Key_Left);
  ui.Pump();
  ASSERT_TRUE(c->m_keyCursor);
  const int bar = c->m_keyBar;
  const int day = c->Bars()[bar].date, before = c->Bars()[bar - 1].date;
  const float close = c->Bars()[bar].close, closeBefore = c->Bars()[bar - 1].close;
  int opened = 0, loaded = 0, stepped = 0, closedByEsc = 0, overlaid = 0, overlayEnabled = 0;
  float lastPrice = 0, lastPriceBefore = 0;
  std::string caption;
  CModalDialogHook hook([&](CDialog& d) {
    auto& w = static_cast<CHistoryDayDlg&>(d);
    ++opened;
    auto* z = dynamic_cast<CZstUnit*>(w.UnitAt(0));
    ASSERT_NE(nullptr, z);
    loaded = DayLoaded(z, day);
    if (loaded) lastPrice = z->m_today[(size_t)z->m_minuteCount - 1].price;
    caption = w.Caption();
    QTest::keyClick(&w, Qt::Key_PageUp);
    stepped = w.date == before && DayLoaded(z, before);
    if (stepped) lastPriceBefore = z->m_today[(size_t)z->m_minuteCount - 1].price;
    // The chart's 操作 menu: 同步叠加大盘 overlays the market's index on the day.
    w.UpdateWindow();
    if (z->m_menuCaptionShown) {
      CMenuScript script;
      script.Choose(CHistoryDayDlg::kIndexOverlay);
      QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(z->m_plotRight + 20, z->m_chartBottom + 8));
      overlaid = PumpUntil(ui, [&] {
        frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
        return ZstSettings().historyIndexOverlay == 1 && z->m_overlayCount == 1;
      });
      overlayEnabled = !script.Tracked().empty() && script.Tracked()[0].IsEnabled(CHistoryDayDlg::kIndexOverlay);
      w.SendMessage(WM_COMMAND, CHistoryDayDlg::kIndexOverlay, 0);   // off again for the next window
    }
    QTest::keyClick(&w, Qt::Key_Escape);
    closedByEsc = PumpUntil(ui, [&] { return !w.isVisible() || w.UnitAt(0) == nullptr; });
    if (!closedByEsc) d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  QTest::keyClick(Focus(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil(ui, [&] { return opened == 1; }));
  EXPECT_TRUE(loaded);
  EXPECT_NEAR(lastPrice, close, 0.006);
  EXPECT_NE(caption.find("(600000)"), std::string::npos);
  EXPECT_TRUE(stepped);
  EXPECT_NEAR(lastPriceBefore, closeBefore, 0.006);
  EXPECT_TRUE(overlayEnabled);
  EXPECT_TRUE(overlaid);
  EXPECT_EQ(ZstSettings().historyIndexOverlay, 0);
  EXPECT_TRUE(closedByEsc);
  // The chart's cursor followed the window's day.
  EXPECT_EQ(c->m_keyBar, bar - 1);
}

}  // namespace
