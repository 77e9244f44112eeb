/*
 * Walks the shaped runs in logical order, clips each to the visible part of the line and splits it
 * wherever the bidi level changes, so that every piece can be reordered as a unit.
 */
#include "tovu_text/layout/line_slices.h"

#include <algorithm>

namespace tovu_text::layout {

void line_pieces(std::span<const ScaledRun> runs, std::size_t start, std::size_t visible_end,
                 std::span<const std::uint8_t> levels, ItemShaper& shaper,
                 std::vector<ScaledRun>& out) {
  out.clear();
  auto level_at = [&](std::size_t q) {
    const std::size_t i = q - start;
    return i < levels.size() ? levels[i] : std::uint8_t{0};
  };
  for (const ScaledRun& r : runs) {
    const std::size_t lo = std::max(start, r.start), hi = std::min(visible_end, r.end);
    if (lo >= hi) continue;
    for (std::size_t a = lo; a < hi;) {
      const std::uint8_t level = level_at(a);
      std::size_t b = a + 1;
      while (b < hi && level_at(b) == level) ++b;
      // Only a part of a run goes through the shaper; a whole run is copied. Levels 0,0,1,1,0 from
      // byte 4 give the pieces [4,6), [6,8) and [8,9).
      ScaledRun piece = a == r.start && b == r.end ? r : shaper.piece(r, a, b);
      piece.level = level;
      out.push_back(std::move(piece));
      a = b;
    }
  }
}

}  // namespace tovu_text::layout
