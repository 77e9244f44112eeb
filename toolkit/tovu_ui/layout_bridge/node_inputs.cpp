/*
 * Turns a frame node's resolved style into the inputs a layout tree node holds. push_node looks up
 * the parent's layout kind in the tree, then has set_node_inputs write straight into the new node,
 * so a parent has to be pushed before its children. The unchanged-frame check runs set_node_inputs
 * and default_align_self again to compare against the kept tree, so both must depend on nothing
 * but their arguments.
 */
#include <optional>

#include "tovu_ui/layout_bridge.h"
#include "tovu_ui/layout_bridge/parts.h"

namespace tovu_ui::layout_bridge {

// The range test relies on the order of WidgetKind, Row to Grid. first_changed repeats this
// condition in its own lambda, so the two must change together.
layout::Align default_align_self(const frame::Node& node,
                                 std::optional<layout::LayoutKind> parent_kind) {
  // The parent first: under a row or a grid the node's kind, a line of its own, goes unread.
  if ((parent_kind == layout::LayoutKind::Column || parent_kind == layout::LayoutKind::Stack) &&
      node.kind.is_builtin() && node.kind.builtin() >= style::WidgetKind::Row &&
      node.kind.builtin() <= style::WidgetKind::Grid) {
    // Containers fill the width of the column or stack they sit in.
    return layout::Align::Stretch;
  }
  return layout::Align::Unset;
}

void set_node_inputs(layout::NodeInputs& in, const frame::Node& node,
                     std::optional<layout::LayoutKind> parent_kind) {
  const style::ResolvedStyle& s = *node.style;
  in.min_width = s.min_width;
  in.max_width = s.max_width;
  in.min_height = s.min_height;
  in.max_height = s.max_height;
  in.aspect_ratio = s.aspect_ratio;
  in.width = s.width;
  in.height = s.height;
  in.grid_item = {s.grid_placement.column, s.grid_placement.row, s.grid_placement.column_span,
                  s.grid_placement.row_span};
  // Written only when set, as justify_self is below: `in` must arrive with defaults, or an old pin
  // would stay.
  if (s.pin) {
    in.absolute = true;
    in.anchor = s.pin->anchor;
    in.offset = {s.pin->offset_x, s.pin->offset_y};
  }
  // Sides run top, right, bottom, left.
  in.inset = {s.padding[0] + s.border.widths[0], s.padding[1] + s.border.widths[1],
              s.padding[2] + s.border.widths[2], s.padding[3] + s.border.widths[3]};
  in.margin = {s.margin[0], s.margin[1], s.margin[2], s.margin[3]};
  in.gap = s.gap;
  // Only an unset cross gap falls back: with a gap of 8, unset gives 8 but an explicit 0 stays 0.
  in.line_gap = s.cross_gap.value_or(s.gap);
  // A viewport scrolls whatever its style's clip says.
  if (node.is_viewport()) {
    in.scroll_offset = node.scroll_offset;
    in.overflow = layout::Overflow::Scroll;
  } else {
    in.overflow = s.clip ? layout::Overflow::Clip : layout::Overflow::Visible;
  }
  in.grid_flow = s.grid_column_flow ? layout::GridFlow::Columns : layout::GridFlow::Rows;
  in.wrap = s.wrap;
  in.kind = s.direction;
  in.align_items = s.align_items;
  in.justify_items = s.justify_items;
  in.justify_content = s.justify;
  in.align_content = s.align_content;
  if (s.justify_self) in.justify_self = *s.justify_self;
  if (s.align_self) {
    in.align_self = *s.align_self;
  } else {
    in.align_self = default_align_self(node, parent_kind);
  }
}

layout::NodeInputs node_inputs(const frame::Node& node,
                               std::optional<layout::LayoutKind> parent_kind) {
  layout::NodeInputs in;
  set_node_inputs(in, node, parent_kind);
  return in;
}

void push_node(layout::LayoutTree& tree, const frame::Node& n, bool measured) {
  std::optional<layout::LayoutKind> parent_kind;
  layout::NodeId parent = layout::kNone;
  if (n.parent) {
    parent = *n.parent;
    // Without a parent already in the tree the kind stays empty, and the default alignment is then
    // Unset.
    if (parent < tree.nodes.size()) parent_kind = tree.nodes[parent].kind;
  }
  const layout::NodeId id = tree.push_with(
      parent, measured, [&](layout::NodeInputs& in) { set_node_inputs(in, n, parent_kind); });
  if (n.grid_tracks) tree.set_tracks(id, *n.grid_tracks);
}

}  // namespace tovu_ui::layout_bridge
