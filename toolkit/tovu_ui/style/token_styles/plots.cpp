/*
 * Turns theme tokens into the looks of a chart: its framed panel, the plotting area and the
 * legend. Each entry pairs a widget kind with a Style built by chained calls, and the finished
 * list goes back to the caller. Nothing is kept between calls, so a changed theme needs a fresh
 * call. Focus looks come from state_looks, which the other control families use too.
 */
#include "tovu_ui/style/token_styles/plots.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::plots {

WidgetStyles widget_styles(const ThemeTokens& t) {
  // Legend keys are a fixed size, so legends line up whatever the theme's spacing.
  constexpr float kLegendKey = 10;

  WidgetStyles out;
  out.push_back({WidgetKind::Plot, Style{}
                                       .with_gap(t.space_sm)
                                       .bg(t.surface)
                                       .with_border(line(t.border, t.border_width))
                                       .with_padding(all(t.space_sm))
                                       .with_corner_radii(all(t.radius_large))
                                       .with_direction(Direction::Column)
                                       .with_align_self(Align::Stretch)});
  // Clipping keeps plotted content from spilling past the area's bounds. Pressing only swaps the
  // crosshair for the grabbing cursor, so that lambda needs no token and captures nothing.
  out.push_back({WidgetKind::PlotArea,
                 Style{}
                     .with_corner_radii(all(t.radius_medium))
                     .with_clip(true)
                     .with_align_self(Align::Stretch)
                     .with_cursor(CursorShape::Crosshair)
                     .on_active([](Style a) { return a.with_cursor(CursorShape::Grabbing); })
                     .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })});
  // Wrapping lets a long legend go on in a further row instead of overflowing a narrow panel.
  out.push_back({WidgetKind::PlotLegend, Style{}
                                             .with_gap(t.space_sm)
                                             .with_wrap(true)
                                             .with_direction(Direction::Row)
                                             .with_align_items(Align::Center)
                                             .with_justify(Justify::Center)});
  // The hover fill is the text colour at alpha 0.08, so it darkens a light theme and lightens a
  // dark one without a token of its own.
  out.push_back({WidgetKind::LegendItem,
                 Style{}
                     .with_gap(t.space_sm)
                     .with_font_size(t.text_small)
                     .with_transition(quick(t))
                     .with_padding(sides(t.space_xs, t.space_md, t.space_xs, t.space_md))
                     .with_corner_radii(all(t.radius_medium))
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.bg(t.text.with_alpha(0.08f)); })
                     .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })});
  // Both sides use the same constant, so the key is a 10 by 10 square and only its corner radius
  // follows the theme.
  out.push_back({WidgetKind::LegendSwatch, Style{}
                                               .with_width(fixed(kLegendKey))
                                               .with_height(fixed(kLegendKey))
                                               .with_corner_radii(all(t.radius_small))});
  return out;
}

}  // namespace tovu_ui::style::token_styles::plots
