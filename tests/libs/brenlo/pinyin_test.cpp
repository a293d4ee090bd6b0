// Pinyin initials of GBK names: the run boundaries of the first level, the
// second level and the GBK extensions, the characters that stand for
// themselves, the cap and untrusted bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libs/brenlo/pinyin.h"

namespace {

TEST(Pinyin, InitialsOfNames) {
  struct Case {
    const char* gbk;
    int max;
    const char* initials;
  };
  const Case cases[] = {
      {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8, "PFYH"},     // 浦发银行
      {"\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", 8, "SZCZ"},     // 深证成指
      {"\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", 3, "SZC"},      // cut to the cap
      {"\xCD\xF2\xBF\xC6\xA3\xC1", 8, "WKA"},              // 万科Ａ: full-width letter
      {"*ST\xBB\xAA\xB7\xA2", 8, "*STHF"},                 // *ST华发
      {"\xA3\xAA\xA3\xD3\xA3\xD4", 8, "*ST"},              // full-width ＊ＳＴ
      {"50etf", 8, "50ETF"},
      {"A-B c.", 8, "ABC"},                                // other ASCII skipped
      {"\xB0\xA1\xB0\xC4\xB0\xC5\xD7\xF9", 8, "AABZ"},     // first and last codes of runs
      {"\xD7\xFA\xD8\xA1\xF7\xFE" "X", 8, "CZX"},          // after the first level: 亍齄 of the second
      {"\xE3\xF2\xD6\xDD\xC0\xCF\xBD\xD1", 8, "LZLJ"},    // 泸州老窖
      {"\xF6\xCE\xBF\xC6\xB2\xC4\xC1\xCF", 8, "XKCL"},    // 鑫科材料
      {"\xAC\x42\x88\xD2\x86\xB4", 8, "JKZ"},               // 珺堃喆 of the GBK extensions
      {"\xA1\xA1\xA8\xA4\xFE\x50", 8, ""},                  // symbols and private use: nothing
      {"\xC6\xD6\x00\xB7\xA2", 8, "P"},                    // stops at the NUL
      {"\xC6" "1B", 8, "1B"},                              // a lead byte without trail
      {"\xC6\x41" "B", 8, "LB"},                           // 艫 of the GBK extensions
      {"\xD6\xD8\xC7\xEC\xCE\xF7\xB2\xD8", 8, "CQXZ"},    // 重庆西藏: readings of names
      {"\xC6", 8, ""},
      {"ABC", 0, ""},
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initials);
    EXPECT_EQ(c.initials, GetPYStr(c.gbk, c.max));
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(GetPYInitials(c.gbk, c.max, out), (int)std::strlen(c.initials));
    EXPECT_STREQ(out, c.initials);   // the same letters into a buffer, NUL-terminated
  }
  EXPECT_EQ("", GetPYStr(nullptr, 5));
  char out[4] = "xyz";
  EXPECT_EQ(GetPYInitials(nullptr, 3, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(GetPYInitials("AB", 2, nullptr), 0);
  EXPECT_EQ(GetPYStr("50ETF50ETF", 100), "50ETF50ETF");   // a cap above any name
}

// Every two-byte character gives one letter or none, the same through both
// calls, and the first level's runs keep their order.
TEST(Pinyin, EveryTwoByteCharacter) {
  char last = 'A';
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
      const char text[3] = {(char)lead, (char)trail, 0};
      const std::string py = GetPYStr(text, 8);
      char out[9];
      ASSERT_EQ(GetPYInitials(text, 8, out), (int)py.size());
      ASSERT_EQ(py, out);
      ASSERT_LE(py.size(), 1u);
      const unsigned code = lead << 8 | trail;
      if (code >= 0xB0A1 && code <= 0xD7F9 && trail >= 0xA1 && trail <= 0xFE && code != 0xD0D0 && code != 0xD6D8 &&
          code != 0xB2D8) {
        ASSERT_EQ(py.size(), 1u) << std::hex << code;
        ASSERT_GE(py[0], last) << std::hex << code;
        last = py[0];
      }
    }
  EXPECT_EQ(last, 'Z');
}

TEST(Pinyin, AnyBytesAreSafe) {
  char text[257];
  for (int i = 0; i < 256; ++i) text[i] = (char)(255 - i);   // every byte, NUL last
  text[256] = 0;
  const std::string py = GetPYStr(text, 300);
  for (char c : py) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*') << (int)c;
}

}  // namespace
