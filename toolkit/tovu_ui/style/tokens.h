/*
 * Holds the colours, sizes and durations from which the widget looks are computed. It is plain
 * data with no checks of its own, and its durations and sizes start at zero until a theme fills
 * them in.
 */
#pragma once

#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/transition.h"

namespace tovu_ui::style {

// The design tokens a theme is derived from.
struct ThemeTokens {
  Duration duration_fast{};
  Duration duration_normal{};
  Duration duration_slow{};
  tovu_core::color::Color background;
  tovu_core::color::Color surface;
  tovu_core::color::Color surface_raised;
  tovu_core::color::Color text;
  tovu_core::color::Color text_muted;
  tovu_core::color::Color accent;
  tovu_core::color::Color on_accent;
  tovu_core::color::Color border;
  tovu_core::color::Color focus_ring;
  tovu_core::color::Color danger;
  tovu_core::color::Color selection;
  float radius_small = 0;
  float radius_medium = 0;
  float radius_large = 0;
  float radius_full = 0;
  float space_xs = 0;
  float space_sm = 0;
  float space_md = 0;
  float space_lg = 0;
  float space_xl = 0;
  float text_small = 0;
  float text_body = 0;
  float text_large = 0;
  float text_title = 0;
  float text_display = 0;
  float border_width = 0;
  float focus_ring_width = 0;
  float control_height = 0;
  float control_width = 0;
  // The scroll thumb's thickness is derived from this, not set separately.
  float scrollbar_thickness = 0;
  float scroll_thumb_min = 0;

  // Compares each member, floats exactly, so the smallest change makes two token sets unequal.
  friend bool operator==(const ThemeTokens&, const ThemeTokens&) = default;
};

}  // namespace tovu_ui::style
