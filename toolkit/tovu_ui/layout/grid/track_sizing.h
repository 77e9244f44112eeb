#pragma once

#include <cstdint>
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

// The starting state of a track of this size in `available` pixels.
FlexItem track(Size size, float available);

// Grows the Auto tracks an item spans so they hold its demands; items over a Fraction track
// are left to the fraction step.
void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item, const GridTracks& sizes,
                      int axis, float gap);
// The same with the axis's track kinds already read out, one per track.
void fit_track_demand(std::span<FlexItem> tracks, const TrackItem& item,
                      std::span<const Size::Kind> kinds, float gap);

}  // namespace tovu_ui::layout
