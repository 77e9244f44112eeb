#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tovu_gfx {

enum class LineCap : std::uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : std::uint8_t { Miter = 0, Round = 1, Bevel = 2 };

struct Dash {
  std::shared_ptr<const std::vector<float>> intervals;  // on, off, on, off ...
  float offset = 0;  // how far into the pattern the path starts
};

struct StrokeStyle {
  float width = 1;
  float miter_limit = 4;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::optional<Dash> dash;
};

// Width, miter limit, cap and join; then both undashed, or both dashed with equal offsets and
// intervals.
bool operator==(const StrokeStyle& p, const StrokeStyle& q);

}  // namespace tovu_gfx
