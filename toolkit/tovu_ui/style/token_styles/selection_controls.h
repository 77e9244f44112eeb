#pragma once

#include "tovu_ui/style/theme.h"

// Radio buttons, toggle switches and segmented controls.
namespace tovu_ui::style::token_styles::selection_controls {

WidgetStyles widget_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::selection_controls
