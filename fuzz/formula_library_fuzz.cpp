// libFuzzer target: the formula library file and its folders.
#include <cstddef>
#include <cstdint>

#include "fuzz/local_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunFormulaLibrary(data, size);
  return 0;
}
