#pragma once

#include <chrono>
#include <optional>

#include "tovu_core/geom/vec2.h"
#include "tovu_core/id.h"

namespace tovu_ui::overlay {

using tovu_core::Id;
using tovu_core::geom::Vec2;
using Duration = std::chrono::nanoseconds;

// Decides when the tooltip or submenu of the hovered target opens: after the pointer rests on
// it for `delay`, or at once while the warm window after leaving another open target lasts.
struct HoverIntent {
  struct Candidate {
    Id id;
    Vec2 position;  // where the rest began
    Duration since;
  };

  std::optional<Id> open;
  std::optional<Id> suppressed;  // must not open again while it stays hovered
  Duration delay = std::chrono::milliseconds(600);
  Duration warm_window = std::chrono::milliseconds(300);
  bool rest_check = true;  // moving more than 4 px restarts the rest
  bool close_when_left = true;
  std::optional<Duration> warm_until;
  std::optional<Candidate> candidate;

  // Reports the pass's hovered target (or that nothing is hovered); answers the open target.
  std::optional<Id> hover(bool hovered, Id target, Duration now, Vec2 pointer);
  // When a waiting candidate would open.
  std::optional<Duration> wake_at() const;
  // A press or key closes what is open; it stays closed until the pointer leaves it.
  void press();
};

}  // namespace tovu_ui::overlay
