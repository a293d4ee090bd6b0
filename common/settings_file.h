// The settings files the terminal reads at start and writes back later
// (user.ini, syscomm.ini, scheme.dat, the column and overlay files, the
// sector list). A file that is there but cannot be read (no read permission,
// an I/O error, a folder of that name) holds settings the user would lose:
// it is never written during the run. The start goes on with the defaults
// and tells the user once. UI thread only.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the file whole (at most maxBytes). False when it is missing or cannot
// be read; a file that is there but cannot be read is noted and guarded.
bool ReadSettingsFile(const std::string& winPath, std::string* out, std::size_t maxBytes = (std::size_t)16 << 20);
// For a reader that read the file but could not take what it holds (a count
// or a length its format does not allow): the file is guarded and told as an
// unreadable one, so the defaults of the run never replace it.
void NoteDamagedSettingsFile(const std::string& winPath);
// For a reader whose checks refused what the file holds (junk, an absurd
// size): the file is kept under another name (MoveFileAside: name.bad,
// name.bad1 ...), the run goes on with the defaults, and the start tells the
// user where it is; the next save writes a new file in its place. Returns the
// new path; empty when it could not be moved, and the file is then guarded
// as NoteDamagedSettingsFile guards it.
std::string SetDamagedSettingsFileAside(const std::string& winPath);
// The new paths of the files set aside so far in this run.
std::vector<std::string> SettingsFilesMovedAside();
// True when the file was found unreadable during this run, or is there now
// and cannot be read: such a file must not be written.
bool IsSettingsFileGuarded(const std::string& winPath);
// Writes the file atomically unless it is guarded or read-only; false when
// nothing was written.
bool WriteSettingsFile(const std::string& winPath, std::string_view data);
// The same with the sync to disk left to the writer thread
// (WriteFileAtomicLater): the reads of this process see the new content at
// once; false when nothing was written.
bool WriteSettingsFileLater(const std::string& winPath, std::string_view data);
// Writes like WriteSettingsFile and adds the file's name to *failed when the
// write of a file that is not guarded failed (the old file stays as it was).
// A guarded file is left alone without a note: the user was told at start.
// True when written or guarded.
bool SaveSettingsFile(const std::string& winPath, std::string_view data, std::vector<std::string>* failed);
// Tells the user which settings files could not be saved (file names, one
// message); 1 when it told, 0 for an empty list.
int TellUnsavedSettings(const std::vector<std::string>& failed);
// The files noted unreadable so far, as given to the reader.
std::vector<std::string> UnreadableSettingsFiles();
// Tells the user which settings files could not be read: one message naming
// those noted since the last call, and those set aside with their new names
// (each file is told once in a run); 1 when it told, 0 when there was none to
// tell.
int TellUnreadableSettings();
// Forgets every note and the told flag (a new run, tests).
void ResetSettingsGuard();
