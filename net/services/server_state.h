// The server switches and the user's rights that the quote connection keeps
// (set from the server-information and user-rights answers at login) and that
// the code rules, the clock and the securities table read. UI thread only.
#pragma once

// Options byte of the server-information answer (body offset 58), byte 0:
extern int g_ServerOption80;     // bit 0x80; 0 until the answer arrives
extern int g_VolumeInLots;       // copy of bit 0x80, but 1 until the answer arrives
extern int g_ServerAllowsMin5;   // bit 0x40
extern int g_EtfFeature;         // bit 0x08: extended-field quote requests
extern int g_ServerL2Granted;    // byte 1 bit 0x01: premium quotes granted by the server

// The server's trading date, YYYYMMDD; 0 until the server information arrives.
extern int g_ServerDate;

// The clock references taken when the server information arrived: the
// server's time of day and the local time of day, in seconds; 0 = unknown.
extern int g_ServerSecondsAtSync;
extern int g_LocalSecondsAtSync;
// Extended-market clock offset (server minus local time of day, seconds),
// taken from the extended-market login answer; 0 = none.
extern int g_DsClockOffset;

// The user's premium rights, cleared before each parse of the rights letters:
// the letter ('A'/'B', 'C'/'D') or 0 when not granted.
extern int g_L2PermSh;
extern int g_L2PermSz;
extern int g_HkL2Perm;           // the Hong Kong permission
extern int g_DeepFundRight;      // letter "E"

// Extended markets: on while 1 (set by the shell from connect.cfg HasDS).
extern int g_DsEnabled;
extern int g_DsConnected;

// Item counts read with the host lists of the connection configuration.
extern int g_TopInfoItemCount;
extern int g_InfoMineItemCount;

// 0 while logged in through the trading login with a server data version older
// than the local one, else 1. The connection replaces the answer through
// SetDataVersionCheck once it knows the versions; null restores "current".
int IsDataVersionCurrent();
void SetDataVersionCheck(int (*check)());
