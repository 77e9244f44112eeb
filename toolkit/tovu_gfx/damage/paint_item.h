#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_gfx/display/display_list.h"
#include "tovu_gfx/geometry/pixel_rect.h"

namespace tovu_gfx::damage {

// The pixels a backdrop blur reads, and whether it lies outside every layer.
struct BackdropSample {
  PixelRect region;
  bool top_level = true;
};

// One command that can change pixels, as the damage tracker compares it between frames.
struct PaintItem {
  PixelRect bounds;           // the command's footprint, never empty
  std::uint64_t context = 0;  // hash of the transforms, clips and layers around it
  std::size_t index = 0;      // position in its display list
  DrawCmd cmd;
  std::optional<BackdropSample> backdrop;
  // Repainted whole when damage touches the item: edges the path rasteriser draws, or a
  // clip drawn that way around it.
  std::optional<PixelRect> repaint;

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

std::vector<PaintItem> paint_items(const DisplayList& list, const PixelRect& surface);

// Whether the first command paints the whole surface opaquely.
bool starts_opaque(const DisplayList& list, const PixelRect& surface);

}  // namespace tovu_gfx::damage
