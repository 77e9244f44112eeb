#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gsub {

// Single substitution (GSUB 1): a delta or a substitute per covered glyph.
std::optional<bool> apply_single_substitution(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gsub
