// The reaction to a lost link of either connection: a background reconnect,
// a reconnect on request, a wait before the market opens, or offline
// working. Installed as the connections' disconnect handler by the main
// frame. UI thread only.
#pragma once

// Set by the login dialog while it is connecting: a lost link then goes back
// to the dialog, which tries the next host.
extern int g_LoginConnecting;

// The link-loss handling of connection index (0 quote, 1 extended markets).
void FrameLinkLost(int index);
