#pragma once

#include <cstdint>

#include "tovu_ui/layout/grid/grid_tracks.h"

namespace tovu_ui::layout {

// One per grid node. The grid's areas and track sizes live in the tree's flat lists; the
// record says where its share starts, how many items it holds and how many tracks placement
// made.
struct GridRecord {
  GridTracks tracks;
  std::uint32_t first_item = 0;
  std::uint32_t item_count = 0;   // its in-flow children, in `areas` and `area_nodes`
  std::uint32_t first_track = 0;  // its columns, then its rows
  std::uint32_t column_count = 0;
  std::uint32_t row_count = 0;
};

}  // namespace tovu_ui::layout
