/*
 * Builds the looks of scroll areas, their bars and their thumbs from theme tokens. The base looks
 * describe a vertical bar, and the variants hold only what differs for a horizontal or a classic
 * one. Both get the thumb's size from thumb_thickness, so the two orientations stay equally thick.
 */
#include "tovu_ui/style/token_styles/scrolling.h"

#include <algorithm>
#include <cmath>

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::scrolling {

float thumb_inset(float bar) {
  // The factor is the float just below 0.4, so a bar whose fifth ends in exactly .5 rounds
  // its inset down; std::round takes other halves away from zero.
  return std::round(bar * 0.39999998f * 0.5f);
}

// Takes the inset off both sides and never goes below 4. A bar of 12 has a fifth of 2.4, so the
// inset is 2 and the thumb 8. A bar of 5 has an inset of 1, and the 3 left over is raised to 4.
float thumb_thickness(float bar) {
  return std::max(bar - 2 * thumb_inset(bar), 4.0f);
}

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  // The transparent border reserves the width that focus_ring's border takes, so focusing the area
  // doesn't shift its content.
  out.push_back({WidgetKind::ScrollArea,
                 Style{}
                     .with_border(line(kTransparent, t.border_width))
                     .with_clip(true)
                     .with_direction(Direction::Column)
                     .with_align_self(Align::Stretch)
                     .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })});
  out.push_back(
      {WidgetKind::ScrollContent, Style{}.with_direction(Direction::Column).with_gap(t.space_sm)});
  out.push_back(
      {WidgetKind::ScrollBar, Style{}.bg(kTransparent).with_width(fixed(t.scrollbar_thickness))});
  // The minimum height is the shortest length of a vertical thumb, which keeps it large enough to
  // grab.
  out.push_back(
      {WidgetKind::ScrollThumb, Style{}
                                    .with_min_height(t.scroll_thumb_min)
                                    .bg(t.text_muted.with_alpha(0.55f))
                                    .with_width(fixed(thumb_thickness(t.scrollbar_thickness)))
                                    .with_transition(quick(t))
                                    .with_corner_radii(all(t.radius_full))
                                    .on_hover([&](Style h) { return h.bg(t.text_muted); })
                                    .on_active([&](Style a) { return a.bg(t.text); })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  const float thumb = thumb_thickness(t.scrollbar_thickness);
  const Style bar_horizontal = Style{}.with_height(fixed(t.scrollbar_thickness));
  const Style bar_classic = Style{}.bg(t.border.with_alpha(0.25f));
  // The length limit moves from height to width. The base look's minimum height has to be cleared
  // to 0, or scroll_thumb_min would still apply to what is now the thin side.
  const Style thumb_horizontal =
      Style{}.with_min_width(t.scroll_thumb_min).with_min_height(0).with_height(fixed(thumb));
  const Style thumb_classic = Style{}
                                  .bg(t.border)
                                  .on_hover([&](Style h) { return h.bg(t.text_muted); })
                                  .on_active([&](Style a) { return a.bg(t.text); });
  VariantStyles out;
  out.push_back({WidgetKind::ScrollBar, "horizontal", bar_horizontal});
  out.push_back({WidgetKind::ScrollBar, "classic", bar_classic});
  // The classic part sets fills and the horizontal part sets sizes, so neither overrides the other
  // in the merge.
  out.push_back(
      {WidgetKind::ScrollBar, "classic horizontal", Style::merge(bar_classic, bar_horizontal)});
  out.push_back({WidgetKind::ScrollThumb, "horizontal", thumb_horizontal});
  out.push_back({WidgetKind::ScrollThumb, "classic", thumb_classic});
  out.push_back({WidgetKind::ScrollThumb, "classic horizontal",
                 Style::merge(thumb_classic, thumb_horizontal)});
  return out;
}

}  // namespace tovu_ui::style::token_styles::scrolling
