// libFuzzer target: the XML grid pages of the quote grid (navigation and page files).
#include <cstddef>
#include <cstdint>

#include "fuzz/xml_page_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RunXmlPages(data, size);
  return 0;
}
