/*
 * Styles tab bars, tabs, their indicator and panel, and tree items, all in one list of base
 * styles. Tabs show their state through text colour, with a separate indicator in the accent
 * colour, while tree items show it through their background. Both kinds of item reserve a
 * transparent border of the theme's width and share the same focus ring.
 */
#include "tovu_ui/style/token_styles/navigation.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::navigation {

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  out.push_back({WidgetKind::TabBar,
                 Style{}.with_direction(Direction::Row).with_align_items(Align::Stretch)});
  // Text is held to one line with an ellipsis, so a long title is cut short and does not make its
  // tab taller. Hover and selected both lift the text from muted to full colour, which leaves them
  // alike here; the indicator is what marks the chosen tab.
  out.push_back(
      {WidgetKind::Tab, Style{}
                            .with_max_lines(1)
                            .with_min_height(t.control_height)
                            .color(t.text_muted)
                            .with_border(line(kTransparent, t.border_width))
                            .with_transition(quick(t))
                            .with_padding(sides(0, t.space_lg, 0, t.space_lg))
                            .with_corner_radii(all(t.radius_small))
                            .with_ellipsis(true)
                            .with_direction(Direction::Row)
                            .with_align_items(Align::Center)
                            .with_cursor(CursorShape::Pointer)
                            .on_hover([&](Style h) { return h.color(t.text); })
                            .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })
                            .on_selected([&](Style s) { return s.color(t.text); })});
  // Tied to the border width so it stays heavier than an outline in every theme with borders: a
  // width of 1 gives 2, and 1.5 gives 3. A border width of 0 makes the indicator vanish.
  out.push_back(
      {WidgetKind::TabIndicator, Style{}.bg(t.accent).with_height(fixed(2 * t.border_width))});
  // Padding is set on one side alone, so the content's other edges line up with the panel.
  out.push_back({WidgetKind::TabPanel, Style{}
                                           .with_padding(sides(t.space_md, 0, 0, 0))
                                           .with_direction(Direction::Column)
                                           .with_align_items(Align::Stretch)});
  out.push_back(
      {WidgetKind::TreeItem, Style{}
                                 .with_min_height(t.control_height)
                                 .with_gap(t.space_sm)
                                 .with_border(line(kTransparent, t.border_width))
                                 .with_transition(quick(t))
                                 .with_padding(sides(0, t.space_sm, 0, t.space_sm))
                                 .with_corner_radii(all(t.radius_small))
                                 .with_direction(Direction::Row)
                                 .with_align_items(Align::Center)
                                 .with_cursor(CursorShape::Pointer)
                                 .on_hover([&](Style h) { return h.bg(t.surface_raised); })
                                 .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })
                                 // Hovering a selected item keeps the selection colour.
                                 .on_selected([&](Style s) {
                                   // The hover inside selected repeats the selection colour
                                   // because the item's general hover look would fill it with
                                   // surface_raised.
                                   return s.bg(t.selection).on_hover([&](Style h) {
                                     return h.bg(t.selection);
                                   });
                                 })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::navigation
