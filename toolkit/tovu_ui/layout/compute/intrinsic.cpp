// Intrinsic (min-content and max-content) sizes of a node along one axis, from its size, its
// aspect ratio or its children, whose own intrinsic sizes are already known (bottom-up).
#include <algorithm>

#include "tovu_ui/layout/compute/axis.h"
#include "tovu_ui/layout/compute/pass.h"

namespace tovu_ui::layout {

using namespace axis;

// Works from values stored by earlier sweeps: the children's content sizes for this axis and, for
// heights, the node's own `resolved_width` and the lines size_main_axis() recorded. Calling it
// before those are settled would give stale results.
void Pass::intrinsic(NodeId id, int ax) {
  auto& nodes = tree_.nodes;
  const Node& n = nodes[id];
  const Limits lim = limits(n, ax);
  const Size sz = size(n, ax);
  float lo = 0, hi = 0;

  // A height can follow from the width because widths are final by the time heights are computed.
  // A width can follow only from a Fixed height, the one kind known this early.
  const bool ratio = sz.kind == Size::Kind::Auto && aspect(n) > 0 &&
                     (ax == 1 || n.height.kind == Size::Kind::Fixed);
  if (sz.kind == Size::Kind::Fixed) {
    lo = hi = lim.clamp(sz.amount());
  } else if (sz.kind == Size::Kind::Preferred) {
    // A preferred size may give way down to its lower limit, so that limit is the minimum,
    // whatever the content needs.
    lo = lim.min;
    hi = lim.clamp(sz.amount());
  } else if (ratio) {
    if (ax == 0) {
      // The height's own limits apply before the ratio: aspect 2 with a fixed height of 80 limited
      // to 50 gives a width of 100, not 160.
      lo = hi = lim.clamp(aspect(n) * limits(n, 1).clamp(n.height.amount()));
    } else {
      lo = hi = lim.clamp(n.resolved_width / aspect(n));
    }
  } else {
    float c = 0, d = 0;  // the content's min and max
    const float g = counted(n.gap);
    if (n.measured && n.child_count == 0) {
      if (ax == 0) {
        d = counted(measure_(id, std::nullopt).x);
        // Width 0 makes the content as narrow as it goes; std::min keeps that from exceeding the
        // unlimited width. A percentage width skips this second measurement and uses one value for
        // both.
        c = n.width.kind == Size::Kind::Percent ? d : std::min(d, counted(measure_(id, 0.0f).x));
      } else {
        c = d = counted(measure_(id, inner(n, 0)).y);
      }
    } else if (n.kind == LayoutKind::Grid) {
      const TrackTotals t =
          size_grid_tracks(id, ax, collect_track_items(id, ax), false, n.gap, n.line_gap, 0);
      c = t.min;
      d = t.basis;
    } else if (n.kind == LayoutKind::Row && ax == 1) {
      // One line at a time; the widths pass made the lines.
      NodeId child = n.first_child;
      const float lg = counted(n.line_gap);
      for (std::uint32_t l = 0; l < n.line_count; ++l) {
        Line& line = tree_.lines[n.first_line + l];
        float line_max = 0, line_min = 0;
        // `line.count` covers in-flow children, so `k` advances only past those, while `child`
        // also steps over absolute ones and carries on into the next line.
        for (std::uint32_t k = 0; k < line.count; child = nodes[child].next_sibling) {
          const Node& ch = nodes[child];
          if (ch.absolute) continue;
          line_max = std::max(line_max, at_least_zero(ch.max_content_height + margins(ch, 1)));
          line_min = std::max(line_min, at_least_zero(ch.min_content_height + margins(ch, 1)));
          ++k;
        }
        // Kept for size_row_heights(), which sizes the children of a multi-line row against it.
        line.cross_size = line_max;
        d += line_max;
        c += line_min;
      }
      if (n.line_count > 1) {
        d += lg * static_cast<float>(n.line_count - 1);
        c += lg * static_cast<float>(n.line_count - 1);
      }
    } else {
      const bool main =
          (n.kind == LayoutKind::Row && ax == 0) || (n.kind == LayoutKind::Column && ax == 1);
      const bool wrapped_row = n.kind == LayoutKind::Row && n.wrap;
      std::uint32_t in_flow = 0;
      for (NodeId k = n.first_child; k != kNone; k = nodes[k].next_sibling) {
        const Node& ch = nodes[k];
        if (ch.absolute) continue;
        ++in_flow;
        const float m = margins(ch, ax);
        const float cmin = min_content(ch, ax) + m, cmax = max_content(ch, ax) + m;
        if (main) {
          d += cmax;
          // A wrapping row can put each child on its own line, so its minimum is the widest child.
          // With minimums 30 and 50 and gap 10, it is 50 when wrapping and 90 otherwise.
          c = wrapped_row ? std::max(c, cmin) : c + cmin;
        } else {
          d = std::max(d, cmax);
          c = std::max(c, cmin);
        }
      }
      if (main && in_flow > 1) {
        const float gaps = g * static_cast<float>(in_flow - 1);
        d += gaps;
        if (!wrapped_row) c += gaps;
      }
    }
    const float ins = insets(n, ax);
    // Unless overflow is visible, the content does not hold the node open, and the minimum falls
    // to the insets alone.
    lo = ins + (n.overflow == Overflow::Visible ? c : 0);
    hi = ins + d;
  }

  Node& out = nodes[id];
  if (ax == 0) {
    // If the two cross, widths raise the maximum while heights lower the minimum: 40 and 30 become
    // 40 and 40 here, but 30 and 30 below.
    hi = std::max(lo, hi);
    out.min_content_width = lim.clamp(lo);
    out.max_content_width = lim.clamp(hi);
  } else {
    lo = lim.clamp(lo);
    hi = lim.clamp(hi);
    out.min_content_height = std::min(lo, hi);
    out.max_content_height = hi;
  }
}

}  // namespace tovu_ui::layout
