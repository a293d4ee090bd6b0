// Zeroed blocks: anonymous mappings from a quarter megabyte on, calloc below.
// From half a megabyte on a block is mapped in whole, aligned 2 MB stretches that
// may take large pages: a block filled from a file then costs one fault and
// one clear per 2 MB instead of one per 4 KB page (a block never written
// still costs nothing; a written one is resident by the 2 MB stretch).
#include "common/zeroed_allocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
constexpr std::size_t kMapFrom = (std::size_t)256 << 10;
constexpr std::size_t kLargeFrom = (std::size_t)512 << 10;
constexpr std::size_t kLarge = (std::size_t)2 << 20;

std::size_t MappedSize(std::size_t bytes) {
  return bytes >= kLargeFrom ? (bytes + kLarge - 1) / kLarge * kLarge : bytes;
}

void* MapLarge(std::size_t size) {
  // Over-map by one stretch and return the unaligned ends.
  const std::size_t span = size + kLarge;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t start = (std::uintptr_t)raw;
  const std::uintptr_t aligned = (start + kLarge - 1) & ~(std::uintptr_t)(kLarge - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + span, used = aligned + size;
  if (end > used) ::munmap((void*)used, end - used);
#ifdef MADV_HUGEPAGE
  ::madvise((void*)aligned, size, MADV_HUGEPAGE);
#endif
  return (void*)aligned;
}
}  // namespace

void* AllocateZeroedBlock(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < kMapFrom) return std::calloc(1, bytes);
  if (bytes >= kLargeFrom) return MapLarge(MappedSize(bytes));
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreeZeroedBlock(void* p, std::size_t bytes) {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes < kMapFrom)
    std::free(p);
  else
    ::munmap(p, MappedSize(bytes));
}

void PrefaultBlock(void* p, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = (std::uintptr_t)::sysconf(_SC_PAGESIZE);
  if (!p || bytes == 0) return;
  // The first and last pages hold bytes of the block, so they are mapped.
  const std::uintptr_t from = (std::uintptr_t)p & ~(page - 1);
  const std::uintptr_t to = ((std::uintptr_t)p + bytes + page - 1) & ~(page - 1);
#ifdef MADV_HUGEPAGE
  // Whole 2 MB stretches of a block not mapped here (a std::vector's) may
  // take large pages too.
  const std::uintptr_t largeFrom = ((std::uintptr_t)p + kLarge - 1) & ~(std::uintptr_t)(kLarge - 1);
  const std::uintptr_t largeTo = ((std::uintptr_t)p + bytes) & ~(std::uintptr_t)(kLarge - 1);
  if (largeTo > largeFrom) ::madvise((void*)largeFrom, largeTo - largeFrom, MADV_HUGEPAGE);
#endif
  ::madvise((void*)from, to - from, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}
