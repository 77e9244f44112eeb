#pragma once

#include "tovu_ui/style/theme.h"

// Colour swatches, pickers, areas, sliders and handles.
namespace tovu_ui::style::token_styles::color_editing {

// The bordered, clipped look the colour area and slider share before they are sized.
Style painted_surface(const ThemeTokens& tokens);

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::color_editing
