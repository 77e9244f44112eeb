/*
 * Checks that font tables share no bytes by sorting pointers to them by start and comparing
 * neighbours.
 */
#include "tovu_text/opentype/table_directory.h"

#include <algorithm>
#include <vector>

namespace tovu_text::opentype {

std::optional<FontError> reject_overlaps(std::span<const TableRecord> records) {
  std::vector<const TableRecord*> sorted;
  sorted.reserve(records.size());
  for (const TableRecord& r : records) {
    // An empty table placed inside another shares no bytes with it, so it must not count as an
    // overlap.
    if (r.start < r.end) sorted.push_back(&r);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TableRecord* a, const TableRecord* b) { return a->start < b->start; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    // Touching ranges such as [0, 10) and [10, 20) pass, since 10 < 10 is false.
    if (sorted[i]->start < sorted[i - 1]->end) {
      return FontError::malformed(sorted[i]->tag, "table overlaps another table");
    }
  }
  return std::nullopt;
}

}  // namespace tovu_text::opentype
