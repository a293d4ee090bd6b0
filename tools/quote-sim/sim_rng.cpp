// The simulator's Mersenne Twister: seeding and twisting, compiled
// optimised in every build (tools/quote-sim/CMakeLists.txt).
#include "tools/quote-sim/sim_rng.h"

void SimRng::SeedUpTo(std::uint32_t n) {
  // Each entry derives from the one before, so seeding resumes from the last seeded entry.
  std::uint32_t x = m_state[m_seeded - 1];
  for (std::uint32_t i = m_seeded; i < n; ++i) {
    x = 1812433253u * (x ^ (x >> 30)) + i;
    m_state[i] = x;
  }
  if (n > m_seeded) m_seeded = n;
}

void SimRng::TwistUpTo(std::uint32_t i) {
  // Entry 0 needs 398 seeded entries and entry 226 all 624; from 227 on, i + kM wraps to entries
  // already twisted.
  if (m_fresh && i + kM < kN) {
    SeedUpTo(i + kM + 1);
  } else {
    SeedUpTo(kN);
    i = kN - 1;
  }
  for (; m_twisted <= i; ++m_twisted) {
    const std::uint32_t k = m_twisted;
    const std::uint32_t y = (m_state[k] & kUpper) | (m_state[(k + 1) % kN] & kLower);
    m_state[k] = m_state[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
}
