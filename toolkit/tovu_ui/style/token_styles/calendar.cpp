/*
 * Derives the default looks of calendar rows, day cells, picker buttons and the date and time
 * fields from the theme's tokens. Sizes are sums or fractions of the control and spacing tokens,
 * so the parts scale together when a theme changes them. The per-kind list holds whole looks with
 * their states, while the variant list names just the properties that set a variant apart.
 */
#include "tovu_ui/style/token_styles/calendar.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::calendar {

using state_looks::focus_ring;

namespace {

Style calendar_row(float gap) {
  return Style{}.with_gap(gap).with_direction(Direction::Row).with_align_items(Align::Center);
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  // A day is a square one medium space larger than a control: with a control height of 32 and a
  // space of 8, it is 40.
  const float day = t.control_height + t.space_md;

  WidgetStyles out;
  out.push_back({WidgetKind::CalendarHeader, calendar_row(t.space_xs)});
  out.push_back({WidgetKind::CalendarWeek, calendar_row(t.space_sm)});
  // The border is invisible at rest but already has the theme's width, so showing it takes a
  // change of colour alone.
  out.push_back({WidgetKind::PickerButton,
                 Style{}
                     .bg(kTransparent)
                     .with_border(line(kTransparent, t.border_width))
                     .with_width(fixed(t.control_height))
                     .with_height(fixed(t.control_height))
                     .with_transition(quick(t))
                     .with_corner_radii(all(t.radius_medium))
                     .with_direction(Direction::Row)
                     .with_align_items(Align::Center)
                     .with_justify(Justify::Center)
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.bg(t.surface_raised); })
                     .on_active([&](Style a) { return a.bg(mix(t.surface, t.accent, 0.2f)); })
                     .on_focus([&](Style f) { return focus_ring(f, t); })
                     .on_disabled([](Style d) {
                       return d.with_opacity(0.4f).with_cursor(CursorShape::Default);
                     })});
  out.push_back(
      {WidgetKind::CalendarDay,
       Style{}
           .with_width(fixed(day))
           .with_height(fixed(day))
           .with_transition(quick(t))
           .with_padding(all(0))
           .with_corner_radii(all(t.radius_medium))
           .with_direction(Direction::Row)
           .with_align_items(Align::Center)
           .with_justify(Justify::Center)
           .with_cursor(CursorShape::Pointer)
           .on_hover([&](Style h) { return h.bg(t.surface_raised); })
           .on_active([&](Style a) { return a.bg(mix(t.surface, t.accent, 0.2f)); })
           .on_focus([&](Style f) { return focus_ring(f, t); })
           .on_disabled([&](Style d) {
             return d.with_opacity(0.4f).color(t.text_muted).with_cursor(CursorShape::Default);
           })
           .on_selected([&](Style s) {
             // Hover is given again inside the selected look: it moves the accent 8% towards
             // on_accent, where the plain hover above would put surface_raised behind on_accent
             // text.
             return s.bg(t.accent)
                 .color(t.on_accent)
                 .on_hover([&](Style h) { return h.bg(mix(t.accent, t.on_accent, 0.08f)); })
                 .on_focus([&](Style f) { return focus_ring(f, t); });
           })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  const float date_width = 0.75f * t.control_width;
  VariantStyles out;
  out.push_back(
      {WidgetKind::Popup, "calendar", Style{}.with_gap(t.space_sm).with_padding(all(t.space_md))});
  // No width is set here, so over the plain day look a weekday heading stays as wide as the days
  // in its column; its height drops to that of a control.
  out.push_back({WidgetKind::CalendarDay, "weekday",
                 Style{}
                     .with_font_size(t.text_small)
                     .color(t.text_muted)
                     .with_height(fixed(t.control_height))
                     .with_cursor(CursorShape::Default)});
  // Today is marked by its border alone, which leaves the fill and text colour free to show
  // selection.
  out.push_back(
      {WidgetKind::CalendarDay, "today", Style{}.with_border(line(t.accent, t.border_width))});
  out.push_back({WidgetKind::TextInput, "date", Style{}.with_width(fixed(date_width))});
  // The width matches the "date" variant, so a field keeps its size when its text becomes invalid:
  // for a control width of 200 both are 150. Hover names the danger border again, so that pointing
  // at the field does not hide the error.
  out.push_back(
      {WidgetKind::TextInput, "invalid date",
       Style{}
           .with_border(line(t.danger, t.border_width))
           .with_width(fixed(date_width))
           .on_hover([&](Style h) { return h.with_border(line(t.danger, t.border_width)); })
           .on_focus([&](Style f) { return focus_ring(f, t); })});
  out.push_back(
      {WidgetKind::TextInput, "time unit",
       Style{}.with_width(fixed(0.3f * t.control_width)).with_text_align(TextAlign::Center)});
  // As wide as the "time unit" field, 60 for a control width of 200, and one small space lower
  // than a control.
  out.push_back({WidgetKind::PickerButton, "spin",
                 Style{}
                     .with_width(fixed(0.3f * t.control_width))
                     .with_height(fixed(t.control_height - t.space_sm))});
  return out;
}

}  // namespace tovu_ui::style::token_styles::calendar
