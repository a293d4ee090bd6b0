// The user's security shortcuts (shortcut.dat in the per-user folder) and the
// login passwords the user asked to remember. UI thread.
#pragma once
#include <string>

// Empties g_Shortcuts and loads shortcut.dat: one shortcut a line, key text,
// market number and code split at "," or "|"; lines of 4 characters or fewer
// are skipped, a key seen again takes the later value. A missing file leaves
// the table empty. Keys are UTF-8 in memory, GBK in the file.
void LoadShortcuts();
// Writes the whole table in key order, "%s,%d,%s\r\n" per entry (an empty
// table writes an empty file), atomically. False when the file cannot be written.
bool SaveShortcuts();

// A remembered password: kept in the desktop's secret store under prefix +
// the program name (connect.cfg [Other] PreName) + the home folder, never in
// a file. Reading leaves *out unchanged when nothing is remembered.
void ReadSavedPassword(const std::string& prefix, std::string* out);
bool WriteSavedPassword(const std::string& prefix, const std::string& text);
