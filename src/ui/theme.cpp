/*
 * Builds the look the launcher gives to the toolkit's widgets and picks a colour for a game
 * version. The theme starts as a set of tokens taken from the dark preset and overwritten with the
 * launcher's palette. It is then built from those tokens and passed by reference through four
 * restyling functions, which replace the rules of buttons, fields, overlays and surfaces. Small
 * helpers supply the borders, radii, transition and field style these functions share. The era
 * colour is separate: it reads nothing from the theme and has its own colour values.
 */
#include "ui/theme.h"

#include <chrono>

#include "platform/fatal.h"

namespace orvik::ui::theme {

namespace {

using namespace std::chrono_literals;
using namespace palette;
using tovu_gfx::Paint;
using tovu_ui::style::Border;
using tovu_ui::style::Easing;
using tovu_ui::style::Style;
using tovu_ui::style::Theme;
using tovu_ui::style::Transition;
using K = tovu_ui::style::WidgetKind;

constexpr Color kClear{0, 0, 0, 0};
// White at 16% opacity, so the scroll thumb lightens what lies behind it instead of showing one
// fixed grey.
constexpr Color kThumb{1, 1, 1, 0.16f};

Border line(Color c) {
  return Border{Paint::solid(c), {1, 1, 1, 1}};
}

tovu_ui::style::Sides corners(float r) {
  return {r, r, r, r};
}

// Quicker than the tokens' transition: the launcher's controls answer at once.
Transition quick() {
  return Transition{80ms, 0ms, Easing::ease_out()};
}

// The dark fill and control border of fields.
Style field() {
  Style s;
  s.bg(kSurface).with_border(line(kControlBorder)).with_corner_radii(corners(4));
  return s;
}

// Only the plain button's rule gives padding, corner radius and transition; the three variants
// after it state just colours, borders, font weight and pointer states.
void restyle_buttons(Theme& t) {
  t.restyle(K::Button, Style{}
                           .bg(kSurfaceRaised)
                           .color(kText)
                           .with_border(line(kControlBorder))
                           .with_transition(quick())
                           .with_padding({0, 12, 0, 12})
                           .with_corner_radii(corners(4))
                           .on_hover([](Style s) { return s.bg(kHover); })
                           .on_active([](Style s) { return s.bg(kPressed); })
                           .on_disabled([](Style s) {
                             return s.bg(kBackground).color(kTextMuted.with_alpha(0.5f));
                           }));
  t.restyle_variant(K::Button, "primary",
                    Style{}
                        .bg(kAccent)
                        .color(kOnAccent)
                        .with_border(line(kAccent))
                        .with_font_weight(700)
                        .on_hover([](Style s) { return s.bg(kPrimaryHover); })
                        .on_active([](Style s) { return s.bg(kAccent); })
                        .on_disabled([](Style s) {
                          // The border is replaced along with the fill, because the resting one is
                          // accent-coloured and would still make the button look active.
                          return s.bg(kSurfaceRaised)
                              .color(kTextMuted.with_alpha(0.5f))
                              .with_border(line(kControlBorder));
                        }));
  // At rest the border is transparent rather than left out. It has the same width as the one shown
  // on hover, so the pointer changes only colours and not the button's size.
  t.restyle_variant(
      K::Button, "muted",
      Style{}
          .bg(kClear)
          .with_border(line(kClear))
          .on_hover([](Style s) { return s.bg(kHover).with_border(line(kControlBorder)); })
          .on_active([](Style s) { return s.bg(kPressed); })
          .on_disabled([](Style s) { return s.bg(kClear).color(kTextMuted.with_alpha(0.5f)); }));
  // One colour at rising opacity: 0.14 at rest, 0.24 on hover and 0.3 when pressed.
  t.restyle_variant(K::Button, "danger",
                    Style{}
                        .bg(kDanger.with_alpha(0.14f))
                        .color(kDanger)
                        .with_border(line(kDanger.with_alpha(0.4f)))
                        .on_hover([](Style s) { return s.bg(kDanger.with_alpha(0.24f)); })
                        .on_active([](Style s) { return s.bg(kDanger.with_alpha(0.3f)); }));
}

void restyle_fields(Theme& t) {
  // Makes a new style for each kind, adding the transition and focus border to the shared field
  // look. Focus swaps the border's colour and keeps its width, so the content does not shift.
  auto focused_field = [] {
    return field().with_transition(quick()).on_focus(
        [](Style s) { return s.with_border(line(kAccent)); });
  };
  t.restyle(K::TextInput, focused_field());
  t.restyle(K::Dropdown, focused_field());
  t.restyle(K::Segmented, field());
  t.restyle(K::SegmentIndicator, Style{}.bg(kAccent).with_corner_radii(corners(3)));
}

void restyle_overlays(Theme& t) {
  auto panel = [](Color background, float radius) {
    return Style{}
        .shadow(tovu_gfx::BoxShadow{{0, 4}, 12, 0, kShade, false})
        .bg(background)
        .with_border(line(kControlBorder))
        .with_corner_radii(corners(radius));
  };
  // No fill at rest, so the popup's own background shows through until a row is hovered.
  auto item = [] {
    return Style{}.with_transition(quick()).with_corner_radii(corners(3)).on_hover([](Style s) {
      return s.bg(kAccent.with_alpha(0.2f));
    });
  };
  t.restyle(K::Modal, panel(kBackground, 6));
  t.restyle(K::Popup, panel(kSurfaceRaised, 4));
  t.restyle(K::Toast, panel(kSurfaceRaised, 4));
  t.restyle(K::Tooltip, panel(kPressed, 3).color(kText));
  t.restyle(K::Scrim, Style{}.bg(kShade));
  t.restyle(K::MenuItem, item());
  t.restyle(K::DropdownOption, item());
  // The row the keys stand on fills as the hovered row does: the toolkit's fill for it is the
  // raised surface, which is this popup's own background.
  t.restyle_variant(K::DropdownOption, "highlighted", Style{}.bg(kAccent.with_alpha(0.2f)));
}

void restyle_surfaces(Theme& t) {
  auto card = [] {
    return Style{}.bg(kSurface).with_border(line(kBorder)).with_corner_radii(corners(4));
  };
  t.restyle_variant(K::Column, "card", card());
  t.restyle_variant(K::Row, "card", card());
  t.restyle(K::Table, Style{}.bg(kSurface).with_border(Border{}).with_corner_radii(corners(0)));
  t.restyle(K::HorizontalSeparator, Style{}.bg(kBorder));
  // Lines on two opposite sides only; hover and press change the fill and leave them alone.
  t.restyle(K::Splitter, Style{}
                             .bg(kBackground)
                             .with_border(Border{Paint::solid(kBorder), {1, 0, 1, 0}})
                             .on_hover([](Style s) { return s.bg(kHover); })
                             .on_active([](Style s) { return s.bg(kPressed); }));
  t.restyle(K::ScrollThumb, Style{}.bg(kThumb).with_corner_radii(corners(3)));
  t.restyle(K::ProgressBar,
            Style{}.bg(kSurface).with_border(line(kControlBorder)).with_corner_radii(corners(2)));
  t.restyle(K::ProgressFill, Style{}.bg(kAccent).with_corner_radii(corners(2)));
}

gd::GdVersion fixed(std::string_view text) {
  auto v = gd::GdVersion::from_str(text);
  // The fatal call must not return: the dereference after it is valid only when the parse gave a
  // value.
  if (!v) platform::fatal("a fixed version parses");
  return *std::move(v);
}

}  // namespace

tovu_ui::style::Theme orvik_theme() {
  // Only the dark preset's tokens: its own rule overrides must not reach the launcher.
  tovu_ui::style::ThemeTokens tokens = Theme::dark().tokens;
  tokens.background = kBackground;
  tokens.surface = kSurface;
  tokens.surface_raised = kSurfaceRaised;
  tokens.text = kText;
  tokens.text_muted = kTextMuted;
  tokens.accent = kAccent;
  tokens.on_accent = kOnAccent;
  tokens.border = kBorder;
  tokens.focus_ring = kAccent;
  tokens.danger = kDanger;
  tokens.selection = kAccent.with_alpha(0.2f);
  // The restyling functions write their radii as numbers and do not read these tokens, so a change
  // here has to be repeated there.
  tokens.radius_small = 3;
  tokens.radius_medium = 4;
  tokens.radius_large = 6;
  tokens.focus_ring_width = 1;
  tokens.control_height = 28;

  // The theme is built from the tokens as they stand here, so they are all set first. Restyling
  // follows because it changes the built theme; the four calls touch different widget kinds, so
  // their own order does not matter.
  Theme t = Theme::from_tokens(tokens);
  restyle_buttons(t);
  restyle_fields(t);
  restyle_overlays(t);
  restyle_surfaces(t);
  return t;
}

tovu_core::color::Color era_color(const gd::GdVersion& version) {
  // Parsed once: every version cell in view asks in every frame.
  static const gd::GdVersion v2_2 = fixed("2.2");
  static const gd::GdVersion v2_1 = fixed("2.1");
  static const gd::GdVersion v2_0 = fixed("2.0");
  // Tested from the newest era down, and the first match wins: 2.1 fails this test and passes the
  // next, while 1.9 fails all three and gets the last colour. In the opposite order, 2.2 would
  // already match at 2.0.
  if (version >= v2_2) return {0.4275f, 0.3725f, 0.8784f, 1};  // #6D5FE0
  if (version >= v2_1) return {0.1843f, 0.4980f, 0.7843f, 1};  // #2F7FC8
  if (version >= v2_0) return {0.1804f, 0.5804f, 0.4078f, 1};  // #2E9468
  return {0.7608f, 0.4784f, 0.1725f, 1};                       // #C27A2C
}

}  // namespace orvik::ui::theme
