// Paths: the program's code writes Windows paths with "\" and expects the
// file system to ignore case. ResolvePath turns such a path into a real one.
#pragma once
#include <string>

// Replaces "\" by "/" and, component by component, picks an existing entry
// that matches without regard to case. Components that do not exist are kept
// as given (so the result can be used to create a new file). A drive letter
// ("C:") is dropped; relative paths stay relative to the current folder; a
// trailing separator is kept. Names are UTF-8. Never fails.
std::string ResolvePath(const std::string& winPath);
// Joins a folder (with or without a trailing separator) and a name.
std::string JoinPath(const std::string& dir, const std::string& name);
// A folder path that ends in "\": the form g_HomePath and g_PrivatePath keep.
std::string WithTrailingBackslash(const std::string& dir);
bool FileExists(const std::string& winPath);      // a regular file
bool DirExists(const std::string& winPath);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirs(const std::string& winPath);
// Size of a regular file, or -1.
long long FileSize(const std::string& winPath);
bool RemoveFile(const std::string& winPath);
bool RenameFile(const std::string& from, const std::string& to);   // replaces `to`
// The folder of the running program, ending in "/".
std::string ProgramDir();
// The per-user runtime folder, ending in "/": XDG_RUNTIME_DIR when it is a
// folder of ours (not a link) that nobody else may enter, else /tmp/kivw-<uid>
// (created with mode 0700 and checked the same way); when that name is not
// ours alone, a fresh private folder. "" when none can be had. Cached after
// the first call; any thread.
std::string RuntimeDir();
// The choice RuntimeDir makes for the given XDG_RUNTIME_DIR value (null: not
// set), without the cache.
std::string ChooseRuntimeDir(const char* xdg);
