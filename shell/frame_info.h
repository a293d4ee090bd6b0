// The main window's side of the information module: its events (the
// connection state that also says how the information broadcast shows), its
// answers of mine titles handed to the active page, and the windows of its
// pages. UI thread only.
#pragma once
#include <string>

#include "platform/core/message.h"

class CMainFrame;

// The information connection state of the last event: 1 connected, 0 not
// connected, 2 the module's third state (the broadcast always shown).
extern int g_InfoConnectState;
// The date (YYYYMMDD) and time (HHMMSS) the information server was last connected.
extern int g_InfoConnectDate, g_InfoConnectTime;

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
// "SendMineMessage" goes on to the active page. 1 when the message was
// taken, with *result set.
int FrameInfoMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The login name the information module is told: "%s|%04d" of the login
// name ("GUEST" for a guest login) and the branch number (GBK).
std::string InfoLoginName();
// The module's start with the frame: INFO_RegisterCallBack with the module
// callbacks, INFO_Init with the frame, the trading date, the folders,
// connect.cfg and UM_INFO_EVENT, then INFO_SetLoginName.
void StartFrameInfoModule(CMainFrame* frame);
// The current colour scheme to the information module (INFO_Scheme): the
// scheme colours and fonts, the menu's first two colours the background.
void SendInfoScheme();
