#pragma once

// The panel widths of the launcher's modals.

#include "tovu_ui/style/style.h"

namespace orvik::ui::dialogs {

inline constexpr float kFormWidth = 420;
inline constexpr float kAddExistingWidth = 560;

// A modal style callback that fixes the panel's width.
inline auto fixed_width(float px) {
  return [px](tovu_ui::style::Style s) {
    s.width = tovu_ui::layout::Size::fixed(px);
    return s;
  };
}

}  // namespace orvik::ui::dialogs
