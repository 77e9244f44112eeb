/*
 * Turns theme tokens into the looks of buttons, check boxes and sliders, as one list of base
 * styles and one of named button variants. The plain button and the muted variant both finish in
 * selected_button, while filled_button builds its own selected look for the primary and danger
 * variants. A check box and a slider are each spread over several widget kinds, so the parts share
 * token sizes and must be changed together. State looks are written as lambdas that edit a style
 * for that state, and they can nest, as with focus inside selected. No state is kept between
 * calls.
 */
#include "tovu_ui/style/token_styles/controls.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::controls {

using state_looks::disabled_control;
using state_looks::focus_ring;
using state_looks::pressed_fill;

// The focus and disabled looks are nested inside the selected one, so they apply to the
// combination of states. A selected button that is disabled keeps its fill and drops to half
// opacity, rather than taking the disabled_control look of an unselected button. Style is taken by
// value, so callers can move theirs in.
Style selected_button(Style style, const Color& fill, const Color& on_fill, const ThemeTokens& t) {
  return style.on_selected([&](Style s) {
    return s.bg(fill)
        .color(on_fill)
        .with_border(line(fill, t.border_width))
        .on_focus([&](Style f) { return focus_ring(f, t); })
        .on_disabled([](Style d) { return d.with_opacity(0.5f); });
  });
}

// The selected look is added last, through selected_button, to a style that already has its other
// states. Code that starts from this style inherits that override too and has to clear it if it
// wants a different one.
Style button_style(const ThemeTokens& t) {
  Style s =
      Style{}
          .with_min_height(t.control_height)
          .with_gap(t.space_sm)
          .bg(t.surface_raised)
          .with_border(line(t.border, t.border_width))
          .with_transition(quick(t))
          .with_padding(sides(t.space_xs, t.space_md, t.space_xs, t.space_md))
          .with_corner_radii(all(t.radius_medium))
          .with_direction(Direction::Row)
          .with_align_items(Align::Center)
          .with_justify(Justify::Center)
          .with_cursor(CursorShape::Pointer)
          .on_hover([&](Style h) { return h.bg(mix(t.surface_raised, t.text, 0.08f)); })
          .on_active([&](Style a) {
            // The border takes the accent at an unchanged width, so pressing recolours the edge
            // without altering the size of the box.
            return a.bg(mix(t.surface, t.accent, 0.2f)).with_border(line(t.accent, t.border_width));
          })
          .on_focus([&](Style f) { return focus_ring(f, t); })
          .on_disabled(
              [&](Style d) { return disabled_control(d, t).with_cursor(CursorShape::NotAllowed); });
  return selected_button(std::move(s), t.accent, t.on_accent, t);
}

// Sets colours, border and state looks but no height, padding, radius or layout, which stay with
// button_style. The lambdas capture the local pressed and the parameters by reference, so they
// have to run before this function returns.
Style filled_button(const Color& fill, const Color& on_fill, const ThemeTokens& t) {
  const Color pressed = pressed_fill(fill);
  return Style{}
      .bg(fill)
      .color(on_fill)
      .with_border(line(fill, t.border_width))
      .on_hover([&](Style h) { return h.bg(mix(fill, on_fill, 0.08f)); })
      .on_active([&](Style a) { return a.bg(pressed).with_border(line(pressed, t.border_width)); })
      .on_focus([&](Style f) { return focus_ring(f, t); })
      .on_disabled([&](Style d) { return disabled_control(d, t); })
      .on_selected([&](Style s) {
        // Selected shares its fill with the pressed look. The border tells them apart: on_fill
        // here, the pressed colour itself there.
        return s.bg(pressed)
            .color(on_fill)
            .with_border(line(on_fill, t.border_width))
            .on_focus([&](Style f) { return focus_ring(f, t); })
            .on_disabled([](Style d) { return d.with_opacity(0.5f); });
      });
}

