/*
 * Turns parent-relative attachment offsets into final ones by recursing up the chain, so the
 * parent's own offset is settled before it is added.
 */
#include "tovu_text/opentype/layout/gpos/attachment.h"

#include <cstdint>

namespace tovu_text::opentype::layout::gpos {

void propagate(std::span<GlyphPosition> pos, std::size_t i, bool right_to_left, unsigned depth) {
  const std::int32_t chain = pos[i].attach_chain;
  if (chain == 0) return;
  // Cleared before recursing, so that a chain looping back on itself ends here.
  pos[i].attach_chain = 0;
  const std::int64_t parent = static_cast<std::int64_t>(i) + chain;
  if (depth == 0 || parent < 0 || static_cast<std::size_t>(parent) >= pos.size()) return;
  const auto j = static_cast<std::size_t>(parent);
  propagate(pos, j, right_to_left, depth - 1);
  GlyphPosition& p = pos[i];
  if (p.attach_kind == 1) {
    p.x_offset += pos[j].x_offset;
    p.y_offset += pos[j].y_offset;
    if (j < i) {
      if (!right_to_left) {
        // Takes back the advances from the parent up to this glyph: a mark placed 200 into a base
        // of advance 500 gets 200 - 500 = -300.
        for (std::size_t k = j; k < i; ++k) {
          p.x_offset -= pos[k].x_advance;
          p.y_offset -= pos[k].y_advance;
        }
      } else {
        for (std::size_t k = j + 1; k <= i; ++k) {
          p.x_offset += pos[k].x_advance;
          p.y_offset += pos[k].y_advance;
        }
      }
    }
  } else if (p.attach_kind == 2) {
    // Cursive links pass on only y, as their x is already settled in the advances.
    p.y_offset += pos[j].y_offset;
  }
}

}  // namespace tovu_text::opentype::layout::gpos
