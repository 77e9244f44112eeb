#pragma once

// Chaining context lookups (GSUB 6, GPOS 8): backtrack, input and lookahead sequences.

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout {

// With resolved tables in the context, applies from them alone, whichever kind of contextual
// subtable they were resolved from.
std::optional<bool> apply_chaining_context(Bytes subtable, ApplyContext& ctx);
std::optional<Coverage> chaining_first_input_coverage(Bytes subtable);

}  // namespace tovu_text::opentype::layout
