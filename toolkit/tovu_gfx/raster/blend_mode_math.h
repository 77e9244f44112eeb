#pragma once

#include <cstdint>

#include "tovu_gfx/display/paint.h"

namespace tovu_gfx::raster {

// W3C Compositing and Blending Level 1 separable modes (Multiply .. Exclusion) in f32 on
// unpremultiplied colour; the result is always a valid premultiplied pixel.
std::uint32_t blend_separable(BlendMode mode, std::uint32_t dst, std::uint32_t src);

}  // namespace tovu_gfx::raster
