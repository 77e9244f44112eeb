/*
 * Blends two paints at time t. Paints of one blend mode mix source by source, with a solid colour
 * turned into a gradient shaped like the other end. Where no such mix exists, the first paint
 * fades out before the second fades in. A paint missing on one side changes only the opacity of
 * the other.
 */
#include "tovu_ui/style/paint_blend.h"

#include <algorithm>

#include "tovu_ui/style/gradient_blend.h"

namespace tovu_ui::style::paint_blend {

namespace {

using gradient_blend::blend_color;
using gradient_blend::blend_gradient;
using gradient_blend::gradient_of_color;
using tovu_gfx::Color;
using tovu_gfx::Gradient;

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

Paint with_opacity(const Paint& p, float opacity) {
  return Paint{p.source, opacity, p.blend};
}

// Two solid colours also end in none here, so blend_paint has to deal with that pair before
// calling this.
std::optional<Gradient> blend_sources(const Paint& a, const Paint& b, float t) {
  const auto* ca = std::get_if<Color>(&a.source);
  const auto* cb = std::get_if<Color>(&b.source);
  const auto* ga = std::get_if<Gradient>(&a.source);
  const auto* gb = std::get_if<Gradient>(&b.source);
  if (ca && gb) return blend_gradient(gradient_of_color(*ca, *gb), *gb, t);
  if (ga && cb) return blend_gradient(*ga, gradient_of_color(*cb, *ga), t);
  if (ga && gb) return blend_gradient(*ga, *gb, t);
  return std::nullopt;
}

}  // namespace

Paint blend_paint(const Paint& a, const Paint& b, float t) {
  if (a.blend == b.blend) {
    float opacity = clamp01(a.opacity + t * (b.opacity - a.opacity));
    const auto* ca = std::get_if<Color>(&a.source);
    const auto* cb = std::get_if<Color>(&b.source);
    if (ca && cb) return Paint{blend_color(*ca, *cb, t), opacity, a.blend};
    if (std::optional<Gradient> g = blend_sources(a, b, t))
      return Paint{std::move(*g), opacity, a.blend};
  }
  // At t = 0.25 the first paint has half its opacity, at 0.5 nothing shows, and at 0.75 the second
  // has half of its own.
  if (t < 0.5f) return with_opacity(a, a.opacity * clamp01(1 - 2 * t));
  return with_opacity(b, b.opacity * clamp01(2 * t - 1));
}

std::optional<Paint> blend_optional_paint(const std::optional<Paint>& a,
                                          const std::optional<Paint>& b, float t) {
  if (!a && !b) return std::nullopt;
  if (!a) return with_opacity(*b, b->opacity * clamp01(t));
  if (!b) return with_opacity(*a, a->opacity * clamp01(1 - t));
  return blend_paint(*a, *b, t);
}

}  // namespace tovu_ui::style::paint_blend
