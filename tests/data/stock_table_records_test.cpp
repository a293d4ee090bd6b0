// Byte layouts of the table's records: each field read from and written to the
// offset the cached files and the wire use. Packed fields are compared as
// values (unary +): gtest binds references, which would be misaligned.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

namespace {

// Pins the layout of the packed records by building byte images, copying them into a record and
// comparing fields, then copying the record back and comparing every byte. Put writes a value at a
// byte offset with memcpy, which also works at odd offsets such as 239. The later tests check the
// functions that fill a record: one from a list entry, one for the initials of the name.
template <typename T>
void Put(std::vector<unsigned char>& b, std::size_t off, T v) {
  std::memcpy(b.data() + off, &v, sizeof v);
}

TEST(Records, SecurityRecordReadsFieldsAtTheirOffsets) {
  // 250 bytes is the size the record must have, since the copies below move sizeof r bytes.
  std::vector<unsigned char> b(250, 0);
  std::memcpy(b.data(), "600000", 7);
  b[9] = 3;
  Put<std::int16_t>(b, 10, 1234);
  Put<float>(b, 12, 100.f);
  std::memcpy(b.data() + 24, "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8);  // 浦发银行
  b[41] = 7;
  Put<std::int32_t>(b, 88, 19991110);
  // The finance values are floats from offset 92 on, so number 10 sits at 92 + 40 = 132.
  Put<float>(b, 92 + 10 * 4, 2.5f);
  Put<float>(b, 232, 10.25f);
  b[236] = 1;
  b[237] = 1;
  Put<std::int16_t>(b, 239, -5);
  std::memcpy(b.data() + 241, "PFYH", 5);

  security_record r;
  std::memcpy(&r, b.data(), sizeof r);
  EXPECT_STREQ(r.code, "600000");
  EXPECT_EQ(+r.price_decimals, 3);
  EXPECT_EQ(+r.position, 1234);
  EXPECT_EQ(+r.volume_unit, 100.f);
  EXPECT_EQ(std::memcmp(r.name, b.data() + 24, 8), 0);
  EXPECT_EQ(+r.mark, 7);
  EXPECT_EQ(+r.listing_date, 19991110);
  EXPECT_EQ(+r.finance[10], 2.5f);
  EXPECT_EQ(+r.prev_close, 10.25f);
  EXPECT_EQ(+r.market, 1);
  EXPECT_EQ(+r.ds_time_slot, -5);
  EXPECT_STREQ(r.pinyin, "PFYH");

  std::vector<unsigned char> back(250);
  std::memcpy(back.data(), &r, sizeof r);
  // Also covers the bytes that no field check above looks at.
  EXPECT_EQ(back, b);
}

TEST(Records, QuoteRecordRoundTripsByteForByte) {
  std::vector<unsigned char> b(150);
  // Neighbouring bytes differ and no value repeats within 150 bytes, so a field read from a
  // shifted offset gives another number. Bytes 140 and 141, for example, are 215 and 222.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = (unsigned char)(i * 7 + 3);
  quote_record q;
  std::memcpy(&q, b.data(), sizeof q);
  std::uint32_t ext2;
  // The expected value comes from the same bytes by memcpy, so it does not depend on the byte
  // order.
  std::memcpy(&ext2, b.data() + 146, 4);
  EXPECT_EQ(+q.ext2, ext2);
  std::uint16_t flags;
  std::memcpy(&flags, b.data() + 140, 2);
  EXPECT_EQ(+q.flags, flags);
  std::vector<unsigned char> back(150);
  std::memcpy(back.data(), &q, sizeof q);
  EXPECT_EQ(back, b);
}

TEST(Records, ListEntryBuildsARecord) {
  security_list_entry e{};
  std::memcpy(e.code, "000001", 6);
  e.volume_unit = 100;
  std::memcpy(e.name, "ABCDEFGH", 8);
  e.avg_minute_volume = 4321;
  e.price_decimals = 2;
  e.prev_close = 12.5f;
  e.base_version = 3;
  e.gbbq_version = 4;
  security_record r;
  // Filled with junk first, so a field the function leaves alone shows up; mark, pinyin and the
  // end of the code must come out as zero.
  std::memset(&r, 0xAB, sizeof r);
  FillRecordFromListEntry(e, 0, &r);
  EXPECT_STREQ(r.code, "000001");
  EXPECT_EQ(+r.code[6], 0);
  EXPECT_STREQ(r.name, "ABCDEFGH");
  EXPECT_EQ(+r.volume_unit, 100.f);
  EXPECT_EQ(+r.avg_minute_volume, 4321);
  EXPECT_EQ(+r.prev_close, 12.5f);
  EXPECT_EQ(+r.base_version, 3);
  EXPECT_EQ(+r.gbbq_version, 4);
  EXPECT_EQ(+r.market, 0);
  EXPECT_EQ(+r.category, 1);
  EXPECT_EQ(+r.mark, 0);
  EXPECT_EQ(+r.pinyin[0], 0);
}

// The code fills bytes 0 to 7 and byte 8 ends it. Without that byte, strlen would run on into the
// decimals at offset 9.
TEST(Records, EightCharacterExtendedCodeEndsBeforeDecimals) {
  security_record r{};
  std::memcpy(r.code, "ABCDEFGH", 8);
  r.price_decimals = 2;
  EXPECT_EQ(+r.code[8], 0);
  EXPECT_EQ(std::strlen(r.code), 8u);
}

}  // namespace

// One rule for every record: the initials of the name, cut to 8.
TEST(SecurityRecord, PinyinInitialsAreCutToEight) {
  // Letters and digits stand for themselves, and a Chinese character gives its first letter. The
  // ten characters of the second name would give ZGPABXJTGF, of which eight stay.
  struct Case {
    std::string name;
    const char* pinyin;
  } cases[] = {
      {"180ETF", "180ETF"},
      {Utf8ToGbk("中国平安保险集团股份"), "ZGPABXJT"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGH"},
      {"", ""},
  };
  for (const Case& c : cases) {
    security_record r{};
    // Stops one byte short of the field, so even a name that is too long ends in a zero.
    std::memcpy(r.name, c.name.data(), std::min(c.name.size(), sizeof r.name - 1));
    // Old content that is not overwritten or not ended would show as X, also for the empty name.
    std::memset(r.pinyin, 'X', sizeof r.pinyin);
    SetPinyinInitials(&r);
    EXPECT_STREQ(r.pinyin, c.pinyin) << c.name;
  }
  // Null is accepted: the call just has to return.
  SetPinyinInitials(nullptr);
}
