// libFuzzer target: the server page files and text pages of the quote grid.
#include <cstddef>
#include <cstdint>

#include "fuzz/app_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunServerPages(data, size);
  return 0;
}
