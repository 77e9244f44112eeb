/*
 * Builds a dark theme in two steps: a table of tokens goes through Theme::from_tokens, then
 * per-widget rules are laid on the result. The rules take most colours and sizes from the theme's
 * own tokens, so a changed token reaches them too.
 */
#include "tovu_ui/style/preset/carbon.h"

#include <chrono>

#include "tovu_text/collection/font_family.h"
#include "tovu_ui/style/token_styles/common.h"

namespace tovu_ui::style::preset::carbon {

ThemeTokens dark_tokens() {
  using namespace std::chrono_literals;
  using tovu_core::color::Color;
  ThemeTokens t;
  t.duration_fast = 100ms;
  t.duration_normal = 200ms;
  t.duration_slow = 400ms;
  t.background = Color::from_rgba8(0x12, 0x12, 0x12);
  t.surface = Color::from_rgba8(0x1A, 0x1A, 0x1A);
  t.surface_raised = Color::from_rgba8(0x26, 0x26, 0x26);
  t.text = Color::from_rgba8(0xF2, 0xF2, 0xF2);
  t.text_muted = Color::from_rgba8(0xA6, 0xA6, 0xA6);
  // The channels are 8-bit steps written as fractions: 0.5803922 is 148/255 and 0.2 is 51/255.
  t.accent = {1.0f, 0.5803922f, 0.2f, 1.0f};
  t.on_accent = Color::from_rgba8(0x12, 0x12, 0x12);
  t.border = Color::from_rgba8(0x5C, 0x5C, 0x5C);
  t.focus_ring = Color::from_rgba8(0xF2, 0xF2, 0xF2);
  t.danger = {1.0f, 0.4352941f, 0.5098039f, 1.0f};
  // Taken from the accent, so the accent has to be set first.
  t.selection = t.accent.with_alpha(0.35f);
  t.radius_small = 3;
  t.radius_medium = 4;
  t.radius_large = 6;
  t.radius_full = 999;
  t.space_xs = 2;
  t.space_sm = 4;
  t.space_md = 8;
  t.space_lg = 12;
  t.space_xl = 16;
  t.text_small = 11;
  t.text_body = 13;
  t.text_large = 15;
  t.text_title = 20;
  t.text_display = 28;
  t.border_width = 1;
  t.focus_ring_width = 1;
  t.control_height = 24;
  t.control_width = 160;
  t.scrollbar_thickness = 10;
  t.scroll_thumb_min = 24;
  return t;
}

// The rules read theme.tokens, so they can run only on a theme already made from tokens.
Theme dark() {
  return with_rules(Theme::from_tokens(dark_tokens()));
}

Theme with_rules(Theme theme) {
  using namespace token_styles;
  using tovu_text::collection::GenericFamily;
  const ThemeTokens& t = theme.tokens;
  // A border that is set, with no paint and zero widths, unlike a border left unset.
  const Border no_line{std::nullopt, all(0)};
  auto clear = [](Style s) { return s.bg(kTransparent); };
  auto raised = [&](Style s) { return s.bg(t.surface_raised); };
  // Flat controls: no fill until hovered, and none when disabled.
  const Style flat = Style{}.bg(kTransparent).on_hover(raised).on_disabled(clear);

  theme.restyle(WidgetKind::Heading, Style{}.with_font_family(GenericFamily::Monospace));
  theme.restyle(WidgetKind::Button, flat);
  // A variant's style is layered after its kind's, so a fill it sets would cover the clearing that
  // flat does for the disabled state. Each variant therefore clears again in its own disabled
  // state.
  theme.restyle_variant(WidgetKind::Button, "primary", Style{}.on_disabled(clear));
  theme.restyle_variant(WidgetKind::Button, "danger", Style{}.on_disabled(clear));
  theme.restyle(WidgetKind::StepperButton, flat);
  theme.restyle(WidgetKind::TextInput, Style{}.bg(kTransparent).on_disabled(clear));
  // Style(flat) makes a copy, so the selected override added here does not reach the other widgets
  // that use flat.
  theme.restyle(WidgetKind::CheckboxBox, Style(flat).on_selected(clear));
  theme.restyle(WidgetKind::RadioCircle, Style(flat).on_selected(clear));
  theme.restyle(WidgetKind::ToggleTrack, flat);
  theme.restyle(WidgetKind::Segmented, Style{}.bg(kTransparent));
  theme.restyle(WidgetKind::ColorSwatch, Style{}.with_corner_radii(all(t.radius_small)));
  theme.restyle(WidgetKind::ColorArea, Style{}.with_corner_radii(all(t.radius_small)));
  theme.restyle(WidgetKind::ColorSlider, Style{}.with_corner_radii(all(t.radius_small)));
  theme.restyle(WidgetKind::Badge, Style{}.bg(kTransparent));
  theme.restyle(WidgetKind::Chip, flat);
  // The selected box has no fill, so the mark itself carries the accent colour.
  theme.restyle(WidgetKind::CheckMarkLong, Style{}.bg(t.accent));
  theme.restyle(WidgetKind::CheckMarkShort, Style{}.bg(t.accent));
  // A slim slider: a 2-pixel line in the border colour with a narrow thumb.
  constexpr float kTrackHeight = 2;
  constexpr float kThumbWidth = 8;
  theme.restyle(WidgetKind::SliderTrack,
                Style{}
                    .bg(t.border)
                    .with_border(no_line)
                    .with_height(fixed(kTrackHeight))
                    .with_corner_radii(all(t.radius_small))
                    .on_disabled([&](Style d) {
                      // Disabled, the line takes a colour halfway between the border and the
                      // surface, so it stands out less from what lies around it.
                      return d.bg(mix(t.border, t.surface, 0.5f)).with_border(no_line);
                    }));
  theme.restyle(WidgetKind::SliderFill, Style{}.with_corner_radii(all(t.radius_small)));
  // With the dark tokens the thumb is 8 wide and 16 high, against a track 2 high; its height
  // follows space_xl while its width is fixed here.
  theme.restyle(WidgetKind::SliderThumb, Style{}
                                             .with_width(fixed(kThumbWidth))
                                             .with_height(fixed(t.space_xl))
                                             .with_corner_radii(all(t.radius_small)));
  theme.restyle(WidgetKind::Window, Style{}.no_shadow());
  theme.restyle(WidgetKind::WindowTitleBar, Style{}.with_font_family(GenericFamily::Monospace));
  theme.restyle(WidgetKind::ScrollThumb, Style{}.with_corner_radii(all(t.radius_small)));
  return theme;
}

}  // namespace tovu_ui::style::preset::carbon
