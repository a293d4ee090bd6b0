// libFuzzer target: the screening scheme files .cos, .cus and .czs.
#include <cstddef>
#include <cstdint>

#include "fuzz/app_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunSchemeFiles(data, size);
  return 0;
}
