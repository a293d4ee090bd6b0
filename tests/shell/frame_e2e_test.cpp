// The main frame against the quote simulator over loopback: log in, see the
// index quotes arrive in the status window; stop the simulator, see the
// background reconnect attempts and the offline message; start it again and
// reconnect, in the background and with the connect command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "common/trading_time.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "net/hq_protocol.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "tools/quote-sim/quote_sim.h"
#include "common/view_switch.h"
#include "pages/com_view.h"
#include "shell/doc_templates.h"
#include "units/fxt/fxt_unit.h"
#include "common/state/look_settings.h"
#include <QImage>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include "controls/kbd_wizard_wnd.h"
#include "grid/hqgrid_view.h"

namespace {

using namespace kvframe;

class EndToEndTest : public FrameEnvTest {
protected:
  void SetUp() override {
    FrameEnvTest::SetUp();
    // Connects of earlier tests in this process would look like a fast loop.
    g_FrameConfig.netErrorReLogin = 0;
    SimOptions o;
    o.seed = 11;
    o.szCount = 40;
    o.shCount = 40;
    o.bytewise = BytewiseServer();
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    port = sim->Port();
    // The securities list the login would have stored, from the simulator's market.
    WriteSimMarket(sim->Market(), true);
    g_StockTable = new CStockTable();
    ASSERT_EQ(1, g_StockTable->Load(0));
    // The status window's default indexes, all three served by the simulator.
    g_UserSettings.StatusGP_SetCode[0] = 1;
    g_UserSettings.StatusGP_Code[0] = "999999";
    g_UserSettings.StatusGP_SetCode[1] = 0;
    g_UserSettings.StatusGP_Code[1] = "399001";
    g_UserSettings.StatusGP_SetCode[2] = 0;
    g_UserSettings.StatusGP_Code[2] = "399005";
    g_UserSettings.UseAutoConnect = 1;
    g_HqConnection = new CHqConnection(0);
    g_HqConnection->SetTimeouts(2000, 2000);
    g_HqProtocol = new CHqProtocol();
    ASSERT_TRUE(login.Run(ui, port));
    frame = std::make_unique<CMainFrame>();
    frame->reconnectDelayMs = [] { return 0; };
    frame->m_linkLossPauseMs = 0;
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
  }
  void TearDown() override {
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
    FrameEnvTest::TearDown();
  }
  virtual bool BytewiseServer() const { return false; }
  // The files of the data folder with their bytes.
  // The folder's files once the writer thread has put down what it holds.
  std::map<std::string, std::string> StoredFiles() const {
    FlushAtomicWrites();
    std::map<std::string, std::string> files;
    const std::filesystem::path root = ResolvePath(g_PrivatePath);
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::string bytes;
      ReadWholeFile(e.path().string(), &bytes);
      files[std::filesystem::relative(e.path(), root).string()] = bytes;
    }
    return files;
  }
  float LastPrice(int market, const char* code) {
    quote_record q{};
    security_record* s = g_StockTable ? g_StockTable->FindStock(code, market) : nullptr;
    if (!s || !g_StockTable->GetQuote(s, &q)) return 0;
    return q.last;
  }
  // Waits for the status-window quotes of one index request.
  bool IndexQuotesArrive() {
    g_StatusIndexQuoteCount = 0;
    frame->SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
    return PumpUntil(ui, [&] { return g_StatusIndexQuoteCount == 3; });
  }
  // Stops the simulator and waits until the frame knows the link is gone.
  bool StopServer() {
    sim->Stop();
    return PumpUntil(ui, [&] { return g_Online == 0; });
  }
  void ShowFrame() {
    frame->resize(1200, 700);
    frame->show();
    frame->RecalcLayout();
  }
  bool RestartServer() {
    SimOptions o = sim->Options();
    o.port = port;
    o.faults.clear();
    sim = std::make_unique<CQuoteSim>(o);
    return sim->Start() && sim->Port() == port;
  }

