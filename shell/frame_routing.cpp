// The main frame's answer routing, its own answers and the connection events:
// closed links, connect results, the reconnect steps and the full reconnect.
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "common/calc_engine.h"
#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "shell/download_dlg.h"
#include "shell/frame_shell_events.h"
#include "shell/frame_alerts.h"
#include "shell/link_loss.h"
#include "shell/link_opener.h"
#include "shell/login_config.h"
#include "formula/services/formula_hooks.h"
#include "shell/main_frame.h"
#include "shell/nuvik_binding.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "units/zst/mine_cache.h"

namespace {

// Where an answer of an owner goes: the frame, the active view, every view of
// a class, a window of the frame, or nowhere; per connection.
enum Route { DROP, OWN, ACTIVE, ALL_COM, ALL_COM2, WINDOW };
struct OwnerRoute {
  Route quote;
  Route ds;
};
OwnerRoute RouteOf(int owner) {
  switch (owner) {
    case 0: return {OWN, OWN};
    case 1: case 3: case 4: case 5: return {ACTIVE, ACTIVE};
    case 2: return {ALL_COM, ALL_COM};
    case 8: return {ALL_COM2, ALL_COM2};
    case 9: case 11: case 12: case 13: case 15: return {WINDOW, WINDOW};
    case 10: case 14: case 16: return {WINDOW, DROP};
    case 19: return {DROP, WINDOW};
    default: return {DROP, DROP};   // 6 (the login's own), 7, 17, 18, 20-63
  }
}

bool IsPage(IOpenView* v) { return v && (v->IsKindOf("Com") || v->IsKindOf("Com2")); }

stock_key7 Key7(int market, const char* code) {
  stock_key7 k;
  k.market = (std::uint8_t)market;
  std::memset(k.code, 0, sizeof k.code);
  if (code) std::memcpy(k.code, code, std::min<size_t>(std::strlen(code), 6));
  return k;
}

// The link is up again: the status window, the open connection prompts, the
// information server when it connects by itself, and the active page asks
// again for what it shows.
void BackOnline(CMainFrame& f) {
  g_Online = 1;
  f.RefreshStatusWnd();
  f.CloseConnectionPrompts();
  if (g_FrameConfig.info && g_FrameConfig.infoAutoConnect && f.m_hooks.infoIsConnected && !f.m_hooks.infoIsConnected() && f.isVisible() &&
      f.m_hooks.infoConnect)
    f.m_hooks.infoConnect(1);
  IOpenView* v = g_Views.GetActiveView();
  if (IsPage(v)) ::PostMessage(v->GetViewHwnd(), UM_PAGE_REQUERY, 0, 0);
}

}  // namespace

void CMainFrame::Prepare(unsigned short tag) {
  g_ReqId = MakeRequestId(&m_reqCounter, 0);
  g_ReqTag = tag;
}

void CMainFrame::ForwardTo(HWND window, WPARAM index) {
  if (window && IsWindow(window)) ::SendMessage(window, UM_HQ_ANSWER, index, 0);
}

void CMainFrame::ForwardToClass(const char* shortName, WPARAM index) {
  // Walk a copy: a receiver may open or close views.
  std::vector<HWND> targets;
  for (int i = 0; i < g_Views.GetViewCount(); ++i) {
    IOpenView* v = g_Views.GetViewAt(i);
    if (v && v->IsKindOf(shortName)) targets.push_back(v->GetViewHwnd());
  }
  for (HWND h : targets) ForwardTo(h, index);
}

void CMainFrame::ForwardToActive(WPARAM index) {
  if (!g_MainFrameReady) return;
  IOpenView* v = g_Views.GetActiveView();
  if (v) ForwardTo(v->GetViewHwnd(), index);
}

void CMainFrame::PostToPages(UINT message, WPARAM wParam) {
  for (int i = 0; i < g_Views.GetViewCount(); ++i) {
    IOpenView* v = g_Views.GetViewAt(i);
    if (IsPage(v)) ::PostMessage(v->GetViewHwnd(), message, wParam, 0);
  }
}

