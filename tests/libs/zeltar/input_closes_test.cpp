// A data callback that hands the closes of the bars it reads along with them
// (ZeltarInputCloseRoom): the formulas give what they give when the engine
// takes every close from the records itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "libs/zeltar/calc_interface.h"

namespace {

constexpr int kHandedBars = 40;

// The closes of the first t_handedCloses bars are handed (-1: none).
thread_local int t_handedCloses = -1;
thread_local bool t_sawCloseRoom = false;

calc_bar_record HandedBar(int i) {
  calc_bar_record b;
  std::memset(&b, 0, sizeof b);
  b.year = 2024;
  b.month = (std::uint8_t)(1 + i / 28);
  b.day = (std::uint8_t)(1 + i % 28);
  const float c = 10.f + (float)((i * 7) % 13) * 0.37f;
  b.open = b.high = b.low = b.close = c;
  b.volume = 1000.f + (float)i;
  // The records beyond the handed closes carry values the engine's rule
  // for a close changes: not finite.
  if (i == 31) b.close = std::numeric_limits<float>::infinity();
  if (i == 35) b.close = std::numeric_limits<float>::quiet_NaN();
  return b;
}

std::int32_t HandingIO(char*, std::int16_t, std::int16_t type, void* buffer, std::int16_t count, tag_NTime, tag_NTime,
                       std::uint8_t, std::uintptr_t) {
  if (type != 4) return 0;
  if (count == -1) return kHandedBars;
  const int n = std::min<int>(count, kHandedBars);
  auto* out = static_cast<calc_bar_record*>(buffer);
  for (int i = 0; i < n; ++i) out[i] = HandedBar(i);
  int room = 0;
  float* closes = ZeltarInputCloseRoom(&room);
  t_sawCloseRoom = closes != nullptr && room >= n;
  if (closes && t_handedCloses >= 0) {
    for (int i = 0; i < std::min(t_handedCloses, room); ++i) {
      closes[i] = out[i].close;
      out[i].close = -12345.f;   // a handed bar's record may leave its close unset
    }
    ZeltarInputClosesGiven(t_handedCloses);
  }
  return n;
}

std::vector<std::uint32_t> HandedLines(CalcInterface& e, const char* formula) {
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, -1, 0, 0), kHandedBars);
  const long number = e.GetIndexNo(0, formula);
  EXPECT_GE(number, 0) << formula;
  float* out[50] = {};
  for (int k = 0; k < 4; ++k) out[k] = e.Allocfloat(kHandedBars);
  EXPECT_EQ(e.Calc(0, number, out), 0);
  std::vector<std::uint32_t> bits;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < kHandedBars; ++i) {
      std::uint32_t x;
      std::memcpy(&x, &out[k][i], 4);
      bits.push_back(x);
    }
    e.Freefloat(out[k]);
  }
  return bits;
}

TEST(InputCloses, HandedClosesGiveWhatTheRecordsGive) {
  CalcInterface main;
  auto engine = main.CloneForWorker(&HandingIO);
  const char* const formulas[] = {"MA", "BOLL", "MACD", "RSI"};
  t_handedCloses = -1;
  std::vector<std::vector<std::uint32_t>> want;
  for (const char* f : formulas) want.push_back(HandedLines(*engine, f));
  EXPECT_TRUE(t_sawCloseRoom);
  // None, one, some, all the closes before the first that is not finite (the
  // records' closes after them are taken by the engine's rule); the count
  // told is held to the bars answered.
  for (int given : {0, 1, 17, 30, 31}) {
    for (std::size_t k = 0; k < std::size(formulas); ++k) {
      t_handedCloses = given;
      EXPECT_EQ(HandedLines(*engine, formulas[k]), want[k]) << formulas[k] << " " << given;
      // The next read that hands nothing takes every close from the records.
      t_handedCloses = -1;
      EXPECT_EQ(HandedLines(*engine, formulas[k]), want[k]) << formulas[k] << " after " << given;
    }
  }
  t_handedCloses = -1;
}

TEST(InputCloses, NoRoomOutsideARead) {
  int room = 7;
  EXPECT_EQ(ZeltarInputCloseRoom(&room), nullptr);
  EXPECT_EQ(room, 0);
  ZeltarInputClosesGiven(5);   // nothing to tell: ignored
  EXPECT_EQ(ZeltarInputCloseRoom(nullptr), nullptr);
}

}  // namespace
