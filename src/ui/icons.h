#pragma once

// The launcher's line-art pictograms, drawn at any size in one colour.

#include <cstdint>

#include "tovu_core/color/srgb.h"
#include "tovu_gfx/display/canvas.h"
#include "tovu_ui/response.h"
#include "tovu_ui/ui/ui.h"

namespace orvik::ui::icons {

enum class Icon : std::uint8_t {
  Star,
  StarFilled,
  More,
  Pin,
  PinFilled,
  Minimize,
  Maximize,
  Restore,
  Close,
};

// Records the icon with its top-left corner at (x, y) and the given side.
void draw(Icon icon, tovu_gfx::Canvas& canvas, tovu_core::color::Color color, float x, float y,
          float side);

// A 36 × 36 button showing the icon.
tovu_ui::Response icon_button(const tovu_ui::ui::Ui& ui, Icon icon, std::string_view name);

}  // namespace orvik::ui::icons
