// libFuzzer target: the update archives (entries, sizes, extraction).
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunZipReader(data, size);
  return 0;
}
