// Desktop shortcuts of the program as XDG desktop entries (name.desktop in
// the user's desktop folder). Any thread.
#pragma once
#include <string>

// The user's desktop folder: $XDG_DESKTOP_DIR, else $HOME/Desktop (with a
// trailing slash); empty when neither is known.
std::string DesktopFolder();
// Writes a desktop entry at linkPath (a path ending in ".desktop") that runs
// target in target's folder, named after the file. 1 when it was written.
int CreateDesktopShortcut(const std::string& target, const std::string& linkPath);
// The desktop entry of a shortcut name in the desktop folder; empty when the
// name is no plain file name (a path, "." or "..").
std::string DesktopShortcutPath(const std::string& name);
// Deletes name.desktop from the desktop folder; 1 whether or not it existed.
int DeleteDesktopShortcut(const std::string& name);
