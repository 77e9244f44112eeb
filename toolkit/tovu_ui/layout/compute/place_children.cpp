// Rectangles, top-down: each node places its children inside its own final rectangle, pins its
// absolute children and records how far its content reaches (what scrolling uses).
#include <algorithm>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

using namespace axis;

namespace {
Vec2 finite(Vec2 v) {
  return {finite_or_zero(v.x), finite_or_zero(v.y)};
}

// Both the child's rectangle and `base` include the parent's scroll shift, so it cancels out. A
// right edge at 130 with a trailing margin of 10 and a base of 20 reaches 120. Extents start at 0,
// so a child lying wholly before the base adds nothing.
void grow_extent(Vec2& extent, const Node& ch, Vec2 base) {
  extent.x = std::max(extent.x, ch.rect.max.x + trail(ch.margin, 0) - base.x);
  extent.y = std::max(extent.y, ch.rect.max.y + trail(ch.margin, 1) - base.y);
}

// Needs both resolved sizes, so it belongs after the width and height sweeps.
void set_rect(Node& ch, Vec2 min) {
  ch.rect = {min, min + Vec2{ch.resolved_width, ch.resolved_height}};
}
}  // namespace

// Reads the node's own rectangle, which its parent's call (or run(), for the root) must have set
// already. It writes the children's rectangles, ready for their own turn later in the sweep.
void Pass::place_children(NodeId id) {
  auto& nodes = tree_.nodes;
  // Gives the same content size as the general route with nothing placed. Grids are left out
  // because their tracks can take up room without any children.
  if (Node& leaf = nodes[id];
      !s_.plain && leaf.first_child == kNone && leaf.kind != LayoutKind::Grid) {
    // Nothing inside reaches past the origin: the content is the node's own box.
    const Vec2 extent{0, 0};
    leaf.content_size = {std::max(trail(leaf.inset, 0) + extent.x, leaf.rect.width()),
                         std::max(trail(leaf.inset, 1) + extent.y, leaf.rect.height())};
    return;
  }
  const Node& n = nodes[id];
  const Vec2 scroll = finite(n.scroll_offset);
  // The extent is measured from here, so scrolling moves children but not the content size.
  const Vec2 base = n.rect.min - scroll;
  const Vec2 origin = base + Vec2{lead(n.inset, 0), lead(n.inset, 1)};
  // Insets larger than the box leave an inner size of zero, not a negative one.
  const Vec2 in{at_least_zero(n.rect.width() - insets(n, 0)),
                at_least_zero(n.rect.height() - insets(n, 1))};
  Vec2 extent{0, 0};

  switch (n.kind) {
    case LayoutKind::Row:
    case LayoutKind::Column:
      place_lines(id, origin, in, base, extent);
      break;
    case LayoutKind::Grid:
      place_grid_children(id, origin, in, base, extent);
      break;
    default:
      // Children of a stack do not affect one another: each is aligned in the whole inner box,
      // with the same alignment on both axes, so they may overlap.
      for (NodeId c = n.first_child; c != kNone; c = nodes[c].next_sibling) {
        Node& ch = nodes[c];
        if (ch.absolute) continue;
        const Align align = ch.align_self == Align::Unset ? n.align_items : ch.align_self;
        const float fx = in.x - (ch.resolved_width + margins(ch, 0));
        const float fy = in.y - (ch.resolved_height + margins(ch, 1));
        set_rect(ch, origin + Vec2{lead(ch.margin, 0) + align_offset(align, fx),
                                   lead(ch.margin, 1) + align_offset(align, fy)});
        grow_extent(extent, ch, base);
      }
      break;
  }

  // Absolute children hang off the border box: insets, scrolling and their margins play no part.
  const Node& self = nodes[id];
  const bool any_absolute = s_.plain || self.absolute_children;
  for (NodeId c = any_absolute ? self.first_child : kNone; c != kNone; c = nodes[c].next_sibling) {
    Node& ch = nodes[c];
    if (!ch.absolute) continue;
    const Vec2 f = anchor_fractions(ch.anchor);
    // The fraction applies to the space left over: a child 50 wide in a node 200 wide, at fraction
    // 0.5, starts 75 from the left edge. The child's offset is added afterwards.
    const Vec2 at{self.rect.min.x + (self.rect.width() - ch.resolved_width) * f.x,
                  self.rect.min.y + (self.rect.height() - ch.resolved_height) * f.y};
    set_rect(ch, at + finite(ch.offset));
  }
  Node& out = nodes[id];
  // The extent starts at the box's corner and so already holds the leading inset; only the
  // trailing one is added. An extent of 180 with a trailing inset of 10 in a box 150 wide gives
  // 190. A box larger than its content reports its own size. Absolute children did not grow the
  // extent, so they do not count.
  out.content_size = {std::max(trail(out.inset, 0) + extent.x, out.rect.width()),
                      std::max(trail(out.inset, 1) + extent.y, out.rect.height())};
}

