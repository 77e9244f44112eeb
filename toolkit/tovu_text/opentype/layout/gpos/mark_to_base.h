#pragma once

#include <cstddef>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Mark-to-base attachment (GPOS 4).
std::optional<bool> apply_mark_to_base(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gpos
