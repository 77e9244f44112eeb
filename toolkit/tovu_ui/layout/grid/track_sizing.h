#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "tovu_ui/layout/compute/flex_item.h"
#include "tovu_ui/layout/grid/grid_tracks.h"

namespace tovu_ui::layout {

// One child's demand on the tracks [start, end) of one axis.
struct TrackItem {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  float min_demand = 0;
  float basis_demand = 0;
};

// The starting state of a track of this size in `available` pixels. Keep it inline: returned
// from a call, the item is read back wide over its narrow stores on every track.
inline FlexItem track(Size size, float available) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float v = size.amount();
  switch (size.kind) {
    case Size::Kind::Fixed:
      return {0, v, v, v, 0, v, false, false};
    case Size::Kind::Preferred:
      return {0, v, 0, v, 0, v, true, false};
    case Size::Kind::Fraction:
      return {0, 0, 0, kInf, v, 0, true, false};
    case Size::Kind::Percent: {
      const float p = available * v / 100;
      return {0, p, p, p, 0, p, false, false};
    }
    default:
      return {0, 0, 0, kInf, 0, 0, true, false};
  }
}

// Grows the Auto tracks an item spans so they hold its demands; items over a Fraction track
// are left to the fraction step.
void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item, const GridTracks& sizes,
                      int axis, float gap);
// The same with the axis's track kinds already read out, one per track.
void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item,
                      std::span<const Size::Kind> kinds, float gap);

}  // namespace tovu_ui::layout
