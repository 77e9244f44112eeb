#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gsub {

// Multiple substitution (GSUB 2): one glyph into a sequence, possibly empty.
std::optional<bool> apply_multiple_substitution(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gsub
