#pragma once

#include "tovu_core/color/srgb.h"

namespace tovu_ui::style {

struct TextShadow {
  float offset_x = 0;
  float offset_y = 0;
  float blur = 0;
  tovu_core::color::Color color;

  // Seven floats compared as floats, so a NaN never compares equal.
  friend bool operator==(const TextShadow&, const TextShadow&) = default;
};

}  // namespace tovu_ui::style
