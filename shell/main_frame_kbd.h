// The main frame's part in the keyboard spirit and the stock marks: the
// choice host with the frame's view commands, the mark tips, and the keys
// typed into the frame itself. UI thread only.
#pragma once
#include "platform/core/win_types.h"

class CWnd;

// Installs the frame's choice host, the mark tip sink and text source, the
// settings the keyboard spirit and the menu titles follow (frequently used
// indicators, Hong-Kong-only mode, information switches) and builds the
// indicator and information titles. Null uninstalls.
void InstallFrameKbdSpirit(CWnd* frame);
// A WM_CHAR that reached the frame: the keyboard spirit's opener. 1 when it
// took the key.
int FrameWizardChar(CWnd* frame, WPARAM wParam);
// The frame's view command (CMainFrame::SendViewCommand) for the keyboard
// spirit's choices; 0 when frame is not the main frame.
int FrameViewCommand(CWnd* frame, int kind, int command);
