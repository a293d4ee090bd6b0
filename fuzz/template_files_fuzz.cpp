// libFuzzer target: the indicator templates PriPack.dat and their bindings PriBand.dat.
#include <cstddef>
#include <cstdint>

#include "fuzz/app_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunTemplateFiles(data, size);
  return 0;
}
