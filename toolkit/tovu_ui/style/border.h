#pragma once

#include <array>
#include <optional>

#include "tovu_gfx/display/paint.h"

namespace tovu_ui::style {

// A node's border: no paint draws nothing. Widths run top, right, bottom, left.
struct Border {
  std::optional<tovu_gfx::Paint> paint;
  std::array<float, 4> widths{};

  friend bool operator==(const Border&, const Border&) = default;
};

}  // namespace tovu_ui::style