void Pass::place_lines(NodeId id, Vec2 origin, Vec2 in, Vec2 base, Vec2& extent) {
  auto& nodes = tree_.nodes;
  const Node& n = nodes[id];
  const int main = n.kind == LayoutKind::Row ? 0 : 1;
  const int cross = 1 - main;
  const std::span<Line> lines(tree_.lines.data() + n.first_line, n.line_count);
  // Without in-flow children there are no lines, and the extent stays at zero.
  if (lines.empty()) return;

  NodeId first = n.first_child;
  auto next_in_flow = [&](NodeId c) {
    while (c != kNone && nodes[c].absolute) c = nodes[c].next_sibling;
    return c;
  };
  // A lone line takes the full inner length across, so its children align against the whole box
  // and not just against the largest of them.
  if (lines.size() == 1) {
    lines[0].cross_size = get(in, cross);
  } else {
    NodeId c = next_in_flow(first);
    for (Line& line : lines) {
      float largest = 0;
      for (std::uint32_t k = 0; k < line.count; ++k, c = next_in_flow(nodes[c].next_sibling)) {
        // Lines are measured again from final sizes. A wrapped column depends on this: its lines
        // are made in the height sweep, after its widths, so their `cross_size` is still 0 here.
        largest = std::max(largest, resolved(nodes[c], cross) + margins(nodes[c], cross));
      }
      line.cross_size = largest;
    }
  }

  const float lg = counted(n.line_gap), g = counted(n.gap);
  float used = lg * static_cast<float>(lines.size() - 1);
  for (const Line& line : lines) used += line.cross_size;
  // The space left across the lines is shared out by `align_content`: `leading` shifts the first
  // line and `extra_gap` widens the step between lines, just as `justify_content` does for the
  // items along a line.
  const Spread across =
      spread(n.align_content, get(in, cross) - used, static_cast<std::uint32_t>(lines.size()));
  float line_start = get(origin, cross) + across.leading;

  NodeId c = next_in_flow(first);
  for (const Line& line : lines) {
    // Packed at the start, a line's free space moves nothing: no need to add up its items.
    float taken = g * static_cast<float>(line.count - 1);
    if (s_.plain || n.justify_content != Distribute::Start) {
      NodeId k = c;
      for (std::uint32_t i = 0; i < line.count; ++i, k = next_in_flow(nodes[k].next_sibling)) {
        taken += resolved(nodes[k], main) + margins(nodes[k], main);
      }
    }
    const Spread along = spread(n.justify_content, get(in, main) - taken, line.count);
    float at = get(origin, main) + along.leading;
    for (std::uint32_t i = 0; i < line.count; ++i, c = next_in_flow(nodes[c].next_sibling)) {
      Node& ch = nodes[c];
      const Align align = ch.align_self == Align::Unset ? n.align_items : ch.align_self;
      const float free = line.cross_size - (resolved(ch, cross) + margins(ch, cross));
      Vec2 min;
      component(min, main) = at + lead(ch.margin, main);
      component(min, cross) = line_start + align_offset(align, free) + lead(ch.margin, cross);
      set_rect(ch, min);
      grow_extent(extent, ch, base);
      // The step covers the child's margins on both sides, so the leading margin is added to the
      // child's position but not to `at` itself.
      at += resolved(ch, main) + margins(ch, main) + g + along.extra_gap;
    }
    line_start += line.cross_size + lg + across.extra_gap;
  }
}

void Pass::place_grid_children(NodeId id, Vec2 origin, Vec2 in, Vec2 base, Vec2& extent) {
  auto& nodes = tree_.nodes;
  // Columns must be appended before rows, since the row offsets are found by skipping the column
  // ones. Both calls come before any pointer into `offsets` is taken, because appending can move
  // the storage.
  const float gc = track_offsets(id, 0, in.x);
  const float gr = track_offsets(id, 1, in.y);
  const Node& n = nodes[id];
  const GridRecord& rec = record_of(id);
  const float* cols = s_.offsets.data();
  // A grid has one more offset than it has columns; the last marks the end.
  const float* rows = cols + rec.column_count + 1;
  // An offset includes the gap after the previous track, so the end offset is one gap too far.
  // Without tracks that subtraction could go below zero, hence the floor.
  extent = {origin.x - base.x + at_least_zero(cols[rec.column_count] - gc),
            origin.y - base.y + at_least_zero(rows[rec.row_count] - gr)};

  // Areas lie in the order of the in-flow children, so `k` must advance for those alone; counting
  // an absolute child would give later ones the wrong cell.
  std::uint32_t k = rec.first_item;
  for (NodeId c = n.first_child; c != kNone; c = nodes[c].next_sibling) {
    Node& ch = nodes[c];
    if (ch.absolute) continue;
    const GridArea& a = tree_.areas[k++];
    // With columns of 100 and 60 and gap 10 the offsets are 0, 110 and 180: the second cell is 180
    // - 10 - 110 = 60 wide, and a span of both is 170, inner gap included. The std::min keeps a
    // span from reading past the last offset.
    const float cell_w =
        cols[std::min(a.column + a.column_span, rec.column_count)] - gc - cols[a.column];
    const float cell_h = rows[std::min(a.row + a.row_span, rec.row_count)] - gr - rows[a.row];
    const Align ax = ch.justify_self == Align::Unset ? n.justify_items : ch.justify_self;
    const Align ay = ch.align_self == Align::Unset ? n.align_items : ch.align_self;
    const float fx = cell_w - (ch.resolved_width + margins(ch, 0));
    const float fy = cell_h - (ch.resolved_height + margins(ch, 1));
    set_rect(ch, origin + Vec2{cols[a.column] + lead(ch.margin, 0) + align_offset(ax, fx),
                               rows[a.row] + lead(ch.margin, 1) + align_offset(ay, fy)});
    grow_extent(extent, ch, base);
  }
}

}  // namespace tovu_ui::layout
