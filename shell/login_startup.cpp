// The login's hooks of the start-up.
#include "shell/login_startup.h"

#include <cstdlib>
#include <string>

#include "common/globals.h"
#include "controls/resource.h"
#include "platform/core/module.h"
#include "shell/interface_options.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/proxy_settings.h"
#include "platform/core/msgbox.h"
#include "net/ds_market_tables.h"
#include "shell/ds_connect_dlg.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"
#include "shell/secret_store_qt.h"
#include "common/state/shell_state.h"
#include "shell/terminal_app.h"

int CreateQuoteConnections() {
  if (!g_HqConnection) g_HqConnection = new CHqConnection(0);
  if (!g_DsConnection) g_DsConnection = new CHqConnection(1);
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
