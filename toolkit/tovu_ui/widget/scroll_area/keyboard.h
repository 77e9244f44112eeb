#pragma once

#include <cstdint>
#include <vector>

#include "tovu_ui/widget/scroll_bar.h"

namespace tovu_ui::widget::scroll_area {

// One keyboard move of a scroll area.
struct KeyMove {
  enum class Kind : std::uint8_t { By = 0, ToStart = 1, ToEnd = 2 };
  Kind kind = Kind::By;
  Vec2 by;

  friend bool operator==(const KeyMove&, const KeyMove&) = default;
};

// The moves this frame's keys ask of an area with focus on or inside it; every key used is
// claimed, so outer areas and later widgets do not see it.
std::vector<KeyMove> key_moves(const ui::Ui& ui, ScrollAxes axes, bool area_focused,
                               float viewport_width, float viewport_height);

// Claims a named key for the rest of the frame.
void claim_key(const ui::Ui& ui, tovu_core::input::NamedKey key);

// Where one move takes the area, from where it is heading (unclamped).
Vec2 destination(const KeyMove& move, ScrollAxes axes, Vec2 current, Vec2 max);

}  // namespace tovu_ui::widget::scroll_area
