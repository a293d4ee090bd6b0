// Pinyin initials from the GB2312 first level, which is ordered by pinyin.
#include "net/pinyin_initials.h"

namespace {
// First code of each initial's run in GB2312 level 1 (0xB0A1-0xD7F9).
struct Run {
  unsigned start;
  char letter;
};
// Must stay in ascending order, because the lookup keeps the last run that starts at or below the
// code. No run exists for I, U or V.
const Run kRuns[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
}  // namespace

std::string PinyinInitials(std::string_view gbk, int maxLetters) {
  std::string out;
  for (std::size_t i = 0; i < gbk.size() && (int)out.size() < maxLetters;) {
    const unsigned char c = (unsigned char)gbk[i];
    if (c == 0) break;
    if (c < 0x80) {
      if (c >= 'a' && c <= 'z') out.push_back((char)(c - 'a' + 'A'));
      else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out.push_back((char)c);
      ++i;
      continue;
    }
    if (i + 1 >= gbk.size()) break;
    const unsigned code = (unsigned)c << 8 | (unsigned char)gbk[i + 1];
    // The pair is consumed before the range test, so a skipped character cannot shift the pairing
    // of the bytes after it.
    i += 2;
    if (code < 0xB0A1 || code > 0xD7F9) continue;
    char letter = 'A';
    // No early exit: later matches overwrite earlier ones. 0xB0C4 stays 'A', 0xB0C5 becomes 'B'.
    for (const Run& r : kRuns)
      if (code >= r.start) letter = r.letter;
    out.push_back(letter);
  }
  return out;
}
