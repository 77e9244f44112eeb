#pragma once

// The launcher's look: the dark design tokens with the launcher's palette, and the colour of
// each game era.

#include "gd/version.h"
#include "tovu_core/color/srgb.h"
#include "tovu_ui/style/theme.h"

namespace orvik::ui::theme {

tovu_ui::style::Theme orvik_theme();
tovu_core::color::Color era_color(const gd::GdVersion& version);

}  // namespace orvik::ui::theme
