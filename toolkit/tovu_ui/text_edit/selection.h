#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "tovu_text/layout/caret.h"
#include "tovu_text/layout/text_span.h"

namespace tovu_ui::text_edit {

using tovu_text::layout::Affinity;
using tovu_text::layout::TextRange;

// The offset clamped to the text and moved back onto a grapheme cluster boundary.
std::size_t snap_offset(std::string_view text, std::size_t offset);

// Byte offsets into the text; the caret is at `focus`, `anchor` is the fixed end.
struct Selection {
  std::size_t anchor = 0;
  std::size_t focus = 0;
  Affinity affinity = Affinity::Downstream;

  static constexpr Selection caret(std::size_t at, Affinity affinity = Affinity::Downstream) {
    return {at, at, affinity};
  }

  bool is_collapsed() const { return anchor == focus; }
  TextRange range() const { return {std::min(anchor, focus), std::max(anchor, focus)}; }
  // Both ends snapped into the text; the affinity stays.
  Selection clamped_to(std::string_view text) const;

  friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace tovu_ui::text_edit
