#pragma once

#include <cstdint>

namespace tovu_ui::layout {

// One flex line: this many consecutive in-flow children, and its length across.
struct Line {
  std::uint32_t count = 0;
  float cross_size = 0;
};

}  // namespace tovu_ui::layout
