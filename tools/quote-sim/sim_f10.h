// The F10 texts the simulator serves.
#pragma once
#include <cstddef>
#include <string>

class CQuoteSim;

constexpr std::size_t kSimF10Length = 9000;   // every text's length in bytes

// The GBK F10 text of the security with this code (as the request carries
// it, NUL-padded): its profile, capital and figures (a line saying there is
// none when the market has no such security), then its announcements, filled
// to kSimF10Length bytes.
std::string SimF10Text(CQuoteSim& sim, const std::string& requestCode);
