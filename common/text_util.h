// In-place string helpers for configuration and answer texts (trimming, field
// splitting, tagged values), path and file helpers, and the sort comparators
// the grids hand to qsort. 8-bit texts (GBK or ASCII). UI thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Removes blanks, tabs, CR and LF at both ends; returns the new length. A
// text of one character is not trimmed at its start. Null gives 0.
int TrimWhitespace(char* s);
// Removes blanks (' ' only) at both ends; returns 0. Null or empty: unchanged.
int TrimBlanks(char* s);
// Drops leading and trailing blanks, tabs, CR and LF, keeping the inner ones;
// returns s, or null (with s emptied) when nothing is left.
char* StripWhitespace(char* s);
void TrimCString(std::string& s);
// s without the blanks, tabs, CR and LF (and other white space) at both ends.
std::string TrimmedCopy(const std::string& s);
// Escapes & < > " ' for HTML text.
std::string HtmlEscape(const std::string& text);
// s with its ASCII letters in lower case; other bytes (GBK, UTF-8) unchanged.
std::string AsciiLowerCopy(std::string s);

// Splits line in place at any character of delimiters: up to max fields, each
// trimmed with TrimWhitespace; an empty field between two delimiters counts
// (as does a field of blanks, which becomes empty). Returns the count in the
// low 16 bits; a line of 32,768 characters or more gives 0.
int SplitFields(char* line, char** fields, std::int16_t max, const char* delimiters);
// The n-th field (from 1) between sep characters, at most size - 1 characters;
// out is empty when the text has fewer fields.
void GetDelimitedField(const char* s, char* out, std::uint16_t size, std::int16_t n, char sep);
// The same with a separator text of several characters, at most outSize - 1
// characters copied.
void GetDelimitedField2(const char* s, char* out, const char* sep, int n, std::size_t outSize);
std::string GetDelimitedField2(const char* s, const char* sep, int n);
// Finds tag in s, skips it and the one character behind it ('=' or ':'), and
// copies up to endTag (or the end) into out, at most maxLen - 1 characters.
// Returns out, or null with out empty when the tag is absent.
char* GetTaggedText(const char* s, const char* tag, char* out, int maxLen, const char* endTag);

// The program's folder with its trailing separator; returns buf (size bytes).
char* GetProgramDir(char* buf, int size);
// Appends '\' to a path of 1 to 255 characters that does not end with one;
// buf holds size bytes.
void AppendBackslash(char* path, std::size_t size = 257);
int PathExists(const char* path);       // file or folder
int CanOpenFile(const std::string& path);
long long GetFileSize(const char* path);   // 0 when it cannot be opened
long long FileLength(std::FILE* f);        // keeps the position
// 1 when the file exists and the hour part (0-23) of its age is below hours.
int IsFileRecent(const char* path, int hours);
// Deletes every file of dir that matches pattern ('*' and '?', any case).
void DeleteFiles(const std::string& dir, const std::string& pattern);
// Deletes everything below dir whose name does not begin with '.', emptying
// folders first; dir itself stays.
void DeleteDirectoryTree(const char* dir);

// qsort comparators.
int CompareIntsDescending(const void* a, const void* b);   // int32, largest first
// 6-byte records {float32 value; int16 index}: by value, then index.
int CompareFloatKey(const void* a, const void* b);
// 23-byte records {char text[21]; int16 index}: by text (unsigned bytes), then index.
int CompareTextKey(const void* a, const void* b);
