/*
 * Styles the clickable header of a collapsible section and the chevron in it, as two entries of
 * one list. The header carries the hover, press, focus and disabled looks, while the chevron
 * reacts to disabled alone. Both take their sizes from the theme tokens.
 */
#include "tovu_ui/style/token_styles/disclosure.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::disclosure {

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  // The transparent border holds its width in the layout from the start, so a state that colours
  // it need not move the text.
  out.push_back({WidgetKind::DisclosureHeader,
                 Style{}
                     .with_min_height(t.control_height)
                     .with_gap(t.space_md)
                     .with_border(line(kTransparent, t.border_width))
                     .with_transition(quick(t))
                     .with_padding(sides(0, t.space_sm, 0, t.space_sm))
                     .with_corner_radii(all(t.radius_small))
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.bg(t.surface_raised); })
                     .on_active([&](Style a) { return a.bg(mix(t.surface, t.accent, 0.2f)); })
                     .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })
                     .on_disabled([&](Style d) {
                       return d.color(t.text_muted).with_cursor(CursorShape::NotAllowed);
                     })});
  // Fades by opacity, whereas the header mutes its text colour.
  out.push_back({WidgetKind::DisclosureChevron,
                 Style{}
                     .with_width(fixed(t.space_xl))
                     .with_height(fixed(t.space_xl))
                     .on_disabled([](Style d) { return d.with_opacity(0.5f); })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::disclosure
