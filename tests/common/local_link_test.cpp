// The local channel's pieces: the security numbers other programs send, the
// change-code text read only within its first 98 bytes, frames taken apart
// across reads and malformed ones refused, the runtime folder only this user
// may enter, and the 120-byte quote record with its saturated values.
#include "common/local_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <limits>

#include "data/records.h"

namespace {

TEST(LocalLink, SecurityNumbers) {
  struct Case {
    long long number;
    bool ok;
    int market;
    const char* code;
  } cases[] = {
      {7600000, true, 1, "600000"},   // Shanghai
      {6000001, true, 0, "000001"},   // Shenzhen
      {3600000, true, -1, "600000"},  // any market
      {2000112345, true, -1, "AB1234"},   // two letters (00 = A, 01 = B), the rest cut at 6
      {1, false, -1, ""},
      {2990012, false, -1, ""},       // 99 is no letter
      {2999, true, -1, "999"},        // too short for its letters: none
  };
  for (const Case& c : cases) {
    int market = 9;
    std::string code;
    EXPECT_EQ(c.ok, ParseLinkSecurityNumber(c.number, &market, &code)) << c.number;
    if (!c.ok) continue;
    EXPECT_EQ(c.market, market) << c.number;
    EXPECT_EQ(c.code, code) << c.number;
  }
}

TEST(LocalLink, ChangeCodeReadsOnlyTheFirst98Bytes) {
  std::string text = "KIVLINKCommand=ChangeCode;Name=xxxxxxxxxx;CodeList=S600000;";
  EXPECT_EQ("600000", ParseChangeCodeText(text.data(), text.size()));
  std::string late = "KIVLINKCommand=ChangeCode;" + std::string(80, 'x') + "CodeList=600000";
  EXPECT_EQ("", ParseChangeCodeText(late.data(), late.size()));   // beyond byte 98
  std::string unterminated(300, 'A');
  std::memcpy(&unterminated[7], "Command=ChangeCode", 18);
  std::memcpy(&unterminated[90], "CodeList", 8);
  EXPECT_EQ("", ParseChangeCodeText(unterminated.data(), unterminated.size()));
  EXPECT_EQ("", ParseChangeCodeText("short", 5));
  EXPECT_EQ("", ParseChangeCodeText(nullptr, 100));
}

TEST(LocalLink, FramesAcrossReadsAndMalformedOnes) {
  link_message a{"Stock", 7600000, ""}, b{"CopyData", -5, std::string("x\0y", 3)};
  std::string wire = EncodeLinkMessage(a) + EncodeLinkMessage(b);
  std::string buf;
  std::vector<link_message> got;
  for (char c : wire) {   // one byte at a time
    buf.push_back(c);
    ASSERT_TRUE(DecodeLinkMessages(&buf, &got));
  }
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ("Stock", got[0].name);
  EXPECT_EQ(7600000, got[0].value);
  EXPECT_EQ(-5, got[1].value);
  EXPECT_EQ(std::string("x\0y", 3), got[1].data);
  EXPECT_TRUE(buf.empty());
  const std::string bad[] = {std::string("\xff\xff\x00\x00", 4) + std::string(20, 'a'),   // too long
                             std::string("\x0a\x00\x00\x00", 4) + std::string(10, '\0'),   // no name
                             std::string("\x0c\x00\x00\x00", 4) + std::string(12, 'n')};   // no terminator
  for (const std::string& b2 : bad) {
    std::string in = b2;
    std::vector<link_message> out;
    EXPECT_FALSE(DecodeLinkMessages(&in, &out));
  }
}

TEST(LocalLink, TheSocketLivesInAFolderOnlyThisUserEnters) {
  const std::string path = LocalLinkSocketPath("/home/kivw/");
  ASSERT_FALSE(path.empty());
  const std::string dir = path.substr(0, path.rfind('/'));
  struct stat st {};
  ASSERT_EQ(0, ::lstat(dir.c_str(), &st));
  EXPECT_EQ(::geteuid(), st.st_uid);
  EXPECT_EQ(0u, (unsigned)(st.st_mode & 077));
  EXPECT_NE(path, LocalLinkSocketPath("/home/other/"));   // one per installation
  EXPECT_EQ(path, LocalLinkSocketPath("/home/kivw/"));
  // The program's home folder ends with a backslash, a caller's with a slash or nothing.
  EXPECT_EQ(path, LocalLinkSocketPath("/home/kivw\\"));
  EXPECT_EQ(path, LocalLinkSocketPath("/home/kivw"));
}

TEST(LocalLink, QuoteRecordLayoutAndSaturation) {
  quote_record q{};
  q.last = 12.345f;
  q.prev_close = 12.0f;
  q.open = 12.1f;
  q.high = 12.5f;
  q.low = 11.9f;
  q.amount = 1.0e12f;   // beyond 32 bits: saturates
  q.volume = 123456;
  q.bid_price[0] = 12.34f;
  q.bid_volume[0] = 12;
  q.ask_volume[4] = 4000000000u;   // x 100 beyond 32 bits
  const std::string r = BuildTradeQuoteRecord(q, "600000");
  ASSERT_EQ(kTradeQuoteRecordSize, r.size());
  auto at = [&](std::size_t o) {
    std::int32_t v = 0;
    std::memcpy(&v, r.data() + o, 4);
    return v;
  };
  EXPECT_EQ(12345, at(0));
  EXPECT_EQ(12100, at(4));
  EXPECT_EQ(12000, at(8));
  EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), at(20));
  EXPECT_EQ(12345600, at(24));
  EXPECT_EQ(12340, at(28));
  EXPECT_EQ(1200, at(68));
  EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), at(88 + 16));
  EXPECT_STREQ("BRAV600000", r.data() + 108);
  EXPECT_EQ(0, r[119]);
}

}  // namespace
