/*
 * Mixes colours and gradients for transitions. blend_gradient pairs stops by index when the counts
 * match; otherwise it samples both gradients through color_at at their merged offsets and pairs
 * those. It returns nullopt when the two differ in kind, relative or spread, or cannot share a
 * stop list, and its caller must then blend some other way.
 */
#include "tovu_ui/style/gradient_blend.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include "tovu_core/color/oklab_mix.h"

namespace tovu_ui::style::gradient_blend {

namespace {

constexpr float kSameOffset = 1e-5f;
constexpr std::size_t kMaxCommonOffsets = 16;

float lerp(float a, float b, float t) {
  return a + t * (b - a);
}

bool has_hard_edge(std::span<const GradientStop> stops) {
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // Two stops at practically one offset form a sharp edge, which resampling would lose because
    // it takes a single colour per offset.
    if (std::fabs(stops[i].offset - stops[i - 1].offset) < kSameOffset) return true;
  }
  return false;
}

std::vector<GradientStop> resample(std::span<const GradientStop> stops,
                                   std::span<const float> offsets) {
  std::vector<GradientStop> out;
  out.reserve(offsets.size());
  for (float o : offsets) out.push_back({color_at(stops, o), o});
  return out;
}

// Offsets stay ascending and inside 0..1 whatever t does.
std::vector<GradientStop> pair_stops(std::span<const GradientStop> a,
                                     std::span<const GradientStop> b, float t) {
  std::vector<GradientStop> out;
  // b must have at least as many stops as a; both calls pass lists of equal length.
  out.reserve(a.size());
  float bound = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    float o = lerp(a[i].offset, b[i].offset, t);
    // An overshooting t can make neighbours cross: offsets 0.5 and 0.6 moving to 0.1 and 0.9 give
    // 0.7 and 0.45 at t = -0.5, and the second is raised to 0.7. A NaN takes the previous offset.
    o = std::isnan(o) ? bound : std::clamp(o, bound, 1.0f);
    bound = o;
    out.push_back({blend_color(a[i].color, b[i].color, t), o});
  }
  return out;
}

}  // namespace

Color blend_color(const Color& a, const Color& b, float t) {
  return blend_rule::blend_by(a, b, t, [&] { return Color::lerp(a, b, t); });
}

Gradient gradient_of_color(const Color& color, const Gradient& shape) {
  std::vector<GradientStop> stops;
  // Each stop gets the one colour at the shape's own offset. With kind, relative and spread copied
  // too, the result passes blend_gradient's first check against that shape.
  for (const GradientStop& s : shape.stop_list()) stops.push_back({color, s.offset});
  return Gradient{Gradient::make_stops(std::move(stops)), shape.kind, shape.relative, shape.spread};
}

Color color_at(std::span<const GradientStop> stops, float p) {
  if (stops.empty()) return Color{0, 0, 0, 0};
  if (p <= stops.front().offset) return stops.front().color;
  if (p >= stops.back().offset) return stops.back().color;
  // The last stop at or before p.
  auto next = std::upper_bound(stops.begin(), stops.end(), p,
                               [](float v, const GradientStop& s) { return v < s.offset; });
  // Here p lies strictly between the first and last offsets, so with ascending stops next is
  // neither begin nor end, and i.offset <= p < j.offset keeps the divisor above zero.
  const GradientStop& j = *next;
  const GradientStop& i = *(next - 1);
  float u = (p - i.offset) / (j.offset - i.offset);
  float alpha = i.color.a + u * (j.color.a - i.color.a);
  // Also catches a NaN alpha, and keeps the division below from dividing by zero.
  if (!(alpha > 0)) return Color{0, 0, 0, 0};
  auto channel = [&](float ci, float cj) {
    // Channels are mixed weighted by alpha, then divided by the mixed alpha. Halfway from opaque
    // red to transparent black, red is (1 - 0.5) / 0.5 = 1, so the colour fades without darkening.
    return (ci * i.color.a + u * (cj * j.color.a - ci * i.color.a)) / alpha;
  };
  return {channel(i.color.r, j.color.r), channel(i.color.g, j.color.g),
          channel(i.color.b, j.color.b), alpha};
}

std::optional<Gradient> blend_gradient(const Gradient& a, const Gradient& b, float t) {
  if (a.kind.index() != b.kind.index() || a.relative != b.relative || a.spread != b.spread) {
    return std::nullopt;
  }
  tovu_gfx::GradientKind kind = std::visit(
      [&](const auto& ga) -> tovu_gfx::GradientKind {
        using G = std::decay_t<decltype(ga)>;
        // The kind indexes were found equal above, so this get cannot throw.
        const G& gb = std::get<G>(b.kind);
        if constexpr (std::is_same_v<G, tovu_gfx::LinearGradient>) {
          return G{{lerp(ga.start.x, gb.start.x, t), lerp(ga.start.y, gb.start.y, t)},
                   {lerp(ga.end.x, gb.end.x, t), lerp(ga.end.y, gb.end.y, t)}};
        } else if constexpr (std::is_same_v<G, tovu_gfx::RadialGradient>) {
          return G{{lerp(ga.center.x, gb.center.x, t), lerp(ga.center.y, gb.center.y, t)},
                   std::max(lerp(ga.radius, gb.radius, t), 0.0f)};
        } else {
          return G{{lerp(ga.center.x, gb.center.x, t), lerp(ga.center.y, gb.center.y, t)},
                   lerp(ga.start_angle, gb.start_angle, t)};
        }
      },
      a.kind);

  std::span<const GradientStop> sa = a.stop_list();
  std::span<const GradientStop> sb = b.stop_list();
  std::vector<GradientStop> stops;
  if (sa.size() == sb.size()) {
    stops = pair_stops(sa, sb, t);
  } else {
    // Only unequal counts need resampling; with equal counts the stops pair by index and an edge
    // can stay.
    if (has_hard_edge(sa) || has_hard_edge(sb)) return std::nullopt;
    std::vector<float> all;
    all.reserve(sa.size() + sb.size());
    for (const GradientStop& s : sa) all.push_back(s.offset);
    for (const GradientStop& s : sb) all.push_back(s.offset);
    // strong_order ranks NaN as well, where a plain < would break the strict ordering std::sort
    // requires.
    std::sort(all.begin(), all.end(), [](float x, float y) { return std::strong_order(x, y) < 0; });
    std::vector<float> offsets;
    for (float o : all) {
      // Merges near-equal offsets: 0, 1 and 0, 0.5, 1 become 0, 0.5, 1. The test runs against the
      // last offset kept, so the list must be sorted first.
      if (offsets.empty() || !(std::fabs(o - offsets.back()) < kSameOffset)) offsets.push_back(o);
      // Gives up at the seventeenth distinct offset, which bounds the size of a resampled list.
      if (offsets.size() > kMaxCommonOffsets) return std::nullopt;
    }
    stops = pair_stops(resample(sa, offsets), resample(sb, offsets), t);
  }
  return Gradient{Gradient::make_stops(std::move(stops)), kind, a.relative, a.spread};
}

}  // namespace tovu_ui::style::gradient_blend
