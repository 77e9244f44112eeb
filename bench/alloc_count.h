#pragma once
// Counts heap allocations of the whole benchmark program. Include from exactly one source file
// of a benchmark: it replaces the global allocation functions.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> heap_allocations{0};
}

void* operator new(std::size_t n) {
  bench::heap_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// g++ sees these free() calls inlined where a new-expression's pointer is released and takes
// them for a mismatch; the replaced operator new above does allocate with malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop
