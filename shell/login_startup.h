// The login's part of the start-up: the two quote connections with the
// protocol object, the desktop secret store, the one-time proxy move and the
// modal login window, installed into the application object's hooks by the
// program entry. UI thread only.
#pragma once

struct startup_hooks;

// Replaces the stand-ins of the connections, the login and the freeing of
// the connections. The environment switch KIVW_LOGIN=offline starts offline
// and KIVW_LOGIN=cancel cancels without showing the window (for scripted
// runs of the program; KIVW_OFFLINE_START=1 is the older form of the first).
void InstallLoginHooks(startup_hooks* hooks);

// Makes g_HqConnection, g_DsConnection, the user communication module
// g_UserComm (initialised with the start-up values it may set) and
// g_HqProtocol (once), and installs the rights test of opening a security;
// 1 when all exist.
int CreateQuoteConnections();
// Closes and deletes them (the module only when this start made it).
void FreeQuoteConnections();
// The start-up login: IDOK when logged in or starting offline, else IDCANCEL.
int StartupLogin();
