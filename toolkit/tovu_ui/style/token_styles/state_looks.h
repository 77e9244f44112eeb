#pragma once

#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/style.h"
#include "tovu_ui/style/tokens.h"

// The looks every family shares for focus, pressing and disabled controls.
namespace tovu_ui::style::token_styles::state_looks {

// A `background` border with a `focus_ring` spread shadow around it.
Style focus_ring(Style style, const ThemeTokens& tokens);
// `surface` fill, `text_muted` text and a border half-way between `border` and `surface`.
Style disabled_control(Style style, const ThemeTokens& tokens);
// The colour 0.08 darker in Oklab lightness with hue, chroma and alpha kept.
tovu_core::color::Color pressed_fill(const tovu_core::color::Color& c);

}  // namespace tovu_ui::style::token_styles::state_looks
