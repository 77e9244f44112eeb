#pragma once

// The GSUB subtable dispatch, extensions unwrapped.

#include <cstdint>
#include <optional>

#include "tovu_text/opentype/layout/apply_context.h"
#include "tovu_text/opentype/layout/coverage.h"

namespace tovu_text::opentype::layout::gsub {

std::optional<bool> apply_subtable(std::uint16_t lookup_type, Bytes subtable, ApplyContext& ctx);
// The coverage of the glyphs the subtable can start at; none when unknown or unreadable.
std::optional<Coverage> subtable_coverage(std::uint16_t lookup_type, Bytes subtable);

}  // namespace tovu_text::opentype::layout::gsub
