// libFuzzer target: the capital-change file hq_cache/gbbq and its neighbours relation.dat and profile.dat.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunGbbqReader(data, size);
  return 0;
}
