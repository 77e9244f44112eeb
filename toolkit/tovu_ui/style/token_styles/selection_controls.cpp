/*
 * Builds the looks of radio buttons, toggles and segmented controls from theme tokens. Radios and
 * toggles share two helpers: one styles the row that holds the mark and its label, the other the
 * round mark itself, and each control then adds its own size and selected look. A state that
 * overrides a colour or border set by another state nests that other state again inside itself, so
 * that combinations such as selected and focused keep the right look. Sizes are derived from the
 * spacing tokens, so the parts of a control scale together.
 */
#include "tovu_ui/style/token_styles/selection_controls.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::selection_controls {

namespace {

using state_looks::focus_ring;

// A control with its label beside it: radio buttons and toggles look alike.
Style labelled_row(float gap, float min_height, const Color& disabled_text) {
  // The minimum height gives the whole row the height of a control, however small the mark in it
  // is. The row only changes text colour and cursor when disabled; fading the mark is left to
  // raised_mark.
  return Style{}
      .with_min_height(min_height)
      .with_gap(gap)
      .with_direction(Direction::Row)
      .with_align_items(Align::Center)
      .with_cursor(CursorShape::Pointer)
      .on_disabled(
          [&](Style d) { return d.color(disabled_text).with_cursor(CursorShape::NotAllowed); });
}

// The circle and the track rest like a button, fade when disabled and take the accent when
// selected, keeping the ring when focused.
Style raised_mark(const ThemeTokens& t) {
  // The full radius makes a square mark a circle and a wider one a pill, so one look serves both
  // the radio circle and the toggle track.
  return Style{}
      .bg(t.surface_raised)
      .with_border(line(t.border, t.border_width))
      .with_transition(quick(t))
      .with_corner_radii(all(t.radius_full))
      .with_direction(Direction::Row)
      .with_align_items(Align::Center)
      .on_hover([&](Style h) { return h.bg(mix(t.surface_raised, t.text, 0.08f)); })
      .on_active([&](Style a) {
        // The pressed border changes colour but keeps its width, so the mark's content stays put.
        return a.bg(mix(t.surface, t.accent, 0.2f)).with_border(line(t.accent, t.border_width));
      })
      .on_focus([&](Style f) { return focus_ring(f, t); })
      .on_disabled([&](Style d) { return d.bg(t.surface).with_opacity(0.5f); });
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  // The thumb fills the track's height inside its fixed 2-pixel padding and its border.
  const float track_height = t.space_xl + t.space_sm;
  // Border and padding are both taken off twice, once for each edge. With space_xl 16, space_sm 4
  // and a border of 1, the track is 20 high and the thumb 20 - 2 * 3 = 14. The 2 here must match
  // the track's padding below.
  const float thumb = track_height - 2 * (t.border_width + 2);

  WidgetStyles out;
  out.push_back({WidgetKind::Radio, labelled_row(t.space_md, t.control_height, t.text_muted)});
  out.push_back({WidgetKind::RadioCircle,
                 raised_mark(t)
                     .with_width(fixed(t.space_xl))
                     .with_height(fixed(t.space_xl))
                     .with_justify(Justify::Center)
                     .on_selected([&](Style s) {
                       // The accent border would replace the one focus_ring sets, so the ring is
                       // applied again for a mark that is both selected and focused.
                       return s.with_border(line(t.accent, t.border_width)).on_focus([&](Style f) {
                         return focus_ring(f, t);
                       });
                     })});
  // The dot keeps its size in both states and only its opacity goes from 0 to 1, so selecting
  // moves nothing. At half of space_xl it is half as wide as the circle around it.
  out.push_back(
      {WidgetKind::RadioDot, Style{}
                                 .with_opacity(0)
                                 .bg(t.accent)
                                 .with_width(fixed(0.5f * t.space_xl))
                                 .with_height(fixed(0.5f * t.space_xl))
                                 .with_transition(quick(t))
                                 .with_corner_radii(all(t.radius_full))
                                 .on_selected([](Style s) { return s.with_opacity(1); })});
  out.push_back({WidgetKind::Toggle, labelled_row(t.space_md, t.control_height, t.text_muted)});
  // The track is wider than it is high by exactly space_xl, which is also the distance the thumb
  // can travel. With the numbers above it is 36 wide, 30 inside border and padding, and 30 - 14 =
  // 16.
  out.push_back({WidgetKind::ToggleTrack, raised_mark(t)
                                              .with_width(fixed(2 * t.space_xl + t.space_sm))
                                              .with_height(fixed(track_height))
                                              .with_padding(all(2))
                                              .on_selected([&](Style s) {
                                                return s.bg(t.accent)
                                                    .with_border(line(t.accent, t.border_width))
                                                    .on_focus(
                                                        [&](Style f) { return focus_ring(f, t); });
                                              })});
  // The thumb changes to on_accent when selected because the track behind it turns to the accent.
  out.push_back(
      {WidgetKind::ToggleThumb, Style{}
                                    .bg(t.text_muted)
                                    .with_width(fixed(thumb))
                                    .with_height(fixed(thumb))
                                    .with_transition(quick(t))
                                    .with_corner_radii(all(t.radius_full))
                                    .on_hover([&](Style h) { return h.bg(t.text); })
                                    .on_selected([&](Style s) { return s.bg(t.on_accent); })});
  // Stretching the items makes the segments fill the frame's height inside its 2-pixel padding.
  out.push_back({WidgetKind::Segmented, Style{}
                                            .with_min_height(t.control_height)
                                            .bg(t.surface)
                                            .with_border(line(t.border, t.border_width))
                                            .with_padding(all(2))
                                            .with_corner_radii(all(t.radius_medium))
                                            .with_direction(Direction::Row)
                                            .with_align_items(Align::Stretch)});
  // A segment sets no fill of its own: the accent behind the selected one belongs to
  // SegmentIndicator. The text colours here and the indicator's fills therefore have to be changed
  // together.
  out.push_back({WidgetKind::Segment,
                 Style{}
                     .color(t.text_muted)
                     .with_border(line(kTransparent, t.border_width))
                     .with_transition(quick(t))
                     .with_padding(sides(0, t.space_lg, 0, t.space_lg))
                     .with_corner_radii(all(t.radius_small))
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_justify(Justify::Center)
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.color(t.text); })
                     .on_focus([&](Style f) { return focus_ring(f, t); })
                     .on_disabled([&](Style d) {
                       return d.color(t.text_muted).with_cursor(CursorShape::NotAllowed);
                     })
                     // Selected comes after disabled, so it repeats the disabled text colour.
                     .on_selected([&](Style s) {
                       // The nested hover keeps on_accent, as the plain hover would give a
                       // selected segment the ordinary text colour on top of the accent.
                       return s.color(t.on_accent)
                           .on_hover([&](Style h) { return h.color(t.on_accent); })
                           .on_disabled([&](Style d) { return d.color(t.text_muted); });
                     })});
  // When disabled, the indicator drops the accent for surface_raised, which goes with the muted
  // text of a disabled selected segment.
  out.push_back(
      {WidgetKind::SegmentIndicator,
       Style{}.bg(t.accent).with_corner_radii(all(t.radius_small)).on_disabled([&](Style d) {
         return d.bg(t.surface_raised);
       })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::selection_controls
