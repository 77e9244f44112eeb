/*
 * Builds the string a text field shows and converts offsets between it and the real text. Masking
 * comes first and the composition is inserted second, so display_offset passes through the bullets
 * and then the composition, while text_offset undoes them in reverse order.
 */
#include "tovu_ui/text_edit/display_text.h"

#include <algorithm>

#include "tovu_text/segment/grapheme.h"

namespace tovu_ui::text_edit {

DisplayText DisplayText::create(std::string_view text, const EditState& state) {
  DisplayText d;
  d.borrowed_ = text;
  if (state.masked) {
    d.boundaries = tovu_text::segment::grapheme_boundaries(text);
    const std::size_t clusters = d.boundaries->empty() ? 0 : d.boundaries->size() - 1;
    std::string bullets;
    bullets.reserve(clusters * kBullet.size());
    for (std::size_t i = 0; i < clusters; ++i) bullets += kBullet;
    d.owned_ = std::move(bullets);
  }
  if (state.composition && !state.composition->text.empty()) {
    // Needs the boundaries set above to find the caret among the bullets; a focus past the end
    // counts as the end.
    const std::size_t q = d.masked_offset(std::min(text.size(), state.selection.focus));
    if (!d.owned_) d.owned_ = std::string(text);
    d.owned_->insert(q, state.composition->text);
    d.composition = ShownComposition{state.composition->cursor, state.composition->text, q};
  }
  return d;
}

std::size_t DisplayText::masked_offset(std::size_t x) const {
  if (!boundaries) return x;
  const auto not_above = std::upper_bound(boundaries->begin(), boundaries->end(), x);
  // With boundaries 0, 2, 5, offset 3 has two boundaries not above it, so it maps to display
  // offset 3, after one three-byte bullet.
  const auto count = static_cast<std::size_t>(not_above - boundaries->begin());
  return kBullet.size() * (count == 0 ? 0 : count - 1);
}

std::size_t DisplayText::display_offset(std::size_t x) const {
  x = masked_offset(x);
  if (composition && x > composition->start) x += composition->text.size();
  return x;
}

std::size_t DisplayText::text_offset(std::size_t x) const {
  if (composition && x > composition->start) {
    const std::size_t n = composition->text.size();
    // With three composed bytes at 4, display offset 5 gives 4 and 9 gives 6.
    x = std::max(composition->start, x > n ? x - n : 0);
  }
  if (boundaries && !boundaries->empty()) {
    x = (*boundaries)[std::min(boundaries->size() - 1, x / kBullet.size())];
  }
  return x;
}

}  // namespace tovu_ui::text_edit
