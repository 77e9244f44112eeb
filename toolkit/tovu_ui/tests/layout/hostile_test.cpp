// Random trees whose every length, weight, percentage and measurement may be negative, NaN or
// infinite: layout must still hand out finite rectangles and content sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "layout_fixture.h"

namespace tovu_ui::layout {
namespace {

// Builds 300 random trees and lays each out once. Nothing is compared with expected positions; the
// test asks only for finite results and for resolved lengths that are not negative.
TEST(LayoutHostileInput, RectanglesAndContentSizesStayFinite) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float values[] = {-5, 0, nan, inf, -inf, 1, 7.5f, 40, 120, 300};
  // A fixed seed repeats the same draws on each run, so the round and node in a failure message
  // lead back to the same tree.
  std::mt19937 rng(20261213);
  // n must be above 0, as the remainder by 0 is undefined; the parent draw below therefore handles
  // node 0 separately.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The 10 must match the length of values, or the draw would read past the array or leave entries
  // unused.
  auto value = [&] { return values[pick(10)]; };
  // Set about one time in three, so bounds and aspect ratios are often absent and their
  // combinations vary.
  auto maybe = [&]() -> std::optional<float> {
    if (pick(3) == 0) return value();
    return std::nullopt;
  };
  auto size = [&] { return Size{static_cast<Size::Kind>(pick(5)), value()}; };

  for (int round = 0; round < 300; ++round) {
    LayoutTree tree;
    const int count = 1 + pick(40);
    std::vector<Vec2> measured(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      NodeInputs in;
      in.min_width = maybe();
      in.max_width = maybe();
      in.min_height = maybe();
      in.max_height = maybe();
      in.aspect_ratio = maybe();
      in.width = size();
      in.height = size();
      // Coordinates run from 0 to 3 and spans from 0 to 3, while a track list has at most three
      // columns and two rows. Items therefore also land past the listed tracks or carry a zero
      // span.
      in.grid_item = {pick(2) ? std::optional<std::uint16_t>(pick(4)) : std::nullopt,
                      pick(2) ? std::optional<std::uint16_t>(pick(4)) : std::nullopt,
                      static_cast<std::uint16_t>(pick(4)), static_cast<std::uint16_t>(pick(4))};
      in.absolute = pick(8) == 0;
      in.anchor = static_cast<Anchor>(pick(10));
      in.offset = {value(), value()};
      in.inset = {value(), value(), value(), value()};
      in.margin = {value(), value(), value(), value()};
      in.gap = value();
      in.line_gap = value();
      in.scroll_offset = {value(), value()};
      in.grid_flow = static_cast<GridFlow>(pick(2));
      in.wrap = pick(2);
      in.overflow = static_cast<Overflow>(pick(3));
      in.kind = static_cast<LayoutKind>(pick(4));
      in.align_items = static_cast<Align>(pick(5));
      in.justify_items = static_cast<Align>(pick(4));
      in.align_self = pick(2) ? Align::Unset : static_cast<Align>(pick(4));
      in.justify_self = pick(2) ? Align::Unset : static_cast<Align>(pick(4));
      in.justify_content = static_cast<Distribute>(pick(7));
      in.align_content = static_cast<Distribute>(pick(7));
      // The parent is an earlier node, so the nodes form one tree under node 0 without cycles.
      const NodeId parent = i == 0 ? kNone : static_cast<NodeId>(pick(i));
      // The last argument marks a node that is measured through the callback. The root is not
      // marked, but a marked node can still be drawn as a parent later.
      const NodeId id = tree.push(in, parent, i > 0 && pick(2));
      measured[id] = {value(), value()};
      if (in.kind == LayoutKind::Grid && pick(2)) {
        GridTracks t;
        for (int k = pick(4); k > 0; --k) t.columns.push_back(size());
        for (int k = pick(3); k > 0; --k) t.rows.push_back(size());
        t.implicit_row = size();
        t.implicit_column = size();
        tree.set_tracks(id, std::move(t));
      }
    }
    // Ignores the width it is offered, so a measurement may also contradict the limit given to it.
    auto measure = [&](NodeId n, std::optional<float>) { return measured[n]; };
    const float viewports[] = {800, inf, nan, -1};
    run(tree, 0, measure, viewports[pick(4)], viewports[pick(4)]);

    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
      const Node& n = tree.nodes[i];
      const float all[] = {n.rect.min.x,     n.rect.min.y,     n.rect.max.x,     n.rect.max.y,
                           n.content_size.x, n.content_size.y, n.resolved_width, n.resolved_height};
      // A NaN or infinity that enters one length tends to spread to its parents and siblings, so
      // both corners, the content size and the resolved lengths are all examined.
      for (float v : all) {
        ASSERT_TRUE(std::isfinite(v)) << "round " << round << " node " << i;
      }
      EXPECT_GE(n.resolved_width, 0);
      EXPECT_GE(n.resolved_height, 0);
    }
  }
}

}  // namespace
}  // namespace tovu_ui::layout
