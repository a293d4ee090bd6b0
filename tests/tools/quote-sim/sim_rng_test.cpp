// The simulator's Mersenne Twister draws the sequence of std::mt19937, raw
// and through the distributions the simulated market uses, so the days it
// makes are the ones it always made.
#include "tools/quote-sim/sim_rng.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(SimRng, DrawsTheSequenceOfTheStandardEngine) {
  SimRng fixed;
  for (int i = 1; i < 10000; ++i) fixed();
  EXPECT_EQ(4123659995u, fixed());   // the standard's check of the 10,000th number
  for (std::uint32_t seed : {0u, 1u, 5489u, 0x5BD1E995u, 0xFFFFFFFFu, 2654435761u}) {
    SimRng ours(seed);
    std::mt19937 theirs(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(theirs(), ours()) << "seed " << seed << ", number " << i;
  }
}

TEST(SimRng, TheDistributionsDrawTheSameFromIt) {
  for (std::uint32_t seed : {7u, 0x5A17u, 123456789u}) {
    SimRng ours(seed);
    std::mt19937 theirs(seed);
    std::uniform_int_distribution<int> a(-40, 40), b(2000, 200000);
    std::uniform_real_distribution<double> c(3.0, 60.0);
    std::normal_distribution<double> d1(0.0, 0.002), d2(0.0, 0.002);
    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(a(theirs), a(ours));
      ASSERT_EQ(b(theirs), b(ours));
      ASSERT_EQ(c(theirs), c(ours));
      ASSERT_EQ(d1(theirs), d2(ours));
    }
  }
}

}  // namespace
