// The main frame's timers: index quotes and keep-alives, monitor events, the
// clock and day rollover, the send kick, the watchdog and reconnect steps,
// the watch lists, the idle watch and the premium quotes of the active page.
#include <QCursor>
#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "shell/interface_options.h"
#include "shell/login_config.h"
#include "formula/services/formula_hooks.h"
#include "shell/main_frame.h"
#include "shell/login_dlg.h"
#include "shell/order_prompts.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"

namespace {

// Requests in protocol mode 2 for the span of one builder call.
struct Mode2 {
  Mode2() { g_ProtocolMode = 2; }
  ~Mode2() { g_ProtocolMode = 1; }
};

// A watch-list chunk the connection did not take is tried again this often,
// this many milliseconds apart, before the next tick of timer 7.
constexpr int kWatchRetries = 20;
constexpr int kWatchRetryMs = 100;

void Count(int* tick) { *tick = (*tick + 1) % 30000; }

bool StockKeys(int stockNumber, stock_key7* home, ds_key10* ext, bool* isExt) {
  if (!g_StockTable) return false;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return false;
  if (s->market == 0 || s->market == 1) {
    home->market = (std::uint8_t)s->market;
    std::memcpy(home->code, s->code, 6);
    *isExt = false;
  } else {
    ext->market = (std::uint8_t)s->market;
    std::memcpy(ext->code, s->code, 9);
    *isExt = true;
  }
  return true;
}

}  // namespace

void CMainFrame::OnTimer(UINT id) {
  // Ctrl found up while the window-switch menu is up (released where the
  // program did not see it): the lit row's window comes to the front.
  if (m_switchMenuOpen && GetKeyState(VK_CONTROL) >= 0) WindowSwitchCtrlReleased();
  switch (id) {
    case TIMER_INDEX_QUOTES: TimerIndexQuotes(); break;
    case TIMER_MONITOR: TimerMonitor(); break;
    case TIMER_CLOCK: TimerClock(); break;
    case TIMER_SEND_KICK: TimerSendKick(); break;
    case TIMER_WATCHDOG: TimerWatchdog(); break;
    case TIMER_ROLL_QUOTES: TimerRollQuotes(); break;
    case TIMER_WATCH_LIST: TimerWatchList(); break;
    case TIMER_WATCH_RETRY:
      KillTimer(TIMER_WATCH_RETRY);
      if (!m_alertRetryPending) break;
      m_alertRetryPending = false;
      m_alertInRetry = true;
      TimerWatchList();
      m_alertInRetry = false;
      break;
    case TIMER_IDLE: TimerIdle(); break;
    case TIMER_L2_LIST0: TimerL2(0); break;
    case TIMER_L2_LIST1: TimerL2(1); break;
    case TIMER_RECONNECT_ONCE:
      KillTimer(TIMER_RECONNECT_ONCE);
      StartReconnect();
      break;
    case TIMER_INFO_RECONNECT:
      KillTimer(TIMER_INFO_RECONNECT);
      if (g_Online && m_hooks.infoConnect) m_hooks.infoConnect(1);
      break;
    case TIMER_RECONNECT_DELAY:
      KillTimer(TIMER_RECONNECT_DELAY);
      PostMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
      break;
    case TIMER_AUTO_HIDE: TimerAutoHide(); break;
    case TIMER_STRATEGY: TimerStrategy(); break;
    default: break;
  }
}

// Timer 27: the auto-hiding tool bar lies over the views under the caption
// bar; it shows when the cursor comes up to the top and hides when it goes
// below the bar. Outside the client area nothing changes.
void CMainFrame::TimerAutoHide() {
  if (!g_UserSettings.AutoHideBar || !isVisible()) return;
  const QPoint p = mapFromGlobal(QCursor::pos());
  if (!rect().contains(p)) return;
  const int top = CCaptionBar::kHeight;
  const int bottom = top + m_wndToolBar.CalcSize().cy;
  if (m_wndToolBar.IsWindowVisible() && p.y() > bottom) {
    m_wndToolBar.ShowWindow(SW_HIDE);
  } else if (!m_wndToolBar.IsWindowVisible() && p.y() >= top && p.y() <= bottom - 16) {
    m_wndToolBar.ShowWindow(SW_SHOW);
    m_wndToolBar.raise();
    RecalcLayout();
  }
}

