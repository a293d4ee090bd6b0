// The probe answers of the speed test: on a connection of its own (mode 0,
// no login) a quote probe (code 21) gets 427 bytes and an extended-market
// probe (code 9301) 362 bytes, each starting with the server's load and its
// capacity as 32-bit values.
#include <chrono>
#include <cstring>
#include <thread>

#include "tools/quote-sim/quote_sim.h"

namespace {

bool ProbeAnswer(CQuoteSim& s, SimReply& r, std::size_t size) {
  if (s.Options().probeDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.Options().probeDelayMs));
  std::vector<unsigned char> b(size, 0);
  const std::int32_t v[2] = {s.Options().probeLoad, s.Options().probeCapacity};
  std::memcpy(b.data(), v, sizeof v);
  r.Add(b);
  return true;
}

}  // namespace

void RegisterProbeHandlers(CQuoteSim& sim) {
  sim.SetHandler(21, [](CQuoteSim& s, const SimRequest&, SimReply& r) { return ProbeAnswer(s, r, 427); });
  sim.SetHandler(9301, [](CQuoteSim& s, const SimRequest&, SimReply& r) { return ProbeAnswer(s, r, 362); });
}
