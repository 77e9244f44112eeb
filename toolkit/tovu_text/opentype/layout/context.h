#pragma once

// Context lookups (GSUB 5, GPOS 7) and the pieces the other contextual lookups share.

#include <cstddef>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/sequence_match.h"

namespace tovu_text::opentype::layout {

// Entry `index` of an array of 16-bit offsets whose count is at `at`.
struct Indexed {
  bool malformed = false;
  std::optional<Bytes> bytes;  // none: index past the count or offset 0
};
Indexed indexed_subtable(Bytes subtable, std::size_t at, std::size_t index);

std::optional<bool> apply_context(Bytes subtable, ApplyContext& ctx);
std::optional<Coverage> first_input_coverage(Bytes subtable);

// Marks the matched range unsafe to break and runs the rule's nested lookups.
void apply_matched_rule(ApplyContext& ctx, const InputMatch& match, Bytes records);

}  // namespace tovu_text::opentype::layout
