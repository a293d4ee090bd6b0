// Pinyin initials of GBK names: the run boundaries of the first level, the
// second level and the GBK extensions, the characters that stand for
// themselves, the cap and untrusted bytes.
#include <gtest/gtest.h>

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
  }
  EXPECT_EQ("", GetPYStr(nullptr, 5));
}

TEST(Pinyin, AnyBytesAreSafe) {
  char text[257];
  for (int i = 0; i < 256; ++i) text[i] = (char)(255 - i);   // every byte, NUL last
  text[256] = 0;
  const std::string py = GetPYStr(text, 300);
  for (char c : py) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*') << (int)c;
}

}  // namespace
