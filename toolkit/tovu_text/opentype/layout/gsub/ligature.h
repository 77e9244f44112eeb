#pragma once

#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/sequence_match.h"

namespace tovu_text::opentype::layout::gsub {

// Ligature substitution (GSUB 4).
std::optional<bool> apply_ligature_substitution(Bytes subtable, ApplyContext& ctx);
// Replaces the matched glyphs by one, keeping the ligature bookkeeping of skipped marks.
void ligate(ApplyContext& ctx, GlyphId ligature, const InputMatch& match);

}  // namespace tovu_text::opentype::layout::gsub
