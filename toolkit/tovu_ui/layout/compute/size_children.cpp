// Final sizes of a node's children along one axis, top-down: the main axis of a row or column
// line by line, the cross axis per line, stacks, grids and absolute children.
#include <algorithm>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

using namespace axis;

// Needs the node's own resolved size on this axis. The in-flow children go into `s_.children`,
// which the row, column and stack helpers read, so the list must be filled before any of them
// runs.
void Pass::size_children(NodeId id, int ax) {
  Node& leaf = tree_.nodes[id];
  // Most nodes are leaves: a row or column still records its (empty) run of lines, nothing
  // else has work to do. A grid sizes its tracks even when empty.
  if (!s_.plain && leaf.first_child == kNone && leaf.kind != LayoutKind::Grid) {
    if ((leaf.kind == LayoutKind::Row && ax == 0) || (leaf.kind == LayoutKind::Column && ax == 1)) {
      leaf.first_line = static_cast<std::uint32_t>(tree_.lines.size());
      leaf.line_count = 0;
    }
    return;
  }
  const Node& n = leaf;
  // A grid reads its children from the list placement made.
  if (n.kind != LayoutKind::Grid) collect_children(id);
  const float in = inner(n, ax);
  switch (n.kind) {
    case LayoutKind::Row:
      if (ax == 0) {
        size_main_axis(id, ax, in);
      } else {
        size_row_heights(id, in);
      }
      break;
    case LayoutKind::Column:
      if (ax == 1) {
        size_main_axis(id, ax, in);
      } else {
        // A column's lines are made later, in the height sweep, so its widths are settled for all
        // children together. If it may wrap, it counts as having several lines and stretched
        // children fall back to Start.
        size_cross_axis(ax, n.align_items, !n.wrap, 0, s_.children.size(), in,
                        n.overflow == Overflow::Scroll);
      }
      break;
    case LayoutKind::Grid:
      size_grid_children(id, ax, in);
      break;
    default:
      size_cross_axis(ax, n.align_items, true, 0, s_.children.size(), in);
      break;
  }
  size_absolute_children(id, ax);
}

// Items are measured with their margins included, so the space is shared between outer sizes; the
// margins come off again when the result is stored.
void Pass::size_main_axis(NodeId id, int ax, float in) {
  auto& nodes = tree_.nodes;
  s_.items.clear();
  for (NodeId c : s_.children) {
    const Node& ch = nodes[c];
    const float m = margins(ch, ax);
    const Limits lim = limits(ch, ax);
    const Size sz = size(ch, ax);
    const float v = sz.amount();
    FlexItem it{c, 0, 0, 0, 0, 0, true, false};
    switch (sz.kind) {
      case Size::Kind::Fixed:
        // Basis, minimum and maximum are equal, which leaves no room to grow or shrink.
        it.basis = it.min = it.max = m + lim.clamp(v);
        it.shrinkable = false;
        break;
      case Size::Kind::Preferred: {
        const float p = lim.clamp(v);
        it.basis = m + p;
        // May shrink to its lower limit but not grow past the preferred size. The std::max keeps
        // the range valid if margins and limits disagree.
        it.min = m + lim.min;
        it.max = std::max(m + p, it.min);
        break;
      }
      case Size::Kind::Fraction:
        // Starts from its margins alone and claims space by weight, but does not go below its
        // minimum content.
        it.basis = m;
        it.min = m + lim.clamp(min_content(ch, ax));
        it.max = std::max(m + lim.max, it.min);
        it.weight = v;
        break;
      case Size::Kind::Percent:
        // A percentage is taken of the inner length before gaps come off: 25 of 400 is 100,
        // whatever the gap.
        it.basis = it.min = it.max = m + lim.clamp(in * v / 100);
        it.shrinkable = false;
        break;
      default:
        // Starts at its full content size, may shrink to its minimum content, and has no weight of
        // its own.
        it.basis = m + lim.clamp(max_content(ch, ax));
        it.min = m + lim.clamp(min_content(ch, ax));
        it.max = std::max(m + lim.max, it.min);
        break;
    }
    it.size = it.clamped_basis();
    s_.items.push_back(it);
  }

  Node& n = nodes[id];
  // Nothing else adds lines during this call, so the node's lines form one unbroken run from here.
  n.first_line = static_cast<std::uint32_t>(tree_.lines.size());
  n.line_count = 0;
  const float g = counted(n.gap);
  const bool scrolls = n.overflow == Overflow::Scroll;
  const bool wrap = n.wrap;
  std::span<FlexItem> rest(s_.items);
  while (!rest.empty()) {
    const std::uint32_t k =
        wrap ? line_length(rest, in, g) : static_cast<std::uint32_t>(rest.size());
    std::span<FlexItem> line = rest.first(k);
    // `k` is at least 1 here, so the unsigned `k - 1` cannot wrap around.
    float space = in - g * static_cast<float>(k - 1);
    if (scrolls) {
      // Scrolled content is never squeezed: the viewport scrolls instead.
      float bases = 0;
      for (const FlexItem& it : line) bases += it.clamped_basis();
      space = std::max(space, bases);
    }
    distribute(line, space);
    for (const FlexItem& it : line) {
      Node& ch = nodes[it.node];
      resolved(ch, ax) = at_least_zero(it.size - margins(ch, ax));
    }
    // The length across is not known yet. For rows, intrinsic() fills it in the height sweep;
    // place_lines() sets it again for rows and columns alike.
    tree_.lines.push_back({k, 0});
    ++nodes[id].line_count;
    rest = rest.subspan(k);
  }
}

