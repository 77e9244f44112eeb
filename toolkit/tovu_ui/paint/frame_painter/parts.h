#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "tovu_gfx/path/path_builder.h"
#include "tovu_ui/paint/frame_painter.h"
#include "tovu_ui/paint/painter_memory.h"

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

// The lists gather works in, kept by its caller from call to call (defined with gather).
struct GatherLists;
struct FreeGatherLists {
  void operator()(GatherLists* lists) const;
};
std::unique_ptr<GatherLists, FreeGatherLists> make_gather_lists();

// ink_bounds and, when `roots` is given, every layer's roots in node order, in one walk over the
// nodes.
void gather(const frame::RetainedFrame& frame, GatherLists& lists,
            std::vector<std::optional<Rect>>& out, std::vector<LayerRoot>* roots,
            std::vector<std::uint8_t>* layers = nullptr);

// Rings of unequal border widths by box and widths, exactly (bit for bit). The same box comes
// back frame after frame, so its ring is shared from the last frame instead of built and
// allocated again; rings not drawn in a frame are let go at the end of the next.
class RingCache {
 public:
  tovu_gfx::Path ring(const RoundedRect& box, const std::array<float, 4>& widths);
  void end_frame() {
    before_.swap(now_);
    now_.clear();
  }

 private:
  // A ring's box and widths by the bits of their numbers: equal bits build the same ring.
  struct Key {
    std::array<std::uint32_t, 4> rect, radii, widths;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    tovu_gfx::Path path;
  };
  // Enough for any screen; past it a ring is built every time, as without the cache.
  static constexpr std::size_t kMaxRings = 64;

  std::vector<Entry> now_;
  std::vector<Entry> before_;
  tovu_gfx::PathBuilder builder_;
};

struct PainterMemory::Lists {
  RingCache rings;
  std::vector<std::optional<Rect>> ink;
  std::vector<LayerRoot> roots;
  std::vector<std::uint8_t> layers;
  std::unique_ptr<GatherLists, FreeGatherLists> gathering = make_gather_lists();
};

}  // namespace tovu_ui::paint
