#pragma once

#include <span>

#include "tovu_gfx/display/stroke.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {

// The outline of a stroke as a path in the input's coordinates, to be filled non-zero. Empty
// for a width that is not finite and positive; an unusable dash strokes solid. `tolerance` is
// in path units.
Path stroke_outline(const Path& path, const StrokeStyle& style, float tolerance);

// Appends the outline of one polyline: both sides with joins, and caps when it is open.
void append_polyline_outline(PathBuilder& out, std::span<const Vec2> points, bool closed,
                             const StrokeStyle& style, float tolerance);

}  // namespace tovu_gfx
