// The main window's side of the information module: its events (the
// connection state that also says how the information broadcast shows), its
// answers of mine titles handed to the active page, and the windows of its
// pages. UI thread only.
#pragma once
#include <string>

#include "libs/pomrane/pomrane.h"
#include "platform/core/message.h"

class CMainFrame;

// The information connection state of the last event: 1 connected, 0 not
// connected, 2 the module's third state (the broadcast always shown).
extern int g_InfoConnectState;
// The date (YYYYMMDD) and time (HHMMSS) the information server was last connected.
extern int g_InfoConnectDate, g_InfoConnectTime;

// The top titles of the information module: five groups of up to 20.
struct top_titles {
  static constexpr int kGroups = 5, kPerGroup = 20;
  ext_info_title titles[kGroups][kPerGroup] = {};
  int counts[kGroups] = {};
};
extern top_titles g_TopTitles;

// At the main window's creation: the module reports its events
// (UM_INFO_EVENT) and its answers ("SendMineMessage") to the window, draws
// its pages as windows and has the information link as its server; the
// frame's information hooks (connected, connect, disconnect, end) call the
// module unless a test set them before.
void InstallFrameInfo(CMainFrame* frame);
// UM_INFO_EVENT with wParam 0 (connected) keeps the connect date and time
// and runs the information-mine poll once, then as wParam 1: the function
// tree's information pages (kinds 4, 6, 7) are told to fill again. wParam 2,
// 3 or 4 sets the state 1, 0 or 2 and the charts' broadcast mode with it
// (nothing while the frame is not ready);
// "SendMineMessage" goes on to the active page. "RollInfoTitleOK" (wParam
// the group 0..4) takes the group's rolling titles (at most 30) into
// g_RollTitles and splits them into the two lists; new titles show the
// scrolling information when it is not shown; the status bar and the
// floating window refill their items. "TopInfoTitleOK" takes the group's top
// titles (at most 20) into g_TopTitles. 1 when the message was
// taken, with *result set.
int FrameInfoMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The login name the information module is told: "%s|%04d" of the login
// name ("GUEST" for a guest login) and the branch number (GBK).
std::string InfoLoginName();
// Tells the information module the user (INFO_SetLoginName with
// InfoLoginName, the user level and the login record's name): at the
// frame's creation and again after a trading login or changed rights.
void SendInfoLoginName();
// The module's start with the frame: INFO_RegisterCallBack with the module
// callbacks, INFO_Init with the frame, the trading date, the folders,
// connect.cfg and UM_INFO_EVENT, then INFO_SetLoginName.
void StartFrameInfoModule(CMainFrame* frame);
// The current colour scheme to the information module (INFO_Scheme): the
// scheme colours and fonts, the menu's first two colours the background.
void SendInfoScheme();
