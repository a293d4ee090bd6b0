// The simulator's ranking answers: nine lists of the list type's shares with
// f32 price and value (the risers falling, the fallers rising, Shenzhen
// shares only for a Shenzhen class), the extended market's lists, and the
// industries of an exchange by turnover with their leading shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/quote-sim/quote_sim.h"

namespace {

float F32(const std::vector<unsigned char>& b, size_t off) {
  float f = 0;
  if (off + 4 <= b.size()) std::memcpy(&f, b.data() + off, 4);
  return f;
}

std::vector<unsigned char> Ask(CQuoteSim& sim, std::vector<unsigned char> body) {
  SimRequest req;
  req.code = (unsigned short)(body[0] | body[1] << 8);
  req.body = std::move(body);
  SimReply reply;
  EXPECT_TRUE(sim.Answer(req, &reply));
  return reply.bodies.empty() ? std::vector<unsigned char>() : reply.bodies[0];
}

SimOptions Options() {
  SimOptions o;
  o.seed = 7;
  o.szCount = o.shCount = 60;
  o.clockMinute = 10 * 60 + 30;
  return o;
}

TEST(SimRankingsTest, NineListsOfTheListTypesShares) {
  CQuoteSim sim(Options());
  struct Case {
    int listType;
    int market;   // -1 both
  };
  for (const Case c : {Case{2, 0}, Case{0, 1}, Case{6, -1}}) {
    const std::vector<unsigned char> b = Ask(sim, {0xB5, 0x04, (unsigned char)c.listType, 20});   // 1205
    ASSERT_FALSE(b.empty());
    const int n = b[0];
    ASSERT_EQ(20, n);
    ASSERT_EQ(1u + 9u * 20u * 15u, b.size());
    for (int list = 0; list < 9; ++list)
      for (int k = 0; k < n; ++k) {
        const size_t off = 1 + (size_t)(list * n + k) * 15;
        if (c.market >= 0) {
          EXPECT_EQ(c.market, b[off]) << "list type " << c.listType;
        }
        EXPECT_GT(F32(b, off + 7), 0.f);   // the price
        if (k > 0 && (list == 0 || list == 8)) {
          EXPECT_GE(F32(b, off - 15 + 11), F32(b, off + 11)) << "list " << list;
        }
        if (k > 0 && list == 1) {
          EXPECT_LE(F32(b, off - 15 + 11), F32(b, off + 11));
        }
      }
  }
}

TEST(SimRankingsTest, TheIndustriesByTurnoverWithTheirLeadingShares) {
  CQuoteSim sim(Options());
  const std::vector<unsigned char> b = Ask(sim, {0x5D, 0x05, 1, 0, 0, 0, 0, 0});   // 1373, Shanghai
  ASSERT_EQ(624u, b.size());
  float before = 1e30f;
  for (int i = 0; i < 10; ++i) {
    const size_t off = 4 + (size_t)i * 12;
    if (!b[off]) continue;
    const float turnover = F32(b, off + 8);
    EXPECT_LE(turnover, before);
    before = turnover;
    const std::string code(reinterpret_cast<const char*>(&b[124 + (size_t)i * 50]), 6);
    EXPECT_EQ('6', code[0]) << "a Shanghai share leads industry " << i;
  }
}

}  // namespace
