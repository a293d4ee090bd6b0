// libFuzzer target: the trend-navigation groups of tend_std.cfg.
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunGroupConfig(data, size);
  return 0;
}
