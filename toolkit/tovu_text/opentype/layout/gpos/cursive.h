#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Cursive attachment (GPOS 3).
std::optional<bool> apply_cursive_attachment(Bytes subtable, ApplyContext& ctx);
// Turns the chain the child led so that it hangs from the new parent.
void reverse_cursive_chain(std::span<GlyphPosition> positions, std::size_t child,
                           std::size_t new_parent);

}  // namespace tovu_text::opentype::layout::gpos