LRESULT CMainFrame::OnHqAnswer(WPARAM index, LPARAM) {
  // Nothing is routed while the frame closes or while its data objects are
  // being rebuilt (a full reconnect).
  if (g_FrameClosing || !g_MainFrameReady) return 0;
  if (index == 1) {
    const hq_answer_header h = g_DsAnswerHeader;
    if (h.tag == 41) {
      // Pushed extended-market quotes, whatever the owner.
      std::vector<HWND> targets;
      IOpenView* active = g_Views.GetActiveView();
      for (int i = 0; i < g_Views.GetViewCount(); ++i) {
        IOpenView* v = g_Views.GetViewAt(i);
        if (!v) continue;
        if (IsPage(v) || (v->IsKindOf("Grid") && v == active)) targets.push_back(v->GetViewHwnd());
      }
      for (HWND t : targets) ForwardTo(t, 1);
      return 0;
    }
    RouteAnswer(1, h.req_id, h.tag, 1);
    return 0;
  }
  const hq_answer_header h = g_HqAnswerHeader;
  RouteAnswer(0, h.req_id, h.tag, index);
  return 0;
}

// An answer that could not be read (a broken stream, a length that does not
// fit) never reaches the window that asked for it. An open download fails
// (while it runs the views ask for nothing, so the answer was its own);
// otherwise the active page sends its requests again, so a chart or panel is
// not left empty, waiting for what will not come. A link whose answers keep
// failing is closed by its receive thread, and the lost link is handled as
// any other.
LRESULT CMainFrame::OnHqBadAnswer(WPARAM index, LPARAM inRow) {
  if (g_FrameClosing || !g_MainFrameReady) return 0;
  if (g_DownloadDlg) {
    g_DownloadDlg->SendMessage(UM_HQ_BAD_ANSWER, index, inRow);
    return 0;
  }
  IOpenView* v = g_Views.GetActiveView();
  if (IsPage(v)) ::PostMessage(v->GetViewHwnd(), UM_PAGE_REQUERY, 0, 0);
  return 0;
}

void CMainFrame::RouteAnswer(int isDs, unsigned short reqId, unsigned short tag, WPARAM index) {
  const int owner = GetRequestIdOwner(reqId);
  const OwnerRoute r = RouteOf(owner);
  const WPARAM pass = isDs ? 1 : index;
  switch (isDs ? r.ds : r.quote) {
    case OWN:
      if (isDs) OwnDsAnswer(tag);
      else OwnQuoteAnswer(tag);
      break;
    case ACTIVE: ForwardToActive(pass); break;
    case ALL_COM: ForwardToClass("Com", pass); break;
    case ALL_COM2: ForwardToClass("Com2", pass); break;
    case WINDOW: ForwardTo(GetOwnerWindow(owner), pass); break;
    case DROP: break;
  }
}

void CMainFrame::OnReconnectLogin() {
  if (g_Online || !g_HqConnection) return;
  if (!g_HqProtocol || !g_HqProtocol->IsLoginAccepted()) {
    g_HqConnection->Close();
    g_HqReconnectState = 2;
    RefreshStatusWnd();
    return;
  }
  // The server's clock, sessions and switches are read again (tag 147).
  Prepare(147);
  g_HqProtocol->ReqServerInfo();
  BackOnline(*this);
}

