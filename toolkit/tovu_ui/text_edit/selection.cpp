/*
 * Fits byte offsets to a text: one past the end becomes the end, one inside a grapheme cluster
 * moves back to a boundary.
 */
#include "tovu_ui/text_edit/selection.h"

#include "tovu_text/segment/grapheme.h"

namespace tovu_ui::text_edit {

std::size_t snap_offset(std::string_view text, std::size_t offset) {
  // Clamped first, so the boundary lookups never see an offset past the end.
  offset = std::min(offset, text.size());
  if (tovu_text::segment::is_grapheme_boundary(text, offset)) return offset;
  return tovu_text::segment::previous_grapheme_boundary(text, offset);
}

Selection Selection::clamped_to(std::string_view text) const {
  return {snap_offset(text, anchor), snap_offset(text, focus), affinity};
}

}  // namespace tovu_ui::text_edit
