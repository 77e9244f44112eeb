#pragma once

#include "tovu_ui/style/theme.h"

// Table frames, rows, cells and column resizers.
namespace tovu_ui::style::token_styles::tables {

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::tables
