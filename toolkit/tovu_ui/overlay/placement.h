#pragma once

#include <cstdint>

#include "tovu_core/geom/rect.h"

namespace tovu_ui::overlay {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

enum class Side : std::uint8_t { Below = 0, Above = 1, Right = 2, Left = 3 };
enum class Align : std::uint8_t { Start = 0, Center = 1, End = 2 };

constexpr Side opposite(Side s) {
  constexpr Side kOpposite[] = {Side::Above, Side::Below, Side::Left, Side::Right};
  return kOpposite[static_cast<std::uint8_t>(s) & 3];
}

struct OverlayPlacement {
  float gap = 0;     // between the anchor and the overlay
  float margin = 0;  // kept free along the window's edges
  Side side = Side::Below;
  Align align = Align::Start;
};

struct PlacedOverlay {
  Vec2 position;  // top-left corner
  Vec2 max_size;  // the most the overlay may take there
  Side side = Side::Below;
};

// Puts an overlay of `size` beside its anchor inside the viewport: on the requested side
// unless it does not fit there and the other side has more room.
PlacedOverlay place(const Rect& anchor, const Rect& viewport, const OverlayPlacement& placement,
                    Vec2 size);

}  // namespace tovu_ui::overlay
