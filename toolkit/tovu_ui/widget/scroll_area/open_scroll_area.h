#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tovu_ui/widget/scroll_area/keyboard.h"
#include "tovu_ui/widget/state_view.h"

namespace tovu_ui::widget::scroll_area {

// A scroll-to request turned into a destination for one area.
struct ResolvedRequest {
  enum class Kind : std::uint8_t { Top = 0, Bottom = 1, AtX = 2, At = 3 };
  Kind kind = Kind::Top;
  Vec2 at;

  friend bool operator==(const ResolvedRequest&, const ResolvedRequest&) = default;
};

// The queued requests that concern the area (its own id or a node inside it last frame), in
// queue order; rows and reveals that need no move drop out.
std::vector<ResolvedRequest> resolve_requests(StateEdit state, Id area,
                                              std::span<const ScrollRequest> requests);

// The first pass's keys and requests, applied to the area's state; whether it still moves.
bool apply_keys_and_requests(const ui::Ui& viewport, Id area, ScrollAxes axes, bool focus_sense);

}  // namespace tovu_ui::widget::scroll_area
