#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
  // Aligns `n` old items with `m` new ones, `same(i, j)` telling whether old item i paints
  // what new item j does; the vectors and the table keep their capacity between calls.
  template <class Same>
  void align(std::size_t n, std::size_t m, const Same& same);
  std::vector<Edit> edits(std::size_t old_count, std::size_t new_count) const;
  // The same into `out`, reusing its capacity.
  void edits_into(std::size_t old_count, std::size_t new_count, std::vector<Edit>& out) const;

 private:
  std::vector<std::uint32_t> table_;
};

template <class Same>
void ItemAlignment::align(std::size_t n, std::size_t m, const Same& same_at) {
  removed.clear();
  added.clear();
  std::size_t p = 0;
  while (p < std::min(n, m) && same_at(p, p)) ++p;
  std::size_t s = 0;
  while (n - s > p && m - s > p && same_at(n - 1 - s, m - 1 - s)) ++s;
  const std::size_t a = n - s - p;
  const std::size_t b = m - s - p;
  auto same = [&](std::size_t i, std::size_t j) { return same_at(p + i, p + j); };
  if (b > 0 && a * b > MAX_TABLE) {
    if (a == b) {
      for (std::size_t i = 0; i < a; ++i) {
        if (!same(i, i)) {
          removed.push_back(p + i);
          added.push_back(p + i);
        }
      }
    } else {
      for (std::size_t i = 0; i < a; ++i) removed.push_back(p + i);
      for (std::size_t j = 0; j < b; ++j) added.push_back(p + j);
    }
    return;
  }
  const std::size_t w = b + 1;
  table_.assign((a + 1) * w, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table_[i * w + j]; };
  for (std::size_t i = a; i-- > 0;) {
    for (std::size_t j = b; j-- > 0;) {
      at(i, j) = same(i, j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::size_t i = 0, j = 0;
  while (i < a && j < b) {
    if (same(i, j)) {
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      removed.push_back(p + i++);
    } else {
      added.push_back(p + j++);
    }
  }
  for (; i < a; ++i) removed.push_back(p + i);
  for (; j < b; ++j) added.push_back(p + j);
}

}  // namespace tovu_gfx::damage
