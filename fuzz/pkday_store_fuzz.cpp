// libFuzzer target: the day-statistics store read back from disk.
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunPkDayStore(data, size);
  return 0;
}
