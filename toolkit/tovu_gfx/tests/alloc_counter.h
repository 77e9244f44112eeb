#pragma once

#include <cstddef>

namespace tovu_gfx::testing {

// Counts calls to the global operator new made while an instance is alive.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  std::size_t count() const;
};

}  // namespace tovu_gfx::testing
