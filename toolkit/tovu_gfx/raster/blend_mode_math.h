#pragma once

#include <cstddef>
#include <cstdint>

#include "tovu_gfx/display/paint.h"

namespace tovu_gfx::raster {

// W3C Compositing and Blending Level 1 separable modes (Multiply .. Exclusion) in f32 on
// unpremultiplied colour; the result is always a valid premultiplied pixel.
std::uint32_t blend_separable(BlendMode mode, std::uint32_t dst, std::uint32_t src);

// The same over a row, as blend_pixel gives it pixel by pixel (coverage first, nothing drawn
// under zero coverage or a transparent source), with the mode chosen once per row and bytes
// turned into floats by table. `src` holds one pixel per target pixel, or a single pixel for a
// solid source. The results are those of blend_separable, bit for bit.
void blend_separable_row(BlendMode mode, std::uint32_t* dst, const std::uint32_t* src,
                         bool solid, const std::uint8_t* coverage, std::size_t n);

}  // namespace tovu_gfx::raster
