#pragma once

#include "tovu_ui/style/theme.h"

// Scroll areas, bars and thumbs, with their horizontal and classic looks.
namespace tovu_ui::style::token_styles::scrolling {

// The gap on each side of the thumb inside a bar of the given thickness.
float thumb_inset(float bar_thickness);
// The thumb's thickness inside a bar of the given thickness.
float thumb_thickness(float bar_thickness);

WidgetStyles widget_styles(const ThemeTokens& tokens);
VariantStyles variant_styles(const ThemeTokens& tokens);

}  // namespace tovu_ui::style::token_styles::scrolling
