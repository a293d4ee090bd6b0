// Whether a window's message handler is on the stack now.
#pragma once
#include "platform/core/message.h"

// True while a message sent or posted to the target of h is being handled
// (the handler may run a loop of its own: a modal dialog, a computation that
// pumps messages). Whoever owns the target deletes it only when this is
// false. UI thread.
bool IsHandlingMessage(HWND h);
