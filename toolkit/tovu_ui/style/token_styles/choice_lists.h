#pragma once

#include "tovu_ui/style/theme.h"

// The dropdown with its chevron and option rows.
namespace tovu_ui::style::token_styles::choice_lists {

// An option row, whose selected look keeps its own hover look.
Style item_style(const ThemeTokens& tokens);

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::choice_lists
