#pragma once

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/sequence_match.h"

namespace tovu_text::opentype::layout {

// Runs a matched rule's nested lookups (4-byte records: sequence index, lookup index), keeping
// the matched positions in step with the buffer as nested lookups grow or shrink it.
void apply_sequence_lookups(ApplyContext& ctx, const InputMatch& match, Bytes records);

}  // namespace tovu_text::opentype::layout