// Timer 1: the status-window indexes, the fixed indexes and the keep-alive.
void CMainFrame::TimerIndexQuotes() {
  if (!g_Online || !g_MainFrameReady) return;
  if (g_Downloading) {
    RefreshStatusWnd();
    return;
  }
  Count(&m_ticks[0]);
  const int n = m_ticks[0] % 6;
  const bool quiet = IsQuietOffHours() != 0;
  if (quiet || n == 2) {
    Prepare(40);
    Mode2 m;
    if (g_FrameProtocol.ReqNoticeSerial) g_FrameProtocol.ReqNoticeSerial();
  } else if (n == 1) {
    SendMessage(UM_REQ_INDEX_QUOTES, 1, 0);
  } else {
    SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
  }
  if (quiet) RefreshStatusWnd();
}

// Timer 2: main-force monitor events while someone shows them.
void CMainFrame::TimerMonitor() {
  const bool wanted = m_hooks.monitorWindow || (m_hooks.bigOrderUnits && m_hooks.bigOrderUnits() > 0);
  if (!wanted || !g_Online || g_Downloading || !g_MainFrameReady) return;
  Count(&m_ticks[1]);
  FrameProtocol& p = g_FrameProtocol;
  if (g_ServerOptions.stamp_quotes) {
    const int kind = m_ticks[1] % 2 == 0 ? 0 : 1;
    Prepare(kind == 0 ? 45 : 46);
    if (p.ReqMonitorEvents) p.ReqMonitorEvents(kind, g_MonitorNextPos[kind], 100);
  } else {
    Prepare(47);
    if (p.ReqMonitorEventsBasic) p.ReqMonitorEventsBasic(g_MonitorNextPos[0]);
  }
}

// Timer 3: the clock; a minute smaller than the last one is a new day.
void CMainFrame::TimerClock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const int minute = t.wHour * 60 + t.wMinute;
  // Every half hour the broker's information tree refreshes its titles.
  if (m_hooks.infoIsConnected && m_hooks.infoIsConnected() && !g_InterfaceOptions.NoExpandTitleInQsZXTree &&
      minute % 30 == 0 && m_lastClockMinute % 30 != 0) {
    const int tab = m_wndTreeBar.TabOfKind(6);
    if (QWidget* page = tab >= 0 ? m_wndTreeBar.GetPage(tab) : nullptr)
      if (CWnd* w = dynamic_cast<CWnd*>(page)) w->PostMessage(UM_INFO_EVENT, 0, 0);
  }
  if (m_lastClockMinute >= 0 && minute < m_lastClockMinute && g_Online) {
    if (g_HqConnection) g_HqConnection->Close();
    g_Online = 0;
    g_HqReconnectState = 0;
    g_DsReconnectState = 0;
    StartReconnect();
  }
  m_lastClockMinute = minute;
}

// Timer 4: releases one queued request per connection even when the
// answer's wake-up was missed.
void CMainFrame::TimerSendKick() {
  if (g_Online && g_HqConnection) g_HqConnection->WakeSender();
  if (g_DsOnline.load() && g_DsConnection) g_DsConnection->WakeSender();
}

// Timer 5: the session watchdog, the extended-market keep-alive and stop,
// the reconnect steps and the information server.
void CMainFrame::TimerWatchdog() {
  Count(&m_ticks[2]);
  if (m_ticks[2] % 3 == 0) {
    const int alive = m_session.TakeWatchdog();
    if (g_Online && g_PremiumLoginMode && m_session.IsRunning() && !m_session.HasPendingNotice() && !alive)
      SendMessage(WM_COMMAND, ID_DROP_HQ, 0);
  }
  if (g_DsOnline.load() && g_DsConnection) {
    const int idle = ++g_DsIdleCounter;
    if (g_FrameConfig.dsAutoStopTicks > 0 && g_FrameConfig.dsAutoStopTicks < idle) {
      g_DsConnection->Close();
      g_DsOnline = 0;
      g_DsReconnectState = 0;
    } else {
      Prepare(40);
      if (g_FrameProtocol.ReqDsServerInfo) g_FrameProtocol.ReqDsServerInfo();
    }
  }
  PollMineInfo();
  // The reconnect steps of a connection that is down: a failed connect (2)
  // asks for the next attempt, a connect that did not finish (1) is closed.
  auto reconnectStep = [this](std::atomic<int>& state, CHqConnection* c, LPARAM which) {
    if (state.load() == 2) {
      PostMessage(UM_RECONNECT, 0, which);
      return true;
    }
    if (state.load() == 1) {
      if (c) c->Close();
      state = 2;
      return true;
    }
    return false;
  };
  if (!g_Online && reconnectStep(g_HqReconnectState, g_HqConnection, 0)) return;
  if (g_DsEnabled && !g_DsOnline.load() && reconnectStep(g_DsReconnectState, g_DsConnection, 1)) return;
  if (g_Online && g_FrameConfig.info && g_FrameConfig.infoAutoConnect && m_hooks.infoIsConnected && !m_hooks.infoIsConnected() &&
      m_infoConnectAttempts < 4 && isVisible() && m_hooks.infoConnect) {
    m_hooks.infoConnect(1);
    ++m_infoConnectAttempts;
  }
}

