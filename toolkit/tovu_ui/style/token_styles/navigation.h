#pragma once

#include "tovu_ui/style/theme.h"

// Tab bars, tabs and tree items.
namespace tovu_ui::style::token_styles::navigation {

WidgetStyles widget_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::navigation
