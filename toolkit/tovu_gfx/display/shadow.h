/*
 * Plain values describing a box shadow, compared field by field, so a NaN blur or spread equals
 * nothing.
 */
#pragma once

#include "tovu_core/color/srgb.h"
#include "tovu_core/geom/vec2.h"

namespace tovu_gfx {

struct BoxShadow {
  tovu_core::geom::Vec2 offset;
  float blur = 0;
  float spread = 0;
  tovu_core::color::Color color;
  bool inset = false;

  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

}  // namespace tovu_gfx
