// libFuzzer target: the cached securities lists, their quotes and the extended-market tables.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunSecurityListReader(data, size);
  return 0;
}
