// The main window's answer to a request for the broker-seat tracking window
// (UM_SHOW_BROKER_TRACK from a seat unit's double click): the refusals of a
// missing extended-market connection or Hong Kong premium right. UI thread only.
#pragma once
#include "platform/core/message.h"

// Refuses with the user's message when the extended markets are not
// connected or the login holds no real-time Hong Kong quotes (0). Otherwise
// takes seat (-1 none) as the tracked seat, which every seat unit draws
// highlighted, and repaints the active page (1).
int ShowBrokerTrack(HWND owner, int seat);
