// The terminal's local history under g_HomePath + "vipdoc\": the paths of the
// day and 5-minute files, the day-bar page cache under g_PrivatePath +
// "cache\", the mergers that write downloaded bars into the files, and how far
// the local history reaches. The readers of every period are methods of
// CStockTable (data/stock_table.h), defined in history.cpp.
//
// Files are read whole-record (any length, any bytes); every rewrite goes to
// a temporary file that replaces the old one only when complete. UI thread.
#pragma once
#include <string>

#include "data/bar_record.h"
#include "data/history_options.h"
#include "data/records.h"

// Period codes of the history files (common/trading_time.h names them all).
constexpr int kHistMin5Kinds = 4;   // kinds 0..3 are read from the .lc5 file

// The files of a security; empty when its code cannot name a file (a code
// holding path separators, "..", or control bytes is never used in a path).
std::string DayFilePath(const security_record* s);    // lday, or ds\lday for extended markets
std::string Min5FilePath(const security_record* s);   // fzline\<prefix><code>.lc5
std::string PeriodCachePath(const security_record* s, int market, int kind);
// "wek" for kind 5, "mon" for kind 6, "day" otherwise.
const char* PeriodFileExt(int kind);

// Page `page` of the day-bar cache (kind 4 only; page 1000: the whole of a
// complete cache), never more than max bars. 0 when absent.
int ReadPeriodCache(const security_record* s, int market, bar_record* out, int max, int kind, int page);
// Stores a page of server bars (kind 4, page != 0; see WritePageCacheFile)
// and, with Day_WriteDisk on, merges them into the day file (today's bar and
// the Shanghai composite left out). The result carries no meaning (0).
int WritePeriodCache(const security_record* s, int market, const bar_record* bars, int count, int kind, int page);
// Merges day bars in file form (oldest first) into the day file; kind 4
// only (other kinds return 1). A write error tells the user and returns 0;
// a file that cannot be opened asks whether to go on (OK 1, Cancel 0).
int MergeDayBars(const security_record* s, const bar_record* bars, int count, int kind);
// The same for the .lc5 file (whole days replaced); nothing when skip is set.
int MergeMin5Bars(const security_record* s, const bar_record* bars, int count, int skip);
// The Shanghai composite's files tell how far the local history reaches:
// "sh000001" (day file, .lc5) of the composite under the exchange's code; a
// server whose list names the composite "999999" only (no Shanghai 000001)
// has its bars downloaded there, so "sh999999" when that file is present and
// "sh000001"'s is not. The stem of the file name, e.g. "sh000001". UI thread.
std::string LocalHistoryIndexStem(const char* folder, const char* extension);
// The message of a full disk: it says so and names the file that could not
// be written (a real path, as LastAtomicWriteFailurePath gives it).
std::string DiskFullText(const std::string& path);
// The date of the last bar of the Shanghai composite's day file, at least 20060110.
int GetLastDayFileDate();
// How far the 5-minute history reaches: the later of 25 days before
// g_ServerDate (at least 20070101) and the date of the composite's last
// 5-minute bar (its year taken from g_ListDate, never a date after it);
// *incomplete set when that bar is of g_ListDate and the day is not full.
int GetLastMin5FileDate(int* incomplete);

// The key by which day bars are grouped into weeks: WeekEndDate (the Friday
// of the date's week; Friday to Sunday unchanged), computed in constant time.
int WeekKeyOf(int date);

// Weekly bars from a day file fold runs of whole weeks several records at a
// time where the processor can (the same bars as the day-by-day fold, which
// on = false keeps to); whether they did so before the call.
bool SetWideWeekFolds(bool on);

// Converts bars read from an exchange's .day file (int32 prices) into the
// in-memory form, in place: prices x 0.01 (x 0.001 for three decimals;
// repurchases always 0.01), index counts cleared for other securities,
// closed-end funds' bars up to 20030302 x 10 with +28 cleared.
void DayFileToMemory(const security_record* s, bar_record* bars, int n);
// The same with the security's terms worked out by the caller: each price x
// scale (1 / the file's factor), the counts cleared unless index; for any
// security but a closed-end fund, whose early bars are scaled once more.
void DayFileToMemory(bar_record* bars, int n, double scale, bool index);
// The inverse for writing: (int)(price x factor + 0.5) per price.
void MemoryToDayFile(const security_record* s, bar_record* bars, int n);
