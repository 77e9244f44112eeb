#include "tovu_gfx/damage/item_alignment.h"

#include <algorithm>
#include <cstdint>

namespace tovu_gfx::damage {

ItemAlignment ItemAlignment::make(std::span<const PaintItem> old_items,
                                  std::span<const PaintItem> new_items) {
  const std::size_t n = old_items.size();
  const std::size_t m = new_items.size();
  std::size_t p = 0;
  while (p < std::min(n, m) && old_items[p].is_same_as(new_items[p])) ++p;
  std::size_t s = 0;
  while (n - s > p && m - s > p && old_items[n - 1 - s].is_same_as(new_items[m - 1 - s])) ++s;
  const std::size_t a = n - s - p;
  const std::size_t b = m - s - p;
  ItemAlignment out;
  auto same = [&](std::size_t i, std::size_t j) {
    return old_items[p + i].is_same_as(new_items[p + j]);
  };
  if (b > 0 && a * b > MAX_TABLE) {
    if (a == b) {
      for (std::size_t i = 0; i < a; ++i) {
        if (!same(i, i)) {
          out.removed.push_back(p + i);
          out.added.push_back(p + i);
        }
      }
    } else {
      for (std::size_t i = 0; i < a; ++i) out.removed.push_back(p + i);
      for (std::size_t j = 0; j < b; ++j) out.added.push_back(p + j);
    }
    return out;
  }
  const std::size_t w = b + 1;
  std::vector<std::uint32_t> table((a + 1) * w, 0);
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * w + j]; };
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
      out.removed.push_back(p + i++);
    } else {
      out.added.push_back(p + j++);
    }
  }
  for (; i < a; ++i) out.removed.push_back(p + i);
  for (; j < b; ++j) out.added.push_back(p + j);
  return out;
}

std::vector<Edit> ItemAlignment::edits(std::size_t old_count, std::size_t new_count) const {
  std::vector<Edit> out;
  std::size_t i = 0, j = 0, r = 0, d = 0;
  while (i < old_count || j < new_count) {
    if (r < removed.size() && removed[r] == i) {
      out.push_back({Edit::Kind::Removed, i++, 0});
      ++r;
    } else if (d < added.size() && added[d] == j) {
      out.push_back({Edit::Kind::Added, 0, j++});
      ++d;
    } else {
      out.push_back({Edit::Kind::Kept, i++, j++});
    }
  }
  return out;
}

}  // namespace tovu_gfx::damage
