// Helpers of the dialogs' combo boxes and date pickers: the most-recently-used
// history list of a combo box with an edit field (the text search keeps its
// history in user.ini [TXTFIND] this way) and the standard range of a date
// picker. Plain functions over the controls' texts and times, so that the
// dialogs and the tests share them. UI thread.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// One history entry as it is stored: 30 bytes of GBK text, NUL-terminated.
constexpr int kRecentEntrySize = 30;
using recent_entry = char[kRecentEntrySize];

// Builds the new history in out (room for max entries) from the combo box's
// edit text and its list items (GBK, as the combo holds them): the edit text
// is cut to 29 bytes and trimmed of blanks; when no item equals it, it comes
// first followed by the items, else the items are copied and the equal one
// swaps places with the first. Cuts never split a two-byte character.
// Returns the number of entries written (0 for a null out or max < 1).
int BuildRecentList(recent_entry* out, const std::string& editText, const std::vector<std::string>& items, int max);

// The range SetDateRangeToday gives a date picker: 864,000,000 seconds
// (10,000 days) before now to as many after it.
constexpr std::int64_t kDateRangeSeconds = 864000000;
void GetDateRangeToday(std::time_t now, std::time_t* earliest, std::time_t* latest);
