// libFuzzer target: the sector files: block.dat, a user list, block.cfg, block.clr, hkblock.dat.
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunBlockReaders(data, size);
  return 0;
}
