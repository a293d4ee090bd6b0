// An allocator for vectors of plain records whose new elements are zero
// bytes without being written. Large blocks come straight from the system as
// untouched zero pages: rows that are never written cost neither a page of
// memory nor the time to clear it (a securities table reserves room for
// every row and its side records, most of which stay empty until quotes
// arrive). Small blocks come from calloc. For trivially copyable types only.
//
// A value-initialised element keeps the bytes of its storage: zero for
// storage never written (a new vector, AssignZeroed, growth into fresh
// capacity). A vector shrunk and grown again would show the old bytes, so
// these vectors are sized once, with AssignZeroed.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

void* AllocateZeroedBlock(std::size_t bytes);          // null when out of memory
void FreeZeroedBlock(void* p, std::size_t bytes);      // bytes as allocated
// Makes the pages of [p, p + bytes) resident in one system call, for memory
// about to be written from end to end (rows read from a file): a fault per
// page costs more than the read. Any block of the process may be given
// (also a std::vector's); contents are unchanged; a system without the call
// leaves the pages to fault in as they are written.
void PrefaultBlock(void* p, std::size_t bytes);

template <class T>
struct zeroed_allocator {
  static_assert(std::is_trivially_copyable_v<T>, "zeroed vectors hold plain records");
  using value_type = T;
  zeroed_allocator() noexcept = default;
  template <class U>
  zeroed_allocator(const zeroed_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > (std::size_t)-1 / sizeof(T)) throw std::bad_alloc();
    void* p = AllocateZeroedBlock(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeZeroedBlock(p, n * sizeof(T)); }
  // A value-initialised element is left as the zero bytes it already is.
  template <class U>
  void construct(U* p) noexcept {
    ::new ((void*)p) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new ((void*)p) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const zeroed_allocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using zeroed_vector = std::vector<T, zeroed_allocator<T>>;

// Replaces v by n zero elements in a fresh block (the old block is freed).
template <class T>
void AssignZeroed(zeroed_vector<T>& v, std::size_t n) {
  zeroed_vector<T>(n).swap(v);
}
