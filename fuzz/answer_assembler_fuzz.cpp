// libFuzzer target: the answer reassembler and body unpacking.
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FeedAssembler(data, size);
  return 0;
}
