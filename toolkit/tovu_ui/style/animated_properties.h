#pragma once

#include <array>
#include <optional>
#include <vector>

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

  friend bool operator==(const LookSummary&, const LookSummary&) = default;
};

}  // namespace tovu_ui::style
