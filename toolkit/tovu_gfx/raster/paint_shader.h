#pragma once

// A paint prepared for one drawing command: rows of premultiplied source pixels, sampled at
// device pixel centres mapped back into the paint's own space.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "tovu_gfx/display/paint.h"
#include "tovu_gfx/path/path.h"
#include "tovu_gfx/raster/gradient_ramp.h"
#include "tovu_gfx/raster/image_shader.h"

namespace tovu_gfx::raster {

// The inverse map, or nothing when it is singular or has a non-finite coefficient.
std::optional<Transform> invert(const Transform& t);

namespace shader {

struct None {};
struct Solid {
  std::uint32_t pixel = 0;
};

// Positions along start→end: t = ((p − start) · direction) / |direction|².
struct Linear {
  Vec2 start;
  Vec2 direction;
  float inverse_length2 = 0;
};
struct Radial {
  Vec2 center;
  float inverse_radius = 0;
};
// Positions grow clockwise on screen from the start angle, one turn per unit.
struct Angular {
  Vec2 center;
  float start_angle = 0;
};
// Paints the last stop everywhere.
struct Degenerate {};
using GradientGeometry = std::variant<Linear, Radial, Angular, Degenerate>;

struct Gradient {
  GradientRamp ramp;
  // The last row resolved: its positions' bits, the key (a row's pixels are a function of
  // them alone), and its pixels.
  std::vector<std::uint32_t> t_cache;
  std::vector<std::uint32_t> row_cache;
  GradientGeometry geometry;
  Transform inverse;  // device pixel to gradient space
};

struct Image {
  ImageShader image;
  Transform inverse;  // device pixel to image pixel
  float opacity = 1;
  SpreadMode spread = SpreadMode::Pad;
  bool smooth = true;
};

}  // namespace shader

// The image shader's routes: whole-pixel translations of nearest samples take the fast one
// when it applies; tests force each and compare them.
enum class ImageRoute { Fast, Plain };
void shade_image_row(const shader::Image& s, std::uint32_t x, std::int32_t y,
                     std::span<std::uint32_t> out, ImageRoute route);

// The lists of a gradient shader, kept between commands.
struct GradientStorage {
  std::vector<RampStop> stops;
  // A stop by the bits of its numbers: a table is a function of its stops' bits alone, so it
  // is kept exactly when they are equal (0 and -0 differ, a NaN matches its own bits).
  struct StopBits {
    std::uint32_t r = 0, g = 0, b = 0, a = 0, offset = 0;
    static StopBits of(const RampStop& s);
    friend bool operator==(const StopBits&, const StopBits&) = default;
  };
  // The last ramp's table and the stops it was built from, so a gradient whose stops repeat
  // (a row of equal buttons) keeps it instead of building it again.
  std::vector<std::uint32_t> table;
  std::vector<StopBits> table_key;
  std::vector<std::uint32_t> t_cache;
  std::vector<std::uint32_t> row_cache;
};

struct PaintShader {
  std::variant<shader::None, shader::Solid, shader::Gradient, shader::Image> kind;

  // `transform` maps user space to device pixels; `paint_box` is the bounds of the shape
  // drawn (the box of bounding-box gradients). None when nothing can be drawn.
  static PaintShader make(const Paint& paint, const Transform& transform, const Rect& paint_box);
  // The same, building a gradient in the lists of `storage`; give_back returns them, so a
  // renderer that lends the same storage every time allocates nothing once warm.
  static PaintShader make(const Paint& paint, const Transform& transform, const Rect& paint_box,
                          GradientStorage& storage);
  void give_back(GradientStorage& storage);

  // Fills `out` with the source pixels of device pixels (x + i, y). Only the gradient caches
  // change, so rows may be asked for in any order.
  void shade_row(std::uint32_t x, std::int32_t y, std::span<std::uint32_t> out);

  // The one pixel of None (0) and Solid shaders; nothing for the others.
  std::optional<std::uint32_t> solid_pixel() const;
  // None, or a solid shader whose pixel is 0.
  bool draws_nothing() const;
};

}  // namespace tovu_gfx::raster
