#pragma once

#include "tovu_ui/style/theme.h"

// Calendar rows, day cells and picker buttons, and the date and time fields.
namespace tovu_ui::style::token_styles::calendar {

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::calendar
