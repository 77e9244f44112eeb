#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Mark-to-mark attachment (GPOS 6).
std::optional<bool> apply_mark_to_mark(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gpos
