#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovu_gfx/display/display_list.h"
#include "tovu_gfx/geometry/pixel_rect.h"
#include "tovu_gfx/raster/footprint_walk.h"

namespace tovu_gfx::damage {

// The pixels a backdrop blur reads, and whether it lies outside every layer.
struct BackdropSample {
  PixelRect region;
  bool top_level = true;
};

// Where a command that can change pixels paints, as the damage tracker compares it between
// frames; the command itself stays in its list, found by `index`.
struct ItemFootprint {
  PixelRect bounds;           // the command's footprint, never empty
  std::uint64_t context = 0;  // hash of the transforms, clips and layers around it
  std::size_t index = 0;      // position in its display list
  std::optional<BackdropSample> backdrop;
  // Repainted whole when damage touches the item: edges the path rasteriser draws, or a
  // clip drawn that way around it.
  std::optional<PixelRect> repaint;
};

// A footprint with a copy of its command, standing on its own.
struct PaintItem : ItemFootprint {
  DrawCmd cmd;

  // Whether the two items paint the same pixels (bounds are not compared).
  bool is_same_as(const PaintItem& other) const {
    return context == other.context && cmd == other.cmd;
  }
};

// One entry of the state stack while items are built.
struct Enclosing {
  PixelRect rect;  // union of the enclosing clips that are not pixel-exact; empty when none
  std::uint64_t hash = 0;
  std::size_t layer_depth = 0;
};

// Builds the footprints of a list's commands, keeping its stacks between calls so that a
// warm frame allocates nothing.
class FootprintCollector {
 public:
  // Replaces `out` by the footprints of `commands` walked from `base` within `surface`.
  void collect(std::span<const DrawCmd> commands, const Transform& base, const PixelRect& surface,
               std::vector<ItemFootprint>& out);

 private:
  raster::FootprintWalk walk_{Transform::IDENTITY, {}};
  std::vector<Enclosing> stack_;
};

std::vector<PaintItem> paint_items(const DisplayList& list, const PixelRect& surface);

// Whether the first command paints the whole surface opaquely at the list's scale.
bool starts_opaque(std::span<const DrawCmd> commands, float scale, const PixelRect& surface);
inline bool starts_opaque(const DisplayList& list, const PixelRect& surface) {
  return starts_opaque(list.commands, list.scale, surface);
}

}  // namespace tovu_gfx::damage
