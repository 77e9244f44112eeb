#include "test_support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The one replacement of the global allocation functions, shared by the tests and the
// benchmarks: whoever links this file counts every allocation of the program.
namespace {
std::atomic<std::size_t> allocations{0};

void* allocate(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  std::abort();
}
}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// The nothrow forms too, or the sanitizer sees library buffers (stable_sort's) freed by a
// different family than allocated them.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace test_support {
std::size_t allocations_so_far() {
  return allocations.load(std::memory_order_relaxed);
}
}  // namespace test_support
