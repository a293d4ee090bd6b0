// The analysis chart on the user's road against the quote simulator: the
// whole frame logged in, the chart page of 600000, real key events into the
// widget that has the focus. The cursor keys draw one cross-hair; an
// indicator chosen in the keyboard spirit ("KDJ" + Enter) replaces the
// selected window's at once; Enter on the chart without a cursor opens the
// intraday chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/view_switch.h"
#include "controls/kbd_wizard_wnd.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "net/hq_protocol.h"
#include "pages/com_view.h"
#include "shell/doc_templates.h"
#include "common/state/main_window.h"
#include "common/state/look_settings.h"
#include "tools/quote-sim/quote_sim.h"
#include "units/fxt/fxt_unit.h"

namespace {

using namespace kvframe;

// The rest of what the user types once the spirit is open, and Enter.
std::string g_spiritRest;

int TypeIntoTheSpirit(CKbdWizardWnd* w) {
  if (!w->Start()) return IDCANCEL;
  QTest::keyClicks(w->Edit(), QString::fromStdString(g_spiritRest));
  QTest::keyClick(w->Edit(), Qt::Key_Return);
  return w->Ended() ? w->Result() : (w->EndDialog(IDCANCEL), IDCANCEL);
}

class FxtRoadTest : public FrameEnvTest {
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
    // The formula engine with its library, as the program starts it (the spirit lists its indicators).
    if (!g_CalcInterface) {
      CreateCalcEngine();
      ownEngine = true;
    }
    frame = std::make_unique<CMainFrame>();
    frame->reconnectDelayMs = [] { return 0; };
    frame->m_linkLossPauseMs = 0;
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
    SetMainWindowHandle(frame->GetSafeHwnd());   // as the program's start does
    RegisterFxtUnit();
    // The cross-hair's colour (the scheme's text colour) apart from everything else of the picture.
    g_Colors[9] = RGB(201, 202, 203);
    g_DrawKit.RebuildSchemeObjects();
    frame->resize(1200, 760);
    frame->show();
    frame->RecalcLayout();
    RegisterDocTemplates();
  }
  void TearDown() override {
    SetKbdWizardRunner(nullptr);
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
  // Opens the analysis page of a security and waits for its bars.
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
  // Rows of the window's column x (under its title) holding the cross-hair colour, on the page's picture.
  int CrossHairRows(CFxtUnit* c, int w, int x) {
    auto* page = dynamic_cast<QWidget*>(Page());
    const QImage shot = page->grab().toImage();
    const COLORREF col = g_Colors[9];
    const QRgb want = qRgb(GetRValue(col), GetGValue(col), GetBValue(col)) & 0xFFFFFF;
    int n = 0;
    const int gx = c->rect.left + x;
    for (int y = c->Window(w).frame.top + 16; y < c->Window(w).frame.bottom; ++y)
      n += (shot.pixel(gx, c->rect.top + y) & 0xFFFFFF) == want;
    return n;
  }

  std::unique_ptr<CQuoteSim> sim;
  LoginStandIn login;
  std::unique_ptr<CMainFrame> frame;
  bool ownEngine = false;
};

TEST_F(FxtRoadTest, CursorKeysDrawTheCrossHairOnTheirBar) {
  ASSERT_TRUE(OpenChart("600000", 1));
  CFxtUnit* c = Chart();
  ui.Pump();
  // Nothing drawn in that colour before the keys.
  EXPECT_LT(CrossHairRows(c, 1, c->m_barX[c->m_lastShown - 1]), 10);
  QTest::keyClick(Focus(), Qt::Key_Left);
  QTest::keyClick(Focus(), Qt::Key_Left);
  ui.Pump();
  ASSERT_TRUE(c->m_keyCursor);
  const int bar = c->m_keyBar;
  EXPECT_EQ(bar, c->m_lastShown - 1);
  const int h = c->Window(1).frame.bottom - c->Window(1).frame.top - 16;
  EXPECT_EQ(CrossHairRows(c, 1, c->m_barX[bar]), h);
  QTest::keyClick(Focus(), Qt::Key_Home);
  ui.Pump();
  EXPECT_EQ(c->m_keyBar, c->m_firstShown);
  EXPECT_EQ(CrossHairRows(c, 1, c->m_barX[c->m_firstShown]), h);
  EXPECT_LT(CrossHairRows(c, 1, c->m_barX[bar]), h / 2);
  // Zoom in: the cross-hair goes with its bar.
  QTest::keyClick(Focus(), Qt::Key_Up);
  ui.Pump();
  ASSERT_TRUE(c->m_keyCursor);
  EXPECT_EQ(CrossHairRows(c, 1, c->m_barX[c->m_keyBar]), h);
}

TEST_F(FxtRoadTest, AnIndicatorChosenInTheSpiritIsShownAtOnce) {
  ASSERT_TRUE(OpenChart("600000", 1));
  CFxtUnit* c = Chart();
  ui.Pump();
  SetKbdWizardRunner(&TypeIntoTheSpirit);
  for (const char* name : {"KDJ", "OBV"}) {
    g_spiritRest = std::string(name + 1);
    QTest::keyClick(Focus(), (Qt::Key)(Qt::Key_A + (name[0] - 'A')), Qt::NoModifier);
    ASSERT_TRUE(PumpUntil(ui, [&] {
      const window_record& w = c->Window(c->m_windowCount - 1);
      return w.slotCount > 0 && w.slot[0] && std::strcmp(w.slot[0]->name, name) == 0;
    })) << name;
    // Drawn: its title is on the page's picture (the title items have their places).
    const window_record& w = c->Window(c->m_windowCount - 1);
    EXPECT_GT(w.titleCount, 0) << name;
    EXPECT_GT(w.titles[0].right, w.titles[0].left) << name;
    EXPECT_NE(c->WindowTitleText(c->m_windowCount - 1, 0).find(name), std::string::npos);
  }
}

TEST_F(FxtRoadTest, EnterWithoutACursorOpensTheIntradayChart) {
  ASSERT_TRUE(OpenChart("600000", 1));
  ui.Pump();
  QTest::keyClick(Focus(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil(ui, [&] { return Page() && Page()->pageMode == PAGE_INTRADAY; }));
  EXPECT_EQ(Page()->mainStock, g_StockTable->FindIndex("600000", 1));
}

// F8 to the quarter chart of a server without quarter bars: made from the
// server's day bars, nothing left waiting.
TEST_F(FxtRoadTest, TheQuarterChartComesFromTheServersDayBars) {
  g_ServerOptions.etf_quotes = 0;
  ASSERT_TRUE(OpenChart("600000", 1));
  CFxtUnit* c = Chart();
  ASSERT_EQ(c->m_period, kPeriodDay);
  const int days = c->BarCount();
  const int before = sim->RequestCount(1324);
  // Week, month, multi-day, quarter: each period's bars come before the next key.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(Focus(), Qt::Key_F8);
    ASSERT_TRUE(PumpUntil(ui, [&] {
      frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
      return c->m_barsShown && !c->m_requestPending;
    })) << i;
  }
  ASSERT_EQ(c->m_period, kPeriodQuarter);
  ASSERT_TRUE(PumpUntil(ui, [&] {
    frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
    return c->m_barsShown && !c->m_requestPending && c->BarCount() > 1;
  })) << "bars " << c->BarCount() << " pending " << c->m_requestPending;
  EXPECT_GT(sim->RequestCount(1324), before);
  EXPECT_LT(c->BarCount(), days);
  // Every bar a quarter: the dates of two bars lie in different quarters.
  const bar_record* b = c->Bars();
  for (int i = 1; i < c->BarCount(); ++i)
    EXPECT_NE((b[i].date / 100 % 100 - 1) / 3 + b[i].date / 10000 * 4, (b[i - 1].date / 100 % 100 - 1) / 3 + b[i - 1].date / 10000 * 4) << i;
}

}  // namespace