void Pass::size_row_heights(NodeId id, float in) {
  const Node& n = tree_.nodes[id];
  // A single line gets the row's whole inner height, so stretched children fill the row even when
  // its content is shorter.
  if (n.line_count == 1) {
    size_cross_axis(1, n.align_items, true, 0, s_.children.size(), in);
    return;
  }
  // Lines hold consecutive in-flow children, and `s_.children` lists those in the same order, so
  // adding up the counts gives each line's range.
  std::size_t start = 0;
  for (std::uint32_t l = 0; l < n.line_count; ++l) {
    const Line line = tree_.lines[n.first_line + l];
    size_cross_axis(1, n.align_items, false, start, start + line.count, line.cross_size);
    start += line.count;
  }
}

void Pass::size_cross_axis(int ax, Align default_align, bool single_line, std::size_t start,
                           std::size_t end, float available, bool scrolls) {
  for (std::size_t k = start; k < end; ++k) {
    const NodeId c = s_.children[k];
    Align align = tree_.nodes[c].align_self;
    if (align == Align::Unset) align = default_align;
    // Several lines: a line's length across is not known yet, so nothing stretches to it.
    if (!single_line && align == Align::Stretch) align = Align::Start;
    const float v = cross_axis_size(c, ax, align, available, scrolls);
    resolved(tree_.nodes[c], ax) = v;
  }
}

void Pass::size_absolute_children(NodeId id, int ax) {
  auto& nodes = tree_.nodes;
  if (!s_.plain && !nodes[id].absolute_children) return;
  // The reference length is the parent's full resolved size, insets included, matching how
  // place_children() anchors these children to the border box.
  const float p = resolved(nodes[id], ax);
  for (NodeId c = nodes[id].first_child; c != kNone; c = nodes[c].next_sibling) {
    Node& ch = nodes[c];
    if (!ch.absolute) continue;
    const Size sz = size(ch, ax);
    const float v = sz.amount();
    float out = 0;
    switch (sz.kind) {
      case Size::Kind::Fixed:
        out = v;
        break;
      case Size::Kind::Preferred:
        out = std::min(v, p);
        break;
      case Size::Kind::Fraction:
        // Fills the parent whatever its weight, and grows past it if the minimum content needs
        // more.
        out = std::max(p, min_content(ch, ax));
        break;
      case Size::Kind::Percent:
        out = p * v / 100;
        break;
      default:
        // Fills the parent within the content's range. For content from 50 to 120, a parent of 200
        // gives 120, one of 80 gives 80 and one of 30 gives 50.
        out = std::min(std::max(p, min_content(ch, ax)), max_content(ch, ax));
        break;
    }
    resolved(ch, ax) = limits(ch, ax).clamp(counted(out));
  }
}

}  // namespace tovu_ui::layout
