// The records of the fund files (hq_cache\jjbase.dat, 138 bytes a fund, and
// hq_cache\jjhold.dat, 199 bytes a fund's main holdings) as fields: read from
// and written to the deciphered bytes. Texts stay GBK. Plain C++, any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kFundBaseSize = 138;
constexpr std::size_t kFundHoldSize = 199;
constexpr int kFundHoldMost = 10;   // holdings one record can carry

// jjbase.dat: +0 code (6 and a zero), +7 name (17), +24 type character ('0'
// open-end, '1' closed-end, '2' money-market), +25 company (41), +66 the
// investment type text (20), +86 the style text (20), +106 update date
// (int32 YYYYMMDD), then floats: +110 net value per unit (money-market:
// income per 10,000 units), +114 the previous one, +118 accumulated net value
// (money-market: 7-day annual yield), +122 total units, +126 total net value
// (yuan), +130 previous total net value, +134 stock ratio (percent).
struct fund_base {
  std::string code, name, company, typeText, styleText;   // GBK
  char type = 0;
  std::int32_t date = 0;
  float net = 0, prevNet = 0, accNet = 0, units = 0, totalNet = 0, prevTotalNet = 0, stockRatio = 0;
};

struct fund_holding {
  std::string code;   // 6 characters
  float shares = 0, other = 0, prevShares = 0;
};

// jjhold.dat: +0 fund code (6), +6 number of holdings (int16), +8 up to ten
// holdings of 19 bytes: stock code (6 and a zero), shares held, a further
// float, shares held at the previous report (floats).
struct fund_hold {
  std::string code;
  int count = 0;   // clamped to 0..10
  fund_holding items[kFundHoldMost];
};

// The fields of one record of `size` bytes at p; false (and out untouched)
// when size is short of a record. A text ends at its zero or its field's end.
bool ReadFundBase(const std::uint8_t* p, std::size_t size, fund_base* out);
bool ReadFundHold(const std::uint8_t* p, std::size_t size, fund_hold* out);
// One record as bytes (texts cut to their fields).
std::string PackFundBase(const fund_base& f);
std::string PackFundHold(const fund_hold& h);
