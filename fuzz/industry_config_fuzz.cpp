// libFuzzer target: the CSRC industry list, the sector-index configuration and the market rules.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunIndustryReaders(data, size);
  return 0;
}
