/*
 * Combines a colour, gradient or image with an opacity and a blend mode, as one value that drawing
 * commands hold and compare.
 */
#pragma once

#include <cstdint>
#include <variant>

#include "tovu_gfx/display/gradient.h"
#include "tovu_gfx/display/image_pattern.h"

namespace tovu_gfx {

// Shared by single paints and by whole layers, which PushLayer gives a mode of their own.
enum class BlendMode : std::uint8_t {
  SrcOver = 0,
  Multiply = 1,
  Screen = 2,
  Overlay = 3,
  Darken = 4,
  Lighten = 5,
  ColorDodge = 6,
  ColorBurn = 7,
  HardLight = 8,
  SoftLight = 9,
  Difference = 10,
  Exclusion = 11,
  Plus = 12,
};

// Solid colour (tag 0), gradient (1) or image (2).
using PaintSource = std::variant<Color, Gradient, ImagePattern>;

// Copies share gradient stops and image pixels through their shared pointers. Equality needs the
// same source alternative first, so a solid colour never equals a one-colour gradient.
struct Paint {
  PaintSource source = Color{0, 0, 0, 1};
  float opacity = 1;  // multiplies the source's alpha
  BlendMode blend = BlendMode::SrcOver;

  static Paint solid(Color c) { return Paint{c, 1, BlendMode::SrcOver}; }
  static Paint gradient(Gradient g) { return Paint{std::move(g), 1, BlendMode::SrcOver}; }
  static Paint image(ImagePattern p) { return Paint{std::move(p), 1, BlendMode::SrcOver}; }

  friend bool operator==(const Paint&, const Paint&) = default;
};

}  // namespace tovu_gfx
