// The simulator's random numbers: the 32-bit Mersenne Twister, the same
// sequence as std::mt19937 for the same seed (the standard fixes the
// algorithm), so every simulated day stays what it was. It is a type of the
// simulator's own so that its code, and the distributions drawn from it, are
// compiled with the simulator's optimisation: the shared instantiation of
// std::mt19937 may come from any file of a binary, unoptimised in a checked
// build, and the days of a market draw millions of numbers (sim_rng.cpp).
#pragma once
#include <array>
#include <cstdint>

class SimRng {
public:
  using result_type = std::uint_fast32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }

  explicit SimRng(result_type seed = 5489u) { Seed(seed); }

  // Most engines of the simulator draw a handful of numbers from a fresh
  // seed, so the state is seeded and twisted as far as the numbers drawn
  // need: the first 227 numbers of a block read only entries not yet
  // twisted (i, i + 1 and i + 397), and anything beyond finishes the block
  // exactly as the whole twist would.
  void Seed(result_type seed) {
    m_state[0] = (std::uint32_t)seed;
    m_seeded = 1;
    m_twisted = 0;
    m_next = 0;
    m_fresh = true;
  }

  result_type operator()() {
    if (m_next >= kN) NextBlock();
    if (m_next >= m_twisted) TwistUpTo(m_next);
    std::uint32_t y = m_state[m_next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

private:
  static constexpr std::uint32_t kN = 624, kM = 397;
  static constexpr std::uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;

  // Out of line, in the simulator's optimised file: the numbers' work is
  // done there whichever file draws them.
  void SeedUpTo(std::uint32_t n);   // entries [0, n) seeded
  void TwistUpTo(std::uint32_t i);  // entry i of the block twisted (the ones before it too)

  // The next block: every entry is twisted again (as the numbers need it).
  void NextBlock() {
    m_fresh = false;
    m_twisted = 0;
    m_next = 0;
  }

  std::array<std::uint32_t, kN> m_state{};
  std::uint32_t m_seeded = 0;    // entries seeded (a fresh seed fills them as needed)
  std::uint32_t m_twisted = 0;   // entries of this block twisted
  std::uint32_t m_next = 0;      // the next entry to temper
  bool m_fresh = true;           // the first block after a seed
};
