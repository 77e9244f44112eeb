#pragma once

#include "tovu_ui/style/theme.h"

// The built-in dark preset.
namespace tovu_ui::style::preset::carbon {

ThemeTokens dark_tokens();
// The dark tokens' derived theme with the preset's own rules.
Theme dark();
// Flat controls, a slim slider, small radii, monospace headings and shadowless windows.
Theme with_rules(Theme theme);

}  // namespace tovu_ui::style::preset::carbon
