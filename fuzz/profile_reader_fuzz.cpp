// libFuzzer target: INI files through the profile functions and the in-memory INI reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunProfileReader(data, size);
  return 0;
}
