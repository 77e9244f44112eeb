#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Mark-to-ligature attachment (GPOS 5).
std::optional<bool> apply_mark_to_ligature(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gpos
