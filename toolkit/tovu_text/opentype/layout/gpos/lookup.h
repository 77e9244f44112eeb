/*
 * Applies one positioning subtable at the context's current position, or finds the coverage that
 * tells which glyphs it can start on.
 */
#pragma once

// The GPOS subtable dispatch, extensions unwrapped.

#include <cstdint>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout::gpos {

std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx);
std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable);

}  // namespace tovu_text::opentype::layout::gpos