void CMainFrame::OwnQuoteAnswer(unsigned short tag) {
  FrameProtocol& p = g_FrameProtocol;
  switch (tag) {
    case 116: OnReconnectLogin(); break;
    case 147:
      if (g_HqProtocol) g_HqProtocol->ParseServerInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
      UpdateRatingFeature();   // a reconnect keeps what the last login's update left
      break;
    case 40: {
      int a = 0, b = 0;
      if (p.CheckNoticeSerial && p.CheckNoticeSerial(&a, &b) == 1) {
        Prepare(145);
        if (p.ReqUrgentNotice) p.ReqUrgentNotice(g_LoginUserName.c_str());
      }
      break;
    }
    case kInfoNewsTag: TakeInfoNews(); break;
    case 145:
      if (p.SaveUrgentNotice) p.SaveUrgentNotice();
      if (!g_FrameConfig.noUrgent && m_hooks.showUrgentNotice) m_hooks.showUrgentNotice(1, 0);
      break;
    case 42:
      g_StatusIndexQuoteCount = p.ParseStockQuotes ? p.ParseStockQuotes(g_StatusIndexQuotes, kStatusIndexQuotes) : 0;
      RefreshStatusWnd();
      break;
    case 43: {
      std::vector<grid_quote_entry> scratch(80);
      const int n = p.ParseGridQuotes ? std::min(p.ParseGridQuotes(scratch.data(), 80), 80) : 0;
      const bool radar = g_RadarOn || (m_hooks.radarUnits && m_hooks.radarUnits() > 0);
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 ? !(radar && m_hooks.radarQuote) : !(g_ConditionWarnOn && m_hooks.conditionQuote)) continue;
        for (int i = 0; i < n && g_MainFrameReady && g_StockTable; ++i) {
          char code[7] = {};
          std::memcpy(code, scratch[(size_t)i].code, 6);
          security_record* s = g_StockTable->FindStock(code, scratch[(size_t)i].market);
          if (!s) continue;
          if (pass == 0) m_hooks.radarQuote(s, &scratch[(size_t)i]);
          else m_hooks.conditionQuote(s);
        }
      }
      break;
    }
    case 44:
    case 50: {
      std::vector<quote_entry> scratch(50);
      const int n = p.ParseStockQuotes ? p.ParseStockQuotes(scratch.data(), 50) : 0;
      if (tag == 50 && n > 0 && m_hooks.tradeQuotesArrived) m_hooks.tradeQuotesArrived();
      break;
    }
    case 48:
    case 49: {
      const int n = p.ParseL2Quotes ? std::min(p.ParseL2Quotes(tag == 48 ? 1 : 0, g_L2Changed, 50), 50) : 0;
      for (int i = 0; i < n; ++i) PostToPages(UM_STOCK_L2_UPDATED, (WPARAM)(std::uint16_t)g_L2Changed[i]);
      break;
    }
    case 45:
    case 46:
    case 47: OnMonitorAnswer(tag); break;
    default: break;
  }
}

void CMainFrame::OnMonitorAnswer(unsigned short tag) {
  FrameProtocol& p = g_FrameProtocol;
  if (tag == 47) {
    constexpr int kMax = 500;
    std::vector<unsigned char> scratch((size_t)kMax * kMonitorBasicRecordSize);   // 9,000 bytes
    int next = g_MonitorNextPos[0];
    int n = p.ParseMonitorEventsBasic ? p.ParseMonitorEventsBasic(scratch.data(), kMax, &next) : 0;
    if (n <= 0) return;
    n = std::min(n, kMax);
    if (!ReserveMonitorEvents(n)) return;
    int appended = 0;
    for (int i = 0; i < n; ++i) {
      const unsigned char* r = &scratch[(size_t)i * kMonitorBasicRecordSize];
      char code[7] = {};
      std::memcpy(code, r + 1, 6);
      security_record* s = g_StockTable ? g_StockTable->FindStock(code, r[0]) : nullptr;
      if (!s) continue;
      monitor_event& e = g_MonitorEvents[(size_t)(g_MonitorEventCount + appended)];
      std::memset(&e, 0, sizeof e);
      e.market = r[0];
      std::memcpy(e.code, code, 7);
      e.kind = 3;
      e.type = r[17];
      e.value = LoadI32(r + 9);
      e.volume = (float)LoadU32(r + 13) * s->volume_unit;
      const int minutes = LoadI16(r + 7);
      e.hour = (std::uint8_t)(minutes / 60);
      e.minute = (std::int16_t)((minutes % 60) * 100);
      ++appended;
    }
    g_MonitorEventCount += appended;
    g_MonitorNextPos[0] = next;
  } else {
    // The number of records in the answer, then the records themselves; the
    // store grows by what was really copied.
    const int n = p.ParseMonitorEvents ? p.ParseMonitorEvents(nullptr, 0) : 0;
    if (n <= 0) return;
    if (!ReserveMonitorEvents(n)) return;
    const int got = p.ParseMonitorEvents(&g_MonitorEvents[(size_t)g_MonitorEventCount], n);
    if (got <= 0) return;
    g_MonitorEventCount += std::min(got, n);
    g_MonitorNextPos[tag == 45 ? 0 : 1] = g_MonitorEvents[(size_t)g_MonitorEventCount - 1].position + 1;
  }
  if (m_hooks.monitorWindow) ::PostMessage(m_hooks.monitorWindow, UM_UNIT_RESET_LIST, 0, 0);
  if (m_hooks.bigOrderUnits && m_hooks.bigOrderUnits() > 0) PostToPages(UM_UNIT_RESET_LIST, 0);
}

