// Codes and tables of the text, F10, server-file and after-hours download
// requests of CHqProtocol (net/hq_protocol.h declares the builders and
// readers): the F10 title and index tables that the F10 views read.
#pragma once
#include <cstdint>

enum HqTextCode : unsigned short {
  HQ_NEWS_LIST = 702, HQ_NEWS_TEXT_PART = 706, HQ_F10_TEXT = 707, HQ_F10_TEXT_ALT = 715, HQ_FILE_INFO = 709,
  HQ_NEWS_TEXT = 710, HQ_F10_CATALOG = 711, HQ_F10_TITLES = 714, HQ_F10_INDEX = 719, HQ_F10_SEARCH = 720,
  HQ_FILE_CHUNK = 1721, HQ_DAY_DATA = 4040, HQ_DAY_STATS = 4043, HQ_DOWNLOAD_LIST = 4029,
};

inline constexpr int kF10MaxEntries = 40;
inline constexpr int kF10TitleSize = 24;
inline constexpr int kF10IndexSize = 152;
inline constexpr int kFileChunkBytes = 30000;   // the most a file-chunk answer carries
inline constexpr int kNewsPartChars = 2048;      // a news part this long has a next part
inline constexpr int kF10SearchMax = 30720;

// The F10 tables; the last title or index answer sets the one count. UI thread.
extern unsigned char g_F10Titles[kF10MaxEntries][kF10TitleSize];
extern unsigned char g_F10Index[kF10MaxEntries][kF10IndexSize];
extern int g_F10Count;
