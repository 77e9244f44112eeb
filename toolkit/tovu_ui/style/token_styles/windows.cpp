/*
 * Builds the looks of inner windows, their title bars, buttons and content, and of splitters. All
 * colours and most sizes come from the theme tokens, and the window's drop shadow has fixed
 * figures. Buttons use the shared focus ring, while title bars and splitters show focus through
 * their fill.
 */
#include "tovu_ui/style/token_styles/windows.h"

#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::windows {

WidgetStyles widget_styles(const ThemeTokens& t) {
  WidgetStyles out;
  // Stretching the items makes the title bar and the content span the window's full width.
  out.push_back({WidgetKind::Window, Style{}
                                         .shadow(drop(8, 24))
                                         .bg(t.surface)
                                         .with_border(line(t.border, t.border_width))
                                         .with_corner_radii(all(t.radius_large))
                                         .with_direction(Direction::Column)
                                         .with_align_items(Align::Stretch)});
  // A focused title bar lights up instead of drawing the ring.
  out.push_back(
      {WidgetKind::WindowTitleBar, Style{}
                                       .with_gap(t.space_sm)
                                       .bg(t.surface_raised)
                                       .with_border(line(kTransparent, t.border_width))
                                       .with_transition(quick(t))
                                       .with_padding(sides(0, t.space_md, 0, t.space_md))
                                       .with_clip(true)
                                       .with_direction(Direction::Row)
                                       .with_align_items(Align::Center)
                                       .on_focus([&](Style f) {
                                         // The resting border is transparent but equally wide, so
                                         // focus changes colours and moves nothing.
                                         return f.bg(mix(t.surface_raised, t.focus_ring, 0.35f))
                                             .with_border(line(t.focus_ring, t.border_width));
                                       })});
  // Hover and press lay the text colour over the bar at alpha 0.12 and 0.22, so a press looks
  // stronger than a hover on light and dark themes alike.
  out.push_back({WidgetKind::WindowButton,
                 Style{}
                     .with_transition(quick(t))
                     .with_corner_radii(all(t.radius_small))
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.bg(t.text.with_alpha(0.12f)); })
                     .on_active([&](Style a) { return a.bg(t.text.with_alpha(0.22f)); })
                     .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })});
  // The content has an entry but sets nothing, so the window's own surface shows behind it.
  out.push_back({WidgetKind::WindowContent, Style{}});
  // Hover halves the border colour's own alpha instead of using a fixed one, so it stays fainter
  // than the pressed look: an alpha of 0.8 gives 0.4.
  out.push_back(
      {WidgetKind::Splitter,
       Style{}
           .with_transition(quick(t))
           .on_hover([&](Style h) { return h.bg(t.border.with_alpha(t.border.a * 0.5f)); })
           .on_active([&](Style a) { return a.bg(t.border); })
           .on_focus([&](Style f) { return f.bg(t.focus_ring.with_alpha(0.35f)); })});
  return out;
}

}  // namespace tovu_ui::style::token_styles::windows
