/*
 * Derives the looks of the dropdown, its chevron, its option rows and the popup around them from
 * the theme's tokens. The dropdown builds on the shared button style, and option rows come from
 * one function.
 */
#include "tovu_ui/style/token_styles/choice_lists.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/controls.h"

namespace tovu_ui::style::token_styles::choice_lists {

Style item_style(const ThemeTokens& t) {
  return Style{}
      .with_transition(quick(t))
      .with_padding(sides(0, t.space_md, 0, t.space_md))
      .with_corner_radii(all(t.radius_small))
      .with_direction(Direction::Row)
      .with_align_items(Align::Center)
      .with_cursor(CursorShape::Pointer)
      .on_hover([&](Style h) { return h.bg(t.surface_raised); })
      .on_disabled([&](Style d) { return d.color(t.text_muted).with_cursor(CursorShape::Default); })
      .on_selected([&](Style s) {
        // Selected rows hover on a slightly shifted accent, since surface_raised would hide the
        // selection.
        return s.bg(t.accent).color(t.on_accent).on_hover([&](Style h) {
          return h.bg(mix(t.accent, t.text, 0.08f));
        });
      });
}

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  // Calls after button_style add to or override it. The minimum width lets a long label widen the
  // control, and SpaceBetween pushes its contents to opposite ends.
  out.push_back({WidgetKind::Dropdown, controls::button_style(t)
                                           .with_min_width(t.control_width)
                                           .with_gap(t.space_md)
                                           .with_justify(Justify::SpaceBetween)});
  out.push_back({WidgetKind::DropdownChevron,
                 Style{}
                     .with_width(fixed(t.space_xl))
                     .with_height(fixed(t.space_xl))
                     .on_disabled([](Style d) { return d.with_opacity(0.5f); })});
  out.push_back({WidgetKind::DropdownOption, item_style(t)});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  VariantStyles out;
  out.push_back({WidgetKind::Popup, "choice list", Style{}.with_padding(all(t.space_xs))});
  // A highlighted row borrows the fills item_style uses for hover, plain or selected, so both ways
  // of marking a row look the same.
  out.push_back({WidgetKind::DropdownOption, "highlighted",
                 Style{}.bg(t.surface_raised).on_selected([&](Style s) {
                   return s.bg(mix(t.accent, t.text, 0.08f));
                 })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::choice_lists
