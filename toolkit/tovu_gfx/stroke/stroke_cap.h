#pragma once

#include "tovu_gfx/display/stroke.h"
#include "tovu_gfx/path/path_builder.h"

namespace tovu_gfx {

// The right-hand normal of a direction on screen (y down).
constexpr Vec2 normal_of(Vec2 d) {
  return {-d.y, d.x};
}

// A cap at the end point p of a side travelling along d, the builder standing at
// p + w·normal_of(d); leaves it where the other side starts (p − w·normal_of(d)) or before it.
void append_cap(PathBuilder& out, LineCap cap, Vec2 p, Vec2 d, float w);

// A cap-shaped dot of half width h around p, aligned with the unit direction d.
void append_dot(PathBuilder& out, LineCap cap, Vec2 p, Vec2 d, float h);

}  // namespace tovu_gfx
