#pragma once

#include "tovu_ui/style/theme.h"

// Rows, columns, stacks, grids, canvases, separators and cards.
namespace tovu_ui::style::token_styles::containers {

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::containers
