/*
 * Blends two looks at a progress t and writes the result into a ResolvedStyle, along two parallel
 * paths. AnimatedProperties carries shadow lists and whatever paints the style holds, while
 * LookSummary carries solid paints and plain numbers, and its of() refuses a style that does not
 * fit. The summary path repeats the rules of the general one, so a changed fade, clamp or
 * blend-mode rule has to change in both or the two drift apart. For a pair blended many times,
 * Labs::of is called once and its result passed to each blend.
 */
#include "tovu_ui/style/animated_properties.h"

#include <algorithm>

#include "tovu_core/color/oklab_mix.h"
#include "tovu_ui/style/gradient_blend.h"
#include "tovu_ui/style/paint_blend.h"
#include "tovu_ui/style/transform_blend.h"

namespace tovu_ui::style {

namespace {

using gradient_blend::blend_color;
using tovu_core::color::Color;
using tovu_core::geom::Transform;
using tovu_gfx::BoxShadow;

// Progress t is not clamped, so an overshooting easing runs past b: lerp(0, 10, 1.2) is 12.
// Results with a limited range are clamped by the callers.
float lerp(float a, float b, float t) {
  return a + t * (b - a);
}
float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

BoxShadow blend_one(const BoxShadow& a, const BoxShadow& b, float t) {
  // An inset and an outer shadow have no form in between, so a shows whole below t = 0.5 and b
  // from there on.
  if (a.inset != b.inset) return t < 0.5f ? a : b;
  // An overshooting t can push the blur below zero, as 4 to 0 at t = 1.1 gives -0.4, so it is
  // floored; offsets and spread keep their sign.
  return {{lerp(a.offset.x, b.offset.x, t), lerp(a.offset.y, b.offset.y, t)},
          std::max(lerp(a.blur, b.blur, t), 0.0f),
          lerp(a.spread, b.spread, t),
          blend_color(a.color, b.color, t),
          a.inset};
}

TextShadow blend_one(const TextShadow& a, const TextShadow& b, float t) {
  return {lerp(a.offset_x, b.offset_x, t), lerp(a.offset_y, b.offset_y, t),
          std::max(lerp(a.blur, b.blur, t), 0.0f), blend_color(a.color, b.color, t)};
}

template <class Shadow>
Shadow faded(Shadow s, float weight) {
  // The weight comes from an eased t that may leave 0..1. Unclamped, 1 - t at t = 1.2 would make
  // alpha negative, and a weight above 1 would make the shadow stronger than its own colour.
  s.color.a *= clamp01(weight);
  return s;
}

// Index by index; an entry on one side only fades in or out.
template <class Shadow>
std::vector<Shadow> blend_shadows(const std::vector<Shadow>& a, const std::vector<Shadow>& b,
                                  float t) {
  std::vector<Shadow> out;
  // The longer list sets the length. With two shadows against one at t = 0.25, entry 0 is mixed
  // and entry 1 keeps 75% of its alpha.
  std::size_t n = std::max(a.size(), b.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < a.size() && i < b.size()) {
      out.push_back(blend_one(a[i], b[i], t));
    } else if (i < a.size()) {
      out.push_back(faded(a[i], 1 - t));
    } else {
      out.push_back(faded(b[i], t));
    }
  }
  return out;
}

// As Paint's own comparison; two solid colours, which nearly every look holds, are compared
// without visiting the variant.
bool same_paint(const tovu_gfx::Paint& a, const tovu_gfx::Paint& b) {
  const auto* x = std::get_if<tovu_core::color::Color>(&a.source);
  const auto* y = std::get_if<tovu_core::color::Color>(&b.source);
  if (x && y) return *x == *y && a.opacity == b.opacity && a.blend == b.blend;
  return a == b;
}

bool same_paint(const std::optional<tovu_gfx::Paint>& a, const std::optional<tovu_gfx::Paint>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Two absent paints count as equal; past the line above, a present a means b is present too.
  return !a || same_paint(*a, *b);
}

// Returns false for a paint that is not a solid colour, leaving out untouched; LookSummary::of
// then gives up on the whole style.
bool summarise(const tovu_gfx::Paint& p, LookSummary::Solid& out) {
  const auto* c = std::get_if<tovu_core::color::Color>(&p.source);
  if (!c) return false;
  out = {*c, p.opacity, p.blend, true};
  return true;
}

bool summarise(const std::optional<tovu_gfx::Paint>& p, LookSummary::Solid& out) {
  // An absent paint succeeds without writing, so out must arrive as a default Solid. That empty
  // form is what equality and same_solid expect for "no paint".
  return !p || summarise(*p, out);
}

tovu_gfx::Paint paint_of(const LookSummary::Solid& s) {
  return {s.color, s.opacity, s.blend};
}

std::optional<tovu_gfx::Paint> optional_paint_of(const LookSummary::Solid& s) {
  return s.present ? std::optional<tovu_gfx::Paint>(paint_of(s)) : std::nullopt;
}

// As paint_blend::blend_paint on two solid paints; `mix` mixes their colours as blend_color does.
template <class Mix>
LookSummary::Solid blend_solid(const LookSummary::Solid& a, const LookSummary::Solid& b, float t,
                               const Mix& mix) {
  if (a.blend == b.blend)
    return {mix(a.color, b.color, t), clamp01(a.opacity + t * (b.opacity - a.opacity)), a.blend,
            true};
  // Two blend modes cannot be mixed, so a fades out by the midpoint and b fades in after it: t =
  // 0.25 shows a at half its opacity, t = 0.75 shows b at half.
  if (t < 0.5f) return {a.color, a.opacity * clamp01(1 - 2 * t), a.blend, true};
  return {b.color, b.opacity * clamp01(2 * t - 1), b.blend, true};
}

// As paint_blend::blend_optional_paint on solid paints or none.
template <class Mix>
LookSummary::Solid blend_optional_solid(const LookSummary::Solid& a, const LookSummary::Solid& b,
                                        float t, const Mix& mix) {
  if (!a.present && !b.present) return {};
  // A paint on one side only keeps its own colour and fades by opacity. No colour is mixed, so the
  // empty side's default colour never tints the result.
  if (!a.present) return {b.color, b.opacity * clamp01(t), b.blend, true};
  if (!b.present) return {a.color, a.opacity * clamp01(1 - t), a.blend, true};
  return blend_solid(a, b, t, mix);
}

// LookSummary::blend with `mix(i, a, b, t)` mixing colour i (text, background, border).
template <class Mix>
LookSummary blend_summaries(const LookSummary& from, const LookSummary& to, float t,
                            const Mix& mix) {
  // Binds the colour's index into the mixer so that it can pick the matching Labs entry. The
  // numbers 0, 1 and 2 must keep the order in which Labs::of fills its arrays.
  auto slot = [&](int i) {
    return [&mix, i](const Color& a, const Color& b, float u) { return mix(i, a, b, u); };
  };
  Sides radii;
  for (std::size_t i = 0; i < 4; ++i) {
    radii[i] = std::max(lerp(from.corner_radii[i], to.corner_radii[i], t), 0.0f);
  }
  // A missing transform on one side is taken as the identity, so the look moves from or to its
  // untransformed place. With none on either side the result has none, and does not gain an
  // identity.
  const bool has_transform = from.has_transform || to.has_transform;
  // Built whole, so each field is written once.
  return {blend_solid(from.text_paint, to.text_paint, t, slot(0)),
          blend_optional_solid(from.background, to.background, t, slot(1)),
          blend_optional_solid(from.border_paint, to.border_paint, t, slot(2)),
          radii,
          has_transform ? transform_blend::blend_transform(
                              from.has_transform ? from.transform : Transform::IDENTITY,
                              to.has_transform ? to.transform : Transform::IDENTITY, t)
                        : Transform{},
          has_transform,
          clamp01(lerp(from.opacity, to.opacity, t)),
          lerp(from.backdrop_blur, to.backdrop_blur, t)};
}

// Writes the solid paint in place; a paint already holding a colour keeps its variant as it is.
void write_solid(const LookSummary::Solid& s, tovu_gfx::Paint& p) {
  if (auto* c = std::get_if<tovu_core::color::Color>(&p.source)) {
    *c = s.color;
  } else {
    // A gradient or image held here before is replaced, which switches the variant to the colour
    // alternative.
    p.source = s.color;
  }
  p.opacity = s.opacity;
  p.blend = s.blend;
}

void write_solid(const LookSummary::Solid& s, std::optional<tovu_gfx::Paint>& p) {
  if (!s.present) {
    p.reset();
  } else if (p) {
    write_solid(s, *p);
  } else {
    p = paint_of(s);
  }
}

}  // namespace

