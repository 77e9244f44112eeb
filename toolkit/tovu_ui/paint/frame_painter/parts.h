#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "tovu_ui/paint/frame_painter.h"

// What the painter's three parts share: ink bounding and culling (frame_painter/ink_bounds.cpp),
// painting a node (frame_painter.cpp) and the check that a frame paints as the one it hands back
// (frame_painter/paints_alike.cpp). Not for use outside them.
namespace tovu_ui::paint {

inline constexpr std::uint8_t kLayers = 7;

inline Rect content_box(const Rect& r, const style::ResolvedStyle& s) {
  const auto& b = s.border.widths;
  const auto& p = s.padding;
  return Rect{{r.min.x + b[3] + p[3], r.min.y + b[0] + p[0]},
              {r.max.x - b[1] - p[1], r.max.y - b[2] - p[2]}};
}

// A root of a layer: no parent, or a parent painted in another layer.
struct LayerRoot {
  NodeIndex node;
  std::uint8_t layer;
};

// NodeContent's alternatives that bounding and the check look for by index.
inline constexpr std::size_t kNoContent = 0, kTextContent = 1, kIconContent = 4;
static_assert(std::is_same_v<std::variant_alternative_t<kNoContent, frame::NodeContent>,
                             frame::content::None>);
static_assert(std::is_same_v<std::variant_alternative_t<kTextContent, frame::NodeContent>,
                             frame::content::Text>);
static_assert(std::is_same_v<std::variant_alternative_t<kIconContent, frame::NodeContent>,
                             frame::content::Icon>);

// ink_bounds and, when `roots` is given, every layer's roots in node order, in one walk over the
// nodes.
void gather(const frame::RetainedFrame& frame, std::vector<std::optional<Rect>>& out,
            std::vector<LayerRoot>* roots, std::vector<std::uint8_t>* layers = nullptr);

}  // namespace tovu_ui::paint
