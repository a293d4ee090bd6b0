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

// The entry to the extended-market connection: runs its connect dialog in
// this mode when the extended markets are on, the quote link is up, the
// extended link is down and no such dialog is open. 1 when the extended
// link came up (the quote views are then refreshed), else 0.
int ConnectDsMarket(int mode);
// Tells every open quote grid (6041 then 2132) and layout page (6041) that
// the lists changed; returns the number of open views.
int RefreshQuoteViews();