void CMainFrame::OwnDsAnswer(unsigned short tag) {
  FrameProtocol& p = g_FrameProtocol;
  switch (tag) {
    case 40: {
      if (p.ParseDsServerInfo) p.ParseDsServerInfo();
      SYSTEMTIME t;
      GetLocalTime(&t);
      const int minute = t.wHour * 60 + t.wMinute;
      const bool due = m_lastDsCheckMinute < 0 || (minute - m_lastDsCheckMinute + 1440) % 1440 >= 5;
      if (!due || g_CalcBusy > 0) break;   // the table is not reloaded under a computation's workers
      m_lastDsCheckMinute = minute;
      if (p.DsTablesOutOfDate && p.DsTablesOutOfDate()) {
        if (g_DsConnection) g_DsConnection->Close();
        g_DsOnline = 0;
        g_DsReconnectState = 0;
        ConnectDsMarket(1);
      }
      break;
    }
    case 42: {
      ds_key10 list[3];
      if (p.ParseDsQuotes) p.ParseDsQuotes(list, 3);
      RefreshStatusWnd();
      break;
    }
    case 43: {
      ds_key10 list[80];
      const int n = p.ParseDsQuotes ? std::min(p.ParseDsQuotes(list, 80), 80) : 0;
      if (!g_ConditionWarnOn || !m_hooks.conditionQuote) break;
      for (int i = 0; i < n && g_MainFrameReady && g_StockTable; ++i) {
        char code[10] = {};
        std::memcpy(code, list[i].code, 9);
        security_record* s = g_StockTable->FindDsStock(list[i].market, code);
        if (s) m_hooks.conditionQuote(s);
      }
      break;
    }
    case 44: {
      ds_key10 list[50];
      if (p.ParseDsQuotes) p.ParseDsQuotes(list, 50);
      break;
    }
    case 101:
      if (!p.ParseDsLogin || !p.ParseDsLogin()) {
        if (g_DsConnection) g_DsConnection->Close();
        g_DsOnline = 0;
        g_DsReconnectState = 0;
      } else {
        IOpenView* v = g_Views.GetActiveView();
        if (IsPage(v)) ::PostMessage(v->GetViewHwnd(), UM_PAGE_REQUERY, 0, 0);
      }
      break;
    default: break;
  }
}

// ---- index quotes -------------------------------------------------------------

LRESULT CMainFrame::OnReqIndexQuotes(WPARAM which, LPARAM) {
  FrameProtocol& p = g_FrameProtocol;
  if (which == 0) {
    std::vector<stock_key7> home;
    std::vector<ds_key10> ext;
    for (int i = 0; i < 3; ++i) {
      const int market = g_UserSettings.StatusGP_SetCode[i];
      const std::string& code = g_UserSettings.StatusGP_Code[i];
      if (market == 0 || market == 1 || code.empty()) {
        home.push_back(Key7(market, code.c_str()));
      } else {
        ds_key10 k;
        k.market = (std::uint8_t)market;
        std::memset(k.code, 0, sizeof k.code);
        std::memcpy(k.code, code.data(), std::min<size_t>(code.size(), 9));
        ext.push_back(k);
      }
    }
    Prepare(42);
    if (!ext.empty() && p.ReqDsQuotes) p.ReqDsQuotes(ext.data(), (int)ext.size());
    if (!home.empty() && p.ReqStockQuotes) p.ReqStockQuotes(home.data(), (int)home.size());
  } else if (which == 1) {
    static const struct {
      int market;
      const char* code;
    } kFixed[] = {{0, "399001"}, {0, "399002"}, {0, "399003"}, {1, "999999"}, {1, "999998"}, {1, "999997"}};
    std::vector<stock_key7> items;
    for (const auto& f : kFixed) {
      bool shown = false;
      for (int i = 0; i < 3; ++i)
        shown = shown || (g_UserSettings.StatusGP_SetCode[i] == f.market && g_UserSettings.StatusGP_Code[i] == f.code);
      if (!shown) items.push_back(Key7(f.market, f.code));
    }
    Prepare(42);
    if (!items.empty() && p.ReqStockQuotes) p.ReqStockQuotes(items.data(), (int)items.size());
  }
  return 0;
}

// ---- connection events ----------------------------------------------------------

