#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tovu_gfx/raster/coverage_buffer.h"

namespace tovu_gfx::raster::testing {

// The buffer's bytes over `area`, row by row, read through the spans.
inline std::vector<std::uint8_t> bytes_in(const CoverageBuffer& c, const PixelRect& area) {
  std::vector<std::uint8_t> out;
  for (std::int32_t y = area.y0; y < area.y1; ++y) {
    for (std::int32_t x = area.x0; x < area.x1; ++x) out.push_back(c.at(x, y));
  }
  return out;
}

// Checks the buffer's invariants: bytes outside spans and past the rows are 0.
inline std::string check_invariants(const CoverageBuffer& c) {
  const auto& data = c.data();
  for (std::size_t r = 0; r < c.height(); ++r) {
    auto [s, e] = c.span(r);
    if (s > e || e > c.width()) return "bad span in row " + std::to_string(r);
    for (std::size_t i = 0; i < c.width(); ++i) {
      if ((i < s || i >= e) && c.row(r)[i] != 0) return "byte outside span in row " + std::to_string(r);
    }
  }
  for (std::size_t i = c.width() * c.height(); i < data.size(); ++i) {
    if (data[i] != 0) return "stale byte past the rows at " + std::to_string(i);
  }
  return "";
}

}  // namespace tovu_gfx::raster::testing
