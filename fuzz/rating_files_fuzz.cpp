// libFuzzer target: the institutions' rating, name and diagnosis files.
#include <cstddef>
#include <cstdint>

#include "fuzz/rating_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunRatingFiles(data, size);
  return 0;
}
