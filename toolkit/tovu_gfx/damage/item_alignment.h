#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tovu_gfx/damage/paint_item.h"

namespace tovu_gfx::damage {

struct Edit {
  enum class Kind { Removed, Added, Kept };
  Kind kind = Kind::Kept;
  std::size_t old_index = 0;  // Removed and Kept
  std::size_t new_index = 0;  // Added and Kept

  friend bool operator==(const Edit&, const Edit&) = default;
};

// Which old items went and which new ones came: common prefix and suffix, then a longest
// common subsequence of the middle while its table stays within 512 × 512 entries.
struct ItemAlignment {
  static constexpr std::size_t MAX_TABLE = std::size_t{1} << 18;

  std::vector<std::size_t> removed;  // increasing old indices
  std::vector<std::size_t> added;    // increasing new indices

  static ItemAlignment make(std::span<const PaintItem> old_items,
                            std::span<const PaintItem> new_items);
  std::vector<Edit> edits(std::size_t old_count, std::size_t new_count) const;
};

}  // namespace tovu_gfx::damage
