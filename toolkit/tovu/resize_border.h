#pragma once

#include <cstdint>
#include <optional>

#include "tovu_core/input/event.h"
#include "tovu_ui/frame_output.h"

namespace tovu {

using tovu_core::geom::Vec2;

// Edge zones drawn by the toolkit that start a resize on a left press near a window edge.
struct ResizeBorder {
  bool has_pointer = false;
  Vec2 pointer;
  float width = 0;  // never negative
  Vec2 window_size;
  bool maximized = false;

  // The direction of the zone that takes the event, or 255.
  std::uint8_t event(const tovu_core::input::Event& event);
  // A resize cursor for the pointer's zone.
  std::optional<tovu_ui::CursorShape> cursor() const;
  // The zone under a point, or 255.
  std::uint8_t zone(Vec2 p) const;
};

}  // namespace tovu
