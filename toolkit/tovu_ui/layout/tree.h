#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tovu_ui/layout/compute/line.h"
#include "tovu_ui/layout/grid/grid_record.h"
#include "tovu_ui/layout/node.h"

namespace tovu_ui::layout {

// The flat copy of a frame that layout works on. Parents are pushed before their children, so
// index order is top-down and its reverse bottom-up. Kept for the life of a window: emptied,
// never freed, between layouts.
struct LayoutTree {
  std::vector<Node> nodes;
  std::vector<Line> lines;
  // This layout's records come first (`grid_count`); the rest are earlier layouts' records,
  // kept so their track lists keep their storage.
  std::vector<GridRecord> grids;
  std::uint32_t grid_count = 0;
  std::vector<GridArea> areas;     // per grid, one per in-flow child, in child order
  std::vector<NodeId> area_nodes;  // beside `areas`: the child each area belongs to
  std::vector<float> track_sizes;  // per grid, its column sizes then its row sizes
  // Moves on whenever nodes, links or tracks are written, so a caller that kept it knows the
  // inputs are still the ones it wrote.
  std::uint64_t stamp = 0;

  // Appends a node as the last child of `parent` (kNone: no parent).
  NodeId push(const NodeInputs& inputs, NodeId parent = kNone, bool measured = false);
  // The same with the inputs written by `fill(NodeInputs&)` into the new node's default ones in
  // place; `fill` must write fields, never assign a whole NodeInputs built aside.
  template <class Fill>
  NodeId push_with(NodeId parent, bool measured, Fill&& fill) {
    const NodeId id = append(parent);
    fill(static_cast<NodeInputs&>(nodes.back()));
    link_last(parent, measured);
    return id;
  }
  // The node's grid record, made on first use.
  std::uint32_t grid_record(NodeId node);
  void set_tracks(NodeId node, GridTracks&& tracks);
  // Copies into the record's own lists, so a warm re-layout allocates nothing.
  void set_tracks(NodeId node, const GridTracks& tracks);
  // Empties every list, keeping their storage (the grid records' track lists included).
  void clear();
  // The node's grid tracks as a layout reads them: a node without a record has none. Inline, as
  // the check of an unchanged frame reads them for every grid.
  const GridTracks& tracks_of(NodeId node) const {
    static const GridTracks kNoTracks;
    const std::uint32_t g = nodes[node].grid;
    return g != kNone && g < grid_count ? grids[g].tracks : kNoTracks;
  }

 private:
  // The index the next node takes, its parent checked.
  NodeId next_id(NodeId parent) const;
  // A default node at the end, its parent checked.
  NodeId append(NodeId parent);
  // Makes the last node its parent's last child; inline, as every pushed node takes it.
  void link_last(NodeId parent, bool measured) {
    const auto id = static_cast<NodeId>(nodes.size() - 1);
    ++stamp;
    Node& n = nodes.back();
    n.parent = parent;
    n.measured = measured;
    if (parent == kNone) return;
    Node& p = nodes[parent];
    if (p.last_child != kNone) {
      nodes[p.last_child].next_sibling = id;
    } else {
      p.first_child = id;
    }
    p.last_child = id;
    ++p.child_count;
    p.absolute_children |= n.absolute;
  }
};

// Two lists of sizes alike, each kind and value bit for bit: on a little-endian machine one masked
// word per size, the padding between kind and value left out, with no branch per size.
inline bool same_sizes(const std::vector<Size>& a, const std::vector<Size>& b) {
  if (a.size() != b.size()) return false;
  if constexpr (std::endian::native == std::endian::little && sizeof(Size) == 8 &&
                offsetof(Size, kind) == 0 && offsetof(Size, value) == 4) {
    constexpr std::uint64_t kMeant = 0xffff'ffff'0000'00ffull;
    std::uint64_t diff = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      std::uint64_t x, y;
      std::memcpy(&x, &a[k], 8);
      std::memcpy(&y, &b[k], 8);
      diff |= (x ^ y) & kMeant;
    }
    return diff == 0;
  } else {
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (!same_bits(a[k], b[k])) return false;
    }
    return true;
  }
}

// Track lists equal in length and, bit for bit, in every size. Inline, as tracks_of.
inline bool same_tracks(const GridTracks& a, const GridTracks& b) {
  return same_bits(a.implicit_row, b.implicit_row) &&
         same_bits(a.implicit_column, b.implicit_column) && same_sizes(a.columns, b.columns) &&
         same_sizes(a.rows, b.rows);
}

}  // namespace tovu_ui::layout
