#pragma once

#include "tovu_ui/style/theme.h"

// Scrims, popups, tooltips, modals, toasts and menu rows, with their presences.
namespace tovu_ui::style::token_styles::overlays {

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::overlays
