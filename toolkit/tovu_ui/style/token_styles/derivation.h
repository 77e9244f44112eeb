#pragma once

#include "tovu_ui/style/theme.h"

// Assembles a theme's default looks from the token families, in their fixed order.
namespace tovu_ui::style::token_styles::derivation {

// The default resolved style with the tokens' text colour and body size.
ResolvedStyle base_style(const ThemeTokens& tokens);
WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::derivation
