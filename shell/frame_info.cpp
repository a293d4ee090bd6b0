// The information module's events and answers at the main window.
#include "shell/frame_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <chrono>
#include <random>

#include "common/draw_helpers.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "shell/global_defaults.h"
#include "shell/login_dlg.h"
#include "net/hq_protocol.h"
#include "shell/info_server_link.h"
#include "shell/outside_modules.h"
#include "shell/scroll_info_bar.h"
#include "shell/user_settings.h"
#include "libs/pomrane/pomrane.h"
#include "libs/pomrane_ui/info_page_wnd.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "platform/gui/window.h"
#include "units/zst/zst_unit.h"

int g_InfoConnectState = 0;
int g_InfoConnectDate = 0, g_InfoConnectTime = 0;
top_titles g_TopTitles;

namespace {

// Registered message numbers are fixed only at run time, so FrameInfoMessage compares them with if
// rather than as switch cases.
const UINT kRollTitlesMsg = RegisterWindowMessage("RollInfoTitleOK");
const UINT kTopTitlesMsg = RegisterWindowMessage("TopInfoTitleOK");
const UINT kInfoDisconnectMsg = RegisterWindowMessage("InfoDisconnect");

// Whether the scrolling information shows: its own window where the status
// bar has no rows, else the status bar's rows.
bool RollInfoShown() {
  return g_UserSettings.RollBarDisabled ? CScrollInfoBar::Current() != nullptr : g_UserSettings.RollBarOn != 0;
}

// Copies one group's titles from the module into its column, then splits the whole store before
// the windows are told to refill. The caller must have checked that group is 0 to 4, since it
// indexes the arrays directly.
void TakeRollTitles(CMainFrame* frame, int group) {
  short fresh = 0;
  g_RollTitles.counts[group] =
      INFO_GetRollTitle((short)group, (short)roll_titles::kPerColumn, g_RollTitles.columns[group], &fresh);
  SplitFlaggedRecords(&g_RollTitles);
  // The command switches the display on or off, so it runs only when nothing is shown; otherwise
  // new titles would hide it.
  if (!RollInfoShown() && fresh) frame->RunFrameCommand(ID_SHOW_ROLL_INFO);
  frame->StatusBar().PostMessage(UM_ROLL_REFILL, 0, 0);
  // Looked up after the command above, so a floating window that the command opened is refilled
  // too.
  if (CScrollInfoBar* bar = CScrollInfoBar::Current()) bar->PostMessage(UM_ROLL_REFILL, 0, 0);
}

}  // namespace

void InstallFrameInfo(CMainFrame* frame) {
  if (!frame) return;
  INFO_SetEventWindow(frame->GetSafeHwnd(), UM_INFO_EVENT);
  INFO_SetNotifyWindow(frame->GetSafeHwnd());
  InstallInfoPageWindows();
  // The module gets a pointer to the same server object that TakeInfoNews fills with titles.
  INFO_SetServer(&FrameInfoServer());
  frame_hooks& h = frame->m_hooks;
  if (!h.infoIsConnected) h.infoIsConnected = [] { return INFO_IsConnect(); };
  if (!h.infoConnect) h.infoConnect = [](int quiet) { INFO_Connect(quiet); };
  if (!h.infoDisconnect) h.infoDisconnect = [] { INFO_DisConnect(); };
  if (!h.infoUninit) h.infoUninit = [] { INFO_Uninit(); };
}

// Returns 1 for a message that belongs here even when a guard stops the work, and 0 leaves it to
// the caller. result may be null.
int FrameInfoMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_INFO_EVENT && (wParam == 0 || wParam == 1)) {
    if (result) *result = 0;
    if (!frame) return 1;
    if (wParam == 0) {
      SYSTEMTIME t;
      GetLocalTime(&t);
      // Decimal packing: 5 March 2024 gives 20240305, and 09:05:07 gives 90507, without a leading
      // zero.
      g_InfoConnectDate = t.wYear * 10000 + t.wMonth * 100 + t.wDay;
      g_InfoConnectTime = t.wHour * 10000 + t.wMinute * 100 + t.wSecond;
      frame->PollMineInfo();
      frame->RequestInfoNews();
    }
    for (int kind : {4, 6, 7}) {
      const int tab = frame->TreePane().TabOfKind(kind);
      // A negative tab means the tree has no page of that kind. Pages are held as QWidget, so the
      // cast picks out those that can take a posted message.
      if (QWidget* page = tab >= 0 ? frame->TreePane().GetPage(tab) : nullptr)
        if (CWnd* w = dynamic_cast<CWnd*>(page)) w->PostMessage(UM_INFO_EVENT, 0, 0);
    }
    return 1;
  }
  if (message == UM_INFO_EVENT && wParam >= 2 && wParam <= 4) {
    if (result) *result = 0;
    if (!g_MainFrameReady) return 1;
    static const int kState[] = {1, 0, 2};
    g_InfoConnectState = kState[wParam - 2];
    // The old mode is kept so that the active view is repainted only when the mode really changed.
    const int was = g_BroadcastMode;
    g_BroadcastMode = g_InfoConnectState;
    // The page in front shows or hides the icon at once.
    IViewRegistry* r = GetViewRegistry();
    IOpenView* v = r ? r->GetActiveView() : nullptr;
    if (was != g_BroadcastMode && v)
      if (CWnd* w = CWnd::FromHandle(v->GetViewHwnd())) w->Invalidate(FALSE);
    return 1;
  }
  if (message == kInfoDisconnectMsg) {
    // The server dropped the link: up to 10 times a run it is connected
    // again after a pause of 0.5 to 3 seconds (a timer: the window keeps
    // working meanwhile).
    if (result) *result = 0;
    if (frame && g_Online && frame->isVisible() && frame->m_infoReconnects < 10) {
      static std::minstd_rand random((unsigned)std::chrono::steady_clock::now().time_since_epoch().count() | 1u);
      // The remainder is 0 to 5, so the pause runs from 500 to 3000 ms in steps of 500; a
      // remainder of 3 gives 2000.
      const UINT pause = 500u * (1u + (UINT)(random() % 6));
      frame->m_infoConnectAttempts = 0;
      ++frame->m_infoReconnects;
      frame->SetTimer(TIMER_INFO_RECONNECT, pause);
    }
    return 1;
  }
  if (message == kRollTitlesMsg || message == kTopTitlesMsg) {
    if (result) *result = 0;
    // wParam is unsigned, so this one comparison keeps the group within the five rows of both
    // title stores.
    if (!frame || wParam > 4) return 1;
    const int group = (int)wParam;
    if (message == kRollTitlesMsg) TakeRollTitles(frame, group);
    else
      g_TopTitles.counts[group] =
          INFO_GetTopTitle((short)group, (short)top_titles::kPerGroup, g_TopTitles.titles[group]);
    return 1;
  }
  // The test against 0 keeps an unset number from matching WM_NULL.
  if (UM_SEND_MINE != 0 && message == UM_SEND_MINE) {
    if (result) *result = 0;
    IViewRegistry* r = GetViewRegistry();
    IOpenView* v = r ? r->GetActiveView() : nullptr;
    // Sent, not posted: the page has handled wParam and lParam before this returns. The page's own
    // answer is not passed back.
    if (v && v->GetViewHwnd()) ::SendMessage(v->GetViewHwnd(), message, wParam, lParam);
    return 1;
  }
  return 0;
}

