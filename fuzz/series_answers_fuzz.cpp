// libFuzzer target: the series, premium, text, F10 and extended-market answer readers.
#include <cstddef>
#include <cstdint>

#include "fuzz/answer_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunSeriesAnswers(data, size);
  return 0;
}