LRESULT CMainFrame::OnHqClosed(WPARAM, LPARAM) {
  g_Online = 0;
  if (g_DsOnline.load() && g_DsConnection) g_DsConnection->Close();
  g_DsOnline = 0;
  g_DsReconnectState = 0;
  RefreshStatusWnd();
  return 0;
}

void CMainFrame::CloseConnectionPrompts() {
  // The windows that depend on the connection: the download dialog and the
  // data update dialog.
  for (int owner : {14, 16})
    if (HWND w = GetOwnerWindow(owner)) ::SendMessage(w, WM_COMMAND, IDCANCEL, 0);
}

LRESULT CMainFrame::OnConnectResult(WPARAM code, LPARAM index) {
  const int isDs = index == 1 ? 1 : 0;
  CHqConnection* c = isDs ? g_DsConnection : g_HqConnection;
  if (!c) return 0;
  if (!OnHqConnectResult(isDs, (unsigned)code)) {
    c->Close();
    (isDs ? g_DsReconnectState : g_HqReconnectState) = 2;
    return 0;
  }
  if (isDs) {
    c->StartSendThread();
    g_DsConnectDate = TodayDate();
    g_DsConnectTime = NowHhmmss();
    g_DsOnline = 1;
    c->SetQueueCount(0);
    Prepare(101);
    if (g_FrameProtocol.ReqDsLogin) {
      std::string user, password;
      QuoteLoginAccount(&user, &password);
      g_FrameProtocol.ReqDsLogin(user.c_str(), password.c_str());
      std::fill(password.begin(), password.end(), '\0');
    }
    return 0;
  }
  if (g_FrameConfig.netErrorReLogin && IsFastReconnectLoop()) {
    g_RestartAfterExit = 1;
    AppMessageBox(GetSafeHwnd(), "检测到网络连接不稳定或本程序运行不正常，\r\n\r\n点确定按钮后系统将退出重新进入!",
                  MB_ICONWARNING);
    g_SilentClose = 1;
    CloseConnectionPrompts();
    PostMessage(WM_CLOSE, 0, 0);
    return 0;
  }
  c->StartSendThread();
  g_HqConnectDate = TodayDate();
  g_HqConnectTime = NowHhmmss();
  c->SetQueueCount(0);
  // A server takes nothing from a connection before its login: the link is
  // online once the server accepted it (tag 116 below).
  if (g_HqProtocol) {
    const std::string name = g_PremiumLoginMode && !g_SessionAccount.user.empty() ? g_SessionAccount.user : "newjy";
    Prepare(116);
    if (!g_HqProtocol->ReqLogin(name.c_str(), "")) {
      c->Close();
      g_HqReconnectState = 2;
    }
    return 0;
  }
  BackOnline(*this);
  return 0;
}

LRESULT CMainFrame::OnReconnect(WPARAM, LPARAM which) {
  if (which == 1) {
    if (g_DsLoginSucceeded && g_DsEnabled && !g_DsOnline.load() && g_DsConnection) {
      g_DsReconnectState = 1;
      if (!g_DsConnection->Connect()) g_DsReconnectState = 2;
    }
    return 0;
  }
  if (which != 0 || !g_LoginSequenceDone) return 0;
  ++g_ReconnectCount;
  if (g_ReconnectCount == 4 && !g_FrameConfig.hintSwitch) {
    g_HqReconnectState = 0;
    if (!g_Online && g_AnswerWnd.load() && g_MainFrameReady) {
      CloseConnectionPrompts();
      StartReconnect();
    }
    return 0;
  }
  if (g_ReconnectCount == 5) {
    if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
    g_HqReconnectState = 0;
    AppMessageBox(GetSafeHwnd(), "行情连接被断开,进入脱机运行状态!", MB_ICONQUESTION);
    RefreshStatusWnd();
    return 0;
  }
  if (!g_HqConnection) return 0;
  g_HqReconnectState = 1;
  if (!g_HqConnection->Connect()) g_HqReconnectState = 2;
  RefreshStatusWnd();
  return 0;
}

void CMainFrame::StartReconnect() {
  if (g_Online || !g_AnswerWnd.load() || !m_created) return;
  g_Downloading = 0;
  CloseConnectionPrompts();
  // A random pause keeps many terminals from coming back at the same moment;
  // it runs on a one-shot timer, so the user-interface thread is not blocked.
  const int delay = reconnectDelayMs ? reconnectDelayMs() : 500;
  if (delay <= 0) PostMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
  else SetTimer(TIMER_RECONNECT_DELAY, (UINT)delay);
  m_reconnectPending = 1;
}

