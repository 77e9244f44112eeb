#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"

namespace tovu_text::opentype::layout::gsub {

// Reverse chaining single substitution (GSUB 8), walked from the end of the buffer.
std::optional<bool> apply_reverse_chaining_substitution(Bytes subtable, ApplyContext& ctx);

}  // namespace tovu_text::opentype::layout::gsub
