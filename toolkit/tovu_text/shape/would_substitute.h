#pragma once

#include <span>

#include "tovu_text/font.h"
#include "tovu_text/shape/shape_plan.h"

namespace tovu_text::shape {

// Whether any GSUB lookup of the feature applies to the glyph sequence. `probe` is the
// caller's buffer to run the lookups over; what it held before is lost. The skipping route
// passes over lookups that cannot start at any of the glyphs and applies the rest from the
// plan's digests; the plain route tries every lookup from the bytes. Both answer alike.
bool would_substitute(const ShapePlan& plan, Tag feature, std::span<const GlyphId> glyphs,
                      GlyphBuffer& probe, LookupRoute route = LookupRoute::Skipping);

}  // namespace tovu_text::shape
