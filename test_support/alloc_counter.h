#pragma once

#include <cstddef>

namespace test_support {

// Calls to the global operator new (every form) since the program started, from any thread.
std::size_t allocations_so_far();

// Counts calls to the global operator new made while an instance is alive.
class AllocationCounter {
 public:
  AllocationCounter() : start_(allocations_so_far()) {}
  std::size_t count() const { return allocations_so_far() - start_; }

 private:
  std::size_t start_;
};

}  // namespace test_support
