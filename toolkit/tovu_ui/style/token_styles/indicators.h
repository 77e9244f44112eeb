#pragma once

#include "tovu_ui/style/theme.h"

// Progress bars, badges, avatars, presence dots and chips.
namespace tovu_ui::style::token_styles::indicators {

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::indicators
