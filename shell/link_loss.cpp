// Link loss: what happens after a connection closed.
#include "shell/link_loss.h"

#include <chrono>
#include <thread>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/trading_time.h"
#include "controls/frame_bars.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "shell/main_frame.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"

// Reacts to a closed quote or extended-market connection and brings the extended one up on
// request. FrameLinkLost clears the online flag of the lost link, then picks one outcome: back to
// the login dialog, a later retry, offline work, a question, or StartTheReconnect. Reconnects are
// posted to the answer window, so they run after the handler has returned. ConnectDsMarket raises
// the extended-market flags once its dialog succeeds and has RefreshQuoteViews tell the open
// views.
int g_LoginConnecting = 0;

namespace {

bool AnswerWindowVisible() {
  CWnd* w = CWnd::FromHandle(g_AnswerWnd.load());
  return w && w->isVisible();
}

void StartTheReconnect() {
  if (!g_MainFrameReady) return;
  g_Downloading = 0;
  if (g_MainFrame) g_MainFrame->CloseConnectionPrompts();
  const HWND frame = g_AnswerWnd.load();
  // Without automatic reconnecting the connect command is posted and m_reconnectPending marks the
  // frame; with it the attempt counter restarts at 0 before UM_RECONNECT goes out.
  if (!g_UserSettings.UseAutoConnect) {
    PostMessage(frame, WM_COMMAND, ID_CONNECT_HQ, 0);
    if (g_MainFrame) g_MainFrame->m_reconnectPending = 1;
  } else {
    g_ReconnectCount = 0;
    PostMessage(frame, UM_RECONNECT, 0, 0);
  }
}

}  // namespace

void FrameLinkLost(int index) {
  if (g_RestartAfterExit) return;
  // The pause is 100 ms while there is no main frame; a frame value of 0 or less skips it.
  const int pause = g_MainFrame ? g_MainFrame->m_linkLossPauseMs : 100;
  if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  if (index == 1) {
    g_DsOnline = 0;
    // An open connect dialog is told itself. Otherwise a retry is posted with lParam 1, this
    // connection's index, unless the reconnect state is 2.
    if (g_DsConnectDlg.load()) PostMessage(g_DsConnectDlg.load(), UM_DS_LINK_LOST, 0, 0);
    else if (g_DsReconnectState.load() != 2) PostMessage(g_AnswerWnd.load(), UM_RECONNECT, 0, 1);
    g_DsReconnectState = 0;
    return;
  }
  g_Online = 0;
  g_HqReconnectState = 0;
  if (g_LoginConnecting) {
    // Sent, not posted, so the dialog has handled the failure before the message box appears; the
    // next host is tried only after the user closes the box.
    SendMessage(g_ConnectDlg.load(), UM_LOGIN_CONNECT_FAILED, 0, 0);
    AppMessageBox(g_ConnectDlg.load(),
                  "连接失败!可能原因:\n1.网络故障,不能连接!\n2.主站端连接数已满,请选择另一主站.\n3.主站端太忙,请稍后再试.\n"
                  "请检查通讯设置或更换至其它的主站.",
                  MB_ICONINFORMATION);
    PostMessage(g_ConnectDlg.load(), UM_LOGIN_TRY_NEXT_HOST, 0, 0);
    return;
  }
  if (IsBeforeOpen()) {
    if (g_MainFrame && g_MainFrame->m_hooks.infoDisconnect) g_MainFrame->m_hooks.infoDisconnect();
    PostMessage(g_AnswerWnd.load(), UM_RECONNECT_LATER, 0, 0);
    if (AnswerWindowVisible() && g_MainFrame && g_MainFrame->m_hooks.showWaitDialog)
      g_MainFrame->m_hooks.showWaitDialog(
          "行情连接被断开!\n原因:主站正在初始化今天数据,\n系统会过几分钟后自动重新进入,请稍等!", 300);
    return;
  }
  bool reconnect = false;
  if (!g_Downloading && g_UserSettings.UseAutoConnect) {
    reconnect = true;
  } else if (AnswerWindowVisible()) {
    if (g_MainFrameReady && GetStatusBarsHeight() > 0 && g_StatusRows.row2Shown) {
      AppMessageBox(g_AnswerWnd.load(), "行情连接被断开,进入脱机运行状态!", MB_ICONQUESTION);
    } else if (g_DownloadStoring) {
    } else if (g_Downloading) {
      AppMessageBox(g_AnswerWnd.load(), "行情连接被断开,下载失败,请重新连接行情主站后进行下载!", MB_ICONQUESTION);
      reconnect = true;
    } else {
      // UseAutoConnect is off whenever this branch is reached, so the box starts unticked. Its
      // state is stored even if the user declines, and StartTheReconnect then reads the new value.
      int checked = g_UserSettings.UseAutoConnect;
      // A link closed because none of its answers could be read says so.
      const bool unreadable = g_HqConnection && g_HqConnection->UnreadableAnswers() >= kUnreadableAnswerLimit;
      const char* question = unreadable ? "行情主站的数据无法读取,连接已断开,是否尝试重新连接主站?"
                                        : "行情连接被断开,是否尝试重新连接主站?";
      const int r = g_MainFrame && g_MainFrame->m_hooks.askReconnect
                        ? g_MainFrame->m_hooks.askReconnect(question,
                                                            "掉线不提示,在后台自动重连几次", &checked)
                        : (int)IDCANCEL;
      g_UserSettings.UseAutoConnect = checked ? 1 : 0;
      reconnect = r == IDOK;
    }
  }
  if (reconnect) StartTheReconnect();
}

int ConnectDsMarket(int mode) {
  if (!g_DsEnabled || !g_Online || g_DsOnline.load() || g_DsConnectDlg.load()) return 0;
  // A screening or report reads the securities table from its workers: the
  // extended codes are not appended under them.
  if (g_CalcBusy > 0) return 0;
  if (!g_MainFrame || !g_MainFrame->m_hooks.runDsConnectDialog) return 0;
  if (g_MainFrame->m_hooks.runDsConnectDialog(mode) != IDOK) return 0;
  // The flags change only after the dialog returned IDOK; a cancelled dialog leaves them as they
  // were.
  g_DsOnline = 1;
  g_DsConnected = 1;
  g_DsLoginSucceeded = 1;
  // The tables the dialog brought up to date: markets, groups, codes and
  // times; a computation that started meanwhile ends first.
  RunWhenCalcIdle([] {
    ReloadDsMarkets();
    RefreshQuoteViews();
  });
  return 1;
}

int RefreshQuoteViews() {
  LoadGridTabs(1);   // the extended-market tabs come and go with the connection
  // Window handles are collected first because a handler run by SendMessage may open or close
  // views, which would shift the indexes of a loop over g_Views.
  std::vector<std::pair<HWND, bool>> targets;   // view, is a quote grid
  for (int i = 0; i < g_Views.GetViewCount(); ++i) {
    IOpenView* v = g_Views.GetViewAt(i);
    if (!v) continue;
    if (v->IsKindOf("Grid")) targets.emplace_back(v->GetViewHwnd(), true);
    else if (v->IsKindOf("Com2")) targets.emplace_back(v->GetViewHwnd(), false);
  }
  for (const auto& [h, grid] : targets) {
    SendMessage(h, UM_QUOTE_LISTS_CHANGED, 0, 0);
    if (grid) SendMessage(h, UM_RELOAD_LIST, 0, 0);
  }
  // Counts all registered views, also those that are neither Grid nor Com2 and got no message.
  return g_Views.GetViewCount();
}
