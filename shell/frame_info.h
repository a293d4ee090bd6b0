// The main window's side of the information module: its events (the
// connection state that also says how the information broadcast shows), its
// answers of mine titles handed to the active page, and the windows of its
// pages. UI thread only.
#pragma once
#include "platform/core/message.h"

class CMainFrame;

// The information connection state of the last event: 1 connected, 0 not
// connected, 2 the module's third state (the broadcast always shown).
extern int g_InfoConnectState;

// At the main window's creation: the module reports its events
// (UM_INFO_EVENT) and its answers ("SendMineMessage") to the window and
// draws its pages as windows.
void InstallFrameInfo(CMainFrame* frame);
// UM_INFO_EVENT with wParam 2, 3 or 4 sets the state 1, 0 or 2 and the
// charts' broadcast mode with it (nothing while the frame is not ready);
// "SendMineMessage" goes on to the active page. 1 when the message was
// taken, with *result set.
int FrameInfoMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
