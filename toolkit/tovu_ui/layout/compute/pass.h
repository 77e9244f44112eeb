#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "tovu_ui/layout/compute/flex_item.h"
#include "tovu_ui/layout/grid/placement.h"
#include "tovu_ui/layout/grid/track_sizing.h"
#include "tovu_ui/layout/tree.h"

// [SECTION] measuring callback
// [SECTION] scratch and the pass
// [SECTION] entry points

namespace tovu_ui::layout {

// [SECTION] measuring callback

// Measures a leaf's content: without a width, laid out without limit; with one, to that width.
// A non-owning reference to the caller's callable, so a run never allocates for it.
class MeasureFn {
 public:
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, MeasureFn>)
      MeasureFn(F& f)  // NOLINT: implicit by design
      : object_(static_cast<void*>(&f)),
        call_([](void* o, NodeId n, bool limited, float w) -> Vec2 {
          return (*static_cast<F*>(o))(n, limited ? std::optional<float>(w) : std::nullopt);
        }) {}

  Vec2 operator()(NodeId node, std::optional<float> width) const {
    return call_(object_, node, width.has_value(), width.value_or(0.0f));
  }

 private:
  void* object_;
  // The width goes across as two plain values, not as an optional (built in memory and read
  // back wide on every call).
  Vec2 (*call_)(void*, NodeId, bool, float);
};

// [SECTION] scratch and the pass

// The lists a run works in. Keep one beside the tree and layouts after the first allocate
// nothing.
struct PassScratch {
  std::vector<NodeId> children;  // in-flow children of the node being worked on
  std::vector<FlexItem> items;   // main-axis items of a row or column
  Placement placement;
  // Each grid's track demands per axis, by area index, kept from the intrinsic step for the
  // final one: the children's content sizes don't change in between.
  std::vector<TrackItem> kept_demands[2];
  std::vector<std::uint8_t> demands_kept;  // per grid and axis
  // Each grid's tracks per axis once they hold the demands, by track index as in `track_sizes`,
  // kept from the intrinsic step for the final one when no track is a percentage (the only
  // kind the available length changes).
  std::vector<FlexItem> kept_tracks;
  std::vector<std::uint8_t> tracks_kept;  // per grid and axis
  std::vector<FlexItem> tracks;
  std::vector<Size::Kind> track_kinds;  // of the tracks being sized, read out once
  std::vector<float> offsets;           // a grid's column offsets, then its row offsets
  // Every node takes the general route, skipping nothing: what the shortcuts are tested against.
  bool plain = false;
};

struct TrackTotals {
  float min = 0;    // sum of track minimums plus gaps
  float basis = 0;  // sum of clamped track bases plus gaps
};

// One layout run. Axis 0 is horizontal, 1 vertical.
class Pass {
 public:
  Pass(LayoutTree& tree, MeasureFn measure, PassScratch& scratch)
      : tree_(tree), measure_(measure), s_(scratch) {}

  void run(NodeId root, float viewport_width, float viewport_height);

  float root_size(NodeId root, int axis, float available);
  void size_children(NodeId node, int axis);
  // `scrolls`: the parent scrolls, so content it does not stretch keeps its full width.
  void size_cross_axis(int axis, Align default_align, bool single_line, std::size_t start,
                       std::size_t end, float available, bool scrolls = false);
  float cross_axis_size(NodeId node, int axis, Align align, float available, bool scrolls = false);

  // The grid's in-flow children's demands on its tracks along one axis, in child order.
  std::span<const TrackItem> collect_track_items(NodeId grid, int axis);
  TrackTotals size_grid_tracks(NodeId grid, int axis, std::span<const TrackItem> items, bool final,
                               float column_gap, float row_gap, float available);
  // Appends the axis's track offsets from the content origin; returns the effective gap.
  float track_offsets(NodeId grid, int axis, float inner);

 private:
  void intrinsic(NodeId node, int axis);
  void place_grid(NodeId grid);
  void size_main_axis(NodeId node, int axis, float inner);
  void size_row_heights(NodeId node, float inner);
  void size_grid_children(NodeId grid, int axis, float inner);
  void size_absolute_children(NodeId node, int axis);
  void place_children(NodeId node);
  void place_lines(NodeId node, Vec2 origin, Vec2 inner, Vec2 base, Vec2& extent);
  void place_grid_children(NodeId node, Vec2 origin, Vec2 inner, Vec2 base, Vec2& extent);
  void collect_children(NodeId node);
  const GridRecord& record_of(NodeId grid) const;
  // The grid's in-flow children in child order, as placement listed them.
  std::span<const NodeId> grid_children(const GridRecord& rec) const;

  LayoutTree& tree_;
  MeasureFn measure_;
  PassScratch& s_;
};

// How many of `items` fit on the next line of `available` pixels; always at least one.
std::uint32_t line_length(std::span<const FlexItem> items, float available, float gap);

// [SECTION] entry points

// Lays out the root's subtree: sizes, rectangles and content sizes land in the nodes.
void run(LayoutTree& tree, NodeId root, MeasureFn measure, float viewport_width,
         float viewport_height, PassScratch& scratch);
void run(LayoutTree& tree, NodeId root, MeasureFn measure, float viewport_width,
         float viewport_height);

}  // namespace tovu_ui::layout
