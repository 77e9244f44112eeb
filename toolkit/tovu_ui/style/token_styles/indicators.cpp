/*
 * Builds the looks of progress bars, badges, avatars, presence dots and chips, first as base
 * styles and then as named variants. Chips start from the plain button and replace its selected
 * look, while the others are written from the tokens directly. Presence dots are the one place
 * where colours are fixed values instead of tokens, picked as a pair by how light the theme's
 * background is. The variants mostly change colours and leave sizes to the base styles.
 */
#include "tovu_ui/style/token_styles/indicators.h"

#include "tovu_core/color/oklab.h"
#include "tovu_ui/style/token_styles/common.h"
#include "tovu_ui/style/token_styles/controls.h"
#include "tovu_ui/style/token_styles/state_looks.h"

namespace tovu_ui::style::token_styles::indicators {

namespace {

// Presence colours stay readable on either kind of background.
struct PresenceColors {
  Color online;
  Color away;
};

// Converts the background to linear light and takes the Oklab lightness, which follows perceived
// brightness better than the raw channels do. Black gives 0 and white gives 1.
PresenceColors presence_colors(const Color& background) {
  using tovu_core::color::srgb_to_linear;
  const float lightness = tovu_core::color::Oklab::from_linear(
                              srgb_to_linear(background.r), srgb_to_linear(background.g),
                              srgb_to_linear(background.b), background.a)
                              .l;
  // Dark backgrounds get the brighter pair. The limit is on perceived lightness: a grey with sRGB
  // channels of 0.5 comes out near 0.6 and so counts as light, and the switch for greys lies near
  // 0.39. Exactly 0.5 takes the darker pair.
  if (lightness < 0.5f) {
    return {Color::from_rgba8(0x4A, 0xDE, 0x80), Color::from_rgba8(0xF5, 0xB8, 0x3D)};
  }
  return {Color::from_rgba8(0x15, 0x80, 0x3D), Color::from_rgba8(0xA1, 0x62, 0x07)};
}

// A chip is a button made lower by space_sm, so a control_height of 32 and a space_sm of 8 give at
// least 24. Vertical padding is dropped, since it could push the chip above that height.
Style chip_style(const ThemeTokens& t) {
  Style s = controls::button_style(t)
                .with_min_height(t.control_height - t.space_sm)
                .with_padding(sides(0, t.space_md, 0, t.space_md))
                .with_corner_radii(all(t.radius_full));
  // A disabled chip keeps the disabled look even when selected.
  s.selected = nullptr;
  // Because the inherited selected look was cleared first, none of the button's half-opacity
  // disabled rule is left beneath this one. Clearing has to come before this call, or it would
  // remove the new look instead.
  return s.on_selected([&](Style sel) {
    return sel.bg(t.accent)
        .color(t.on_accent)
        .with_border(line(t.accent, t.border_width))
        .on_focus([&](Style f) { return state_looks::focus_ring(f, t); })
        .on_disabled([&](Style d) { return state_looks::disabled_control(d, t); });
  });
}

}  // namespace

WidgetStyles widget_styles(const ThemeTokens& t) {
  // The dot's ring stays thin and even whatever the theme's border width.
  constexpr float kDotRing = 2;

  WidgetStyles out;
  // The bar is at most control_width wide and draws the empty part. Disabled softens its border
  // alone.
  out.push_back({WidgetKind::ProgressBar,
                 Style{}
                     .bg(t.surface_raised)
                     .with_border(line(t.border, t.border_width))
                     .with_width(at_most(t.control_width))
                     .with_height(fixed(t.space_md))
                     .with_corner_radii(all(t.radius_full))
                     .with_direction(Direction::Row)
                     .on_disabled([&](Style d) {
                       return d.with_border(line(mix(t.border, t.surface, 0.5f), t.border_width));
                     })});
  out.push_back(
      {WidgetKind::ProgressFill,
       Style{}.bg(t.accent).with_height(percent(100)).with_corner_radii(all(t.radius_full))});
  // The minimum width equals the minimum height, so a badge with a very short text is round and
  // not a narrow sliver. Longer text widens it into a pill through the full radius.
  out.push_back({WidgetKind::Badge, Style{}
                                        .with_min_width(t.space_xl)
                                        .with_min_height(t.space_xl)
                                        .with_font_size(t.text_small)
                                        .bg(t.surface_raised)
                                        .color(t.text)
                                        .with_border(line(t.border, t.border_width))
                                        .with_padding(sides(0, t.space_sm, 0, t.space_sm))
                                        .with_corner_radii(all(t.radius_full))
                                        .with_direction(Direction::Row)
                                        .with_align_items(Align::Center)
                                        .with_justify(Justify::Center)});
  out.push_back({WidgetKind::Avatar, Style{}
                                         .bg(t.surface_raised)
                                         .color(t.text)
                                         .with_corner_radii(all(t.radius_full))
                                         .with_font_weight(600)
                                         .with_direction(Direction::Row)
                                         .with_align_items(Align::Center)
                                         .with_justify(Justify::Center)});
  // The ring has the theme's background colour, so it reads as a gap between the dot and whatever
  // it overlaps. No size is set here.
  out.push_back({WidgetKind::StatusDot, Style{}
                                            .bg(t.text_muted)
                                            .with_border(line(t.background, kDotRing))
                                            .with_corner_radii(all(t.radius_full))});
  out.push_back({WidgetKind::Chip, chip_style(t)});
  // Hover and press tint with a translucent text colour, 0.15 and then 0.25, so the chip's own
  // fill shows through whether it is plain or selected.
  out.push_back({WidgetKind::ChipRemove,
                 Style{}
                     .with_width(fixed(t.space_xl))
                     .with_height(fixed(t.space_xl))
                     .with_corner_radii(all(t.radius_full))
                     .with_cursor(CursorShape::Pointer)
                     .on_hover([&](Style h) { return h.bg(t.text.with_alpha(0.15f)); })
                     .on_active([&](Style a) { return a.bg(t.text.with_alpha(0.25f)); })
                     .on_disabled([](Style d) {
                       return d.with_opacity(0.5f).with_cursor(CursorShape::NotAllowed);
                     })});
  return out;
}

VariantStyles variant_styles(const ThemeTokens& t) {
  // Border and fill share a colour, which hides the base badge's outline while keeping its width.
  auto filled = [&](const Color& fill) {
    return Style{}.bg(fill).color(t.on_accent).with_border(line(fill, t.border_width));
  };
  // Judged against the background token, the same colour the dot's ring is drawn in.
  const PresenceColors presence = presence_colors(t.background);
  VariantStyles out;
  out.push_back({WidgetKind::Badge, "primary", filled(t.accent)});
  out.push_back({WidgetKind::Badge, "danger", filled(t.danger)});
  // Overrides the fill colour and nothing else, so height and radius come from the base entry.
  out.push_back({WidgetKind::ProgressFill, "danger", Style{}.bg(t.danger)});
  out.push_back({WidgetKind::StatusDot, "online", Style{}.bg(presence.online)});
  out.push_back({WidgetKind::StatusDot, "away", Style{}.bg(presence.away)});
  out.push_back({WidgetKind::StatusDot, "busy", Style{}.bg(t.danger)});
  // Same colour as the base dot, spelled out so that the state has a name of its own.
  out.push_back({WidgetKind::StatusDot, "offline", Style{}.bg(t.text_muted)});
  return out;
}

}  // namespace tovu_ui::style::token_styles::indicators
