// libFuzzer target: dBase tables through the table library and the base-data reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunDbfReader(data, size);
  return 0;
}
