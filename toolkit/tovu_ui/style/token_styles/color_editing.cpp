/*
 * Derives the looks of colour pickers, areas, sliders, swatches and handles from the theme's
 * tokens. The area and slider start from one painted surface and add a height, and the area a
 * cursor too. Widths and handle sizes are computed together from the control tokens, so the
 * popover's padding, the column and the handle have to change in step.
 */
#include "tovu_ui/style/token_styles/color_editing.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::color_editing {

using state_looks::focus_ring;

Style painted_surface(const ThemeTokens& t) {
  return Style{}
      .with_border(line(t.border, t.border_width))
      .with_corner_radii(all(t.radius_medium))
      .with_clip(true)
      .with_width(share(1))
      .with_transition(quick(t))
      .on_focus([&](Style f) { return focus_ring(f, t); })
      .on_disabled([&](Style d) {
        // When disabled, the border also fades halfway to the surface colour, on top of the halved
        // opacity.
        return d.with_opacity(0.5f)
            .with_border(line(mix(t.border, t.surface, 0.5f), t.border_width))
            .with_cursor(CursorShape::NotAllowed);
      });
}

WidgetStyles widget_styles(const ThemeTokens& t) {
  // For a control 200 wide and 32 high, column is 300, side is 11.2 and handle is 22.4. As side is
  // half of handle, a handle centred on the column's edge reaches exactly as far as the padding.
  const float column = 1.5f * t.control_width;
  const float side = 0.35f * t.control_height;
  const float handle = 0.7f * t.control_height;

  WidgetStyles out;
  out.push_back(
      {WidgetKind::ColorPicker,
       Style{}.with_gap(t.space_md).with_width(fixed(column)).with_direction(Direction::Column)});
  // The extra 0.7 of a control height equals the two side paddings: 322.4 less twice 11.2 leaves
  // 300, the picker's own column width. Changing `side` alone would break that match.
  out.push_back({WidgetKind::ColorPopover, Style{}
                                               .with_gap(t.space_md)
                                               .with_width(fixed(column + 0.7f * t.control_height))
                                               .with_padding(sides(0, side, 0, side))
                                               .with_direction(Direction::Column)});
  // The height follows the column, not the control height: a column of 300 gives an area 210 high.
  out.push_back(
      {WidgetKind::ColorArea,
       painted_surface(t).with_height(fixed(column * 0.7f)).with_cursor(CursorShape::Crosshair)});
  out.push_back({WidgetKind::ColorSlider, painted_surface(t).with_height(fixed(t.space_xl))});
  out.push_back(
      {WidgetKind::ColorSwatch,
       Style{}
           .with_border(line(t.border, t.border_width))
           .with_width(fixed(1.5f * t.control_height))
           .with_height(fixed(t.control_height))
           .with_transition(quick(t))
           .with_corner_radii(all(t.radius_medium))
           .with_clip(true)
           .with_cursor(CursorShape::Pointer)
           .on_hover([&](Style h) {
             return h.with_border(line(mix(t.border, t.text, 0.32f), t.border_width));
           })
           .on_active([&](Style a) { return a.with_border(line(t.accent, t.border_width)); })
           .on_focus([&](Style f) { return focus_ring(f, t); })
           .on_disabled(
               [](Style d) { return d.with_opacity(0.5f).with_cursor(CursorShape::NotAllowed); })});
  // Rest, hover and selected share this doubled width, so a handle's border changes colour but
  // never thickness between them.
  const float ring = 2 * t.border_width;
  out.push_back({WidgetKind::ColorHandle,
                 Style{}
                     .with_border(line(t.text, ring))
                     .with_width(fixed(handle))
                     .with_height(fixed(handle))
                     .with_transition(quick(t))
                     .with_corner_radii(all(t.radius_full))
                     .with_clip(true)
                     .with_align_items(Align::Center)
                     .with_cursor(CursorShape::Grab)
                     .on_hover([&](Style h) { return h.with_border(line(t.accent, ring)); })
                     .on_active([](Style a) { return a.with_cursor(CursorShape::Grabbing); })
                     .on_focus([&](Style f) { return focus_ring(f, t); })
                     .on_disabled([](Style d) {
                       return d.with_opacity(0.5f).with_cursor(CursorShape::NotAllowed);
                     })
                     .on_selected([&](Style s) {
                       // Selected handles show the accent border without hover, and carry their
                       // own focus look beside it.
                       return s.with_border(line(t.accent, ring)).on_focus([&](Style f) {
                         return focus_ring(f, t);
                       });
                     })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  // Recent swatches are smaller squares: 24 by 24 for a control height of 32, where the ordinary
  // swatch is 48 by 32.
  const float recent = 0.75f * t.control_height;
  VariantStyles out;
  out.push_back({WidgetKind::ColorSwatch, "recent",
                 Style{}.with_width(fixed(recent)).with_height(fixed(recent))});
  // Sets no width, so the error changes the field's border and focus look but not its size.
  out.push_back({WidgetKind::TextInput, "invalid",
                 Style{}.with_border(line(t.danger, t.border_width)).on_focus([&](Style f) {
                   return focus_ring(f, t);
                 })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::color_editing