AnimatedProperties AnimatedProperties::of(const ResolvedStyle& s) {
  return {s.box_shadows,  s.text_shadows, s.text_paint, s.background,   s.border.paint,
          s.corner_radii, s.transform,    s.opacity,    s.backdrop_blur};
}

// The list assignments copy, so this look stays usable and can be written to several styles.
void AnimatedProperties::write_to(ResolvedStyle& s) const& {
  s.box_shadows = box_shadows;
  s.text_shadows = text_shadows;
  s.text_paint = text_paint;
  s.background = background;
  s.border.paint = border_paint;
  s.corner_radii = corner_radii;
  s.transform = transform;
  s.opacity = opacity;
  s.backdrop_blur = backdrop_blur;
}

// Leaves the lists and paints moved from, so this object must not be used as a look afterwards.
void AnimatedProperties::write_to(ResolvedStyle& s) && {
  s.box_shadows = std::move(box_shadows);
  s.text_shadows = std::move(text_shadows);
  s.text_paint = std::move(text_paint);
  s.background = std::move(background);
  s.border.paint = std::move(border_paint);
  s.corner_radii = corner_radii;
  s.transform = transform;
  s.opacity = opacity;
  s.backdrop_blur = backdrop_blur;
}

AnimatedProperties AnimatedProperties::blend(const AnimatedProperties& from,
                                             const AnimatedProperties& to, float t) {
  AnimatedProperties out;
  out.box_shadows = blend_shadows(from.box_shadows, to.box_shadows, t);
  out.text_shadows = blend_shadows(from.text_shadows, to.text_shadows, t);
  out.text_paint = paint_blend::blend_paint(from.text_paint, to.text_paint, t);
  out.background = paint_blend::blend_optional_paint(from.background, to.background, t);
  out.border_paint = paint_blend::blend_optional_paint(from.border_paint, to.border_paint, t);
  for (std::size_t i = 0; i < 4; ++i) {
    out.corner_radii[i] = std::max(lerp(from.corner_radii[i], to.corner_radii[i], t), 0.0f);
  }
  // When neither side has a transform, out keeps an empty optional; same_as tells that apart from
  // an identity transform.
  if (from.transform || to.transform) {
    out.transform = transform_blend::blend_transform(from.transform.value_or(Transform::IDENTITY),
                                                     to.transform.value_or(Transform::IDENTITY), t);
  }
  out.opacity = clamp01(lerp(from.opacity, to.opacity, t));
  out.backdrop_blur = lerp(from.backdrop_blur, to.backdrop_blur, t);
  return out;
}

