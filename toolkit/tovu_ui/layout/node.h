#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

#include "tovu_core/geom/rect.h"
#include "tovu_ui/layout/size.h"

namespace tovu_ui::layout {

using tovu_core::geom::Rect;
using tovu_core::geom::Vec2;

// Index of a node in the tree's node list.
using NodeId = std::uint32_t;
// An absent node, grid or line index. A tree holds fewer nodes than this, so it never collides.
inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

enum class LayoutKind : std::uint8_t { Row = 0, Column = 1, Stack = 2, Grid = 3 };
// Unset only has a meaning on an item's own align_self and justify_self.
enum class Align : std::uint8_t { Start = 0, Center = 1, End = 2, Stretch = 3, Unset = 255 };
// Values above SpaceEvenly behave as SpaceEvenly.
enum class Distribute : std::uint8_t {
  Start = 0,
  Center = 1,
  End = 2,
  SpaceBetween = 3,
  SpaceAround = 4,
  SpaceEvenly = 5,
};
enum class Overflow : std::uint8_t { Visible = 0, Clip = 1, Scroll = 2 };
enum class Anchor : std::uint8_t {
  TopLeft = 0,
  Top = 1,
  TopRight = 2,
  Left = 3,
  Center = 4,
  Right = 5,
  BottomLeft = 6,
  Bottom = 7,
  BottomRight = 8,
};
enum class GridFlow : std::uint8_t { Rows = 0, Columns = 1 };

// A child's requested cell; a span of 0 means 1.
struct GridItem {
  std::optional<std::uint16_t> column;
  std::optional<std::uint16_t> row;
  std::uint16_t column_span = 0;
  std::uint16_t row_span = 0;
};

// A placed grid item in track indices; spans are at least 1.
struct GridArea {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  std::uint32_t column_span = 1;
  std::uint32_t row_span = 1;
  friend bool operator==(const GridArea&, const GridArea&) = default;
};

struct Edges {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
};

// What the bridge writes once per node.
struct NodeInputs {
  std::optional<float> min_width, max_width;
  std::optional<float> min_height, max_height;
  std::optional<float> aspect_ratio;
  Size width;
  Size height;
  GridItem grid_item;
  bool absolute = false;
  Anchor anchor = Anchor::TopLeft;
  Vec2 offset;
  Edges inset;  // padding plus border
  Edges margin;
  float gap = 0;
  float line_gap = 0;
  Vec2 scroll_offset;
  GridFlow grid_flow = GridFlow::Rows;
  bool wrap = false;
  Overflow overflow = Overflow::Visible;
  LayoutKind kind = LayoutKind::Column;
  Align align_items = Align::Start;
  Align justify_items = Align::Start;
  Align align_self = Align::Unset;
  Align justify_self = Align::Unset;
  Distribute justify_content = Distribute::Start;
  Distribute align_content = Distribute::Start;
};

// Bit for bit: a -0 where 0 was can carry a sign into a rectangle, and NaN never equals itself.
inline bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_bits(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}
inline bool same_bits(Size a, Size b) {
  return a.kind == b.kind && same_bits(a.value, b.value);
}
inline bool same_bits(Vec2 a, Vec2 b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y);
}
// Whether a layout of `a` gives what one of `b` gives: every field the passes read, floats bit
// for bit.
bool same_inputs(const NodeInputs& a, const NodeInputs& b);

struct Node : NodeInputs {
  // Links, written by the tree.
  NodeId parent = kNone;
  NodeId first_child = kNone;
  NodeId last_child = kNone;
  NodeId next_sibling = kNone;
  std::uint32_t grid = kNone;
  std::uint32_t child_count = 0;
  bool measured = false;
  bool absolute_children = false;  // some child is absolute

  // Results, written by the passes.
  float min_content_width = 0, max_content_width = 0;
  float min_content_height = 0, max_content_height = 0;
  float resolved_width = 0, resolved_height = 0;
  std::uint32_t first_line = 0, line_count = 0;
  Rect rect;
  Vec2 content_size;
  bool live = false;

  void clear_results() {
    min_content_width = max_content_width = min_content_height = max_content_height = 0;
    resolved_width = resolved_height = 0;
    first_line = line_count = 0;
    rect = {};
    content_size = {};
  }
};

// The leading offset before the first of n units and the extra gap between units for free
// space F.
struct Spread {
  float leading = 0;
  float extra_gap = 0;
};

constexpr Spread spread(Distribute d, float free, std::uint32_t n) {
  const float nf = static_cast<float>(n);
  switch (d) {
    case Distribute::Start:
      return {0, 0};
    case Distribute::Center:
      return {free * 0.5f, 0};
    case Distribute::End:
      return {free, 0};
    case Distribute::SpaceBetween:
      return {0, n >= 2 && free > 0 ? free / (nf - 1) : 0};
    case Distribute::SpaceAround:
      // With no units there is nothing to go around: dividing by n would give infinities.
      if (n == 0) return {0, 0};
      return free > 0 ? Spread{free / nf * 0.5f, free / nf} : Spread{free * 0.5f, 0};
    default:
      return free > 0 ? Spread{free / (nf + 1), free / (nf + 1)} : Spread{free * 0.5f, 0};
  }
}

// Where an item sits in a slot with free space left over.
constexpr float align_offset(Align a, float free) {
  switch (a) {
    case Align::Center:
      return free * 0.5f;
    case Align::End:
      return free;
    default:
      return 0;
  }
}

constexpr Vec2 anchor_fractions(Anchor a) {
  const auto i = static_cast<std::uint8_t>(a);
  if (i > 8) return {0, 0};
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

}  // namespace tovu_ui::layout
