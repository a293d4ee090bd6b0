// Shared pieces of the main-frame tests: the Qt application, fake views and
// windows that record what they receive, a small securities table on disk,
// and a fixture with a created (hidden) main frame on a manual dispatcher.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"
#include "shell/login_config.h"
#include "common/trading_time.h"
#include "formula/services/formula_hooks.h"
#include "shell/main_frame.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "tools/quote-sim/sim_market.h"
#include "shell_fixture.h"

namespace kvframe {

inline void EnsureQtApp() {
  if (QApplication::instance()) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kivw_frame_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);   // lives for the whole test binary
}

struct Received {
  UINT message;
  WPARAM wParam;
};

// A window that records every message it gets.
class RecorderWnd : public CMsgTarget {
public:
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    got.push_back({m, wp});
    return 0;
  }
  int Count(UINT m) const {
    int n = 0;
    for (const Received& r : got) n += r.message == m;
    return n;
  }
  std::vector<Received> got;
};

// An open view of the given classes that records its messages.
class FakeView : public IOpenView, public RecorderWnd {
public:
  explicit FakeView(std::set<std::string> kinds) : m_kinds(std::move(kinds)) {}
  bool IsKindOf(const char* n) const override { return m_kinds.count(n) != 0; }
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override {}
  void CloseFrame() override { ++closes; }
  int CollectStaleStocks(int which, std::int16_t* out, int max) override {
    int n = 0;
    for (; n < (int)stale.size() && n < max; ++n) out[n] = stale[(size_t)n];
    lastWhich = which;
    return n;
  }
  std::set<std::string> m_kinds;
  int closes = 0;
  int lastWhich = -1;
  std::vector<std::int16_t> stale;
};

inline security_record Security(int market, const char* code, float prevClose) {
  security_record r{};
  std::strncpy(r.code, code, 8);
  std::strncpy(r.name, code, 16);
  r.market = (std::int8_t)market;
  r.category = 1;
  r.price_decimals = 2;
  r.volume_unit = 100.f;
  r.prev_close = prevClose;
  return r;
}

// Writes hq_cache\szex.tnf and shex.tnf of g_PrivatePath with these securities.
inline void WriteMarket(const std::vector<security_record>& sz, const std::vector<security_record>& sh) {
  for (int m = 0; m < 2; ++m) {
    tnf_header h{};
    std::strcpy(h.server, "127.0.0.1");
    h.port = 7709;
    h.list_date = 20240105;
    std::string bytes((const char*)&h, sizeof h);
    for (const security_record& r : m == 0 ? sz : sh) bytes.append((const char*)&r, sizeof r);
    WriteFileAtomic(g_PrivatePath + (m == 0 ? "hq_cache\\szex.tnf" : "hq_cache\\shex.tnf"), bytes);
  }
}

// Writes the simulator's securities as the stored lists, as the login would
// have stored them; with their names when withNames, else named by code.
inline void WriteSimMarket(const SimMarket& market, bool withNames) {
  std::vector<security_record> lists[2];
  for (int m = 0; m < 2; ++m)
    for (const SimSecurity& s : market.List(m)) {
      security_record r = Security(m, s.code.c_str(), (float)s.prevClose);
      if (withNames) {
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, s.nameGbk.data(), std::min<size_t>(s.nameGbk.size(), 8));
      }
      r.price_decimals = (std::uint8_t)s.decimals;
      lists[m].push_back(r);
    }
  WriteMarket(lists[0], lists[1]);
}

// The default small market: indexes and a few stocks of both exchanges.
inline void WriteDefaultMarket() {
  WriteMarket({Security(0, "399001", 10500.f), Security(0, "399005", 6000.f), Security(0, "000001", 10.5f),
               Security(0, "000002", 20.f)},
              {Security(1, "999999", 3200.f), Security(1, "600000", 8.f), Security(1, "600001", 9.f)});
}

