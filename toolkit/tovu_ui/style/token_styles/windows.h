#pragma once

#include "tovu_ui/style/theme.h"

// Inner windows, their title bars and buttons, and splitters.
namespace tovu_ui::style::token_styles::windows {

WidgetStyles widget_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::windows
