// libFuzzer target: the column and alert settings files.
#include <cstddef>
#include <cstdint>

#include "fuzz/settings_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunColumnFiles(data, size);
  return 0;
}
