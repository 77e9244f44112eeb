#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_text/layout/text_style.h"

namespace tovu_ui::widget::text_input {

// What the field lays its text out with: the node's text style and content box from the previous
// frame, or the theme's base text style and no box on the field's first frame.
struct Basis {
  tovu_text::layout::TextStyle style;
  std::optional<tovu_core::geom::Rect> content_box;
  std::array<float, 4> insets{};  // top, right, bottom, left
  tovu_text::layout::TextAlign align = tovu_text::layout::TextAlign::Start;
};

}  // namespace tovu_ui::widget::text_input
