// libFuzzer target: the enciphered INI files (host lists).
#include <cstddef>
#include <cstdint>

#include "fuzz/file_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunKivIniReader(data, size);
  return 0;
}
