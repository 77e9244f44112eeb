#include "ui/window/window_icon.h"

#include <algorithm>
#include <cmath>

namespace orvik::ui::window {

namespace {

// A rounded square in the accent colour with a dark play triangle, drawn by sampling each
// pixel on a 4 × 4 grid so the edges come out smooth.
constexpr float kRadius = 14;
constexpr int kSamples = 4;

bool in_square(float x, float y) {
  const float lo = 2, hi = kIconSide - 2.0f;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const float cx = std::clamp(x, lo + kRadius, hi - kRadius);
  const float cy = std::clamp(y, lo + kRadius, hi - kRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
}

// The triangle (24, 18) (46, 32) (24, 46): inside when on the inner side of all three edges.
bool in_triangle(float x, float y) {
  auto side = [&](float ax, float ay, float bx, float by) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  };
  return side(24, 18, 46, 32) >= 0 && side(46, 32, 24, 46) >= 0 && side(24, 46, 24, 18) >= 0;
}

}  // namespace

std::vector<std::uint8_t> icon_pixels() {
  std::vector<std::uint8_t> out(kIconSide * kIconSide * 4);
  const float accent[3] = {0xF5, 0xC0, 0x4A};
  const float ink[3] = {0x1C, 0x15, 0x00};
  for (std::uint32_t py = 0; py < kIconSide; ++py) {
    for (std::uint32_t px = 0; px < kIconSide; ++px) {
      int square = 0, mark = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples;
          const float y = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples;
          if (!in_square(x, y)) continue;
          ++square;
          if (in_triangle(x, y)) ++mark;
        }
      }
      std::uint8_t* p = &out[(py * kIconSide + px) * 4];
      // Colour by the share of the triangle among the covered samples; alpha by coverage.
      const float t = square ? static_cast<float>(mark) / static_cast<float>(square) : 0;
      for (int c = 0; c < 3; ++c) {
        p[c] = static_cast<std::uint8_t>(std::lround(accent[c] + (ink[c] - accent[c]) * t));
      }
      p[3] = static_cast<std::uint8_t>(
          std::lround(255.0f * static_cast<float>(square) / (kSamples * kSamples)));
    }
  }
  return out;
}

}  // namespace orvik::ui::window
