/*
 * Builds the looks of headings, text fields and the selection handle from theme tokens. The
 * field's look has its own function, declared in the header, so other code can start from the same
 * field, and widget_styles uses it unchanged.
 */
#include "tovu_ui/style/token_styles/text.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::text {

Style text_input_style(const ThemeTokens& t) {
  return Style{}
      .with_min_height(t.control_height)
      .bg(t.surface)
      .with_border(line(t.border, t.border_width))
      .with_width(at_most(t.control_width))
      .with_transition(quick(t))
      .with_padding(sides(t.space_xs, t.space_md, t.space_xs, t.space_md))
      .with_corner_radii(all(t.radius_medium))
      .with_clip(true)
      .with_cursor(CursorShape::Text)
      .on_hover([&](Style h) {
        // Hover changes only the border's colour; its width stays the same, so the text doesn't
        // move.
        return h.with_border(line(mix(t.border, t.text, 0.16f), t.border_width));
      })
      .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })
      .on_disabled([&](Style d) {
        // The cursor is set after disabled_control, which leaves the field's text cursor in place.
        return state_looks::disabled_control(d, t).with_cursor(CursorShape::NotAllowed);
      });
}

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  out.push_back({WidgetKind::Heading, Style{}.with_font_size(t.text_large).with_font_weight(700)});
  out.push_back({WidgetKind::TextInput, text_input_style(t)});
  // The border counts towards the 24 pixels: with space_sm at 4, an accent dot of 24 - 2 * 4 = 16
  // shows inside a background-coloured rim.
  out.push_back({WidgetKind::SelectionHandle,
                 Style{}
                     .bg(t.accent)
                     .with_border(line(t.background, t.space_sm))
                     .with_width(fixed(24))
                     .with_height(fixed(24))
                     .with_corner_radii(all(t.radius_full))
                     .with_cursor(CursorShape::Grab)
                     .on_active([](Style a) { return a.with_cursor(CursorShape::Grabbing); })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  VariantStyles out;
  out.push_back({WidgetKind::Label, "muted", Style{}.color(t.text_muted)});
  // Only the colour is set, so size and weight stay those of the base heading.
  out.push_back({WidgetKind::Heading, "muted", Style{}.color(t.text_muted)});
  return out;
}

}  // namespace tovu_ui::style::token_styles::text
