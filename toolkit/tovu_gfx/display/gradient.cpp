/*
 * Spreads colours evenly along a line centred in the unit box, and compares gradients by value.
 */
#include "tovu_gfx/display/gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovu_gfx {

Gradient Gradient::angled(std::span<const Color> colors, float degrees) {
  std::vector<GradientStop> stops;
  std::size_t n = colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A lone colour sits at 0, avoiding a division by zero; three colours get 0, 0.5 and 1.
    float offset = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    stops.push_back({colors[i], offset});
  }
  float radians = degrees * (std::numbers::pi_v<float> / 180);
  float s = std::sin(radians);
  float c = std::cos(radians);
  // At 45 degrees h is about 0.707, so the line runs from (0, 1) to (1, 0).
  float h = (std::fabs(s) + std::fabs(c)) / 2;
  LinearGradient line{{0.5f - h * s, 0.5f + h * c}, {0.5f + h * s, 0.5f - h * c}};
  return Gradient{make_stops(std::move(stops)), line, true, SpreadMode::Pad};
}

bool operator==(const Gradient& p, const Gradient& q) {
  if (!(p.kind == q.kind)) return false;
  // Stops compare by content, so separately allocated lists can match, and a null list equals an
  // empty one.
  auto a = p.stop_list();
  auto b = q.stop_list();
  if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) return false;
  return p.spread == q.spread && p.relative == q.relative;
}

}  // namespace tovu_gfx
