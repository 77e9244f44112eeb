#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gpos {

// Single adjustment (GPOS 1).
std::optional<bool> apply_single_adjustment(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gpos
