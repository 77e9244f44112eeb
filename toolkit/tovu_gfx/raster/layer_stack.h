#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovu_gfx/display/draw_cmd.h"
#include "tovu_gfx/display/pixmap.h"
#include "tovu_gfx/pixmap_mut.h"
#include "tovu_gfx/raster/clip_mask.h"

namespace tovu_gfx::raster {

// An offscreen pixmap that the commands after a PushLayer draw into.
struct OpenLayer {
  cmd::PushLayer params;
  std::optional<std::uint64_t> cache_key;  // set when the pixmap belongs to the layer cache
  Pixmap pixmap;
  std::int32_t origin_x = 0;  // top-left corner in the parent's pixels
  std::int32_t origin_y = 0;
};

// A cached layer's pixmap on its way back to the layer cache.
struct ReturnedLayer {
  std::uint64_t key = 0;
  Pixmap pixmap;
};

// The layers open during one replay. The renderer keeps one per replay depth, so the pixmap
// pool and the scratch rows outlive the replay and a warm frame allocates nothing.
class LayerStack {
 public:
  // Starts a replay into `target`; layers left open by the last one are dropped.
  void begin(PixmapMut target);

  // Opens a layer over `bounds` cut to its parent; returns the bounds in use.
  PixelRect push(const cmd::PushLayer& params, const PixelRect& bounds);
  // Opens a layer over a pixmap of the layer cache (already sized and painted).
  void push_cached(const cmd::PushLayer& params, std::uint64_t key, Pixmap&& pixmap,
                   std::int32_t origin_x, std::int32_t origin_y);
  // Composites the innermost layer into its parent through `clip` (the clip in force when it
  // was opened, in the parent's pixels); false when no layer is open.
  bool pop(const ClipMask& clip);
  const std::vector<Pixmap>& pool() const { return pool_; }

  bool empty() const { return open_.empty(); }
  const OpenLayer& top() const { return open_.back(); }
  // Where the innermost layer's content draws: its pixmap, else the target.
  PixmapMut surface();
  // Pixmaps of cached layers popped since the caller last took them.
  std::vector<ReturnedLayer>& returned() { return returned_; }

 private:
  std::vector<OpenLayer> open_;
  std::vector<Pixmap> pool_;
  std::vector<std::uint8_t> coverage_;
  std::vector<ReturnedLayer> returned_;
  PixmapMut target_;
};

// A pixmap's pixels as a borrowed target.
PixmapMut borrow(Pixmap& pixmap);

}  // namespace tovu_gfx::raster
