// libFuzzer target: the answer readers and quote decoders.
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunReaders(data, size);
  return 0;
}
