#pragma once

#include "tovu_ui/style/theme.h"

// Chart panels, plotting areas and legends.
namespace tovu_ui::style::token_styles::plots {

WidgetStyles widget_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::plots