namespace {

// The box is a square of space_xl a side, the length from which both tick strokes take their
// sizes. Changing the side to another token would leave the tick out of proportion.
Style checkbox_box(const ThemeTokens& t) {
  return Style{}
      .bg(t.surface_raised)
      .with_border(line(t.border, t.border_width))
      .with_width(fixed(t.space_xl))
      .with_height(fixed(t.space_xl))
      .with_transition(quick(t))
      .with_corner_radii(all(t.radius_small))
      .with_direction(Direction::Row)
      .with_align_items(Align::Center)
      .with_justify(Justify::Center)
      .on_hover([&](Style h) { return h.bg(mix(t.surface_raised, t.text, 0.08f)); })
      .on_active([&](Style a) {
        return a.bg(mix(t.surface, t.accent, 0.2f)).with_border(line(t.accent, t.border_width));
      })
      .on_focus([&](Style f) { return focus_ring(f, t); })
      .on_disabled([&](Style d) { return d.with_opacity(0.5f).bg(t.surface); })
      .on_selected([&](Style s) {
        // Accent fill gives the tick its contrast, since both strokes are drawn in on_accent. The
        // ring is set again here for a box that is selected and focused at once.
        return s.bg(t.accent).with_border(line(t.accent, t.border_width)).on_focus([&](Style f) {
          return focus_ring(f, t);
        });
      });
}

// The long stroke of the tick, turned 45 degrees and shifted so the short stroke meets it.
tovu_core::geom::Transform check_mark_turn(const ThemeTokens& t) {
  // Half the length by which the short stroke (0.3) outreaches the long stroke's thickness
  // (0.125), projected on the x axis by cos 45. With space_xl at 16 this is (4.8 - 2) * 0.5 *
  // 0.7071, about 0.99. The factors repeat the stroke sizes in widget_styles and must follow them.
  const float e = ((0.3f * t.space_xl) - (0.125f * t.space_xl)) * 0.5f * 0.70710677f;
  // The first four numbers are the cosine and sine of 45 degrees, a pure rotation with no scaling.
  // The last two are the shift, in x alone.
  return {0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, e, 0};
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  out.push_back({WidgetKind::Button, button_style(t)});
  // This is the row around box and label. When disabled it mutes the text colour, while the box
  // fades through its own style.
  out.push_back({WidgetKind::Checkbox,
                 Style{}
                     .with_min_height(t.control_height)
                     .with_gap(t.space_md)
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_cursor(CursorShape::Pointer)
                     .on_disabled([&](Style d) {
                       return d.color(t.text_muted).with_cursor(CursorShape::NotAllowed);
                     })});
  out.push_back({WidgetKind::CheckboxBox, checkbox_box(t)});
  // The tick is present at zero opacity and becomes visible through the selected look, so checking
  // a box changes opacity and not layout. At a space_xl of 16 the stroke is 2 wide and 8 high.
  out.push_back(
      {WidgetKind::CheckMarkLong, Style{}
                                      .with_opacity(0)
                                      .bg(t.on_accent)
                                      .with_width(fixed(0.125f * t.space_xl))
                                      .with_height(fixed(0.5f * t.space_xl))
                                      .with_transition(quick(t))
                                      .with_transform(check_mark_turn(t))
                                      .on_selected([](Style s) { return s.with_opacity(1); })});
  // Pinned to the bottom right corner with no offset, and as thick as the long stroke is wide, so
  // the two form an even corner. It has no opacity or selected rule of its own.
  out.push_back({WidgetKind::CheckMarkShort, Style{}
                                                 .bg(t.on_accent)
                                                 .with_width(fixed(0.3f * t.space_xl))
                                                 .with_height(fixed(0.125f * t.space_xl))
                                                 .with_pin(Pin{Anchor::BottomRight, 0, 0})});
  out.push_back({WidgetKind::Slider,
                 Style{}
                     .with_min_height(t.control_height)
                     .with_width(at_most(t.control_width))
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_cursor(CursorShape::Grab)
                     .on_disabled([](Style d) { return d.with_cursor(CursorShape::NotAllowed); })});
  // The track takes the full share of the slider's row but is just space_sm high, so the space_xl
  // thumb is sized separately from it.
  out.push_back(
      {WidgetKind::SliderTrack, Style{}
                                    .bg(t.surface_raised)
                                    .with_border(line(t.border, t.border_width))
                                    .with_width(share(1))
                                    .with_height(fixed(t.space_sm))
                                    .with_corner_radii(all(t.radius_full))
                                    .on_disabled([&](Style d) {
                                      return d.bg(t.surface).with_border(
                                          line(mix(t.border, t.surface, 0.5f), t.border_width));
                                    })});
  // Height follows the parent at 100 percent and the radius matches the track's, so the ends line
  // up. No width is set here.
  out.push_back(
      {WidgetKind::SliderFill, Style{}
                                   .bg(t.accent)
                                   .with_height(percent(100))
                                   .with_corner_radii(all(t.radius_full))
                                   .on_disabled([&](Style d) { return d.bg(t.text_muted); })});
  // The border uses the background colour, which sets the thumb apart from the fill, as both are
  // accent. Disabled, both turn text_muted and still match.
  out.push_back({WidgetKind::SliderThumb,
                 Style{}
                     .bg(t.accent)
                     .with_border(line(t.background, t.border_width))
                     .with_width(fixed(t.space_xl))
                     .with_height(fixed(t.space_xl))
                     .with_transition(quick(t))
                     .with_corner_radii(all(t.radius_full))
                     .with_cursor(CursorShape::Grab)
                     .on_hover([&](Style h) { return h.bg(mix(t.accent, t.text, 0.08f)); })
                     .on_active([&](Style a) {
                       return a.bg(pressed_fill(t.accent)).with_cursor(CursorShape::Grabbing);
                     })
                     .on_focus([&](Style f) { return focus_ring(f, t); })
                     .on_disabled([&](Style d) {
                       return d.bg(t.text_muted).with_cursor(CursorShape::NotAllowed);
                     })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  // The border is transparent but has its full width, so showing it on hover does not shift the
  // content. Disabled sets background and border back to transparent, leaving a paler text colour
  // as the sign.
  Style muted = Style{}
                    .bg(kTransparent)
                    .color(t.text_muted)
                    .with_border(line(kTransparent, t.border_width))
                    .on_hover([&](Style h) {
                      return h.bg(t.surface_raised).with_border(line(t.border, t.border_width));
                    })
                    .on_active([&](Style a) { return a.bg(mix(t.surface, t.accent, 0.2f)); })
                    .on_disabled([&](Style d) {
                      return d.bg(kTransparent)
                          .color(mix(t.text_muted, t.surface, 0.5f))
                          .with_border(line(kTransparent, t.border_width));
                    });
  VariantStyles out;
  // The names are lookup keys, so renaming one has to be matched wherever a button asks for it.
  out.push_back({WidgetKind::Button, "primary", filled_button(t.accent, t.on_accent, t)});
  out.push_back({WidgetKind::Button, "danger", filled_button(t.danger, t.on_accent, t)});
  out.push_back(
      {WidgetKind::Button, "muted", selected_button(std::move(muted), t.accent, t.on_accent, t)});
  return out;
}

}  // namespace tovu_ui::style::token_styles::controls
