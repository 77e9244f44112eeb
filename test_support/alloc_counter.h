#pragma once

#include <cstddef>

namespace test_support {

// Counts calls to the global operator new made while an instance is alive.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  std::size_t count() const;
};

}  // namespace test_support
