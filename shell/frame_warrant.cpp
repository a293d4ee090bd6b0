// The warrant order-book commands and the services of the order-book windows.
#include "shell/frame_warrant.h"

#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/state/shell_state.h"
#include "data/records.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "platform/core/message.h"
#include "platform/core/secret_store.h"
#include "platform/gui/window.h"
#include "shell/frame_commands.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"
#include "units/panels/kqs_dlg.h"

namespace {

// The feed module's notices reach the window through the message queue.
int PostFeedNotice(void* window, unsigned message) {
  return ::PostMessage(reinterpret_cast<HWND>(window), message, 0, 0) ? 1 : 0;
}

// Clears the whole field and copies at most size - 1 characters, so the text ends in a zero byte:
// a 16-byte field keeps 15 characters and drops the rest. size must be at least 1, as size - 1
// would wrap at 0.
void CopyText(char* out, std::size_t size, const char* in) {
  std::memset(out, 0, size);
  std::strncpy(out, in, size - 1);
}

// Gives 0 before anything is started when the module does not load or ReadFeedHost finds no
// address. Otherwise the host and proxy records go to the module in one start call.
int OpenFeed(HWND window) {
  if (!LoadOlvaneModule()) return 0;
  std::string address;
  int port = 0;
  if (!ReadFeedHost(&address, &port)) return 0;
  feed_host_record host{};
  host.port = (std::uint32_t)port;
  CopyText(host.address, sizeof host.address, address.c_str());
  proxy_record proxy{};
  const proxy_settings& p = g_ProxySettings;
  proxy.on = p.hasProxy;
  proxy.kind = (std::uint8_t)p.sockType;
  proxy.port = p.port;
  CopyText(proxy.address, sizeof proxy.address, p.ip);
  CopyText(proxy.user, sizeof proxy.user, p.user);
  CopyText(proxy.password, sizeof proxy.password, p.password);
  // Registered before the start, so that a notice sent as soon as the feed runs already has its
  // function.
  if (g_Olvane.FClient_RegisterCallBack)
    reinterpret_cast<PFN_FClient_RegisterCallBack>(g_Olvane.FClient_RegisterCallBack)(PostFeedNotice);
  reinterpret_cast<PFN_FClient_Start>(g_Olvane.FClient_Start)(host, proxy, window, UM_FEED_DATA);
  // The password copy can be cleared only after the start call that takes it; wiped earlier, the
  // proxy login would go out empty.
  SecureWipe(proxy.password, sizeof proxy.password);
  return 1;   // the feed counts as running; its own failures show as no data
}

// Bit 0 of the status decides: 3 passes, 2 brings the message. Without the trading module's
// function the answer is 0 with no message.
int TradeLoginOf(HWND owner) {
  if (!g_Wendal.TC_GetJyStatus) return 0;
  if (!(g_Wendal.TC_GetJyStatus(0, 0, 0) & 1)) {
    AppMessageBox(owner, "苇航交易系统尚未登录!不能使用此功能", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

// The window of a slot when it is still open (not closed by its Cancel).
CKqsBaseDlg* OpenBook(CMainFrame& f, int slot) { return dynamic_cast<CKqsBaseDlg*>(f.m_modeless[slot]); }

// Closes a form as its Cancel does; the frame deletes it at once when it went.
void CloseBook(CMainFrame& f, int slot) {
  CKqsBaseDlg* w = OpenBook(f, slot);
  if (!w) return;
  w->OnCancel();
  // The handle is read before the call, and w must not be used after it, because the window may be
  // gone by then.
  if (w->closed) f.OnModelessClosed(w->GetSafeHwnd());
}

}  // namespace

bool ReadFeedHost(std::string* address, int* port) {
  std::string password = GetProtectedHostPassword();
  service_host& h = g_ServiceHosts[3];
  // Emptied first, so that an address from an earlier call cannot pass for the result of this
  // read.
  h = service_host{};
  const int ok = ReadProtectedHostLists(4, 0, 0, password.c_str());
  if (!ok || std::strlen(h.address) < 8) {
    // Emptied again, so that a too short address does not survive when the second read finds
    // nothing.
    h = service_host{};
    ReadProtectedHostLists(4, 0, 1, password.c_str());
  }
  SecureWipe(&password);
  // The second read's result is not looked at; the address it left in the entry decides.
  if (!h.address[0]) return false;
  *address = h.address;
  *port = h.port ? h.port : 7715;
  return true;
}

// The functions look up the module pointers at each call, so the table can be filled before a
// module is loaded. A missing module function makes the call do nothing or give 0.
void InstallKqsServices() {
  kqs_services& k = g_KqsServices;
  k.openFeed = OpenFeed;
  k.subscribe = [](int market, const char* code, int tenLevels) {
    if (!g_Olvane.FClient_SubScribleHQ) return;
    char user[49] = {};
    std::strncpy(user, g_LoginUserName.c_str(), sizeof user - 1);
    // The second value of the premium-account query: none without the user module.
    reinterpret_cast<PFN_FClient_SubScribleHQ>(g_Olvane.FClient_SubScribleHQ)(market, code, 0, user, tenLevels, 0);
  };
  k.ack10 = [](int market, const char* code, level10_book* out) {
    return g_Olvane.FClient_10_DataACK
               ? reinterpret_cast<PFN_FClient_10_DataACK>(g_Olvane.FClient_10_DataACK)(market, code, out)
               : 0;
  };
  k.ack5 = [](int market, const char* code, level5_book* out) {
    return g_Olvane.FClient_DataACK ? reinterpret_cast<PFN_FClient_DataACK>(g_Olvane.FClient_DataACK)(market, code, out)
                                    : 0;
  };
  k.closeFeed = [] { UnloadOlvaneModule(); };
  k.checkTradeLogin = TradeLoginOf;
  k.flashOrder = [](int direction, const security_record* s, const std::string& price) {
    if (!g_Wendal.VI_DiZazavIz || !s) return;
    // The record's name may fill its field without a closing zero, so the length is bounded by the
    // field size.
    const std::string name(s->name, strnlen(s->name, sizeof s->name));
    g_Wendal.VI_DiZazavIz(direction, -1, s->market, s, name.c_str(), price.c_str(), "", 0);
  };
}

void RunWarrantBook(CMainFrame& f) {
  if (!g_Online) {
    AppMessageBox(f.GetSafeHwnd(), "请先连接行情主站!", MB_ICONWARNING);
    return;
  }
  if (!IsLevel2Enabled()) {
    AppMessageBox(f.GetSafeHwnd(), "Level2行情才支持此功能!", MB_ICONWARNING);
    return;
  }
  if (!g_RightS) return;   // no premium order-book right with this login
  InstallKqsServices();
  // Copied before the slot and the class are chosen, since both follow g_KqsUse10 and must agree.
  g_KqsUse10 = g_UserSettings.KQS_Use10;
  g_KqsRelationGP = g_UserSettings.KQS_RelationGP;
  const int slot = g_KqsUse10 ? MODELESS_KQS2 : MODELESS_KQS;
  // A reference to the frame's slot: assigning w below stores the window there.
  CWnd*& w = f.m_modeless[slot];
  if (w) {
    if (w->isMinimized()) w->ShowWindow(SW_RESTORE);
    return;
  }
  CKqsBaseDlg* d = g_KqsUse10 ? static_cast<CKqsBaseDlg*>(new CKqs2Dlg(&f)) : new CKqsDlg(&f);
  // The slot is still null here, so after a failed creation the command can be tried again.
  if (!d->CreateModeless(&f)) {
    delete d;
    return;
  }
  w = d;
  d->ShowWindow(SW_SHOW);
}

// Asks both forms to close before the dialog runs, so a cancelled dialog does not bring them back.
// OK writes each choice to the user settings and to the live global together.
void RunWarrantSettings(CMainFrame& f) {
  CloseBook(f, MODELESS_KQS);
  CloseBook(f, MODELESS_KQS2);
  CKqsSetDlg dlg(&f);
  dlg.use10 = g_UserSettings.KQS_Use10 ? 1 : 0;
  dlg.relation = g_UserSettings.KQS_RelationGP ? 1 : 0;
  if (dlg.DoModal() != IDOK) return;
  g_UserSettings.KQS_Use10 = g_KqsUse10 = dlg.use10;
  g_UserSettings.KQS_RelationGP = g_KqsRelationGP = dlg.relation;
}