bool AnimatedProperties::same_as(const ResolvedStyle& s) const {
  // The two plain floats come first, so a difference there ends the test before any paint or list
  // is visited. A property added to of() must be compared here as well.
  return opacity == s.opacity && backdrop_blur == s.backdrop_blur &&
         same_paint(background, s.background) && same_paint(border_paint, s.border.paint) &&
         same_paint(text_paint, s.text_paint) && box_shadows == s.box_shadows &&
         text_shadows == s.text_shadows && transform == s.transform &&
         corner_radii == s.corner_radii;
}

std::optional<LookSummary> LookSummary::of(const ResolvedStyle& s) {
  // A summary has no room for shadows, so a single one in either list rules it out.
  if (!s.box_shadows.empty() || !s.text_shadows.empty()) return std::nullopt;
  LookSummary out;
  // The chain stops at the first paint that is not solid, with out perhaps partly filled;
  // returning nullopt discards it.
  if (!summarise(s.text_paint, out.text_paint) || !summarise(s.background, out.background) ||
      !summarise(s.border.paint, out.border_paint)) {
    return std::nullopt;
  }
  out.corner_radii = s.corner_radii;
  // Without a transform the field keeps its default and the flag stays false. Equality compares
  // both, so equal looks need this one fixed form.
  if (s.transform) {
    out.transform = *s.transform;
    out.has_transform = true;
  }
  out.opacity = s.opacity;
  out.backdrop_blur = s.backdrop_blur;
  return out;
}