  std::unique_ptr<CQuoteSim> sim;
  int port = 0;
  LoginStandIn login;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(EndToEndTest, IndexQuotesArriveInTheStatusWindow) {
  // The creation asked for both index lists; the answers come to the frame.
  ASSERT_TRUE(PumpUntil(ui, [&] { return LastPrice(0, "399001") > 0 && LastPrice(1, "999999") > 0; }));
  EXPECT_EQ(g_AnswerWnd.load(), frame->GetSafeHwnd());
  EXPECT_GT(LastPrice(0, "399005"), 0.f);
  // The timer keeps them coming.
  const int before = sim->RequestCount(1313);
  frame->SendMessage(WM_TIMER, TIMER_INDEX_QUOTES, 0);
  ASSERT_TRUE(PumpUntil(ui, [&] { return sim->RequestCount(1313) > before; }));
  ASSERT_TRUE(IndexQuotesArrive());
  // The status window draws the three slots and the server's title.
  CMyStatusWnd& status = frame->StatusBar().StatusWnd();
  EXPECT_EQ(frame->GetServerTitle(), status.GetStateText());
  ShowFrame();
  status.Invalidate(FALSE);
  status.UpdateWindow();
  const QImage& img = status.GetSurfaceImage();
  ASSERT_GT(img.width(), 600);
  const RECT field0 = status.GetFieldRect(0);
  int coloured = 0;   // red, green or black price texts right of each slot's name
  for (int slot = 0; slot < 3; ++slot) {
    const int x0 = field0.left + slot * (field0.right - field0.left) / 3 + 25;
    for (int x = x0; x < x0 + 50 && x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) < 0x90 || qBlue(p) < 0x90 || qGreen(p) < 0x90) ++coloured;
      }
  }
  EXPECT_GT(coloured, 20);
}

TEST_F(EndToEndTest, AStoppedServerIsRetriedInTheBackgroundThenOffline) {
  ASSERT_TRUE(IndexQuotesArrive());
  ASSERT_TRUE(StopServer());
  // The link loss started attempt 1; it fails against the closed port.
  ASSERT_TRUE(PumpUntil(ui, [&] { return g_ReconnectCount == 1 && g_HqReconnectState.load() == 2; }));
  EXPECT_EQ("系统正在自动重连...", frame->StatusBar().StatusWnd().GetStateText());
  for (int attempt = 2; attempt <= 4; ++attempt) {
    frame->SendMessage(WM_TIMER, TIMER_WATCHDOG, 0);
    ASSERT_TRUE(PumpUntil(ui, [&] { return g_ReconnectCount == attempt && g_HqReconnectState.load() == 2; }))
        << attempt;
  }
  EXPECT_TRUE(boxes.empty());
  frame->SendMessage(WM_TIMER, TIMER_WATCHDOG, 0);
  ASSERT_TRUE(PumpUntil(ui, [&] { return !boxes.empty(); }));
  EXPECT_EQ("行情连接被断开,进入脱机运行状态!", boxes[0]);
  EXPECT_EQ(0, g_Online);
  EXPECT_EQ("已断开,点击此处连接行情主站", frame->StatusBar().StatusWnd().GetStateText());
  // The server comes back; the user connects (the status window's click).
  ASSERT_TRUE(RestartServer());
  int logins = 0;
  frame->m_hooks.runReconnectLogin = [&](int) {
    ++logins;
    return login.Run(ui, port) ? (int)IDOK : (int)IDCANCEL;
  };
  ShowFrame();
  ASSERT_GT(frame->StatusBar().StatusWnd().GetFieldRect(2).right, frame->StatusBar().StatusWnd().GetFieldRect(2).left);
  frame->StatusBar().StatusWnd().SendMessage(WM_LBUTTONDOWN, 0,
                                             MAKELPARAM(frame->StatusBar().StatusWnd().GetFieldRect(2).left + 5, 5));
  ASSERT_TRUE(PumpUntil(ui, [&] { return g_Online == 1; }));
  EXPECT_EQ(1, logins);
  EXPECT_EQ(1, g_MainFrameReady);
  EXPECT_EQ(g_AnswerWnd.load(), frame->GetSafeHwnd());
  ASSERT_NE(nullptr, g_StockTable);   // rebuilt
  ASSERT_TRUE(IndexQuotesArrive());
  EXPECT_GT(LastPrice(0, "399001"), 0.f);
}