// Timer 5's information-mine poll: the home securities without mine marks,
// a window of 80 from the scan position; the position moves by the scan step
// (80 in the first round, 20 afterwards).
void CMainFrame::PollMineInfo() {
  if (!m_hooks.infoIsConnected || !m_hooks.infoIsConnected() || !m_hooks.infoAskMineInfo || !g_StockTable) return;
  const int total = g_StockTable->GetCount(10);   // both exchanges
  const int from = std::max(0, m_mineScanPos), to = std::min(from + 80, total);
  std::vector<stock_key7> items;
  for (int i = from; i < to; ++i) {
    if (m_hooks.mineCount && m_hooks.mineCount(i) > 0) continue;
    stock_key7 h;
    ds_key10 e;
    bool isExt = false;
    if (StockKeys(i, &h, &e, &isExt) && !isExt) items.push_back(h);
  }
  if (!items.empty()) m_hooks.infoAskMineInfo(items.data(), (int)items.size());
  if (to < total) {
    m_mineScanPos = from + m_mineScanStep;
  } else {
    m_mineScanPos = 0;
    m_mineScanStep = 20;
  }
}

// Timer 6: the first 50 favourites shown by the scrolling information bar.
void CMainFrame::TimerRollQuotes() {
  if (g_Downloading || IsQuietOffHours() || !m_rollShowsQuotes || !g_Online || !g_MainFrameReady) return;
  if (m_rollKeys.empty() || !g_StockTable) return;
  std::vector<stock_key7> home;
  std::vector<ds_key10> ext;
  for (size_t i = 0; i < m_rollKeys.size() && i < 50; ++i) {
    const int n = g_StockTable->FindIndexByKey(m_rollKeys[i].c_str());
    stock_key7 h;
    ds_key10 e;
    bool isExt = false;
    if (n < 0 || !StockKeys(n, &h, &e, &isExt)) continue;
    if (isExt) ext.push_back(e);
    else home.push_back(h);
  }
  Prepare(44);
  Mode2 m;
  if (!home.empty() && g_FrameProtocol.ReqStockQuotes) g_FrameProtocol.ReqStockQuotes(home.data(), (int)home.size());
  if (!ext.empty() && g_DsOnline.load() && g_FrameProtocol.ReqDsQuotes)
    g_FrameProtocol.ReqDsQuotes(ext.data(), (int)ext.size());
}

// Timer 7: the alert watch list in chunks of 80.
void CMainFrame::TimerWatchList() {
  if (!m_alertInRetry) m_alertRetries = 0;   // a new tick: the chunk gets its tries again
  const bool wanted = g_RadarOn || g_ConditionWarnOn || (m_hooks.radarUnits && m_hooks.radarUnits() > 0);
  if (!wanted || !g_Online || g_Downloading || IsQuietOffHours() || !g_MainFrameReady) return;
  if (m_alertRound == 0 && m_alertPos == 0 && m_hooks.buildWatchList) m_hooks.buildWatchList(&m_watchList);
  if (!IsWithinSessionHours(15) && m_alertRound >= 2) return;
  if (m_watchList.empty()) return;
  std::vector<stock_key7> home;
  std::vector<ds_key10> ext;
  size_t pos = (size_t)std::max(0, m_alertPos);
  while (pos < m_watchList.size() && home.size() < 80 && ext.size() < 80) {
    stock_key7 h;
    ds_key10 e;
    bool isExt = false;
    if (StockKeys(m_watchList[pos], &h, &e, &isExt)) {
      if (isExt) ext.push_back(e);
      else home.push_back(h);
    }
    ++pos;
  }
  Prepare(43);
  int taken = 1;
  {
    Mode2 m;
    if (!home.empty() && g_FrameProtocol.ReqGridQuotes)
      taken = g_FrameProtocol.ReqGridQuotes(home.data(), (int)home.size());
    if (!ext.empty() && g_DsOnline.load() && g_FrameProtocol.ReqDsQuotes) {
      const int r = g_FrameProtocol.ReqDsQuotes(ext.data(), (int)ext.size());
      if (home.empty()) taken = r;
    }
  }
  if (!taken) {
    // In mode 2 the connection takes the request only when the one in
    // flight has been answered. The index quotes of timer 1 (same period,
    // started just before) are always in flight at this tick, so the chunk
    // stays where it is and goes out as soon as the connection is free.
    if (!m_alertRetryPending && m_alertRetries < kWatchRetries) {
      ++m_alertRetries;
      m_alertRetryPending = true;
      SetTimer(TIMER_WATCH_RETRY, kWatchRetryMs);
    }
    return;
  }
  m_alertRetries = 0;
  if (pos >= m_watchList.size()) {
    m_alertPos = 0;
    ++m_alertRound;
  } else {
    m_alertPos = (int)pos;
  }
}

