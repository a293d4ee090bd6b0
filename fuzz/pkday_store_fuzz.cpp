// libFuzzer target: the day-statistics store read back from disk.
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

// The data folder and the Shanghai file once, in memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseMemoryTempFolder();
  fuzz::ReaderWorld::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunPkDayStore(data, size);
  return 0;
}
