// libFuzzer target: the drawn-line file line.dat of the charts.
#include <cstddef>
#include <cstdint>

#include "fuzz/chart_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunDrawLineFile(data, size);
  return 0;
}
