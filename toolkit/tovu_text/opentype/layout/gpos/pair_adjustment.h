#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Pair adjustment (GPOS 2), by glyph pairs or by class pairs.
std::optional<bool> apply_pair_adjustment(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gpos