TEST_F(EndToEndTest, TheBackgroundReconnectComesBackWhenTheServerDoes) {
  ASSERT_TRUE(IndexQuotesArrive());
  ASSERT_TRUE(StopServer());
  ASSERT_TRUE(PumpUntil(ui, [&] { return g_ReconnectCount == 1 && g_HqReconnectState.load() == 2; }));
  ASSERT_TRUE(RestartServer());
  frame->SendMessage(WM_TIMER, TIMER_WATCHDOG, 0);   // attempt 2 reaches the server
  ASSERT_TRUE(PumpUntil(ui, [&] { return g_Online == 1; }));
  EXPECT_EQ(2, g_ReconnectCount);
  EXPECT_TRUE(boxes.empty());
  // The server takes nothing before a login: the frame logged in again and
  // read the server information anew.
  EXPECT_EQ(1, sim->RequestCount(12));
  ASSERT_TRUE(PumpUntil(ui, [&] { return sim->RequestCount(13) == 1; }));
  ASSERT_TRUE(IndexQuotesArrive());
}

// A server that cuts an answer in half and hangs up: the frame sees the link
// go, reconnects in the background (logging in again), and the quotes come
// back; no stored file is touched.
TEST_F(EndToEndTest, ACutAnswerIsFollowedByAReconnect) {
  ASSERT_TRUE(IndexQuotesArrive());
  const auto files = StoredFiles();
  const int logins = sim->RequestCount(12);
  sim->AddFault(SimFault{SimFault::cut, 1, 0});
  g_StatusIndexQuoteCount = 0;
  frame->SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
  ASSERT_TRUE(PumpUntil(ui, [&] { return sim->RequestCount(12) > logins && g_Online == 1; }))
      << "state " << g_HqReconnectState.load() << " attempts " << g_ReconnectCount << " online " << g_Online
      << " logins " << sim->RequestCount(12) << " boxes " << (boxes.empty() ? std::string() : boxes[0]) << " 1313 " << sim->RequestCount(1313);
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(IndexQuotesArrive());
  EXPECT_EQ(files, StoredFiles());
}

// Answers the terminal cannot read are dropped and the link stays: a broken
// zlib stream, a frame longer than any buffer and bytes without the magic in
// front of an answer, and an answer that waits a second.
TEST_F(EndToEndTest, AnswersThatCannotBeReadAreDroppedAndTheLinkStays) {
  ASSERT_TRUE(IndexQuotesArrive());
  const auto files = StoredFiles();
  const int logins = sim->RequestCount(12);
  for (SimFault::Kind kind : {SimFault::flipZlib, SimFault::oversize, SimFault::junk, SimFault::stall}) {
    SCOPED_TRACE(kind);
    sim->AddFault(SimFault{kind, 1, kind == SimFault::stall ? 1 : 0});
    const int asked = sim->RequestCount(1313);
    g_StatusIndexQuoteCount = 0;
    frame->SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
    ASSERT_TRUE(PumpUntil(ui, [&] { return sim->RequestCount(1313) > asked; }));
    // Whatever became of that answer (dropped, or found behind the bad
    // bytes, or late), the link stays and the next quotes come.
    ui.PumpFor(kind == SimFault::stall ? 1200 : 200);
    EXPECT_EQ(1, g_Online);
    ASSERT_TRUE(IndexQuotesArrive());
  }
  EXPECT_EQ(logins, sim->RequestCount(12));   // the link never went
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(files, StoredFiles());
}

// A server that sends every answer one byte at a time.
class BytewiseEndToEndTest : public EndToEndTest {
protected:
  bool BytewiseServer() const override { return true; }
};

TEST_F(BytewiseEndToEndTest, AnswersArrivingByteByByteAreWhole) {
  ASSERT_TRUE(PumpUntil(ui, [&] { return LastPrice(0, "399001") > 0 && LastPrice(1, "999999") > 0; }));
  ASSERT_TRUE(IndexQuotesArrive());
}

}  // namespace

