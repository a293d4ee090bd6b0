// libFuzzer target: the series answer decoders.
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunSeriesDecoders(data, size);
  return 0;
}
