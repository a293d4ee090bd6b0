// The bar files themselves: whole-record reads of the newest records,
// grouping of 5-minute records, merging of downloaded bars by date, atomic
// rewrites and the day-bar page cache. Nothing here knows the securities
// table; data/history.h builds the terminal's history operations on it.
//
// Every reader takes a file of any length: its record count is the length
// divided by 32, and a trailing partial record is ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/bar_record.h"

constexpr int kBarRecordSize = 32;
constexpr int kPageCacheHeaderSize = 4;
constexpr int kPageCacheComplete = 1000;   // header page count of a complete cache

// Whole records in the file, or -1 when it does not exist.
long long BarFileRecordCount(const std::string& winPath);
// Reads the newest min(max, records) records (oldest first) into out with one
// read. Returns the count; 0 for a missing or unreadable file or max < 1.
int ReadBarFileTail(const std::string& winPath, void* out, int max);
// The same into a vector (at most max records; max < 0: all of them).
std::vector<bar_record> ReadBarFileAll(const std::string& winPath, int max = -1);
// Reads the last whole record; false when there is none.
bool ReadLastBarRecord(const std::string& winPath, bar_record* out);

// Groups n 5-minute bars g at a time in place, from the first: a group starts
// as its first record; highs are the larger, lows the smaller, volumes and
// amounts summed; the group takes its last record's close and date. Returns
// n / g (a trailing partial group is dropped); n when g <= 1.
int GroupMinuteBars(bar_record* bars, int n, int g);

// Adds to an int32 volume without overflowing (saturates).
std::int32_t AddVolume(std::int32_t a, long long b);
// A double converted to int32, saturated and NaN-safe.
std::int32_t ClampToInt32(double v);

// Merges new bars (oldest first) into the file's records F by date: when F
// is empty the result is B; when B ends before F begins, B + F; when F ends
// before B begins, F + B; otherwise F up to the first record dated on or
// after B's first, then B, then F from the first record dated after B's last.
// byMonthDay compares 5-minute records by their month-day only (whole days
// replaced); the year each record falls in is worked out from the order of
// the records, so a merge across the new year keeps the order of the days.
std::vector<bar_record> MergeBarSeries(const std::vector<bar_record>& file, const bar_record* bars, int n,
                                       bool byMonthDay);

enum class MergeResult { Ok, OpenFailed, WriteFailed };
// Reads the file (missing = empty), merges bars into it and replaces it
// atomically: the old file stays untouched unless the whole new one was
// written. OpenFailed when the existing file cannot be read or the temporary
// cannot be created; WriteFailed when a write, flush or rename failed.
MergeResult MergeBarFile(const std::string& winPath, const bar_record* bars, int n, bool byMonthDay);

// Day-bar page cache: header int16 pages stored (1000 = complete), int16 0,
// then the pages' bars, page 1 (the newest) first. Reads page `page`
// (1000: the whole of a complete cache) into out, never more than max bars.
// Returns the count; 0 when absent, the page is not stored, or max < 1.
int ReadPageCacheFile(const std::string& winPath, bar_record* out, int max, int page, int barsPerPage);
// Stores a page: a complete cache is left alone; page 1000 rewrites the file
// as complete with these bars; page p equal to the stored count + 1 is
// appended and the count becomes p (1000 when count < barsPerPage: the
// history ends here); other pages are ignored. Rewrites are atomic. Returns
// 1 when the file changed, 0 otherwise.
int WritePageCacheFile(const std::string& winPath, const bar_record* bars, int count, int page, int barsPerPage);
