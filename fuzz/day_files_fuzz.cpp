// libFuzzer target: day and minute bar files, the page cache and the merge of new bars.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunDayFileReader(data, size);
  return 0;
}
