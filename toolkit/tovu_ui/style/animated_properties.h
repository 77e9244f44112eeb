#pragma once

#include <array>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "tovu_core/color/oklab.h"
#include "tovu_ui/style/resolved_style.h"

namespace tovu_ui::style {

// The part of a resolved look that transitions animate.
struct AnimatedProperties {
  std::vector<tovu_gfx::BoxShadow> box_shadows;
  std::vector<TextShadow> text_shadows;
  tovu_gfx::Paint text_paint;
  std::optional<tovu_gfx::Paint> background;
  std::optional<tovu_gfx::Paint> border_paint;
  Sides corner_radii{};  // top-left, top-right, bottom-right, bottom-left
  std::optional<tovu_core::geom::Transform> transform;
  float opacity = 1;
  float backdrop_blur = 0;

  static AnimatedProperties of(const ResolvedStyle& style);
  void write_to(ResolvedStyle& style) const&;
  // The same, handing the lists over instead of copying them.
  void write_to(ResolvedStyle& style) &&;
  // The mix at eased progress t, which may leave 0..1; colours, opacities and offsets stay valid.
  static AnimatedProperties blend(const AnimatedProperties& from, const AnimatedProperties& to,
                                  float t);

  // Exact comparison, property by property.
  friend bool operator==(const AnimatedProperties&, const AnimatedProperties&) = default;
  // Whether `style` shows this look: the same comparison without copying the style's lists.
  bool same_as(const ResolvedStyle& style) const;
};

// The animated properties of a look painted in solid colours and without shadows, in a few
// numbers. Two looks with summaries show the same animated properties exactly when the
// summaries are equal; a look with a gradient, an image or a shadow has none.
struct LookSummary {
  struct Solid {
    tovu_core::color::Color color{};
    float opacity = 0;
    tovu_gfx::BlendMode blend = tovu_gfx::BlendMode::SrcOver;
    bool present = false;

    friend bool operator==(const Solid&, const Solid&) = default;
  };
  Solid text_paint;
  Solid background;
  Solid border_paint;
  Sides corner_radii{};
  tovu_core::geom::Transform transform;  // identity when the look has none
  bool has_transform = false;
  float opacity = 1;
  float backdrop_blur = 0;

  static std::optional<LookSummary> of(const ResolvedStyle& style);
  // Whether `style` has a summary equal to this one: the same comparison without building it.
  bool matches(const ResolvedStyle& style) const;
  // The properties summarised.
  AnimatedProperties look() const;
  // The summary of AnimatedProperties::blend(from.look(), to.look(), t): a mix of looks with
  // summaries has one.
  static LookSummary blend(const LookSummary& from, const LookSummary& to, float t);
  // The Oklab forms of the colours two summaries mix (text, background, border), which every
  // frame of a transition between the same two would work out again.
  struct Labs {
    std::array<tovu_core::color::Oklab, 3> from;
    std::array<tovu_core::color::Oklab, 3> to;

    static Labs of(const LookSummary& from, const LookSummary& to);
  };
  // The same blend with the pair's Labs at hand.
  static LookSummary blend(const LookSummary& from, const LookSummary& to, float t,
                           const Labs& labs);
  // Writes look() into `style`, leaving it without shadows.
  void write_to(ResolvedStyle& style) const;

  friend bool operator==(const LookSummary&, const LookSummary&) = default;
};

namespace look_summary_detail {
// Whether a_i == b_i for each of the four lanes, as floats compare: a NaN never matches and a
// minus zero matches a zero.
[[gnu::always_inline]] inline bool same_lanes(float a0, float a1, float a2, float a3, float b0,
                                              float b1, float b2, float b3) {
#if defined(__SSE2__)
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_setr_ps(a0, a1, a2, a3), _mm_setr_ps(b0, b1, b2, b3))) ==
         0xF;
#else
  return (a0 == b0) & (a1 == b1) & (a2 == b2) & (a3 == b3);
#endif
}
[[gnu::always_inline]] inline bool same_color(const tovu_core::color::Color& a,
                                              const tovu_core::color::Color& b) {
  return same_lanes(a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a);
}
// A kept solid against the paint in its place: the paint holds the same colour, opacity and
// blend.
[[gnu::always_inline]] inline bool same_solid(const LookSummary::Solid& k,
                                              const tovu_gfx::Paint& p) {
  const auto* c = std::get_if<tovu_core::color::Color>(&p.source);
  return c && k.present && same_color(k.color, *c) && k.opacity == p.opacity && k.blend == p.blend;
}
// An absent paint is summarised as the empty Solid.
[[gnu::always_inline]] inline bool same_solid(const LookSummary::Solid& k,
                                              const std::optional<tovu_gfx::Paint>& p) {
  if (p) return same_solid(k, *p);
  static constexpr tovu_core::color::Color kClear{};
  return !k.present && same_color(k.color, kClear) && k.opacity == 0 &&
         k.blend == tovu_gfx::BlendMode::SrcOver;
}
}  // namespace look_summary_detail

// Read for every idle node with a summary, so it sits here where callers can inline it. The same
// comparison as of(s) == *this, field by field, stopping at the first difference: an idle node
// passes every test.
[[gnu::always_inline]] inline bool LookSummary::matches(const ResolvedStyle& s) const {
  using namespace look_summary_detail;
  if (!s.box_shadows.empty() || !s.text_shadows.empty()) return false;
  if (s.transform.has_value() != has_transform) return false;
  if (!same_solid(text_paint, s.text_paint) || !same_solid(background, s.background) ||
      !same_solid(border_paint, s.border.paint))
    return false;
  if (!same_lanes(corner_radii[0], corner_radii[1], corner_radii[2], corner_radii[3],
                  s.corner_radii[0], s.corner_radii[1], s.corner_radii[2], s.corner_radii[3]) ||
      opacity != s.opacity || backdrop_blur != s.backdrop_blur)
    return false;
  if (!has_transform) return true;
  const tovu_core::geom::Transform& m = *s.transform;
  return same_lanes(transform.a, transform.b, transform.c, transform.d, m.a, m.b, m.c, m.d) &&
         transform.e == m.e && transform.f == m.f;
}

}  // namespace tovu_ui::style
