/*
 * Styles what floats above the page, such as popups, tooltips, modals and toasts, along with menu
 * rows and the scrim. Each floating kind pairs an enter and an exit transition, built by appear
 * and vanish from the same hidden state. Popup and modal share the panel look, and the two kinds
 * of menu row share menu_row. The variants then reshape a popup into a menu, a row into a menu bar
 * and a toast into a warning.
 */
#include "tovu_ui/style/token_styles/overlays.h"

#include "tovu_ui/style/token_styles/common.h"

namespace tovu_ui::style::token_styles::overlays {

namespace {

// Overlays fade in and out; they always leave quickly.
Presence appear(Duration duration, float scale = 1, float offset_y = 0) {
  // Describes the hidden end of the transition: fully transparent, and optionally scaled or moved.
  // With the defaults of scale 1 and offset 0 it is a plain fade.
  Presence p;
  p.offset_y = offset_y;
  p.duration = duration;
  p.easing = Easing::ease_out();
  p.opacity = 0;
  p.scale = scale;
  return p;
}
// Reuses the hidden state of appear but fixes the duration to the fast token and eases in. Pass
// the same scale and offset as the matching appear call, or the overlay leaves by another path
// than it came.
Presence vanish(const ThemeTokens& t, float scale = 1, float offset_y = 0) {
  Presence p = appear(t.duration_fast, scale, offset_y);
  p.easing = Easing::ease_in();
  return p;
}

// Leaves radius, padding and shadow to the caller, as popup and modal differ in all three.
Style panel(const ThemeTokens& t) {
  return Style{}
      .with_direction(Direction::Column)
      .bg(t.surface)
      .with_border(line(t.border, t.border_width));
}

// Menu and menu-bar rows: focus fills like hover instead of drawing a ring.
Style menu_row(const ThemeTokens& t) {
  // Disabled sets the background back to transparent, so a disabled row does not hold a hover or
  // focus fill. Selected has the same fill as hover.
  return Style{}
      .with_min_height(t.control_height)
      .with_transition(quick(t))
      .with_padding(sides(t.space_xs, t.space_md, t.space_xs, t.space_md))
      .with_corner_radii(all(t.radius_small))
      .with_direction(Direction::Row)
      .with_align_items(Align::Center)
      .with_cursor(CursorShape::Pointer)
      .on_hover([&](Style h) { return h.bg(t.surface_raised); })
      .on_active([&](Style a) { return a.bg(mix(t.surface, t.accent, 0.2f)); })
      .on_focus([&](Style f) { return f.bg(t.surface_raised); })
      .on_disabled([&](Style d) {
        return d.bg(kTransparent).color(t.text_muted).with_cursor(CursorShape::NotAllowed);
      })
      .on_selected([&](Style s) { return s.bg(t.surface_raised); });
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  // The toast's width is a fixed reading measure, not a token.
  constexpr float kToastWidth = 360;
  // A modal grows from 96 percent of its size, so one 400 wide starts at 384.
  constexpr float kModalScale = 0.96f;
  constexpr float kToastRise = 12;

  WidgetStyles out;
  // Clipping keeps content inside the large rounded corners.
  out.push_back({WidgetKind::Popup, panel(t)
                                        .shadow(drop(4, 12))
                                        .with_gap(t.space_xs)
                                        .with_enter(appear(t.duration_fast))
                                        .with_exit(vanish(t))
                                        .with_padding(all(t.space_sm))
                                        .with_corner_radii(all(t.radius_large))
                                        .with_clip(true)});
  // A step between the spacing tokens: with space_xs at 4 and space_sm at 8 it is 8.
  const float tip_v = t.space_xs + 0.5f * t.space_sm;
  // Text and background colours are swapped, so the tip stands out from the page in light and dark
  // themes alike.
  out.push_back({WidgetKind::Tooltip, Style{}
                                          .with_font_size(t.text_small)
                                          .bg(t.text)
                                          .color(t.background)
                                          .with_enter(appear(t.duration_fast))
                                          .with_exit(vanish(t))
                                          .with_padding(sides(tip_v, t.space_md, tip_v, t.space_md))
                                          .with_corner_radii(all(t.radius_medium))
                                          .with_direction(Direction::Column)});
  // Uses the same durations as the modal, normal in and fast out, so the two fade together when
  // shown and closed at the same moment.
  out.push_back(
      {WidgetKind::Scrim,
       Style{}.bg(black_alpha(0.4f)).with_enter(appear(t.duration_normal)).with_exit(vanish(t))});
  // At least two controls wide: a control_width of 200 gives 400.
  out.push_back({WidgetKind::Modal, panel(t)
                                        .shadow(drop(8, 24))
                                        .with_min_width(2 * t.control_width)
                                        .with_gap(t.space_lg)
                                        .with_enter(appear(t.duration_normal, kModalScale))
                                        .with_exit(vanish(t, kModalScale))
                                        .with_padding(all(t.space_xl))
                                        .with_corner_radii(all(t.radius_large))});
  out.push_back({WidgetKind::MenuItem, menu_row(t).with_gap(t.space_md)});
  out.push_back({WidgetKind::MenuBarItem, menu_row(t).with_justify(Justify::Center)});
  // Enters from 12 units off its resting place and leaves the same way, at full scale throughout.
  // The width is a maximum, so a short message makes a smaller toast.
  out.push_back(
      {WidgetKind::Toast, Style{}
                              .shadow(drop(4, 12))
                              .with_max_width(kToastWidth)
                              .with_gap(t.space_md)
                              .bg(t.surface_raised)
                              .with_border(line(t.border, t.border_width))
                              .with_enter(appear(t.duration_normal, 1, kToastRise))
                              .with_exit(vanish(t, 1, kToastRise))
                              .with_padding(sides(t.space_sm, t.space_lg, t.space_sm, t.space_lg))
                              .with_corner_radii(all(t.radius_medium))
                              .with_direction(Direction::Row)
                              .with_align_items(Align::Center)
                              .with_justify(Justify::Start)});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  VariantStyles out;
  // Doubling the border makes the warning show by weight as well as by colour.
  out.push_back(
      {WidgetKind::Toast, "danger", Style{}.with_border(line(t.danger, 2 * t.border_width))});
  // The zero gap and the false clip look like defaults but are needed, as they undo what the base
  // popup sets. Stretched rows let each highlight span the menu's width.
  out.push_back({WidgetKind::Popup, "menu",
                 Style{}
                     .with_min_width(t.control_width)
                     .with_gap(0)
                     .with_padding(all(t.space_xs))
                     .with_corner_radii(all(t.radius_medium))
                     .with_clip(false)
                     .with_align_items(Align::Stretch)});
  out.push_back({WidgetKind::Row, "menu bar",
                 Style{}
                     .with_gap(t.space_xs)
                     .bg(t.surface)
                     .with_width(share(1))
                     .with_padding(sides(t.space_xs, t.space_sm, t.space_xs, t.space_sm))
                     .with_align_items(Align::Center)});
  return out;
}

}  // namespace tovu_ui::style::token_styles::overlays
