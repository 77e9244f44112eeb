/*
 * Turns the index lists of an alignment into one ordered sequence of edits, walking the old and
 * new items side by side.
 */
#include "tovu_gfx/damage/item_alignment.h"

namespace tovu_gfx::damage {

ItemAlignment ItemAlignment::make(std::span<const PaintItem> old_items,
                                  std::span<const PaintItem> new_items) {
  ItemAlignment out;
  out.align(old_items.size(), new_items.size(),
            [&](std::size_t i, std::size_t j) { return old_items[i].is_same_as(new_items[j]); });
  return out;
}

std::vector<Edit> ItemAlignment::edits(std::size_t old_count, std::size_t new_count) const {
  std::vector<Edit> out;
  edits_into(old_count, new_count, out);
  return out;
}

void ItemAlignment::edits_into(std::size_t old_count, std::size_t new_count,
                               std::vector<Edit>& out) const {
  out.clear();
  std::size_t i = 0, j = 0, r = 0, d = 0;
  while (i < old_count || j < new_count) {
    // Removals precede additions at the same place. With 3 items on both sides and index 1 in both
    // lists, the result is Kept, Removed, Added, Kept. The counts must be those given to `align`.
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
}

}  // namespace tovu_gfx::damage
