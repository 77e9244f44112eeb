#pragma once

// Chaining context lookups (GSUB 6, GPOS 8): backtrack, input and lookahead sequences.

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout {

struct ResolvedChain;

std::optional<bool> apply_chaining_context(Bytes subtable, ApplyContext& ctx);
// What the bytes of the subtable it was resolved from would do, chaining or not.
bool apply_resolved_chain(const ResolvedChain& chain, ApplyContext& ctx);
std::optional<Coverage> chaining_first_input_coverage(Bytes subtable);

}  // namespace tovu_text::opentype::layout
