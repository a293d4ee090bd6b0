// Pinyin initials of GBK characters. The GB2312 first level (0xB0A1-0xD7F9)
// is ordered by pronunciation, so each initial owns one run of it; every other
// Chinese character of GBK (the second level, the extensions) is looked up in
// the generated table of pinyin_table.inc (tools/pinyin-gen).
#include "libs/brenlo/pinyin.h"

namespace {

struct Run {
  unsigned first;
  char letter;
};
// First code of each initial's run; the last run ends at 0xD7F9.
constexpr Run kRuns[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr unsigned kLevel1Last = 0xD7F9;

// Rows of lead bytes 0x81-0xFE, one letter per trail byte 0x40-0xFE, '.' none.
constexpr unsigned kTableLead = 0x81, kTableTrail = 0x40, kRowLength = 0xFE - 0x40 + 1;
constexpr char kTable[][kRowLength + 1] = {
#include "libs/brenlo/pinyin_table.inc"
};
static_assert(sizeof kTable / sizeof kTable[0] == 0xFE - 0x81 + 1);

char OfTable(unsigned code) {
  const unsigned lead = code >> 8, trail = code & 0xFF;
  if (lead < kTableLead || lead > 0xFE || trail < kTableTrail || trail > 0xFE) return 0;
  const char c = kTable[lead - kTableLead][trail - kTableTrail];
  return c >= 'A' && c <= 'Z' ? c : 0;
}

// Characters whose place in the table follows another reading than the one
// they have in the names of securities: 行 (银行), 重 (重庆), 藏 (西藏).
constexpr Run kNameReadings[] = {{0xD0D0, 'H'}, {0xD6D8, 'C'}, {0xB2D8, 'Z'}};

// What a single-byte character stands for, 0 for nothing.
char OfAscii(unsigned char c) {
  if (c >= 'a' && c <= 'z') return (char)(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*') return (char)c;
  return 0;
}

// What a double-byte character stands for, 0 for nothing.
char OfWide(unsigned code) {
  const unsigned trail = code & 0xFF;
  if ((code >> 8) == 0xA3) return trail >= 0xA1 && trail <= 0xFE ? OfAscii((unsigned char)(trail - 0x80)) : 0;
  if (code < kRuns[0].first || code > kLevel1Last || trail < 0xA1 || trail > 0xFE) return OfTable(code);
  for (const Run& r : kNameReadings)
    if (code == r.first) return r.letter;
  char letter = kRuns[0].letter;
  for (const Run& r : kRuns) {
    if (code < r.first) break;
    letter = r.letter;
  }
  return letter;
}

// OfWide for every lead byte 0x80-0xFF and trail byte 0x40-0xFF, built once:
// initials are taken for every security of a load.
constexpr unsigned kFastLead = 0x80, kFastTrail = 0x40, kFastRow = 0x100 - kFastTrail;
struct WideLetters {
  char letter[(0x100 - kFastLead) * kFastRow];
  WideLetters() {
    for (unsigned lead = kFastLead; lead < 0x100; ++lead)
      for (unsigned trail = kFastTrail; trail < 0x100; ++trail)
        letter[(lead - kFastLead) * kFastRow + (trail - kFastTrail)] = OfWide(lead << 8 | trail);
  }
};
char OfWideFast(unsigned lead, unsigned trail) {
  static const WideLetters table;
  return table.letter[(lead - kFastLead) * kFastRow + (trail - kFastTrail)];
}

}  // namespace

int GetPYInitials(const char* gbk, int maxLetters, char* out) {
  if (!out) return 0;
  int n = 0;
  if (gbk) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(gbk);
    while (*p && n < maxLetters) {
      char letter = 0;
      if (*p < 0x80) {
        letter = OfAscii(*p++);
      } else if (p[1] >= 0x40) {   // lead and trail byte
        letter = OfWideFast(p[0], p[1]);   // p[0] >= 0x80, p[1] >= 0x40
        p += 2;
      } else {
        ++p;   // a lead byte without its trail: skipped alone (the NUL or ASCII after it stays)
      }
      if (letter) out[n++] = letter;
    }
  }
  out[n] = 0;
  return n;
}

std::string GetPYStr(const char* gbk, int maxLetters) {
  if (!gbk || maxLetters <= 0) return std::string();
  if (maxLetters <= 64) {
    char buf[65];
    const int n = GetPYInitials(gbk, maxLetters, buf);
    return std::string(buf, (std::size_t)n);
  }
  std::string out((std::size_t)maxLetters, '\0');
  out.resize((std::size_t)GetPYInitials(gbk, maxLetters, out.data()));
  return out;
}
