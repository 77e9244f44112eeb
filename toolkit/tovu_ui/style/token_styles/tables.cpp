/*
 * Builds the looks of tables: the frame, its rows and cells, and the handles that resize columns.
 * The base looks serve ordinary rows and cells, and the variants add the stripe of odd rows and
 * the header. Hover and selection of rows go through one helper, so plain and striped rows react
 * alike. Rows have a fixed height, and the cell look keeps content to a single line to suit it.
 */
#include "tovu_ui/style/token_styles/tables.h"

#include <algorithm>

#include "tovu_ui/style/token_styles/common.h"

namespace tovu_ui::style::token_styles::tables {

namespace {

// Hover and selection of rows; a hovered selected row keeps the selection colour.
Style row_states(Style style, const ThemeTokens& t) {
  // The hover nested in the selected look is what stops surface_raised from replacing the
  // selection colour under the pointer.
  return style.on_hover([&](Style h) { return h.bg(t.surface_raised); }).on_selected([&](Style s) {
    return s.bg(t.selection).on_hover([&](Style h) { return h.bg(t.selection); });
  });
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  // Wide enough to grab, whatever the theme's border width.
  constexpr float kResizerWidth = 6;

  WidgetStyles out;
  // With no gap the rows touch, so stripes and selection run on without breaks. Clipping keeps the
  // rows' fills inside the frame.
  out.push_back({WidgetKind::Table, Style{}
                                        .with_gap(0)
                                        .bg(t.surface)
                                        .with_border(line(t.border, t.border_width))
                                        .with_corner_radii(all(t.radius_medium))
                                        .with_clip(true)
                                        .with_direction(Direction::Column)
                                        .with_align_self(Align::Stretch)});
  // Cells are laid out on a grid and stretched both ways, so each fills its column and the row's
  // full height.
  out.push_back({WidgetKind::TableRow, row_states(Style{}
                                                      .with_gap(0)
                                                      .with_height(fixed(t.control_height))
                                                      .with_transition(quick(t))
                                                      .with_direction(Direction::Grid)
                                                      .with_align_items(Align::Stretch)
                                                      .with_align_self(Align::Stretch)
                                                      .with_justify_items(Align::Stretch),
                                                  t)});
  // Text that doesn't fit is cut to one line with an ellipsis, since the row doesn't grow with its
  // content.
  out.push_back({WidgetKind::TableCell, Style{}
                                            .with_max_lines(1)
                                            .with_gap(t.space_sm)
                                            .with_padding(sides(0, t.space_md, 0, t.space_md))
                                            .with_clip(true)
                                            .with_ellipsis(true)
                                            .with_direction(Direction::Row)
                                            .with_align_items(Align::Center)
                                            .with_justify(Justify::Start)});
  // The handle is transparent at rest but keeps its full width, so it can be found by its cursor
  // and hover fill. Dragging turns it to the accent.
  out.push_back(
      {WidgetKind::ColumnResizer, Style{}
                                      .bg(kTransparent)
                                      .with_width(fixed(kResizerWidth))
                                      .with_transition(quick(t))
                                      .with_cursor(CursorShape::ResizeEw)
                                      .on_hover([&](Style h) { return h.bg(t.border); })
                                      .on_active([&](Style a) { return a.bg(t.accent); })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  VariantStyles out;
  // The stripe has a background of its own, so the row states are added again here; hovering or
  // selecting a striped row then replaces the stripe.
  out.push_back({WidgetKind::TableRow, "odd", row_states(Style{}.bg(t.text.with_alpha(0.04f)), t)});
  // Only one side gets a width, so the header has a single line along one edge and not a frame.
  out.push_back({WidgetKind::TableRow, "header",
                 Style{}
                     .bg(t.surface_raised)
                     .with_border(Border{solid(t.border), sides(0, 0, t.border_width, 0)})});
  // The resting border is as wide as the focused one, so focusing moves nothing.
  out.push_back({WidgetKind::TableCell, "header",
                 Style{}
                     .color(t.text_muted)
                     .with_border(line(kTransparent, std::max(t.border_width, t.focus_ring_width)))
                     .with_transition(quick(t))
                     .with_font_weight(700)
                     .on_hover([&](Style h) {
                       // The header row already rests on surface_raised, so a hovered header cell
                       // needs a mix with the text colour to stand out from it.
                       return h.color(t.text).bg(mix(t.surface_raised, t.text, 0.08f));
                     })
                     .on_focus([&](Style f) {
                       // The focus mark is the cell's own border, unlike the shared focus_ring,
                       // which puts a shadow around the control.
                       return f.color(t.text).with_border(line(t.focus_ring, t.focus_ring_width));
                     })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::tables
