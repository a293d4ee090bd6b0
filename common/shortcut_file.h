// The user's security shortcuts (shortcut.dat in the per-user folder). UI thread.
// (The login's remembered password has its own key in the desktop's secret
// store: RememberedPasswordKey of the login dialog.)
#pragma once
#include <string>

// Empties g_Shortcuts and loads shortcut.dat: one shortcut a line, key text,
// market number and code split at "," or "|"; lines of 4 characters or fewer
// are skipped, a key seen again takes the later value. A missing file leaves
// the table empty. Keys are UTF-8 in memory, GBK in the file.
void LoadShortcuts();
// Writes the whole table in key order, "%s,%d,%s\r\n" per entry (an empty
// table writes an empty file), atomically. False when the file cannot be
// written, and for a file the start found there but could not read (it is
// left as it is).
bool SaveShortcuts();