AnimatedProperties LookSummary::look() const {
  // The shadow lists stay empty, which loses nothing because of() accepts no style that has
  // shadows.
  AnimatedProperties out;
  out.text_paint = paint_of(text_paint);
  out.background = optional_paint_of(background);
  out.border_paint = optional_paint_of(border_paint);
  out.corner_radii = corner_radii;
  if (has_transform) out.transform = transform;
  out.opacity = opacity;
  out.backdrop_blur = backdrop_blur;
  return out;
}

LookSummary LookSummary::blend(const LookSummary& from, const LookSummary& to, float t) {
  // The index is ignored here: each colour is mixed from the pair itself, with no precomputed
  // Oklab values.
  return blend_summaries(from, to, t, [](int, const Color& a, const Color& b, float u) {
    return blend_color(a, b, u);
  });
}

LookSummary::Labs LookSummary::Labs::of(const LookSummary& from, const LookSummary& to) {
  using tovu_core::color::oklab_of;
  // Both arrays run text, background, border, matching the slot numbers in blend_summaries. An
  // absent paint contributes its default colour's entry, which goes unread because
  // blend_optional_solid returns before mixing when a side is missing.
  return {{oklab_of(from.text_paint.color), oklab_of(from.background.color),
           oklab_of(from.border_paint.color)},
          {oklab_of(to.text_paint.color), oklab_of(to.background.color),
           oklab_of(to.border_paint.color)}};
}

// Every frame of a running transition comes here: the solids' blends are folded in, so an
// unchanged colour costs its comparisons and no calls.
[[gnu::flatten]] LookSummary LookSummary::blend(const LookSummary& from, const LookSummary& to,
                                                float t, const Labs& labs) {
  // The labs must come from this same from and to. Nothing checks it, and values kept after a
  // retarget would mix the old colours.
  return blend_summaries(from, to, t, [&labs](int i, const Color& a, const Color& b, float u) {
    const auto at = static_cast<std::size_t>(i);
    return blend_color(a, b, labs.from[at], labs.to[at], u);
  });
}

void LookSummary::write_to(ResolvedStyle& s) const {
  // clear() keeps each vector's capacity, so emptying the lists frees no buffer.
  s.box_shadows.clear();
  s.text_shadows.clear();
  write_solid(text_paint, s.text_paint);
  write_solid(background, s.background);
  write_solid(border_paint, s.border.paint);
  s.corner_radii = corner_radii;
  // No transform is written as an empty optional, not as an identity, because matches() compares
  // has_value() with the flag.
  if (has_transform) {
    s.transform = transform;
  } else {
    s.transform.reset();
  }
  s.opacity = opacity;
  s.backdrop_blur = backdrop_blur;
}

}  // namespace tovu_ui::style
