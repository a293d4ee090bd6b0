// Small accessors of the lists and the securities table that views and
// dialogs share. UI thread only.
#pragma once
#include <cstdint>

struct security_record;
struct sort_state;

// 1 when the grid is sorted by a column outside 50..86 and its list type is
// no special list type (15..21, -1); else 0 (also for null).
int IsItemOutside50To86(const sort_state* s);
// The stock number of the Shanghai security "601398"; -1 without a table.
int FindCode601398();
// Sets the record's region and industry to -1 (none); returns it.
security_record* InitIndexPair(security_record* s);
// Reads at most 10 records of 297 bytes of recentsearch.dat (user folder)
// into out (room for 2,970 bytes); the whole records read, 0 when missing.
int RecentSearchFile(void* out);
