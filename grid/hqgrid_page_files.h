// Names and ages of the page files the quote grid view takes from the
// server (XML grid pages fetched into hq_cache). A name from the server
// becomes a file name only when it is plain. Any thread.
#pragma once
#include <cstdint>
#include <string>

// 1 for a plain file name: letters, digits, '_', '-' and '.', not empty, no
// separator and no "..".
int IsPlainPageFileName(const std::string& name);
// The path under g_PrivatePath + "hq_cache\\" of a plain name; "" otherwise.
std::string ResolveCachePageFile(const std::string& name);
// 1 when the file exists and was written less than maxAgeSeconds before now
// (both full times, not times of day); a file dated in the future is not recent.
int IsPageFileRecent(const std::string& winPath, std::int64_t maxAgeSeconds, std::int64_t nowSeconds);
