// The login's hooks of the start-up.
#include "shell/login_startup.h"

#include <cstdlib>
#include <string>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "controls/resource.h"
#include "platform/core/module.h"
#include "shell/interface_options.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/proxy_settings.h"
#include "net/session_thread.h"
#include "shell/global_defaults.h"
#include "shell/login_config.h"
#include "platform/core/msgbox.h"
#include "net/ds_market_tables.h"
#include "shell/ds_connect_dlg.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/secret_store_qt.h"
#include "common/state/shell_state.h"
#include "shell/terminal_app.h"

namespace {

// The module this start made (a test may have put its own in g_UserComm).
IUserComm* g_createdUserComm = nullptr;

// The rights test of opening a security: with premium quotes on, an account
// of the premium login whose rights count is below 1 opens none.
int CheckFeatureRightA() {
  if (IsLevel2Enabled() && g_PremiumLoginMode && g_UserComm && g_UserComm->GetRightsCount() < 1) return 0;
  return 1;
}

}  // namespace

int CreateQuoteConnections() {
  if (!g_HqConnection) g_HqConnection = new CHqConnection(0);
  if (!g_DsConnection) g_DsConnection = new CHqConnection(1);
  if (!g_UserComm) {
    g_UserComm = g_createdUserComm = CreateUserCommModule();
    if (!g_UserComm) return 0;
    g_UserComm->Init(&g_PreAuthenticated, &g_PremiumLoginMode, nullptr, g_HasTradingModule);
  }
  SetFeatureRightCheck(&CheckFeatureRightA);
  if (!g_HqProtocol) g_HqProtocol = new CHqProtocol();
  g_HqProtocol->SetDsLoginKey(g_DsLoginKey);
  return g_HqProtocol->Init();
}

void FreeQuoteConnections() {
  g_AnswerWnd = nullptr;
  g_ConnectDlg = nullptr;
  delete g_HqProtocol;
  g_HqProtocol = nullptr;
  for (CHqConnection** c : {&g_HqConnection, &g_DsConnection}) {
    if (*c) (*c)->Close();
    delete *c;
    *c = nullptr;
  }
  SetFeatureRightCheck(nullptr);
  IUserComm* mine = g_createdUserComm;
  g_createdUserComm = nullptr;
  if (g_UserComm == mine) g_UserComm = nullptr;
  DelUserCommModule(&mine);
}

int StartupLogin() {
  const char* mode = std::getenv("KIVW_LOGIN");
  const char* offline = std::getenv("KIVW_OFFLINE_START");
  if ((mode && std::string(mode) == "offline") || (offline && std::string(offline) == "1")) {
    g_TheApp.m_offline = 1;
    return IDOK;
  }
  if (mode && std::string(mode) == "cancel") return IDCANCEL;
  // The login window's skin comes from the edition's resource library.
  if (!g_SkinModule) {
    const std::string name = g_InterfaceOptions.ResDllName.empty() ? std::string("res_vop.dll") : g_InterfaceOptions.ResDllName;
    g_SkinModule = LoadModule(name);
    if (!g_SkinModule) g_SkinModule = LoadModule("res_vop.dll");
  }
  InstallDesktopSecretStore();
  MigrateProxySettings((g_HomePath + "connect.cfg").c_str(), (g_PrivatePath + "usercomm.ini").c_str());
  const int result = RunLoginDialog(1);
  g_TheApp.m_offline = (result == IDOK && g_Offline) ? 1 : 0;
  return result;
}

void InstallLoginHooks(startup_hooks* hooks) {
  if (!hooks) return;
  hooks->createConnections = [] { return CreateQuoteConnections(); };
  hooks->runLoginDialog = [] { return StartupLogin(); };
  // The main frame's reconnect after a lost link runs the window in its reconnect form.
  auto createFrame = hooks->createMainFrame;
  hooks->createMainFrame = [createFrame]() -> BOOL {
    if (!createFrame || !createFrame()) return FALSE;
    if (g_MainFrame) {
      g_MainFrame->m_hooks.runReconnectLogin = [](int mode) { return ReconnectLogin(mode); };
      g_MainFrame->m_hooks.runDsConnectDialog = [](int mode) { return RunDsConnectDialog(mode); };
    }
    return TRUE;
  };
  auto previous = hooks->freeSubsystems;
  hooks->freeSubsystems = [previous] {
    FreeQuoteConnections();
    if (previous) previous();
  };
}
