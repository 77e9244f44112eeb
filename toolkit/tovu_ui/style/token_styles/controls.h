#pragma once

#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/theme.h"

// Buttons, check boxes and sliders, and the button look other families start from.
namespace tovu_ui::style::token_styles::controls {

// The neutral button, with the accent selected look.
Style button_style(const ThemeTokens& tokens);
// A button filled with `fill` and lettered with `on_fill`.
Style filled_button(const tovu_core::color::Color& fill, const tovu_core::color::Color& on_fill,
                    const ThemeTokens& tokens);
// Sets the selected override: filled, ringed when focused, faded when disabled.
Style selected_button(Style style, const tovu_core::color::Color& fill,
                      const tovu_core::color::Color& on_fill, const ThemeTokens& tokens);

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::controls