// Timer 8: a connection without an answer for about 50 seconds is dropped.
void CMainFrame::TimerIdle() {
  RefreshToolBarStates();   // the buttons follow their commands' update rules
  if (g_Online && !g_Downloading && g_HqConnection) {
    const int ticks = g_HqConnection->GetIdleTicks();
    if (ticks > 50) {
      g_HqConnection->Close();
      g_Online = 0;
      OnHqDisconnected(0);
    }
    g_HqConnection->SetIdleTicks(ticks + 1);
  }
  if (g_DsOnline.load() && !g_Downloading && g_DsConnection) {
    const int ticks = g_DsConnection->GetIdleTicks() + 1;
    g_DsConnection->SetIdleTicks(ticks);
    if (ticks > 50) {
      g_DsConnection->Close();
      OnHqDisconnected(1);
    }
  }
}

// Timers 9 and 10: premium records of the active page's stale stocks.
void CMainFrame::TimerL2(int which) {
  if (!g_Online || !IsLevel2Enabled() || g_Views.GetViewCount() <= 1 || !g_MainFrameReady) return;
  IOpenView* v = g_Views.GetActiveView();
  if (!v || !(v->IsKindOf("Com") || v->IsKindOf("Com2"))) return;
  std::int16_t list[50];
  const int n = std::min(v->CollectStaleStocks(which, list, 50), 50);
  if (n <= 0) return;
  Prepare(which == 0 ? 48 : 49);
  Mode2 m;
  if (g_FrameProtocol.ReqL2QuotesForIndexes) g_FrameProtocol.ReqL2QuotesForIndexes(list, n, which);
}

// Timer 30's even ticks: the quotes of the first 50 warrants (names not
// beginning with E) while the stop strategy of the fast-trading login is on.
void CMainFrame::RequestStrategyWarrantQuotes() {
  if (!g_Online || !g_MainFrameReady || !g_FastTradeLogin || !g_TradeStrategy.stopOn || !g_StockTable) return;
  const int total = g_StockTable->GetCount(10);
  std::vector<stock_key7> items;
  for (int i = 0; i < total && items.size() < 50; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(i);
    if (!s || (s->market != 0 && s->market != 1) || s->name[0] == 'E' || !IsWarrantSecurity(s->market, s->code)) continue;
    stock_key7 h;
    h.market = (std::uint8_t)s->market;
    std::memcpy(h.code, s->code, 6);
    items.push_back(h);
  }
  if (items.empty()) return;
  Prepare(44);
  Mode2 m;
  if (g_FrameProtocol.ReqStockQuotes) g_FrameProtocol.ReqStockQuotes(items.data(), (int)items.size());
}

// Timer 30: the order prompts and the quotes the trading module follows.
void CMainFrame::TimerStrategy() {
  Count(&m_ticks[3]);
  if (m_ticks[3] % 2 == 0) RequestStrategyWarrantQuotes();
  CheckOrderStrategies(GetSafeHwnd());
  if (!g_Online || !g_MainFrameReady || !m_hooks.tradeStockList) return;
  const std::vector<int> list = m_hooks.tradeStockList();
  std::vector<stock_key7> home;
  for (size_t i = 0; i < list.size() && i < 50; ++i) {
    stock_key7 h;
    ds_key10 e;
    bool isExt = false;
    if (StockKeys(list[i], &h, &e, &isExt) && !isExt) home.push_back(h);
  }
  if (home.empty()) return;
  Prepare(50);
  Mode2 m;
  if (g_FrameProtocol.ReqStockQuotes) g_FrameProtocol.ReqStockQuotes(home.data(), (int)home.size());
}
