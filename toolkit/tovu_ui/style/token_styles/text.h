#pragma once

#include "tovu_ui/style/theme.h"

// Headings, text fields and the selection handle; the muted labels and headings.
namespace tovu_ui::style::token_styles::text {

// The text field, with its hover, focus and disabled looks.
Style text_input_style(const ThemeTokens& tokens);

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::text
