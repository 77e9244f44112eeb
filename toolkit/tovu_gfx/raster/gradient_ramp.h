#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_gfx/display/gradient.h"

namespace tovu_gfx::raster {

// A premultiplied float colour as a valid premultiplied pixel: each byte is trunc(v·255 + 0.5)
// saturated to 0..255, the colour bytes capped at alpha; NaN gives 0.
std::uint32_t pack_premultiplied(float r, float g, float b, float a);

struct RampStop {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied
  float offset = 0;
};

// Where a position lies among the stops: before the first, between stop k - 1 and k (k >= 1),
// or at or after the last.
struct StopPosition {
  enum class Kind : std::uint8_t { Before, Between, After };
  Kind kind = Kind::Before;
  std::size_t k = 0;
  friend bool operator==(const StopPosition&, const StopPosition&) = default;
};

// Gradient positions (0..1 after the spread) to pixels; a 1025-entry table when no component
// steps by more than one 8-bit level between entries.
struct GradientRamp {
  std::vector<RampStop> stops;  // sorted by offset, never empty
  std::vector<std::uint32_t> table;
  bool table_ok = false;
  SpreadMode spread = SpreadMode::Pad;

  static constexpr std::size_t TABLE_SIZE = 1025;

  // Nothing when the gradient has no stops. `reuse` lends its lists' storage, so a ramp made
  // again in the place of an earlier one allocates nothing once warm.
  static std::optional<GradientRamp> make(const Gradient& gradient, float opacity);
  static std::optional<GradientRamp> make(const Gradient& gradient, float opacity,
                                          GradientRamp&& reuse);

  StopPosition find(float t) const;
  // Whether t falls in the same place, without a search.
  bool holds(StopPosition place, float t) const;
  std::uint32_t pixel_in(StopPosition position, float t) const;
  void build_table();
  // Each of the positions (f32 bit patterns in the row) becomes its pixel.
  void resolve_positions(std::span<std::uint32_t> row);
};

}  // namespace tovu_gfx::raster
