/*
 * Chooses where an overlay goes relative to its anchor and how large it may grow there. The free
 * room on the anchor's four sides is measured first, which decides between the requested side and
 * its opposite. The position is then worked out along two axes: the main one leads away from the
 * anchor, the cross one runs along its edge and takes the alignment.
 */
#include "tovu_ui/overlay/placement.h"

#include <algorithm>

namespace tovu_ui::overlay {

PlacedOverlay place(const Rect& anchor, const Rect& viewport, const OverlayPlacement& p,
                    Vec2 size) {
  const float left = viewport.min.x + p.margin, top = viewport.min.y + p.margin;
  const float right = viewport.max.x - p.margin, bottom = viewport.max.y - p.margin;
  // Ordered by the values of Side, so room_of can index it directly; an entry is negative where
  // the anchor leaves no room.
  const float room[4] = {bottom - anchor.max.y - p.gap, anchor.min.y - top - p.gap,
                         right - anchor.max.x - p.gap, anchor.min.x - left - p.gap};
  auto room_of = [&](Side s) { return room[static_cast<std::uint8_t>(s) & 3]; };

  const Side requested = static_cast<Side>(static_cast<std::uint8_t>(p.side) & 3);
  const bool vertical = requested == Side::Below || requested == Side::Above;
  const float needed = vertical ? size.y : size.x;
  // With 200 needed and 120 below, 90 above keeps it below, while 150 above flips it, though it
  // fits neither way.
  const Side side = room_of(requested) < std::min(needed, room_of(opposite(requested)))
                        ? opposite(requested)
                        : requested;
  const float main_size = std::max(std::min(needed, room_of(side)), 0.0f);
  const float near = vertical ? left : top, far = vertical ? right : bottom;
  const float cross_size = std::max(std::min(vertical ? size.x : size.y, far - near), 0.0f);

  // Below and right start past the anchor's far edge; above and left end before its near one.
  const bool after = side == Side::Below || side == Side::Right;
  // Above and left subtract the shrunken size: anchor top 100, gap 4 and 96 of room put a 150-high
  // overlay at 0.
  const float main = after ? (vertical ? anchor.max.y : anchor.max.x) + p.gap
                           : (vertical ? anchor.min.y : anchor.min.x) - p.gap - main_size;
  const float a0 = vertical ? anchor.min.x : anchor.min.y;
  const float a1 = vertical ? anchor.max.x : anchor.max.y;
  float cross = a0;
  if (p.align == Align::Center) cross = (a0 + a1 - cross_size) * 0.5f;
  if (p.align == Align::End) cross = a1 - cross_size;
  // The near edge wins when the overlay is wider than the room.
  cross = std::max(std::min(cross, far - cross_size), near);

  PlacedOverlay out;
  out.side = side;
  const float extent = std::max(far - near, 0.0f);
  const float chosen_room = std::max(room_of(side), 0.0f);
  if (vertical) {
    out.position = {cross, main};
    out.max_size = {extent, chosen_room};
  } else {
    out.position = {main, cross};
    out.max_size = {chosen_room, extent};
  }
  return out;
}

}  // namespace tovu_ui::overlay