std::string InfoLoginName() {
  const std::string name = g_GuestUser || g_LoginUserName.empty() ? std::string("GUEST") : g_LoginUserName;
  const int branch = std::atoi(g_SessionAccount.branch.c_str());
  char text[96];
  // User "user1" with branch "12" gives "user1|0012"; an empty or non-numeric branch gives 0000.
  // The name is cut at 60 bytes, which leaves room in the buffer for the bar and any int.
  std::snprintf(text, sizeof text, "%.60s|%04d", name.c_str(), branch);
  return text;
}

void StartFrameInfoModule(CMainFrame* frame) {
  if (!frame) return;
  // The callbacks are registered first, so they are in place when INFO_Init starts the module.
  INFO_RegisterCallBack(GetModuleCalcCallback(), GetModuleCommandCallback());
  char text[256] = {};
  const std::string cfg = g_HomePath + "connect.cfg";
  INFO_Init(frame->GetSafeHwnd(), g_ListDate, g_HomePath.c_str(), g_PrivatePath.c_str(), cfg.c_str(), text,
            UM_INFO_EVENT, 1);
  SendInfoLoginName();
}

void SendInfoLoginName() {
  INFO_SetLoginName(InfoLoginName().c_str(), g_InitialUserLevel, g_SessionAccount.user.c_str());
}

void SendInfoScheme() {
  look_colors colors{};
  look_fonts fonts{};
  GetSchemeColorsAndFonts(&colors, &fonts, nullptr);
  tag_OP_Scheme_Color c{};
  // The colours and fonts are copied byte for byte. The asserts compare sizes only, so a change to
  // the field order in one struct must be made in its counterpart too.
  static_assert(sizeof c == sizeof colors);
  std::memcpy(&c, &colors, sizeof c);
  tag_OP_Scheme_Font f{};
  static_assert(sizeof f == sizeof fonts);
  std::memcpy(&f, &fonts, sizeof f);
  tag_OP_Scheme_Menu m{};
  m.colors[0] = m.colors[1] = colors.colors[0];
  m.colors[2] = colors.colors[2];
  m.colors[3] = colors.colors[3];
  INFO_Scheme(&c, &f, &m);
}

void CMainFrame::RequestInfoNews() {
  // Without a session, a protocol object or the information link nothing is sent; the next
  // connected event asks again.
  if (!g_Online || !g_HqProtocol || !INFO_IsConnect()) return;
  Prepare(kInfoNewsTag);
  g_HqProtocol->ReqNewsList(0, 0);
}

// Cuts the protocol's text answer into titles and stores the same list under both flag values of
// group 0.
void CMainFrame::TakeInfoNews() {
  if (!g_HqProtocol || !INFO_IsConnect()) return;
  // "item|HH:MM|title" lines; the title is what the marquees and trees show.
  std::string text(64 * 1024, '\0');
  const int lines = g_HqProtocol->GetAnswerText(text.data(), (int)text.size());
  text.resize(strnlen(text.data(), text.size()));
  std::vector<std::string> titles;
  std::size_t at = 0;
  // Stops at the end of the text, at the reported line count or at 100 titles. A negative count is
  // treated as 0, so both lists are then set empty.
  while (at < text.size() && (int)titles.size() < std::max(lines, 0) && titles.size() < 100) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // After a last line without a newline this lands past the end of the text, which ends the
    // loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t bar = line.rfind('|');
    // "12|09:30|Market opens" gives "Market opens"; a line without a bar is taken whole, and an
    // empty title is dropped.
    std::string title = bar == std::string::npos ? line : line.substr(bar + 1);
    if (!title.empty()) titles.push_back(title);
  }
  SYSTEMTIME t;
  GetLocalTime(&t);
  const int today = t.wYear * 10000 + t.wMonth * 100 + t.wDay;
  // Both lists are stored before either notice is posted, so whoever handles a notice finds the
  // new titles in place.
  FrameInfoServer().SetTitles(0, true, titles, today);
  FrameInfoServer().SetTitles(0, false, titles, today);
  INFO_PostTitlesReady(0, true);
  INFO_PostTitlesReady(0, false);
}
