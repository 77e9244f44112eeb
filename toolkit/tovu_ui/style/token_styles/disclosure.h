#pragma once

#include "tovu_ui/style/theme.h"

// The header and chevron of a collapsible section.
namespace tovu_ui::style::token_styles::disclosure {

WidgetStyles widget_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::disclosure
