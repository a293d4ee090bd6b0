// Zeroed blocks: anonymous mappings from a quarter megabyte on, calloc below.
#include "common/zeroed_allocator.h"

#include <sys/mman.h>

namespace {
constexpr std::size_t kMapFrom = (std::size_t)256 << 10;
}

void* AllocateZeroedBlock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kMapFrom) return std::calloc(1, bytes);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreeZeroedBlock(void* p, std::size_t bytes) {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes < kMapFrom)
    std::free(p);
  else
    ::munmap(p, bytes);
}
