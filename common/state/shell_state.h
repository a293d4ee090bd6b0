// The session state and the user options that the application's start-up,
// login and main frame keep, read by the helpers of the lower layers.
// The start-up fills them from connect.cfg and user.ini; UI thread only.
#pragma once

// Caption of every message box (UTF-8): connect.cfg [Other] Version_Title, 38 bytes.
extern char g_AppTitle[38];
extern int g_TerminalMode;      // connect.cfg [Other] TerminalMode: restricted terminal
extern int g_MainFrameReady;    // 1 from the creation of the main frame until its close
extern int g_Online;            // 1 while logged in to the quote server
extern int g_Offline;           // the offline flag of the start-up
extern int g_LoginMode;         // the login dialog's mode tab (0, 1 or 2)
constexpr int kLoginModeStandaloneTrading = 2;

// user.ini [Other]
extern int g_NetCondition;      // NetCondition, 0..3, default 1
extern int g_HqRefreshTime;     // HQRefreshTime, seconds 4..60, default 4
extern int g_HighlightVolume;   // HLIGHTNOWVOL, default 500

// connect.cfg switches
extern int g_ShortRefreshHq;    // [Other] ShortRefreshHQ
extern int g_L2ExtraFlag;       // the edition's extra premium flag
extern int g_TopInfoSwitch;     // the top-information switch
extern int g_InfoMineFeature;   // the information-mine feature
extern int g_InfoMineSwitch;    // and its switch
extern int g_HkEditionSwitch;   // Hong Kong edition: hkmarket.dat over l2market.dat