LRESULT CMainFrame::OnConnectDs(WPARAM, LPARAM) {
  ConnectDsMarket(1);
  return 0;
}

LRESULT CMainFrame::OnReconnectLater(WPARAM, LPARAM) {
  SetTimer(TIMER_RECONNECT_ONCE, 300000);
  return 0;
}

void CMainFrame::Reconnect(int mode) {
  if (g_Online) return;
  // 2. The login dialog in its reconnect form gets the connect result and the
  // login answers while it runs.
  const HWND previous = g_AnswerWnd.load();
  const int result = m_hooks.runReconnectLogin ? m_hooks.runReconnectLogin(mode) : (int)IDCANCEL;
  g_AnswerWnd = previous;
  m_reconnectPending = 0;
  if (result != IDOK) return;
  g_Online = 1;
  g_LoginSequenceDone = 1;
  // From here until the securities table is rebuilt no answer is routed and
  // no timer asks for anything, and the session thread stops.
  g_MainFrameReady = 0;
  m_session.Stop();
  // 4. Pages but the first, and the connection-bound windows.
  CloseAllPages(1);
  CloseConnectionPrompts();
  // 5-8. The data objects.
  const int rebuilt = m_hooks.reloadDataObjects ? m_hooks.reloadDataObjects() : 1;
  if (rebuilt <= 0) {
    AppMessageBox(GetSafeHwnd(), rebuilt == 0 ? "内存申请出错!" : "数据初始化错误，程序退出!", MB_ICONERROR);
    g_MemoryErrorClose = 1;
    g_MainFrameReady = 1;   // the close handler runs on a ready frame
    PostMessage(WM_CLOSE, 0, 0);
    return;
  }
  // 9. The session's data.
  ClearMineCounts();
  m_mineScanPos = 0;
  m_mineScanStep = 80;
  g_CurrentCode = "600839";
  g_CurrentMarket = 1;
  ResetMonitorEvents();
  ResetWarnEngineData();
  FreeTickCaches();
  // 12. The old session thread is joined before another starts.
  const bool ended = m_session.Join(5000);
  g_MainFrameReady = 1;
  // 10, 11. The views reload their lists; the status window and the modules follow.
  if (IOpenView* v = g_Views.GetActiveView()) ::SendMessage(v->GetViewHwnd(), UM_RELOAD_LIST, 0, 0);
  CMyStatusWnd::TakeMarketCountsAgain();   // the advance and decline bars count the new table
  RefreshStatusWnd();
  ReapplyDsRule();
  if (g_FrameConfig.info && m_hooks.infoIsConnected && !m_hooks.infoIsConnected())
    PostMessage(WM_COMMAND, ID_CONNECT_INFO, 0);
  if (g_DsEnabled && m_dsInFrame) PostMessage(UM_CONNECT_DS, 0, 0);
  if (ended && g_PremiumLoginMode) StartSessionThread(g_SessionAccount);
  // A new link of the server, asked for at this login, offered once the frame is back.
  if (!g_ServerLinkOffer.empty()) QTimer::singleShot(0, this, [this] { AskServerLink(GetSafeHwnd()); });
}

void CMainFrame::OnReconnectHq() {
  CloseConnectionPrompts();
  PostMessage(WM_COMMAND, ID_CONNECT_HQ, 0);
}

void CMainFrame::OnDisconnectHq() {
  if (!g_Online) return;
  if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
  if (g_HqConnection) g_HqConnection->Close();
  g_Online = 0;   // also when the frame was not told (not ready)
  g_HqReconnectState = 0;
  g_DsReconnectState = 0;
  if (!g_PremiumLoginMode || m_session.ModuleSessionOn())
    AppMessageBox(GetSafeHwnd(), "行情连接被断开!", MB_ICONINFORMATION);
  RefreshStatusWnd();
}

void CMainFrame::OnDropHq() {
  if (!g_Online) return;
  if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
  if (g_HqConnection) g_HqConnection->Close();
  g_Online = 0;
  g_HqReconnectState = 0;
  g_DsReconnectState = 0;
  RefreshStatusWnd();
}