namespace {

// The chart page opened from the grid (Enter on a row) shows the day bars of
// that security once the simulator answered, and so does the next security
// opened the same way on the page that is already there.
TEST_F(EndToEndTest, TheChartPageOpenedFromTheGridShowsItsBars) {
  RegisterFxtUnit();
  ShowFrame();
  RegisterDocTemplates();
  IOpenView* grid = OpenViewByName("Grid");
  ASSERT_NE(grid, nullptr);
  ui.Pump();
  auto fxtBars = [] {
    IOpenView* v = nullptr;
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (g_Views.GetViewAt(i)->IsKindOf("Com")) v = g_Views.GetViewAt(i);
    auto* com = dynamic_cast<CComView*>(v);
    if (!com) return -1;
    for (int i = 0; i < com->table.unitCount; ++i)
      if (auto* f = dynamic_cast<CFxtUnit*>(com->table.units[i])) return f->BarCount();
    return -1;
  };
  for (const char* code : {"000003", "000008"}) {
    std::int16_t rows[3];
    for (int i = 0; i < 3; ++i) rows[i] = (std::int16_t)g_StockTable->FindIndex(i == 1 ? code : "000001", 0);
    ASSERT_GE(rows[1], 0);
    OpenSecurityIfAllowed(code, 0, rows, 3, rows[1], nullptr);
    // The frame's 100 ms send kick (timer 4) releases the queued bar request.
    EXPECT_TRUE(PumpUntil(ui, [&] {
      frame->SendMessage(WM_TIMER, TIMER_SEND_KICK, 0);
      return fxtBars() > 0;
    })) << code << " bars " << fxtBars();
    // ... and they are drawn: candles in the up and down colours on the
    // chart's side of the page (the quote panel is on the right).
    ui.Pump();
    QWidget* page = nullptr;
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (g_Views.GetViewAt(i)->IsKindOf("Com")) page = dynamic_cast<QWidget*>(g_Views.GetViewAt(i));
    ASSERT_NE(page, nullptr);
    const QImage shot = page->grab().toImage();
    auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    int candles = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width() / 2; ++x) {
        const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
        candles += p == (rgb(g_Colors[3]) & 0xFFFFFF) || p == (rgb(g_Colors[4]) & 0xFFFFFF);
      }
    EXPECT_GT(candles, 200) << code;
  }
}

// The keyboard spirit on the user's road: codes, pinyin and a command typed
// at full speed into whatever widget has the focus (the grid, the chart
// page), as QTest types, as queued window-system keys that still reach the
// grid while the pop-up opens, and while the pop-up is already up; every
// time the right security is shown, no key lost or doubled.
class SpiritRoadTest : public EndToEndTest {
protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    // The pinyin initials the login's securities list carries.
    for (int m = 0; m < 2; ++m)
      for (int i = 0; i < g_StockTable->LoadedCount(m); ++i) SetPinyinInitials(g_StockTable->GetStock(m, i));
    RegisterFxtUnit();
    ShowFrame();
    RegisterDocTemplates();
    grid = OpenViewByName("Grid");
    ASSERT_NE(grid, nullptr);
    ui.Pump();
    QApplication::setActiveWindow(frame.get());
    FocusGrid();
  }
  void FocusGrid() {
    if (auto* w = dynamic_cast<QWidget*>(grid)) {
      grid->ActivateFrame();
      w->setFocus();
    }
    QApplication::processEvents();
  }
  // The security the chart page shows, "" without one.
  std::string ChartCode() {
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (IOpenView* v = g_Views.GetViewAt(i); v->IsKindOf("Com")) {
        const int n = v->GetCurrentStock();
        const security_record* s = n >= 0 ? g_StockTable->GetStockByIndex(n) : nullptr;
        return s ? std::string(s->code, strnlen(s->code, 6)) : std::string();
      }
    return std::string();
  }
  QWidget* Focus() {
    QWidget* f = QApplication::focusWidget();
    return f ? f : dynamic_cast<QWidget*>(grid);
  }
  // Types text and Enter at full speed into the focus widget.
  void TypeAtFullSpeed(const std::string& text) {
    for (char c : text) QTest::keyClick(Focus(), c);
    QTest::keyClick(Focus(), Qt::Key_Return);
    ui.Pump();
    QApplication::processEvents();
  }
  // Queues text and Enter for the focus widget, as the window system does
  // with keys typed before the pop-up has the focus.
  void QueueKeys(QWidget* to, const std::string& text) {
    for (char c : text) {
      const QString t = QString(QChar(c));
      const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
      QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, t));
      QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, t));
    }
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
  }
  IOpenView* grid = nullptr;
};

