// The fund files' records: what is written reads back, texts stop at their
// fields, a holdings count past ten is cut and a short buffer is refused.
#include "common/fund_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FundRecords, ABaseRecordReadsBackAsWritten) {
  fund_base f;
  f.code = "160105";
  // Twenty-five characters, longer than the field, so packing has to cut the name without spilling
  // into the fields behind it.
  f.name = "A-very-long-fund-name-cut";
  f.type = '1';
  f.company = "Co";
  f.typeText = "T";
  f.styleText = "S";
  f.date = 20240105;
  f.net = 1.25f;
  f.totalNet = 3e9f;
  f.stockRatio = 61.5f;
  const std::string bytes = PackFundBase(f);
  ASSERT_EQ(kFundBaseSize, bytes.size());
  fund_base r;
  ASSERT_TRUE(ReadFundBase(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &r));
  EXPECT_EQ("160105", r.code);
  EXPECT_EQ(f.name.substr(0, 16), r.name) << "the name field holds 16 bytes and its zero";
  EXPECT_EQ('1', r.type);
  EXPECT_EQ(20240105, r.date);
  EXPECT_FLOAT_EQ(1.25f, r.net);
  EXPECT_FLOAT_EQ(3e9f, r.totalNet);
  EXPECT_FLOAT_EQ(61.5f, r.stockRatio);
  // One byte short of a full record is already refused, so a caller can't read a truncated last
  // record as a whole one.
  EXPECT_FALSE(ReadFundBase(reinterpret_cast<const std::uint8_t*>(bytes.data()), kFundBaseSize - 1, &r));
}

TEST(FundRecords, AHoldingsCountPastTenIsCut) {
  fund_hold h;
  h.code = "160105";
  h.count = 2;
  h.items[0].code = "000001";
  h.items[0].shares = 5e6f;
  h.items[0].prevShares = 4e6f;
  h.items[1].code = "600000";
  std::string bytes = PackFundHold(h);
  ASSERT_EQ(kFundHoldSize, bytes.size());
  fund_hold r;
  ASSERT_TRUE(ReadFundHold(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &r));
  EXPECT_EQ(2, r.count);
  EXPECT_EQ("000001", r.items[0].code);
  EXPECT_FLOAT_EQ(5e6f, r.items[0].shares);
  EXPECT_FLOAT_EQ(4e6f, r.items[0].prevShares);
  const std::int16_t many = 3000, negative = -4;
  // The count is a 16-bit number at byte 6, straight after the six code characters. It is
  // overwritten in the packed bytes so that the reader meets a count that a damaged file could
  // hold. 3000 must come back as kFundHoldMost, or a loop over the items would run past the array.
  std::memcpy(bytes.data() + 6, &many, 2);
  ASSERT_TRUE(ReadFundHold(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &r));
  EXPECT_EQ(kFundHoldMost, r.count);
  // A negative count passes an upper limit check, so it needs its own rule: the record still
  // reads, with zero holdings.
  std::memcpy(bytes.data() + 6, &negative, 2);
  ASSERT_TRUE(ReadFundHold(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &r));
  EXPECT_EQ(0, r.count);
  EXPECT_FALSE(ReadFundHold(reinterpret_cast<const std::uint8_t*>(bytes.data()), 198, &r));
}

}  // namespace
