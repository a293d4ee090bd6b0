// libFuzzer target: the answer readers and quote decoders.
#include "fuzz/fuzz_entries.h"

// The data folder and its securities table once, in memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseMemoryTempFolder();
  fuzz::ReaderWorld::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunChosenReaders(data, size);
  return 0;
}