TEST_F(SpiritRoadTest, CodesPinyinAndCommandsTypedAtFullSpeedFindTheirSecurity) {
  struct step {
    const char* typed;
    const char* shown;
  };
  // From the grid, then from the chart page that the first step opened.
  const step steps[] = {{"600000", "600000"}, {"000002", "000002"}, {"PFYH", "600000"},
                        {"000008", "000008"}, {"pfyh", "600000"},   {"600004", "600004"}};
  for (int round = 0; round < 2; ++round)
    for (const step& s : steps) {
      SCOPED_TRACE(std::string(s.typed) + (round ? " from the chart" : " from the grid"));
      if (round == 0) FocusGrid();
      TypeAtFullSpeed(s.typed);
      EXPECT_EQ(ChartCode(), s.shown);
    }
}

TEST_F(SpiritRoadTest, KeysThatStillReachTheGridGoToThePopup) {
  QWidget* gridWidget = dynamic_cast<QWidget*>(grid);
  // All of the keys queued for the grid before the first one is handled.
  QueueKeys(gridWidget, "600004");
  QApplication::processEvents();
  ui.Pump();
  QApplication::processEvents();
  EXPECT_EQ(ChartCode(), "600004");
  // The first key opens the pop-up; the rest come while it is shown, still
  // addressed to the grid.
  FocusGrid();
  QTest::keyClick(Focus(), '0');
  QueueKeys(gridWidget, "00002");
  ui.Pump();   // the pop-up runs, takes the queued keys, Enter picks
  QApplication::processEvents();
  EXPECT_EQ(ChartCode(), "000002");
  // A screening result in the grid, then the pinyin of a security.
  FocusGrid();
  ::SendMessage(grid->GetViewHwnd(), 9001, (WPARAM)-1, 0);
  TypeAtFullSpeed("PFYH");
  EXPECT_EQ(ChartCode(), "600000");
}

// A list switched to asks for its quotes at once, also when a grid request
// was still in flight as a chart page opened (its answer then goes to that
// page, never to the grid): back in the grid, 上证Ａ股 shows its bids and
// current volumes without waiting for the next refresh or for leaving and
// returning.
TEST_F(SpiritRoadTest, AListSwitchedToGetsItsQuotesAtOnce) {
  auto* view = dynamic_cast<CHqgridView*>(grid);
  ASSERT_NE(view, nullptr);
  CHqgridUnit* unit = view->Grid();
  // The chart page is open and active; the grid behind it repaints and asks
  // for its page: the answer goes to the active page, the grid's request
  // stays in flight for the connection.
  TypeAtFullSpeed("000002");
  ASSERT_EQ(ChartCode(), "000002");
  unit->SetPaintState(1);
  EXPECT_TRUE(PumpUntil(ui, [&] { return g_HqConnection->GetOutstanding() == 0; }));
  // Whichever view took that answer, the connection may still count the
  // grid's request as in flight (its answer went to the page): pin that.
  g_HqConnection->SetHoldState(1);
  // Back to the grid (Esc), then the class 上证Ａ股 from the frame.
  FocusGrid();
  const int asked = unit->m_RequestsSent;
  frame->SendMessage(WM_COMMAND, 32845, 0);
  ASSERT_EQ(unit->listType, 0);
  EXPECT_GT(unit->m_RequestsSent, asked);
  auto quoted = [&] {
    int n = 0;
    for (int i = 1; i < 6 && i < unit->rowCount; ++i) {
      quote_record q{};
      security_record* s = g_StockTable->GetStockByIndex(unit->rows[i]);
      if (s && g_StockTable->GetQuote(s, &q) && q.bid_price[0] > 0 && q.last_volume > 0) ++n;
    }
    return n;
  };
  EXPECT_TRUE(PumpUntil(ui, [&] { return quoted() == 5; })) << quoted();
  std::string title;
  unit->GetTitle(&title);
  EXPECT_EQ(title, "上证Ａ股");
}

}  // namespace
