// Private-profile (INI) files with Win32 semantics on GBK files.
// Section and key names compare without case; a file is read once and read
// again only when it changed on disk (see ProfileFileReads). Paths may be Windows-style
// ("C:\x\connect.cfg" style with backslashes); they go through ResolvePath.
// Values are GBK bytes as stored; convert with GbkToUtf8 for display.
#pragma once
#include <string>
#include <vector>
#include "platform/core/win_types.h"

// Copies the value (or lpDefault when the key or section is missing; "" for a
// null default) into buf, truncated to size-1 bytes plus NUL. A present but
// empty key gives "". Surrounding blanks of the value are removed, and one pair
// of enclosing double quotes. With a null section, returns the section names;
// with a null key, the key names of the section (each NUL-terminated, the list
// ending with a second NUL). Returns the count of bytes copied, not counting the
// final NUL (size-1 or size-2 when truncated, as Win32).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* lpDefault,
                              char* buf, DWORD size, const char* file);
// The leading decimal integer of the value (optional sign; "0x" hex accepted),
// or nDefault when the key is missing or its value empty (as Win32); a present
// value with no digits gives 0. Negative values come back as their UINT.
UINT GetPrivateProfileInt(const char* section, const char* key, int nDefault, const char* file);
// Writes key=value, creating file and section as needed and keeping every other
// line (comments and unknown lines too). A null value deletes the key; a null
// key deletes the whole section. Written atomically. Returns FALSE on failure,
// for a file that exists but cannot be read in full or is read-only
// (IsReadOnlyFile), and for text that would
// break the file's lines (CR/LF anywhere, '=' in a key, ']' in a section name).
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
// How many profile writes so far left their file as it was because it could
// not be read in full or the new file could not be written (any thread). A
// caller that writes many keys compares it before and after.
unsigned ProfileWriteFailures();
// How many times a settings file was read from disk so far (any thread). A
// file is read once and kept while it stays as it was (the same file, size
// and modification time); the profile's own writes keep it current.
unsigned ProfileFileReads();
// Whole-section access: "key=value" lines of the section.
DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file);

// Convenience forms returning std::string (no truncation).
std::string ProfileGetString(const char* section, const char* key, const char* def, const std::string& file);
int ProfileGetInt(const char* section, const char* key, int def, const std::string& file);
bool ProfileWriteString(const char* section, const char* key, const char* value, const std::string& file);
bool ProfileWriteInt(const char* section, const char* key, int value, const std::string& file);
// ProfileWriteString with the sync to disk left to the writer thread
// (WriteFileAtomicLater): the look-ups of this process see the new value at
// once, the old file stays whole until the new one is in place.
bool ProfileWriteStringLater(const char* section, const char* key, const char* value, const std::string& file);
// One key=value of a set written together (a null value deletes the key, a
// null key the section).
struct profile_entry {
  const char* section;
  const char* key;
  const char* value;
};
// Writes the keys in order as one change of the file: read once, stored once
// through the writer thread (WriteFileAtomicLater), so the calling thread
// never waits for the disk. False, and nothing written, when any key is
// refused as WritePrivateProfileString refuses it, or the file cannot be read
// in full, is read-only or cannot be written. Any thread.
bool ProfileWriteEntriesLater(const std::vector<profile_entry>& entries, const std::string& file);
// Drops the kept lines of the file: for a writer that replaced it by other
// means than the profile's own writes (any thread).
void ProfileForget(const std::string& file);
std::vector<std::string> ProfileSectionNames(const std::string& file);
std::vector<std::string> ProfileKeyNames(const char* section, const std::string& file);
