/*
 * Gives the layout containers, the canvas and the separators their default looks, plus a card
 * variant for columns and grids. Containers mostly set direction, gap and alignment and paint
 * nothing themselves; fills and borders come from the separators and the card.
 */
#include "tovu_ui/style/token_styles/containers.h"

#include "tovu_ui/style/token_styles/common.h"

namespace tovu_ui::style::token_styles::containers {

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  out.push_back({WidgetKind::Row, Style{}
                                      .with_direction(Direction::Row)
                                      .with_gap(t.space_sm)
                                      .with_align_items(Align::Center)});
  out.push_back(
      {WidgetKind::Column, Style{}.with_direction(Direction::Column).with_gap(t.space_sm)});
  out.push_back({WidgetKind::Stack, Style{}.with_direction(Direction::Stack)});
  // Stretching on both axes lets items fill their cells, where a row centres its items.
  out.push_back({WidgetKind::Grid, Style{}
                                       .with_direction(Direction::Grid)
                                       .with_gap(t.space_sm)
                                       .with_align_items(Align::Stretch)
                                       .with_justify_items(Align::Stretch)});
  // Clipping keeps what is drawn on the canvas from showing outside its bounds.
  out.push_back({WidgetKind::Canvas, Style{}.with_clip(true)});
  // The line is a filled box as high as a border is wide, taking the free width, with margins
  // above and below only.
  out.push_back(
      {WidgetKind::HorizontalSeparator, Style{}
                                            .bg(t.border)
                                            .with_width(share(1))
                                            .with_height(fixed(t.border_width))
                                            .with_margin(sides(t.space_xs, 0, t.space_xs, 0))});
  // The same line with its axes swapped, so the margins move to left and right.
  out.push_back(
      {WidgetKind::VerticalSeparator, Style{}
                                          .bg(t.border)
                                          .with_width(fixed(t.border_width))
                                          .with_height(share(1))
                                          .with_margin(sides(0, t.space_xs, 0, t.space_xs))});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  // Sets no direction or gap, so one style can serve both kinds and leave their layout alone.
  const Style card = Style{}
                         .bg(t.surface)
                         .with_border(line(t.border, t.border_width))
                         .with_padding(all(t.space_md))
                         .with_corner_radii(all(t.radius_large));
  VariantStyles out;
  out.push_back({WidgetKind::Column, "card", card});
  out.push_back({WidgetKind::Grid, "card", card});
  return out;
}

}  // namespace tovu_ui::style::token_styles::containers
