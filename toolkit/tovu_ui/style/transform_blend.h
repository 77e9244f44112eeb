#pragma once

#include "tovu_core/geom/transform.h"

namespace tovu_ui::style::transform_blend {

using tovu_core::geom::Transform;

// Scale, shear and translation move linearly and the rotation takes the shorter way round;
// transforms that don't decompose (a zero scale) blend number by number.
Transform blend_transform(const Transform& m, const Transform& n, float t);

}  // namespace tovu_ui::style::transform_blend
