#pragma once

// Row blenders over premultiplied ARGB targets (0xAARRGGBB) under 8-bit coverage.
// SrcOver and Plus are exact integer paths; the other modes go through blend_separable.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovu_gfx/display/paint.h"

namespace tovu_gfx::raster {

// x / 255 rounded to nearest, for x in 0..65025.
constexpr std::uint32_t div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// trunc(v·255 + 0.5) clamped to 0..cap, NaN giving 0: how float channels become bytes.
inline std::uint32_t unit_to_byte(float v, std::uint32_t cap) {
  float t = v * 255 + 0.5f;
  if (!(t > 0)) return 0;
  return t >= static_cast<float>(cap) ? cap : static_cast<std::uint32_t>(t);
}

// All four bytes of p scaled by k / 255, each rounded.
constexpr std::uint32_t scale_pixel(std::uint32_t p, std::uint32_t k) {
  std::uint32_t rb = (p & 0x00FF00FFu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return ag | rb;
}

// Per channel min(a + b, 255).
constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  std::uint32_t rb = (a & 0x00FF00FFu) + (b & 0x00FF00FFu);
  std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu);
  std::uint32_t rb_carry = rb & 0x01000100u;
  std::uint32_t ag_carry = ag & 0x01000100u;
  rb = (rb | (rb_carry - (rb_carry >> 8))) & 0x00FF00FFu;
  ag = (ag | (ag_carry - (ag_carry >> 8))) & 0x00FF00FFu;
  return (ag << 8) | rb;
}

// Source-over of an already coverage-scaled source, saturating per channel.
constexpr std::uint32_t source_over(std::uint32_t d, std::uint32_t s) {
  return saturating_add(s, scale_pixel(d, 255 - (s >> 24)));
}

// Length of the leading run of bytes that are all 255 (full) or all below 255 (not full).
std::size_t run_length(std::span<const std::uint8_t> coverage, bool full);

std::uint32_t blend_pixel(std::uint32_t dst, std::uint32_t src, std::uint8_t coverage,
                          BlendMode mode);

// One source pixel over the row.
void blend_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                     std::span<const std::uint8_t> coverage, BlendMode mode);

// blend_row_solid over each row of a block: row r is `width` pixels at dst + r·dst_stride under
// `width` bytes at coverage + r·coverage_stride.
void blend_block_solid(std::uint32_t* dst, std::size_t dst_stride, std::uint32_t src,
                       const std::uint8_t* coverage, std::size_t coverage_stride, std::size_t width,
                       std::size_t height, BlendMode mode);

// A source row over the row, pixel for pixel. For SrcOver and Plus the coverage row sets the
// length and src and dst must be at least as long.
void blend_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
               std::span<const std::uint8_t> coverage, BlendMode mode);

// Every pixel of the row becomes `pixel`.
void fill_row(std::span<std::uint32_t> dst, std::uint32_t pixel);

// The source replaces the target in proportion to coverage (no blending).
void replace_row_solid(std::span<std::uint32_t> dst, std::uint32_t src,
                       std::span<const std::uint8_t> coverage);
void replace_row(std::span<std::uint32_t> dst, std::span<const std::uint32_t> src,
                 std::span<const std::uint8_t> coverage);

}  // namespace tovu_gfx::raster
