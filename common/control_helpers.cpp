// The combo box history and the date picker range.
#include "common/control_helpers.h"

#include <algorithm>
#include <cstring>

#include "platform/core/gbk.h"

namespace {
// Only ' ' counts as a blank, and a text of nothing but blanks gives an empty string.
std::string TrimBlanksOf(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}
}  // namespace

int BuildRecentList(recent_entry* out, const std::string& editText, const std::vector<std::string>& items, int max) {
  if (!out || max < 1) return 0;
  // The edit field gives at most 29 bytes, ending on a character boundary.
  const std::string text =
      TrimBlanksOf(editText.substr(0, GbkSafeLength(editText, kRecentEntrySize - 1)));
  int equal = -1;
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k] == text) {
      equal = (int)k;
      break;
    }
  int n = 0;
  if (equal < 0) {
    // The new text uses one of the max places: with max 3 and items A, B, C the result is the
    // text, A, B, and C drops out.
    CopyGbkField(out[n++], kRecentEntrySize, text);
    for (size_t k = 0; k < items.size() && n < max; ++k) CopyGbkField(out[n++], kRecentEntrySize, items[k]);
    return n;
  }
  for (size_t k = 0; k < items.size() && n < max; ++k) CopyGbkField(out[n++], kRecentEntrySize, items[k]);
  // A swap, not a move to the front: A, B, C with C typed gives C, B, A. A match at 0 is already
  // in place, and one at or past n was not copied, so there is no entry to swap.
  if (equal < n && equal > 0) {
    recent_entry tmp;
    std::memcpy(tmp, out[0], kRecentEntrySize);
    std::memcpy(out[0], out[equal], kRecentEntrySize);
    std::memcpy(out[equal], tmp, kRecentEntrySize);
  }
  return n;
}

void GetDateRangeToday(std::time_t now, std::time_t* earliest, std::time_t* latest) {
  if (earliest) *earliest = now - (std::time_t)kDateRangeSeconds;
  if (latest) *latest = now + (std::time_t)kDateRangeSeconds;
}