// A settable local clock: 5 January 2024 at this minute of the day.
inline int g_testMinute = 600;
inline void TestClock(SYSTEMTIME* t) {
  *t = SYSTEMTIME{2024, 1, 5, 5, (std::uint16_t)(g_testMinute / 60), (std::uint16_t)(g_testMinute % 60), 0, 0};
}
// Runs the local clock of the program on TestClock from this minute on.
inline void UseTestClock(int minute) {
  g_testMinute = minute;
  SetLocalClock(TestClock);
}

// Puts the process-wide state the frame reads back to its start values.
inline void ResetFrameGlobals() {
  g_Online = 0;
  g_MainFrameReady = 0;
  g_DsOnline = 0;
  g_HqReconnectState = 0;
  g_DsReconnectState = 0;
  g_AnswerWnd = nullptr;
  g_MainFrameWnd = nullptr;
  g_ConnectDlg = nullptr;
  g_SilentClose = g_MemoryErrorClose = g_BusyComputing = g_RestartAfterExit = 0;
  g_Downloading = g_DownloadStoring = g_PremiumLoginMode = 0;
  g_LoginSequenceDone = 0;
  g_ReconnectCount = 0;
  g_DsEnabled = 0;
  g_DsLoginSucceeded = 0;
  g_NetCondition = 1;
  g_ListNotCurrent = 0;
  g_ProtocolMode = 1;
  g_RadarOn = g_ConditionWarnOn = 0;
  g_UserSettings = user_settings();
  g_FrameConfig = frame_config();
  g_FrameConfig.title = "测试证券分析交易系统";
  ResetFrameProtocol();
  ResetMonitorEvents();
  g_Views.m_frozen = 0;
  g_Views.RemoveAll();
}

// The environment of every frame test: the Qt application, a temporary
// installation folder, a manual dispatcher, the frame's globals at their
// start values and the message boxes recorded.
class FrameEnvTest : public ShellFolderTest {
protected:
  void SetUp() override {
    EnsureQtApp();
    ShellFolderTest::SetUp();
    SetUiDispatcher(&ui);
    ResetFrameGlobals();
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
      boxes.push_back(text);
      return boxAnswer ? boxAnswer : DefaultMessageBoxResult(type);
    });
  }
  void TearDown() override {
    ui.Pump();
    SetMessageBoxBackend(nullptr);
    SetUiDispatcher(nullptr);
    SetLocalClock(nullptr);
    ResetFrameGlobals();
    ShellFolderTest::TearDown();
  }

  ManualDispatcher ui;
  std::vector<std::string> boxes;
  int boxAnswer = 0;
};

// A created main frame (hidden) with a small securities table.
class FrameTest : public FrameEnvTest {
protected:
  void SetUp() override {
    FrameEnvTest::SetUp();
    WriteDefaultMarket();
    table = std::make_unique<CStockTable>();
    ASSERT_EQ(1, table->Load(0));
    g_StockTable = table.get();
  }
  void TearDown() override {
    frame.reset();
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    g_Views.m_frozen = 0;
    g_StockTable = nullptr;
    table.reset();
    FrameEnvTest::TearDown();
  }
  // Creates the frame with the hooks a test set up beforehand.
  void CreateFrame() {
    frame = std::make_unique<CMainFrame>();
    frame->reconnectDelayMs = [] { return 0; };
    frame->m_linkLossPauseMs = 0;
    frame->onDestroyed = [] {};
    if (configure) configure(*frame);
    ASSERT_TRUE(frame->LoadFrame(false));
  }
  // An answer of the quote connection (index 0) or the extended one (1).
  void Answer(int index, int owner, int tag) {
    hq_answer_header& h = index == 1 ? g_DsAnswerHeader : g_HqAnswerHeader;
    std::memset(&h, 0, sizeof h);
    h.req_id = (unsigned short)((owner << 10) | 1);
    h.tag = (unsigned short)tag;
    frame->SendMessage(UM_HQ_ANSWER, (WPARAM)index, 0);
  }
  HWND Frame() const { return frame->GetSafeHwnd(); }

  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CMainFrame> frame;
  std::function<void(CMainFrame&)> configure;
};

}  // namespace kvframe
